#pragma once
// The real main window with its data module on the offscreen platform, message boxes and file
// choosers answered by the test: the steps every main-window UI test takes, and the fixture of
// those that need nothing more.
#include "TestEnv.h"
#include "TestFiles.h"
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

struct TBox {
    QString text;
    unsigned flags;
};

namespace MainWindowUi {

// The program's globals for a fresh run: folders below `root`, empty settings and language
// stores, no pending paths, start-up over.
inline void startProgram(const QString& root) {
    AppDir = TestEnv::appDir();
    DataDir = root + "/data";
    QDir().mkpath(DataDir);
    SettingsFile = DataDir + "/settings.ini";
    PendingPaths.clear();
    StartingUp = false;
    SettingsStore = std::make_unique<TIniStream>();
    SettingsStore->WriteBool("Options", "BlankChildAtStart", false);
    LanguageStore = std::make_unique<TIniStream>();
}

// The data module and the main window, shown; no hooks set.
inline void openMainWindow() {
    MainFormHooks() = TMainFormHooks{};
    DMLorvin = new TDMLorvin;
    MainForm = new TMainForm;
    MainForm->resize(900, 700);
    MainForm->show();
}

// Deletes both again and drops what the test put in place: message boxes, choosers, hooks, stores.
inline void closeMainWindow() {
    delete MainForm.data();
    delete DMLorvin.data();
    SetMessageBoxProvider({});
    SetChoosers(nullptr);
    MainFormHooks() = TMainFormHooks{};
    SettingsStore.reset();
    LanguageStore.reset();
}

// Message boxes are recorded in `boxes` and answered from the front of `answers`, then as their
// default button would, until closeMainWindow(); both lists must live that long.
inline void answerBoxes(QList<TBox>& boxes, QList<int>& answers) {
    SetMessageBoxProvider([&boxes, &answers](const QString& text, const QString&, unsigned flags) {
        boxes.append({text, flags});
        return answers.isEmpty() ? DefaultMessageBoxAnswer(flags) : answers.takeFirst();
    });
}

// Lets queued work run: activation, the idle update.
inline void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Writes `bytes` to root/name and returns the path.
inline QString file(const QString& root, const QString& name, const QByteArray& bytes) {
    const QString p = root + "/" + name;
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return p;
}

} // namespace MainWindowUi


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
        MainWindowUi::startProgram(root);
        MainWindowUi::answerBoxes(boxes, answers);
        auto c = std::make_unique<TScriptedChoosers>();
        c->calls = &saveCalls;
        choosers = c.get();
        SetChoosers(std::move(c));
        MainWindowUi::openMainWindow();
        settle();
    }
    void TearDown() override {
        answers.clear();
        MainWindowUi::closeMainWindow();
    }
    static void settle() { MainWindowUi::settle(); }
    QString file(const QString& name, const QByteArray& bytes) { return MainWindowUi::file(root, name, bytes); }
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
