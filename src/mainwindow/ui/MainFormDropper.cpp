#include "mainwindow/ui/MainFormDropper.h"
#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/ui/MainForm.h"
#include "platform/commands/ui/CommandHost.h"
#include "qfUnits/qfOptions.h"
#include "qfUnits/ui/qfDropper.h"

#include <QFileInfo>

namespace {

// The drag-and-drop options as one drop uses them.
struct TDropOptions {
    bool files = true;
    bool useFilter = false;
    QStringList extensions; // without dots
    bool folders = true;
    bool recursive = false;

    static TDropOptions Read() {
        const OptionsState& o = Options();
        TDropOptions d;
        d.files = o.Get(Opt::Options_ddFiles);
        d.useFilter = o.Get(Opt::Options_ddFileFilter);
        d.extensions = o.Get(Opt::Options_ddFilter);
        d.folders = o.Get(Opt::Options_ddFolders);
        d.recursive = o.Get(Opt::Options_ddFoldersRec);
        return d;
    }
    TAcceptFolders folderMode() const {
        return folders && recursive ? TAcceptFolders::afAddRecursedContent
               : folders            ? TAcceptFolders::afAddContent
                                    : TAcceptFolders::afSkipFolders;
    }
    bool takes(const QString& item) const {
        if (!useFilter)
            return true;
        const QString ext = QFileInfo(item).suffix();
        if (ext.isEmpty())
            return false;
        for (const QString& e : extensions)
            if (e.compare(ext, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
};

} // namespace

TqfDropper* MainFormDropper(const TMainForm* form) {
    return form ? form->findChild<TqfDropper*>(QStringLiteral("qfDropper"), Qt::FindDirectChildrenOnly) : nullptr;
}

void ConnectDropperActions(TMainForm* form, LorvinCommands::TCommandHost& host) {
    auto* dropper = new TqfDropper(form);
    auto options = std::make_shared<TDropOptions>(TDropOptions::Read());
    dropper->AcceptFiles = options->files;
    dropper->AcceptFolders = options->folderMode();
    // The options may have changed since the last drop.
    dropper->OnStartDrop = [dropper, options] {
        *options = TDropOptions::Read();
        dropper->AcceptFiles = options->files;
        dropper->AcceptFolders = options->folderMode();
    };
    LorvinCommands::TCommandHost* h = &host;
    dropper->OnNewItem = [h, options](const QString& item, int, const QString&) {
        if (!options->files || !options->takes(item))
            return;
        const QString path = QFileInfo(item).absoluteFilePath();
        try {
            h->OpenFile(path);
        } catch (const std::exception& e) {
            LogError(QStringLiteral("Error opening dropped File.\r\nFileName: \"%1\"\r\n").arg(item) +
                         QString::fromLocal8Bit(e.what()),
                     true, false);
        }
    };
}
