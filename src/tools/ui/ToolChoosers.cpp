/*
 * Forwards the tools' file, folder and language registration calls to the program-wide facilities.
 */
#include "tools/ui/ToolChoosers.h"

#include "qfUnits/ui/qfChoosers.h"
#include "qfUnits/ui/qfLanguageClients.h"

// Through the program's one chooser seam, so tests answer these as they answer every other chooser.
TToolChoosers& ToolChoosers() {
    // Built once, on the first call. Each function asks for TChoosers::instance() when it is
    // invoked, so an answer replaced there later still takes effect.
    static TToolChoosers choosers{
        [](QWidget* p, const QString& c, const QString& d, const QString& f) {
            return TChoosers::instance().OpenFileName(p, c, d, f);
        },
        [](QWidget* p, const QString& c, const QString& d, const QString& f) {
            return TChoosers::instance().SaveFileName(p, c, d, f);
        },
        [](QWidget* p, const QString& c, const QString& d) {
            return TChoosers::instance().ExistingDirectory(p, c, d);
        },
    };
    return choosers;
}

void RegisterToolLanguageClient(QObject* window, std::function<void()> applyLanguage) {
    RegisterLanguageClient(window, std::move(applyLanguage));
}
