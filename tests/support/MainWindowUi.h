#pragma once
// The real main window with its data module on the offscreen platform, message boxes and file
// choosers answered by the test.
#include "TestEnv.h"
#include "mainwindow/AppGlobals.h"
#include "mainwindow/Messages.h"
#include "mainwindow/ui/DMLorvin.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MessageBoxUi.h"
#include "qfUnits/IniStreams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

struct TBox {
    QString text;
    unsigned flags;
};

// Save dialog answers in order; each call is recorded with its proposal and preselected filter.
struct TSaveCall {
    QString proposal;
    QString selectedFilter;
};
class TScriptedChoosers : public TChoosers {
public:
    QStringList saveAnswers;
    QList<TSaveCall>* calls = nullptr;
    QString SaveFileName(QWidget*, const QString&, const QString& dir, const QString&,
                         QString* selected) override {
        if (calls)
            calls->append({dir, selected ? *selected : QString()});
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
};

class MainFormUi : public ::testing::Test {
protected:
    void SetUp() override {
        root = TestEnv::tempDir();
        AppDir = TestEnv::appDir();
        DataDir = root + "/data";
        QDir().mkpath(DataDir);
        SettingsFile = DataDir + "/settings.ini";
        PendingPaths.clear();
        StartingUp = false;
        SettingsStore = std::make_unique<TIniStream>();
        SettingsStore->WriteBool("Options", "BlankChildAtStart", false);
        LanguageStore = std::make_unique<TIniStream>();
        SetMessageBoxProvider([this](const QString& text, const QString&, unsigned flags) {
            boxes.append({text, flags});
            return answers.isEmpty() ? DefaultMessageBoxAnswer(flags) : answers.takeFirst();
        });
        auto c = std::make_unique<TScriptedChoosers>();
        c->calls = &saveCalls;
        choosers = c.get();
        SetChoosers(std::move(c));
        MainFormHooks() = TMainFormHooks{};
        DMLorvin = new TDMLorvin;
        MainForm = new TMainForm;
        MainForm->resize(900, 700);
        MainForm->show();
        settle();
    }
    void TearDown() override {
        answers.clear();
        delete MainForm.data();
        delete DMLorvin.data();
        SetMessageBoxProvider({});
        SetChoosers(nullptr);
        MainFormHooks() = TMainFormHooks{};
        SettingsStore.reset();
        LanguageStore.reset();
    }
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    QString file(const QString& name, const QByteArray& bytes) {
        const QString p = root + "/" + name;
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
    static QByteArray bytesOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QString root;
    QList<TBox> boxes;
    QList<int> answers;
    QList<TSaveCall> saveCalls;
    TScriptedChoosers* choosers = nullptr;
};
