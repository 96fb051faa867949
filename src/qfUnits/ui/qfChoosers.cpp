#include "qfUnits/ui/qfChoosers.h"

#include "qfUnits/ui/qfOpenDialog.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>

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
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter);
}
QString TChoosers::SaveFileNameWithSuffix(QWidget* parent, const QString& caption, const QString& dir,
                                          const QString& filter, const QString& defaultSuffix,
                                          QString* selectedFilter) {
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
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
