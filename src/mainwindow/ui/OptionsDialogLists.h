#pragma once
#include "mainwindow/OptionLists.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

// The signatures page of the options dialog. It edits a copy of the program's signature list; the
// dialog's accept hands the copy back (Items()).
class TSignaturePage : public QWidget {
    Q_OBJECT
public:
    explicit TSignaturePage(QWidget* parent = nullptr);

    void SetItems(const TListItems& items);
    const TListItems& Items() const { return m_items; }
    void ApplyLanguage();

    // The page's buttons, reachable by behaviour.
    void NewClick();
    void AcceptClick();
    void DefaultClick();
    void DeleteClick();
    void Select(int index);
    int Selected() const;

private:
    void fillList();
    void selectionChanged();
    void radioChanged();

    TListItems m_items;
    bool m_updating = false;
    QTreeWidget* m_list = nullptr;
    QGroupBox* m_group = nullptr;
    QLineEdit* m_name = nullptr;
    QRadioButton* m_textRad = nullptr;
    QRadioButton* m_fileRad = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QLineEdit* m_file = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_accept = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_default = nullptr;
};

// The user tools page: caption, program and parameters of each entry of the Tools menu.
class TToolsPage : public QWidget {
    Q_OBJECT
public:
    explicit TToolsPage(QWidget* parent = nullptr);

    void SetItems(const TListItems& items);
    const TListItems& Items() const { return m_items; }
    void ApplyLanguage();

    // Adds a tool for a program (the caption is its file name without extension); its index.
    int AddTool(const QString& program);
    void NewClick();
    void UpdateClick();
    void DeleteClick();
    void MoveClick(bool up);
    void Select(int index);
    int Selected() const;

private:
    void fillList();
    void selectionChanged();
    void fieldsChanged();
    void storeItem(int index);
    void browse();

    TListItems m_items;
    bool m_updating = false;
    QListWidget* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_cmdLine = nullptr;
    QComboBox* m_params = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_update = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
};

// The folder favourites page: name and folder of each favourite. Every way into the list (add,
// replace, editing a name in place) runs the same checks.
class TFolderFavPage : public QWidget {
    Q_OBJECT
public:
    explicit TFolderFavPage(QWidget* parent = nullptr);

    QTreeWidget* List() const { return m_list; }
    void ApplyLanguage();

    TFolderFavourites Items() const;
    // Adds a favourite after the checks; a refused one is reported by a message box (an existing
    // name is selected with `select`).
    bool AddFolderFavItem(const QString& name, const QString& folder, bool select);
    void AddClick();
    void ReplaceClick();
    void DeleteClick();

private:
    bool check(const QString& name, const QString& folder, int index, bool select);
    void selectionChanged();
    void itemEdited(QTreeWidgetItem* item, int column);

    bool m_updating = false;
    QString m_editedName;
    QTreeWidget* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_folder = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_replace = nullptr;
    QPushButton* m_delete = nullptr;
};
