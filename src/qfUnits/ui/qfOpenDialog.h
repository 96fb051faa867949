#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The program's open dialog. It lists a folder with the file system's own names (qfFileNames), so a
// file whose name is not UTF-8 is shown, readably, and chosen with its exact bytes; Qt's file dialog
// leaves such files out. Folders first, then the files the chosen filter admits; hidden names (".x")
// are not shown. A name or path typed into the name field is taken as well: a folder opens, a file is
// chosen. Texts: language section [OpenDialog].
class TOpenFileDialog : public QDialog {
    Q_OBJECT
public:
    // `filter` in Qt's form: "Description (*.a *.b);;All files (*)".
    TOpenFileDialog(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                    bool multiple);

    // The chosen files after Accepted, in the list's order.
    QStringList SelectedFiles() const { return m_selected; }
    QString SelectedFilter() const;
    void SelectFilter(const QString& filter);
    // The folder shown and the files it lists (tests, and the dialog's own navigation).
    QString Folder() const { return m_folder; }
    bool SetFolder(const QString& folder);

    void accept() override;

    QLineEdit* FolderEdit = nullptr;
    QToolButton* UpButton = nullptr;
    QTreeWidget* FileList = nullptr;
    QLineEdit* NameEdit = nullptr;
    QComboBox* FilterBox = nullptr;
    QPushButton* OpenButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    void fill();
    void itemActivated(QTreeWidgetItem* item);
    void selectionChanged();
    QString selectedNames(QStringList* paths) const;

    QString m_folder;
    QStringList m_filters;
    QStringList m_selected;
    bool m_multiple = false;
};

// Whether the file name matches one of the masks of a Qt filter entry ("Text (*.txt *.log)"), case
// ignored; an entry without masks, and "*" or "*.*", match every name.
bool OpenFilterMatches(const QString& filterEntry, const QString& fileName);
