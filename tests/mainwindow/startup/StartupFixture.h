/*
 * Puts the globals, stores and hooks used by the error log into a known state before each test and
 * takes the hooks back afterwards. The hooks work on the fixture's members: a message box is added
 * to boxes and takes the first of answers, and a close request raises closedApplication.
 */
#pragma once
#include "ServiceStubs.h"
#include "TestEnv.h"
#include "TestProgram.h"
#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/Messages.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfCodec.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

// A private program folder and data folder per test, fresh stores, and every message box recorded
// and answered from a queue instead of shown.
class StartupFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = TestEnv::tempDir();
        TestProgram::useFolders(root);
        AppName = "Lorvin";
        AppVersion = "1.2.3.4";
        ForceDebug = false;
        MaxErrors = 20;
        SplashWindowExists = false;
        CurrentLanguage.clear();
        LanguageStore = std::make_unique<TIniStream>();
        SettingsStore = std::make_unique<TIniStream>();
        // The count outlives a single test, and questions depend on it.
        ResetErrorCount();
        boxes.clear();
        answers.clear();
        SetMessageBoxProvider([this](const QString& text, const QString& caption, unsigned flags) {
            boxes << Box{text, caption, flags};
            return answers.isEmpty() ? DefaultMessageBoxAnswer(flags) : answers.takeFirst();
        });
        closedApplication = 0;
        closedEditors = false;
        // Both lambdas read the members when called, so a test can change closedEditors after
        // SetUp.
        ProvideErrorLogShell([this] { return closedEditors; }, [this] { ++closedApplication; });
        SetErrorLogFolderProbe({});
    }
    void TearDown() override {
        // The installed hooks capture this and must be gone before the fixture is destroyed.
        SetMessageBoxProvider({});
        WithdrawService<IErrorLogShell>();
        SetErrorLogFolderProbe({});
        LanguageStore.reset();
        SettingsStore.reset();
        ForceDebug = false;
        SplashWindowExists = false;
    }

    // The result of reading is ignored, so a failure shows up only through the text a test
    // compares.
    static QString readFile(const QString& path) {
        QString t;
        qfCodec::readTextFile(path, t);
        return t;
    }
    static void writeFile(const QString& path, const QString& text) {
        QDir().mkpath(QFileInfo(path).path());
        // A failed ASSERT leaves just this function; the calling test carries on.
        ASSERT_TRUE(qfCodec::writeTextFile(path, text, true));
    }

    struct Box {
        QString text, caption;
        unsigned flags;
    };
    QString root;
    QList<Box> boxes;
    QList<int> answers;
    int closedApplication = 0;
    bool closedEditors = false;
};
