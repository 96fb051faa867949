#include "tools/ui/ToolChoosers.h"

#include <QFileDialog>

TToolChoosers& ToolChoosers() {
    static TToolChoosers choosers{
        [](QWidget* p, const QString& c, const QString& d, const QString& f) {
            return QFileDialog::getOpenFileName(p, c, d, f);
        },
        [](QWidget* p, const QString& c, const QString& d, const QString& f) {
            return QFileDialog::getSaveFileName(p, c, d, f);
        },
        [](QWidget* p, const QString& c, const QString& d) {
            return QFileDialog::getExistingDirectory(p, c, d);
        },
    };
    return choosers;
}

TLanguageRegistrar& ToolLanguageRegistrar() {
    static TLanguageRegistrar registrar;
    return registrar;
}

void RegisterToolLanguageClient(QObject* window, std::function<void()> applyLanguage) {
    if (ToolLanguageRegistrar())
        ToolLanguageRegistrar()(window, std::move(applyLanguage));
}
