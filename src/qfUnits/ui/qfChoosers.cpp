#include "qfUnits/ui/qfChoosers.h"

#include "qfUnits/ui/qfOpenDialog.h"

#include <QColorDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QScreen>
#include <QTreeView>

namespace {
std::unique_ptr<TChoosers>& current() {
    static std::unique_ptr<TChoosers> c;
    return c;
}

// Files are opened through the program's own dialog: Qt's leaves out every file whose name is not
// UTF-8, so such a file could not be chosen at all.
QStringList openWith(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                     QString* selectedFilter, bool multiple) {
    TOpenFileDialog dialog(parent, caption, dir, filter, multiple);
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.SelectFilter(*selectedFilter);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (selectedFilter)
        *selectedFilter = dialog.SelectedFilter();
    return dialog.SelectedFiles();
}

// Qt's own file dialog (shown where the desktop offers none of its own) opens small, its columns too
// narrow for the sizes, types and dates they list ("C+…de", "18 Dec…:07"): as it is shown, it takes
// a size that gives them room, and they are as wide as their texts.
class FileDialogFit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Show)
            return false;
        watched->removeEventFilter(this);
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        QTreeView* view = dialog ? dialog->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
        if (!view)
            return false;
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = 1; c < header->count(); ++c)
            header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        QSize room(860, 520);
        if (const QScreen* screen = dialog->screen())
            room = room.boundedTo(screen->availableSize() * 9 / 10);
        dialog->resize(dialog->size().expandedTo(room));
        return false;
    }
};

// `proposal`: the folder, or the file proposed with its folder, the dialog was made with.
QString saveWith(QFileDialog& dialog, const QString& proposal, QString* selectedFilter) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (selectedFilter && !selectedFilter->isEmpty()) {
        dialog.selectNameFilter(*selectedFilter);
        // Choosing a filter gives the proposed name the filter's first extension ("seite.html"
        // became "seite.htm" under "*.htm *.html"): the name stays as it was proposed.
        const QFileInfo proposed(proposal);
        if (!proposal.isEmpty() && !proposed.isDir() && !proposed.fileName().isEmpty())
            dialog.selectFile(proposed.fileName());
    }
    dialog.installEventFilter(new FileDialogFit(&dialog));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}
} // namespace

QString TChoosers::OpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                const QString& filter, QString* selectedFilter) {
    return openWith(parent, caption, dir, filter, selectedFilter, false).value(0);
}
QStringList TChoosers::OpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter, QString* selectedFilter) {
    return openWith(parent, caption, dir, filter, selectedFilter, true);
}
QString TChoosers::SaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                const QString& filter, QString* selectedFilter) {
    QFileDialog dialog(parent, caption, dir, filter);
    return saveWith(dialog, dir, selectedFilter);
}
QString TChoosers::SaveFileNameWithSuffix(QWidget* parent, const QString& caption, const QString& dir,
                                          const QString& filter, const QString& defaultSuffix,
                                          QString* selectedFilter) {
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setDefaultSuffix(defaultSuffix);
    return saveWith(dialog, dir, selectedFilter);
}
QString TChoosers::ExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) {
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}
QColor TChoosers::Color(QWidget* parent, const QColor& initial, const QString& caption) {
    return QColorDialog::getColor(initial, parent, caption);
}
QFont TChoosers::Font(QWidget* parent, const QFont& initial, const QString& caption, bool* ok,
                      bool fixedPitchOnly) {
    bool accepted = false;
    const QFont f = QFontDialog::getFont(&accepted, initial, parent, caption,
                                         fixedPitchOnly ? QFontDialog::MonospacedFonts
                                                        : QFontDialog::FontDialogOptions());
    if (ok)
        *ok = accepted;
    return accepted ? f : initial;
}
QString TChoosers::Text(QWidget* parent, const QString& caption, const QString& label, const QString& initial,
                        bool* ok) {
    return QInputDialog::getText(parent, caption, label, QLineEdit::Normal, initial, ok);
}

TChoosers& TChoosers::instance() {
    static TChoosers dialogs;
    return current() ? *current() : dialogs;
}

std::unique_ptr<TChoosers> SetChoosers(std::unique_ptr<TChoosers> choosers) {
    std::unique_ptr<TChoosers> old = std::move(current());
    current() = std::move(choosers);
    return old;
}
