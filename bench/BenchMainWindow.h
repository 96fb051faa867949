#pragma once
// The program's main window for benchmarks that work through it: settings and language in memory,
// the data folder in a temporary directory, message boxes answered with their default button.
#include "mainwindow/AppGlobals.h"
#include "mainwindow/Messages.h"
#include "mainwindow/ui/DMLorvin.h"
#include "mainwindow/ui/MainForm.h"
#include "qfUnits/IniStreams.h"

#include <QCoreApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <memory>

#include <malloc.h>

namespace bench {

class MainWindow {
public:
    MainWindow() {
        AppDir = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../Lorvin");
        DataDir = m_dir.path() + "/data";
        QDir().mkpath(DataDir);
        SettingsStore = std::make_unique<TIniStream>();
        LanguageStore = std::make_unique<TIniStream>();
        SetMessageBoxProvider(
            [](const QString&, const QString&, unsigned flags) { return DefaultMessageBoxAnswer(flags); });
        DMLorvin = new TDMLorvin;
        MainForm = new TMainForm;
        MainForm->resize(1000, 700);
        MainForm->show();
        QCoreApplication::processEvents();
    }
    ~MainWindow() {
        delete MainForm.data();
        delete DMLorvin.data();
    }
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // A folder for the benchmark's own files, removed at the end.
    QString path() const { return m_dir.path(); }

    // Closes every document window and gives their memory back, so the next run starts as the first.
    static void closeAll() {
        for (QMdiSubWindow* w : MainForm->DocumentWindows())
            delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        malloc_trim(0);
    }

private:
    QTemporaryDir m_dir;
};

} // namespace bench
