/*
 * Describes a sixteen-page dialog in constant tables tied together by page number: a row of kNodes
 * names a page, and that number picks the page's widget name in kPages and its picture in
 * pageIcon. A page that is added or renumbered must therefore change in all three tables. The
 * functions keep no state of their own; they fetch translated text, draw a placeholder flag, and
 * copy strings between a list widget and a QStringList. The two that produce pictures need a
 * running QApplication.
 */
#pragma once
// Pieces the options dialog's files share: the page tree, the built-in lists and small helpers.
#include "mainwindow/Messages.h"

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QStyle>

namespace OptionsDialogParts {

inline const QString kSection = QStringLiteral("OptionsDlg");
inline const QString kTreeSection = QStringLiteral("OptionsDlgTree");

// The tree: caption, parent node, page index (also the caption's key in the language file).
struct TNodeDef {
    const char* caption;
    // Row index in kNodes, not a page number; -1 marks a top-level node. Gutter has parent 6,
    // which is the row of "Editor", although that row's page is 4. Parents stand before their
    // children.
    int parent;
    int page;
};
inline constexpr TNodeDef kNodes[16] = {
    {"Generell", -1, 0},
    {"Drag and Drop", 0, 1},
    {"Sprache & Aussehen", 0, 2},
    {"Tastaturkürzel", 0, 3},
    {"Ordner Favoriten", 0, 11},
    {"Hintergrund", 0, 13},
    {"Editor", -1, 4},
    {"Gutter", 6, 5},
    {"Highlighter", 6, 6},
    {"Spellchecker", 6, 7},
    {"Suchen / Ersetzen", 6, 12},
    {"Wortvorschlag", 6, 15},
    {"Konsole", 6, 14},
    {"Tools", -1, 8},
    {"Signaturen", -1, 9},
    {"Verknüpfungen", -1, 10},
};
// Indexed by page, not by tree row: "Ordner Favoriten" is row 4 but page 11, so its entry is
// p_FolderFavItems.
inline constexpr const char* kPages[16] = {
    "p_General",        "p_DragDrop",   "p_Layout",       "p_ShortCuts",
    "p_Editor",         "p_Gutter",     "p_Highlighter",  "p_Spellchecker",
    "p_Tools",          "p_Signature",  "p_Associations", "p_FolderFavItems",
    "p_FindReplaceDlg", "p_Background", "p_Console",      "p_CompletionProposal",
};

inline QString tr8(const char* s) {
    return QString::fromUtf8(s);
}

inline QString text(const char* key, const char* german) {
    return LangText(kSection, tr8(key), tr8(german));
}

// The built-in picture of a language without a flag: a grey field with a question mark.
inline QPixmap noFlag() {
    QPixmap pm(33, 21);
    pm.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter p(&pm);
    p.setPen(Qt::black);
    // A one-pixel outline reaches one pixel beyond the given size, so 32 x 20 ends exactly on the
    // last column and row of the 33 x 21 pixmap.
    p.drawRect(0, 0, 32, 20);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("?"));
    return pm;
}

// The page icons: standard pictures of the style, one per page.
inline QIcon pageIcon(int page) {
    static const QStyle::StandardPixmap icons[16] = {
        QStyle::SP_ComputerIcon,           QStyle::SP_DialogOpenButton,  QStyle::SP_DesktopIcon,
        QStyle::SP_FileDialogDetailedView, QStyle::SP_FileIcon,          QStyle::SP_FileDialogListView,
        QStyle::SP_FileDialogContentsView, QStyle::SP_DialogApplyButton, QStyle::SP_DriveHDIcon,
        QStyle::SP_FileDialogInfoView,     QStyle::SP_FileLinkIcon,      QStyle::SP_DirIcon,
        QStyle::SP_FileDialogToParent,     QStyle::SP_DesktopIcon,       QStyle::SP_ComputerIcon,
        QStyle::SP_MessageBoxInformation,
    };
    // A page outside 0 to 15 gets the icon of page 0 instead of reading past the table.
    return QApplication::style()->standardIcon(icons[page < 0 || page > 15 ? 0 : page]);
}

inline const QStringList kIncludeBuiltIn = {"Comment", "Documentation", "String", "Text"};
inline const QStringList kExcludeBuiltIn = {
    "Attribute", "Attribute Name", "Attribute Value", "Element Name", "Identifier", "Key",
    "Property",  "Reserved Word",  "Section",         "Value",        "Variable"};

inline QStringList listItems(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

inline void setListItems(QListWidget* list, const QStringList& items) {
    list->clear();
    list->addItems(items);
}

} // namespace OptionsDialogParts
