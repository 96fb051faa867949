#pragma once
// The program's folders and message boxes for tests that run parts of the program in process.
#include "mainwindow/AppGlobals.h"
#include "mainwindow/Messages.h"
#include "qfUnits/qfSecrets.h"

#include <QDir>
#include <QString>
#include <QStringList>

namespace TestProgram {

// Puts the program folder, its language folder, the data folder and the settings file below `root`,
// and makes the program's Data folder and the data folder.
inline void useFolders(const QString& root) {
    AppDir = root + "/app";
    DataDir = root + "/data";
    LangDir = AppDir + "/Language";
    LangPath = LangDir + '/';
    SettingsFile = DataDir + "/settings.ini";
    qfSecrets::SetKeyFile(DataDir + "/secrets.key");
    QDir().mkpath(AppDir + "/Data");
    QDir().mkpath(DataDir);
}

// Every message box from now on is recorded in `boxes` as "caption: text" and answered with its
// default instead of shown; `boxes` starts empty. (A view of TMessageBoxRecorder for tests that
// compare whole lines.)
inline void recordMessageBoxes(QStringList& boxes) {
    boxes.clear();
    SetMessageBoxProvider([&boxes](const QString& text, const QString& caption, unsigned flags) {
        boxes << caption + ": " + text;
        return DefaultMessageBoxAnswer(flags);
    });
}

} // namespace TestProgram
