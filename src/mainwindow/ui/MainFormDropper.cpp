/*
 * Opens files and folders dropped on the main window as documents, following the drag-and-drop
 * options. ConnectDropperActions hangs its callbacks on a TqfDropper: the start of a drop reads
 * the options afresh, a folder's file list is filtered, confirmed and cleared of binary files,
 * each item goes to the command host to be opened, and the end of the drop names the binary files
 * left closed. The callbacks share the current options and the list of skipped files through
 * shared pointers, because they run long after the connecting function has returned.
 */
#include "mainwindow/ui/MainFormDropper.h"
#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/Messages.h"
#include "mainwindow/ui/MainForm.h"
#include "platform/commands/ui/CommandHost.h"
#include "qfUnits/qfOptions.h"
#include "qfUnits/ui/qfDropper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("Dropper");

// Above this many files a dropped folder is opened only when the user says so.
constexpr int kAskAbove = 20;

// A file with a NUL byte in its first 8 KiB is no text document.
bool looksBinary(const QString& path) {
    // A NUL behind the first 8192 bytes goes unnoticed. An empty file yields an empty array and
    // counts as text.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false; // opening it reports what is wrong
    return f.read(8192).contains('\0');
}

// The drag-and-drop options as one drop uses them.
struct TDropOptions {
    bool files = true;
    bool useFilter = false;
    QStringList extensions; // without dots
    bool folders = true;
    bool recursive = false;

    // An entry that normalises to nothing is dropped. If that leaves the list empty while the
    // filter is on, takes() refuses every item.
    static TDropOptions Read() {
        const OptionsState& o = Options();
        TDropOptions d;
        d.files = o.Get(Opt::Options_ddFiles);
        d.useFilter = o.Get(Opt::Options_ddFileFilter);
        // Entries written by hand or by an older version may carry dots or wildcards.
        for (const QString& e : o.Get(Opt::Options_ddFilter))
            if (const QString n = NormalisedDropExtension(e); !n.isEmpty())
                d.extensions << n;
        d.folders = o.Get(Opt::Options_ddFolders);
        d.recursive = o.Get(Opt::Options_ddFoldersRec);
        return d;
    }
    // Switching folders off wins over the recursive option: recursion counts only when folders are
    // accepted at all.
    TAcceptFolders folderMode() const {
        return folders && recursive ? TAcceptFolders::afAddRecursedContent
               : folders            ? TAcceptFolders::afAddContent
                                    : TAcceptFolders::afSkipFolders;
    }
    bool takes(const QString& item) const {
        if (!useFilter)
            return true;
        // suffix() returns what follows the last dot, so "a.tar.gz" is matched as "gz" and an
        // entry "tar.gz" would never fit. Case does not matter: "TXT" takes "readme.txt".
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
    return form ? form->findChild<TqfDropper*>(QStringLiteral("qfDropper"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

void ConnectDropperActions(TMainForm* form, LorvinCommands::TCommandHost& host) {
    auto* dropper = new TqfDropper(form);
    auto options = std::make_shared<TDropOptions>(TDropOptions::Read());
    dropper->AcceptFiles = options->files;
    dropper->AcceptFolders = options->folderMode();
    // The options may have changed since the last drop.
    dropper->OnStartDrop = [dropper, options] {
        *options = TDropOptions::Read();
        // The dropper holds its own copies of these two settings, so refreshing the shared options
        // alone would leave it on the old ones.
        dropper->AcceptFiles = options->files;
        dropper->AcceptFolders = options->folderMode();
    };
    // A folder's files: those the filter takes; many of them only when the user agrees; binary
    // files stay closed and are named once the drop is done.
    auto binaries = std::make_shared<QStringList>();
    dropper->OnFolderContent = [options, binaries](const QString& folder, QStringList& files) {
        if (!options->files)
            return false;
        // Filtering comes before counting: of 50 files with 12 matching, 12 are counted and no
        // question is asked.
        files.erase(
            std::remove_if(files.begin(), files.end(), [&](const QString& f) { return !options->takes(f); }),
            files.end());
        // Exactly 20 files still open unasked, 21 bring the question. No is the default button, so
        // a hasty Enter opens nothing.
        if (files.size() > kAskAbove &&
            ShowMessageBox(
                LangMessage(kSection, QStringLiteral("FolderAsk"),
                            QString::fromUtf8("Der Ordner \"%1\" enthält %2 Dateien.%nAlle öffnen?"))
                    .arg(QDir::toNativeSeparators(folder))
                    .arg(files.size()),
                LangText(kSection, QStringLiteral("Caption"), QStringLiteral("Dateien ablegen")),
                mb::YESNO | mb::ICONQUESTION | mb::DEFBUTTON2) != IDYES)
            return false;
        // Comes last because it opens and reads each file; a folder the user declined costs no
        // such reads.
        files.erase(std::remove_if(files.begin(), files.end(),
                                   [&](const QString& f) {
                                       if (!looksBinary(f))
                                           return false;
                                       *binaries << f;
                                       return true;
                                   }),
                    files.end());
        return true;
    };
    dropper->OnEndDrop = [binaries] {
        if (binaries->isEmpty())
            return;
        // At most 15 names are listed, then a line with the total: 18 files give 15 names and "…
        // (18)".
        QStringList shown;
        for (const QString& f : binaries->mid(0, 15))
            shown << QDir::toNativeSeparators(f);
        if (binaries->size() > 15)
            shown << QStringLiteral("… (%1)").arg(binaries->size());
        // The names are already copied to the text, so the list is emptied before the box opens
        // and the next drop does not report them again.
        binaries->clear();
        ShowMessageBox(
            LangMessage(kSection, QStringLiteral("BinarySkipped"),
                        QString::fromUtf8("Diese Dateien enthalten Binärdaten und wurden nicht geöffnet:")) +
                QStringLiteral("\r\n\r\n") + shown.join(QStringLiteral("\r\n")),
            LangText(kSection, QStringLiteral("Caption"), QStringLiteral("Dateien ablegen")),
            mb::OK | mb::ICONINFORMATION);
    };
    // The callback keeps this pointer, so the host must live as long as the dropper can still
    // fire.
    LorvinCommands::TCommandHost* h = &host;
    dropper->OnNewItem = [h, options](const QString& item, int, const QString&) {
        // The filter is applied to each single item here; the binary test and the question about
        // many files belong to folder contents alone.
        if (!options->files || !options->takes(item))
            return;
        const QString path = QFileInfo(item).absoluteFilePath();
        // A file that fails to open ends in the log. The exception must not leave the callback, or
        // it would travel through the dropper's own loop.
        try {
            h->OpenFile(path);
        } catch (const std::exception& e) {
            LogError(QStringLiteral("Error opening dropped File.\r\nFileName: \"%1\"\r\n").arg(item) +
                         QString::fromLocal8Bit(e.what()),
                     true, false);
        }
    };
}
