#pragma once
// The real main window with its data module on the offscreen platform, message boxes and file
// choosers answered by the test: the steps every main-window UI test takes, and the fixture of
// those that need nothing more.
#include "FakeChoosers.h"
#include "ProgramState.h"
#include "TestEnv.h"
#include "TestFiles.h"
#include "mainwindow/ui/DMLorvin.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MessageBoxUi.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <optional>

// The widget side of TProgramState: the choosers (every one cancelled unless the test answers it)
// and the main window's own statics, saved and put back.
class TWindowState : public TProgramState {
public:
    TWindowState() {
        auto c = std::make_unique<TFakeChoosers>();
        choosers = c.get();
        m_choosers = SetChoosers(std::move(c));
        m_writer = TMainForm::DocumentWriter;
    }
    ~TWindowState() {
        TMainForm::DocumentWriter = m_writer;
        SetChoosers(std::move(m_choosers));
    }
    // Replaces the choosers by a test's own (derived from TFakeChoosers); returns it.
    template <typename T> T* UseChoosers(std::unique_ptr<T> c) {
        T* raw = c.get();
        choosers = raw;
        SetChoosers(std::move(c));
        return raw;
    }

    TFakeChoosers* choosers = nullptr;

private:
    std::unique_ptr<TChoosers> m_choosers;
    decltype(TMainForm::DocumentWriter) m_writer;
};

namespace MainWindowUi {

// The state of the running test, from startProgram to closeMainWindow.
inline std::optional<TWindowState>& state() {
    static std::optional<TWindowState> s;
    return s;
}

// The program's globals for a fresh run: a copy of the program folder and a data folder below
// `root`, empty settings and language stores, no pending paths, start-up over. Everything is put back
// by closeMainWindow.
inline void startProgram(const QString& root) {
    state().reset();
    state().emplace();
    state()->UseFolders(TestEnv::programFolderCopy(), root + "/data");
    QDir().mkpath(DataDir);
    PendingPaths.clear();
    StartingUp = false;
    SettingsStore = std::make_unique<TIniStream>();
    SettingsStore->WriteBool("Options", "BlankChildAtStart", false);
    LanguageStore = std::make_unique<TIniStream>();
}

// The data module and the main window, shown; no services but those the features provide.
inline void openMainWindow() {
    DMLorvin = new TDMLorvin;
    MainForm = new TMainForm;
    MainForm->resize(900, 700);
    MainForm->show();
}

// Deletes both again and puts back what the test changed: message boxes, choosers, seams, globals.
inline void closeMainWindow() {
    delete MainForm.data();
    delete DMLorvin.data();
    state().reset();
}

// Message boxes are recorded in `boxes` and answered from the front of `answers`, then as their
// default button would, until closeMainWindow(); both lists must live that long.
inline void answerBoxes(QList<TBox>& boxes, QList<int>& answers) {
    TMessageBoxRecorder::InstallInto(boxes, answers);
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

// The first top-level window of type T (tool windows of their own have no parent); null where none is.
template <typename T> T* topLevel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<T*>(w))
            return d;
    return nullptr;
}

} // namespace MainWindowUi

// Save dialog answers in order; each call is recorded with its proposal and preselected filter.
struct TSaveCall {
    QString proposal;
    QString selectedFilter;
};
class TScriptedChoosers : public TFakeChoosers {
public:
    QList<TSaveCall>* calls = nullptr;
    QString SaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                         QString* selected) override {
        if (calls)
            calls->append({dir, selected ? *selected : QString()});
        return TFakeChoosers::SaveFileName(parent, caption, dir, filter, selected);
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
        choosers = MainWindowUi::state()->UseChoosers(std::move(c));
        MainWindowUi::openMainWindow();
        settle();
    }
    void TearDown() override {
        answers.clear();
        MainWindowUi::closeMainWindow();
    }
    static void settle() { MainWindowUi::settle(); }
    QString file(const QString& name, const QByteArray& bytes) {
        return MainWindowUi::file(root, name, bytes);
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
