#pragma once
#include <QString>

#include <functional>

class QObject;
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

// Where the code tools' windows sign up to re-read their texts when the language changes (the main
// window's list, set by the composition list); unset, nothing happens.
using TLanguageRegistrar = std::function<void(QObject* window, std::function<void()> applyLanguage)>;
TLanguageRegistrar& ToolLanguageRegistrar();
// Signs a window up through the registrar, when there is one.
void RegisterToolLanguageClient(QObject* window, std::function<void()> applyLanguage);
