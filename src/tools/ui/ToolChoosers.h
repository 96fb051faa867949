#pragma once
#include <QString>

#include <functional>

class QWidget;

// The file and folder choosers of the code tools. The main window's composition list routes them
// through the program's one chooser seam, so tests answer them as they answer every other chooser;
// without that, the plain Qt dialogs are used.
struct TToolChoosers {
    std::function<QString(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)>
        OpenFileName;
    std::function<QString(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)>
        SaveFileName;
    std::function<QString(QWidget* parent, const QString& caption, const QString& dir)> ExistingDirectory;
};
TToolChoosers& ToolChoosers();
