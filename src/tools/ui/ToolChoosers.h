#pragma once
#include <QString>

#include <functional>

class QObject;
class QWidget;

// The file and folder choosers of the code tools: the program's one chooser seam
// (qfUnits/ui/qfChoosers.h), so tests answer them as they answer every other chooser.
struct TToolChoosers {
    std::function<QString(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)>
        OpenFileName;
    std::function<QString(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)>
        SaveFileName;
    std::function<QString(QWidget* parent, const QString& caption, const QString& dir)> ExistingDirectory;
};
TToolChoosers& ToolChoosers();

// Signs a window up to re-read its texts when the language changes (qfUnits/ui/qfLanguageClients.h).
void RegisterToolLanguageClient(QObject* window, std::function<void()> applyLanguage);
