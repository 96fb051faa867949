#include "mainwindow/ui/MainFormDropper.h"
#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/ui/MainForm.h"
#include "platform/commands/ui/CommandHost.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/ui/qfDropper.h"

#include <QFileInfo>

namespace {

// The drag-and-drop options, with their defaults, in one place.
struct TDropOptions {
    bool files = true;       // ddFiles
    bool useFilter = false;  // ddFileFilter
    QStringList extensions;  // ddFilter: extensions without dots, TAB-separated
    bool folders = true;     // ddFolders
    bool recursive = false;  // ddFoldersRec

    static TDropOptions Read() {
        TDropOptions o;
        o.extensions = {"css", "htm", "html", "ini", "php", "txt", "xml"};
        if (!SettingsStore)
            return o;
        const QString s = QStringLiteral("Options");
        o.files = SettingsStore->ReadBool(s, QStringLiteral("ddFiles"), o.files);
        o.useFilter = SettingsStore->ReadBool(s, QStringLiteral("ddFileFilter"), o.useFilter);
        if (SettingsStore->ValueExists(s, QStringLiteral("ddFilter")))
            o.extensions = SettingsStore->ReadString(s, QStringLiteral("ddFilter"), QString())
                               .split(u'\t', Qt::SkipEmptyParts);
        o.folders = SettingsStore->ReadBool(s, QStringLiteral("ddFolders"), o.folders);
        o.recursive = SettingsStore->ReadBool(s, QStringLiteral("ddFoldersRec"), o.recursive);
        return o;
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
