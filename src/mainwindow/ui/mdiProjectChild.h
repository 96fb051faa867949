#pragma once
#include "mainwindow/ProjectFiles.h"
#include "mainwindow/ui/mdiEditorChild.h"

#include <QList>
#include <QString>

class QTabWidget;
class QWidget;

// The project window: a page control whose first tab is the preview page and whose further tabs each
// hold the editor of one project file. The project data (file list, per-page highlighter and parser,
// name, author, comment, FTP data) live in the window's TProjectModel.
//
// Pages are created by the main window (TMainForm::AddProjectPage); this class keeps them, answers
// which editor is active and guards closing.
class TMDIProjectChild : public TMDIEditorChild {
    Q_OBJECT
public:
    explicit TMDIProjectChild(QWidget* parent = nullptr);
    ~TMDIProjectChild() override;

    QTabWidget* MDIPageControl() const { return m_pages; }
    QWidget* Sheet_Prev() const { return m_sheetPrev; }
    QWidget* PreviewBrowser() const { return m_browser; }
    TProjectModel& Project() { return m_project; }
    const TProjectModel& Project() const { return m_project; }

    // The editor of the active tab; null on the preview tab.
    TlvMemo* getEditor() const override;
    // The editor named `name` ("SynMemo" + number, compared without case), or null.
    TlvMemo* getEditorByName(const QString& name) const;
    // The editor on a tab sheet, or null (the preview sheet, an unknown widget).
    TlvMemo* getEditorByTabSheet(QWidget* sheet) const;
    // The active editor's file name; on the preview tab the project file path.
    QString getFileName() const override;
    TDocumentKind Kind() const override { return TDocumentKind::Project; }

    // Every page editor in creation order.
    QList<TlvMemo*> Editors() const;
    // The page data written at saving, one per editor in creation order.
    QList<TProjectPage> Pages() const;
    // The tab index of a page editor, -1 when it is none of this window's.
    int TabOf(const TlvMemo* memo) const;

    // Creates the sheet "Page"+n (tag n) with the editor "SynMemo"+n and appends it as a tab. The
    // editor is empty and unnamed; the caller names and fills it.
    TlvMemo* CreatePage(int number);
    // Frees a page's sheet and editor (not the preview tab). The project data are the caller's.
    void DestroyPage(int tabIndex);
    // Whether a page number is taken by a component of this window.
    bool NumberInUse(int number) const;

    // Caption without the modified marker ("Projekt: name"); the marker " *" follows the project's
    // modified flag.
    void SetBaseCaption(const QString& caption);
    QString BaseCaption() const { return m_baseCaption; }
    // The project now has a file (opened or saved): the window names it in "DocumentFile", where
    // the main window's list of last open documents looks.
    void NoteProjectFile();
    // Re-shows the window caption's and each tab's " *" marker from the modified flags.
    void UpdateModifiedMarkers();

    void FormActivate() override;
    // Page change: a page's editor becomes the current editor (forced), the preview tab clears it.
    void MDIPageControlChange();
    // Asks about every modified page, then the project. False keeps the window open; so does a
    // running load.
    bool FormCloseQuery();
    // The window goes: untitled numbers are released and the current editor is cleared.
    void FormClose();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QTabWidget* m_pages = nullptr;
    QWidget* m_sheetPrev = nullptr;
    QWidget* m_browser = nullptr;
    TProjectModel m_project;
    QString m_baseCaption;
    QList<TlvMemo*> m_editors;
    bool m_closed = false;
};

// The sheet's number (its tag), -1 for a widget that is no page sheet.
int ProjectPageTag(const QWidget* sheet);
