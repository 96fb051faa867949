/*
 * Implements three pages that edit lists: signatures, user tools and folder favourites. The
 * signature and tool pages keep their entries in m_items, and row i of the list shows entry i, so
 * a change of the entries is followed by fillList() or by an update of that row. Their fields are
 * a draft that reaches the entry only through the accept or update button. The favourites page has
 * no such copy: the rows of its tree are the data, and Items() reads them back. In all three,
 * m_updating marks changes made by code, which the handlers that test it ignore.
 */
#include "mainwindow/ui/OptionsDialogLists.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/Messages.h"
#include "mainwindow/ui/MessageBoxUi.h"
#include "platform/shell/qfIconStuff.h"
#include "qfUnits/qfFormat.h"
#include "qfUnits/uUtilsLV.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <initializer_list>

namespace {

const QString kSection = QStringLiteral("TDlgOptionsPages");

QString lt(const char* key, const char* german) {
    return LangText(kSection, QString::fromLatin1(key), QString::fromUtf8(german));
}

QPushButton* button(const char* name, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLabel* label(const char* name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The texts of a page: object name → key and German text.
struct TText {
    const char* object;
    const char* key;
    const char* german;
};

// Finds the widgets by object name below the page, so a renamed widget silently loses its text:
// the lookup gives null and all three casts fail. Buttons, radio buttons included, and labels get
// a text, group boxes a title.
void applyTexts(QWidget* page, std::initializer_list<TText> texts) {
    for (const TText& t : texts) {
        QWidget* w = page->findChild<QWidget*>(QString::fromLatin1(t.object));
        const QString s = lt(t.key, t.german);
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(s);
        else if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(s);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            g->setTitle(s);
    }
}

// The filter of the program choosers: programs and scripts, then every file.
QString programFilter() {
    // The filter is a run of caption and pattern pairs divided by bars. The literal ends with a
    // bar so that the pairs from GetFileTypeFilter() can follow directly.
    return FileFilterToQt(
        QStringLiteral("Programme (*)|*|Pascal Script (*.pas;*.ifps)|*.pas;*.ifps|Shell Script "
                       "(*.sh)|*.sh|") +
        GetFileTypeFilter(QStringLiteral("ALL"), false));
}

// The desktop's icon for a program; the style's file icon where the desktop has none.
QIcon toolIcon(const QString& program) {
    const QIcon icon = GetFileIcon(program);
    return icon.isNull() ? QApplication::style()->standardIcon(QStyle::SP_FileIcon) : icon;
}

// The name without its last suffix, or the whole file name when nothing would be left:
// "/opt/run.sh" gives "run", "a.tar.gz" gives "a.tar", and ".profile" stays ".profile".
QString fileBase(const QString& path) {
    return QFileInfo(path).completeBaseName().isEmpty() ? QFileInfo(path).fileName()
                                                        : QFileInfo(path).completeBaseName();
}

} // namespace

// ==== Signatures =====================================================================================

TSignaturePage::TSignaturePage(QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("SignListView"));
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(1);
    m_list->setMinimumWidth(170);
    top->addWidget(m_list, 1);
    auto* buttons = new QVBoxLayout;
    QPushButton* add = button("sig_BtnNew", this);
    m_accept = button("sig_BtnAccept", this);
    m_default = button("sig_BtnStan", this);
    m_delete = button("sig_BtnDel", this);
    for (QPushButton* b : {add, m_accept, m_default, m_delete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    top->addLayout(buttons);
    v->addLayout(top, 1);

    m_group = new QGroupBox(this);
    m_group->setObjectName(QStringLiteral("SignGroupBox"));
    auto* g = new QGridLayout(m_group);
    g->addWidget(label("lbl_sign_name", m_group), 0, 0);
    m_name = new QLineEdit(m_group);
    m_name->setObjectName(QStringLiteral("sig_Name"));
    m_name->setMaxLength(Signatures::kNameMax);
    g->addWidget(m_name, 0, 1, 1, 2);
    m_textRad = new QRadioButton(m_group);
    m_textRad->setObjectName(QStringLiteral("sig_TextRad"));
    g->addWidget(m_textRad, 1, 0, 1, 3);
    m_text = new QPlainTextEdit(m_group);
    m_text->setObjectName(QStringLiteral("sig_TextField"));
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setMinimumHeight(90);
    g->addWidget(m_text, 2, 0, 1, 3);
    m_fileRad = new QRadioButton(m_group);
    m_fileRad->setObjectName(QStringLiteral("sig_FileRad"));
    g->addWidget(m_fileRad, 3, 0, 1, 3);
    m_file = new QLineEdit(m_group);
    m_file->setObjectName(QStringLiteral("sig_FileField"));
    m_file->setReadOnly(true);
    g->addWidget(m_file, 4, 0, 1, 2);
    m_browse = button("ma_SelectSignFile", m_group);
    g->addWidget(m_browse, 4, 2);
    g->setColumnStretch(1, 1);
    v->addWidget(m_group);

    // The handlers are connected before the first state is set at the end of the constructor, by
    // which time every widget they touch exists.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    connect(add, &QPushButton::clicked, this, [this] { NewClick(); });
    connect(m_accept, &QPushButton::clicked, this, [this] { AcceptClick(); });
    connect(m_default, &QPushButton::clicked, this, [this] { DefaultClick(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(m_textRad, &QRadioButton::toggled, this, [this] { radioChanged(); });
    connect(m_fileRad, &QRadioButton::toggled, this, [this] { radioChanged(); });
    connect(m_browse, &QPushButton::clicked, this, [this] {
        const QString current = m_file->text();
        // Starts in the folder of the current file if that folder exists, otherwise in the home
        // folder. The test for an empty field is needed because an empty path would not name the
        // folder of any file.
        const QString start = QFileInfo(current).absoluteDir().exists() && !current.isEmpty()
                                  ? QFileInfo(current).absolutePath()
                                  : QDir::homePath();
        const QString file = TChoosers::instance().OpenFileName(
            this, lt("SelectSignFile", "Signatur-Datei wählen"), start,
            FileFilterToQt(GetFileTypeFilter(QStringLiteral("ALL"), false)));
        // The choice only fills the field; the signature itself changes in AcceptClick().
        if (!file.isEmpty())
            m_file->setText(file);
    });
    m_textRad->setChecked(true);
    ApplyLanguage();
    selectionChanged();
}

void TSignaturePage::ApplyLanguage() {
    applyTexts(this, {{"sig_BtnNew", "sigNew", "Neu"},
                      {"sig_BtnAccept", "sigAccept", "Übernehmen"},
                      {"sig_BtnStan", "sigDefault", "als Standard"},
                      {"sig_BtnDel", "sigDelete", "Löschen"},
                      {"SignGroupBox", "sigGroup", "Signatur bearbeiten"},
                      {"lbl_sign_name", "sigName", "Name:"},
                      {"sig_TextRad", "sigTextRad", "Text verwenden:"},
                      {"sig_FileRad", "sigFileRad", "Inhalt einer Datei verwenden:"},
                      {"ma_SelectSignFile", "sigBrowse", "Durchsuchen ..."}});
    m_list->setHeaderLabels({lt("sigColumn", "Name der Signatur")});
}

void TSignaturePage::SetItems(const TListItems& items) {
    m_items = items;
    fillList();
}

// Rebuilds the rows from m_items and keeps the selection by row number. The number has to be read
// before clear(), and m_updating holds back selectionChanged() while rows and entries do not
// match. If row 2 was selected and two entries are left, 2 is out of range and the fields are
// emptied instead.
void TSignaturePage::fillList() {
    m_updating = true;
    const int keep = Selected();
    m_list->clear();
    const QIcon def = style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon other = style()->standardIcon(QStyle::SP_FileIcon);
    for (const TListItem& item : std::as_const(m_items)) {
        auto* row = new QTreeWidgetItem(m_list, {item.caption});
        row->setIcon(0, item.imageIndex == Signatures::kImageDefault ? def : other);
    }
    m_updating = false;
    if (keep >= 0 && keep < m_items.size())
        Select(keep);
    else
        selectionChanged();
}

// The current item need not be selected, for example after clearSelection(), so both are tested.
// -1 means no selection, and callers check for it before they index m_items.
int TSignaturePage::Selected() const {
    const QTreeWidgetItem* item = m_list->currentItem();
    return item && item->isSelected() ? m_list->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
}

// An index without a row does nothing. selectionChanged() is called directly as well, because no
// signal comes when the row was already selected, and the fields still have to be reloaded from
// the entry.
void TSignaturePage::Select(int index) {
    QTreeWidgetItem* item = m_list->topLevelItem(index);
    if (!item)
        return;
    m_list->setCurrentItem(item);
    item->setSelected(true);
    selectionChanged();
}

// Loads the fields from m_items, so a draft that was not accepted is dropped when the selection
// changes. Without a selection the fields are emptied and the editing group is disabled.
void TSignaturePage::selectionChanged() {
    if (m_updating)
        return;
    const int i = Selected();
    const bool has = i >= 0;
    m_accept->setEnabled(has);
    m_delete->setEnabled(has);
    m_group->setEnabled(has);
    m_default->setEnabled(has && m_items.at(i).imageIndex != Signatures::kImageDefault);
    if (!has) {
        m_name->clear();
        m_text->clear();
        m_file->clear();
        radioChanged();
        return;
    }
    const TListItem& item = m_items.at(i);
    m_name->setText(item.caption);
    // Sub-item 0 holds the text in encoded form, sub-item 1 the file name. Line ends become plain
    // \n for the edit field; AcceptClick() encodes the text again on the way back.
    m_text->setPlainText(
        Signatures::DecodeText(item.sub(0)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_file->setText(item.sub(1));
    if (Signatures::UsesFile(item))
        m_fileRad->setChecked(true);
    else
        m_textRad->setChecked(true);
    // Called directly because setChecked() sends no signal when the button was already checked.
    radioChanged();
}

void TSignaturePage::radioChanged() {
    m_text->setEnabled(m_textRad->isChecked());
    m_file->setEnabled(m_fileRad->isChecked());
    m_browse->setEnabled(m_fileRad->isChecked());
}

// The entry is in m_items at once, before anything is accepted. The selected name lets the user
// type over it; the typed name reaches the entry through AcceptClick().
void TSignaturePage::NewClick() {
    const int i = Signatures::Add(m_items);
    fillList();
    Select(i);
    m_name->setFocus();
    m_name->selectAll();
}

// Takes the draft into the selected entry. Sub-item 2 records the choice between the radio
// buttons, "1" for the file and "0" for the text, while the text and the file name are both stored
// whichever is chosen.
void TSignaturePage::AcceptClick() {
    const int i = Selected();
    if (i < 0)
        return;
    TListItem& item = m_items[i];
    item.caption = m_name->text().left(Signatures::kNameMax);
    item.setSub(0, Signatures::EncodeText(m_text->toPlainText()));
    item.setSub(1, m_file->text());
    item.setSub(2, m_fileRad->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    m_updating = true;
    // Only the caption can show in the row, so it is set in place and the selection stays; a
    // rebuild is not needed.
    m_list->topLevelItem(i)->setText(0, item.caption);
    m_updating = false;
}

void TSignaturePage::DefaultClick() {
    const int i = Selected();
    if (i < 0 || m_items.at(i).imageIndex == Signatures::kImageDefault)
        return;
    Signatures::MakeDefault(m_items, i);
    // The icons tell the default from the others, and more than one row can need a new one, so the
    // whole list is rebuilt.
    fillList();
    m_default->setEnabled(false);
}

void TSignaturePage::DeleteClick() {
    const int i = Selected();
    if (i < 0)
        return;
    Signatures::Delete(m_items, i);
    // The selection has to go before fillList(), which would otherwise reselect by number: after
    // deleting row 1 of three, the former last entry would be selected in its place. The signal
    // sent here finds no selection and so does not read m_items with an outdated row.
    m_list->clearSelection();
    m_list->setCurrentItem(nullptr);
    fillList();
    m_list->setFocus();
}

// ==== User tools ====================================================================================

TToolsPage::TToolsPage(QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("tm_ListView"));
    top->addWidget(m_list, 1);
    auto* buttons = new QVBoxLayout;
    QPushButton* add = button("tm_New", this);
    m_update = button("tm_Update", this);
    m_delete = button("tm_Delete", this);
    m_up = button("tm_Up", this);
    m_down = button("tm_Down", this);
    for (QPushButton* b : {add, m_update, m_delete, m_up, m_down})
        buttons->addWidget(b);
    buttons->addStretch(1);
    top->addLayout(buttons);
    v->addLayout(top, 1);

    auto* g = new QGridLayout;
    g->addWidget(label("lbl_tm_ItemName", this), 0, 0);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("tm_ItemName"));
    g->addWidget(m_name, 0, 1, 1, 2);
    g->addWidget(label("lbl_tm_CmdLine", this), 1, 0);
    m_cmdLine = new QLineEdit(this);
    m_cmdLine->setObjectName(QStringLiteral("tm_CmdLine"));
    m_cmdLine->setReadOnly(true);
    g->addWidget(m_cmdLine, 1, 1);
    m_browse = button("ma_SelectTool", this);
    g->addWidget(m_browse, 1, 2);
    g->addWidget(label("lbl_tm_params", this), 2, 0);
    m_params = new QComboBox(this);
    m_params->setObjectName(QStringLiteral("tm_params"));
    m_params->setEditable(true);
    m_params->addItems({QStringLiteral("%curfile%"), QStringLiteral("%runscript%")});
    // Adding the items may select the first one. No placeholder is to be preset, so the selection
    // and the edit text are both cleared.
    m_params->setCurrentIndex(-1);
    m_params->setEditText(QString());
    g->addWidget(m_params, 2, 1, 1, 2);
    g->setColumnStretch(1, 1);
    v->addLayout(g);
    QLabel* help = label("lbl_tm_Help", this);
    help->setWordWrap(true);
    v->addWidget(help);

    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    connect(add, &QPushButton::clicked, this, [this] { NewClick(); });
    connect(m_update, &QPushButton::clicked, this, [this] { UpdateClick(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(m_up, &QPushButton::clicked, this, [this] { MoveClick(true); });
    connect(m_down, &QPushButton::clicked, this, [this] { MoveClick(false); });
    connect(m_browse, &QPushButton::clicked, this, [this] { browse(); });
    // All three fields lead to fieldsChanged(), which decides whether there is something to
    // update. The program field is read-only but still sends textChanged when browse() or
    // selectionChanged() sets it.
    connect(m_name, &QLineEdit::textChanged, this, [this] { fieldsChanged(); });
    connect(m_cmdLine, &QLineEdit::textChanged, this, [this] { fieldsChanged(); });
    connect(m_params, &QComboBox::editTextChanged, this, [this] { fieldsChanged(); });
    ApplyLanguage();
    selectionChanged();
}

void TToolsPage::ApplyLanguage() {
    applyTexts(this,
               {{"tm_New", "tmNew", "Neu"},
                {"tm_Update", "tmUpdate", "Übernehmen"},
                {"tm_Delete", "tmDelete", "Löschen"},
                {"tm_Up", "tmUp", "Hoch"},
                {"tm_Down", "tmDown", "Runter"},
                {"lbl_tm_ItemName", "tmName", "Bezeichnung:"},
                {"lbl_tm_CmdLine", "tmCmdLine", "Programm:"},
                {"lbl_tm_params", "tmParams", "Parameter:"},
                {"ma_SelectTool", "tmBrowse", "Durchsuchen ..."},
                {"lbl_tm_Help", "tmHelp",
                 "%curfile% steht für die aktuelle Datei; %runscript% führt das Programm als Skript aus."}});
}

void TToolsPage::SetItems(const TListItems& items) {
    m_items = items;
    // The icons follow the programs as the desktop shows them now.
    fillList();
}

// Sub-item 0 is the program, which also decides the icon; sub-item 1 holds the parameters. As on
// the signature page, the selection is read before clear() and restored by number while the number
// is still valid.
void TToolsPage::fillList() {
    m_updating = true;
    const int keep = Selected();
    m_list->clear();
    for (const TListItem& item : std::as_const(m_items))
        new QListWidgetItem(toolIcon(item.sub(0)), item.caption, m_list);
    m_updating = false;
    if (keep >= 0 && keep < m_items.size())
        Select(keep);
    else
        selectionChanged();
}

int TToolsPage::Selected() const {
    const QListWidgetItem* item = m_list->currentItem();
    return item && item->isSelected() ? m_list->row(item) : -1;
}

void TToolsPage::Select(int index) {
    QListWidgetItem* item = m_list->item(index);
    if (!item)
        return;
    m_list->setCurrentItem(item);
    item->setSelected(true);
    selectionChanged();
}

// Up is off in the first row and Down in the last; with a single tool both are off. The browse
// button is not disabled without a selection, because browse() then adds a new tool.
void TToolsPage::selectionChanged() {
    if (m_updating)
        return;
    const int i = Selected();
    const bool has = i >= 0;
    m_delete->setEnabled(has);
    m_name->setEnabled(has);
    m_params->setEnabled(has);
    m_up->setEnabled(has && i > 0);
    m_down->setEnabled(has && i < m_items.size() - 1);
    // Filling a field sends textChanged. With the flag set, fieldsChanged() does not compare an
    // entry with fields that are still half those of the previous one.
    m_updating = true;
    m_name->setText(has ? m_items.at(i).caption : QString());
    m_cmdLine->setText(has ? m_items.at(i).sub(0) : QString());
    m_params->setEditText(has ? m_items.at(i).sub(1) : QString());
    m_updating = false;
    // The fields now equal the entry, so there is nothing to update yet.
    m_update->setEnabled(false);
}

void TToolsPage::fieldsChanged() {
    if (m_updating)
        return;
    const int i = Selected();
    if (i < 0) {
        m_update->setEnabled(false);
        return;
    }
    const TListItem& item = m_items.at(i);
    // A tool needs a name and a program, parameters are optional. The parameters are trimmed for
    // the comparison, as storeItem() trims them: " -v " against a stored "-v" is no change,
    // whereas a blank added to the name is one.
    const bool filled = !m_name->text().trimmed().isEmpty() && !m_cmdLine->text().trimmed().isEmpty();
    const bool changed = m_name->text() != item.caption || m_cmdLine->text() != item.sub(0) ||
                         m_params->currentText().trimmed() != item.sub(1);
    m_update->setEnabled(filled && changed);
}

// UpdateClick() passes Selected() unchecked, so the -1 of an empty selection has to be caught
// here.
void TToolsPage::storeItem(int index) {
    if (index < 0 || index >= m_items.size())
        return;
    TListItem& item = m_items[index];
    item.caption = m_name->text();
    item.setSub(0, m_cmdLine->text());
    item.setSub(1, m_params->currentText().trimmed());
    // The row is updated in place, so its selection and the fields stay as they are.
    m_updating = true;
    if (QListWidgetItem* row = m_list->item(index)) {
        row->setText(item.caption);
        row->setIcon(toolIcon(item.sub(0)));
    }
    m_updating = false;
}

// The caption starts as the program's base name and the parameters start empty. fillList() first
// restores the old selection, then Select() moves to the new last row, whose index is returned: 2
// when there were two tools before.
int TToolsPage::AddTool(const QString& program) {
    TListItem item;
    item.caption = fileBase(program);
    item.subItems = {program, QString()};
    m_items << item;
    fillList();
    const int i = int(m_items.size()) - 1;
    Select(i);
    return i;
}

void TToolsPage::NewClick() {
    const QString file = TChoosers::instance().OpenFileName(this, lt("tmChoose", "Programm wählen"),
                                                            QDir::homePath(), programFilter());
    if (!file.isEmpty())
        AddTool(file);
}

void TToolsPage::UpdateClick() {
    m_update->setEnabled(false);
    storeItem(Selected());
}

void TToolsPage::DeleteClick() {
    const int i = Selected();
    if (i < 0)
        return;
    m_items.removeAt(i);
    // Cleared before the rebuild so that fillList() finds nothing to reselect and empties the
    // fields; the tool that moves up is not selected by accident.
    m_list->clearSelection();
    m_list->setCurrentItem(nullptr);
    fillList();
}

void TToolsPage::MoveClick(bool up) {
    const int i = Selected();
    // An unchanged index means that nothing was moved, and the list needs no rebuild.
    const int to = MoveListItem(m_items, i, up);
    if (to == i)
        return;
    fillList();
    // fillList() reselects by row number and so lands on whichever tool is there now; this call
    // follows the moved one.
    Select(to);
}

void TToolsPage::browse() {
    const QString current = m_cmdLine->text().trimmed();
    QString start = QDir::homePath();
    // The starting folder is the current entry itself if it is a folder, else the folder it lies
    // in, else the home folder. "/usr/bin/tool" starts in "/usr/bin".
    if (QFileInfo(current).isDir())
        start = current;
    else if (!current.isEmpty() && QFileInfo(current).absoluteDir().exists())
        start = QFileInfo(current).absolutePath();
    const QString file =
        TChoosers::instance().OpenFileName(this, lt("tmChoose", "Programm wählen"), start, programFilter());
    if (file.isEmpty())
        return;
    // With no tool selected the choice becomes a new tool. Otherwise it is only put into the
    // field; this runs fieldsChanged(), and the entry waits for UpdateClick().
    if (Selected() < 0) {
        AddTool(file);
        return;
    }
    m_cmdLine->setText(file);
}

// ==== Folder favourites =============================================================================

TFolderFavPage::TFolderFavPage(QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    // The labels carry the column captions only.
    QLabel* nameLabel = label("lbl_ffi_Name", this);
    QLabel* pathLabel = label("lbl_ffi_Path", this);
    nameLabel->setText(QStringLiteral("Name"));
    pathLabel->setText(QStringLiteral("Pfad"));
    nameLabel->hide();
    pathLabel->hide();
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ffi_ListView"));
    m_list->setColumnCount(2);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Pfad")});
    m_list->header()->resizeSection(0, 120);
    // Names can be edited in the row itself, by the edit key or by a click on a row that is
    // already selected. itemEdited() checks the result.
    m_list->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    v->addWidget(m_list, 1);

    auto* g = new QGridLayout;
    g->addWidget(label("lbl_ffi_EditName", this), 0, 0);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("ffi_Name"));
    g->addWidget(m_name, 0, 1, 1, 2);
    g->addWidget(label("lbl_ffi_EditPath", this), 1, 0);
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("ffi_Path"));
    g->addWidget(m_folder, 1, 1);
    QPushButton* browse = button("ma_SelDirFFI", this);
    g->addWidget(browse, 1, 2);
    g->setColumnStretch(1, 1);
    v->addLayout(g);
    auto* buttons = new QHBoxLayout;
    m_add = button("Btn_ffi_Add", this);
    m_replace = button("Btn_ffi_Replace", this);
    m_delete = button("Btn_ffi_Del", this);
    buttons->addStretch(1);
    for (QPushButton* b : {m_add, m_replace, m_delete})
        buttons->addWidget(b);
    v->addLayout(buttons);

    // Add needs a name and a folder that are not blank. The lambda is also called once below,
    // since no signal has come for the empty fields.
    auto editsChanged = [this] {
        m_add->setEnabled(!m_name->text().trimmed().isEmpty() && !m_folder->text().trimmed().isEmpty());
    };
    connect(m_name, &QLineEdit::textChanged, this, editsChanged);
    connect(m_folder, &QLineEdit::textChanged, this, editsChanged);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    // itemChanged comes for changes made by code as well, not just for the user's edits, so
    // itemEdited() has to sort them out.
    connect(m_list, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) { itemEdited(item, column); });
    // The name before an in-place edit, to go back to when the new one is refused.
    connect(m_list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { m_editedName = item ? item->text(0) : QString(); });
    connect(m_add, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(m_replace, &QPushButton::clicked, this, [this] { ReplaceClick(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString dir = TChoosers::instance().ExistingDirectory(
            this, lt("ffiChooseFolder", "Ordner wählen:"), m_folder->text());
        if (!dir.isEmpty())
            m_folder->setText(dir);
    });
    ApplyLanguage();
    editsChanged();
    selectionChanged();
}

void TFolderFavPage::ApplyLanguage() {
    applyTexts(this, {{"lbl_ffi_EditName", "ffiName", "Bezeichnung:"},
                      {"lbl_ffi_EditPath", "ffiPath", "Ordner:"},
                      {"ma_SelDirFFI", "ffiBrowse", "Durchsuchen ..."},
                      {"Btn_ffi_Add", "ffiAdd", "Hinzufügen"},
                      {"Btn_ffi_Replace", "ffiReplace", "Ersetzen"},
                      {"Btn_ffi_Del", "ffiDelete", "Löschen"}});
}

// Built anew from the rows at each call and in their order, so a name being edited in a row is
// already part of it.
TFolderFavourites TFolderFavPage::Items() const {
    TFolderFavourites items;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        items.append({m_list->topLevelItem(i)->text(0), m_list->topLevelItem(i)->text(1)});
    return items;
}

// Decides whether an entry may be taken and tells the user if not. index is the row being changed,
// or -1 for a new entry, so that a row can be told from the others when duplicates are looked for.
// Callers must leave the list as it was, or put it back, when the result is false.
bool TFolderFavPage::check(const QString& name, const QString& folder, int index, bool select) {
    int duplicate = -1;
    const TFavouriteCheck c = CheckFolderFavourite(Items(), name, folder, index, &duplicate);
    if (c == TFavouriteCheck::Ok) {
        // A folder that is not there (yet) is taken only when the user says so.
        if (QFileInfo(folder).isDir())
            return true;
        return ShowMessageBox(
                   qfFormat(lt("FavFolderMissing", "Der Ordner \"%s\" existiert nicht. Trotzdem übernehmen?"),
                            TFormatArgs{folder}),
                   AppName, mb::YESNO | mb::ICONQUESTION) == IDYES;
    }
    // Shows the user the entry that is in the way. Replacing and in-place editing pass select as
    // false, since moving the current row would take them away from the row being worked on.
    if (c == TFavouriteCheck::Duplicate && select && duplicate >= 0)
        m_list->setCurrentItem(m_list->topLevelItem(duplicate));
    ShowMessageBox(FolderFavouriteMessage(c), AppName,
                   mb::OK | (c == TFavouriteCheck::BadName ? mb::ICONWARNING : mb::ICONINFORMATION));
    return false;
}

bool TFolderFavPage::AddFolderFavItem(const QString& name, const QString& folder, bool select) {
    if (!check(name, folder, -1, select))
        return false;
    // Setting the flags sends itemChanged, which must not count as an edit. The flag is needed
    // because tree items cannot be edited by default.
    m_updating = true;
    auto* item = new QTreeWidgetItem(m_list, {name, folder});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_updating = false;
    // Making the item current also sets m_editedName and loads the fields, through the two signals
    // connected in the constructor.
    if (select)
        m_list->setCurrentItem(item);
    return true;
}

void TFolderFavPage::AddClick() {
    AddFolderFavItem(m_name->text(), m_folder->text(), true);
}

// The row's own index goes to check(), so changing just the folder can keep the name. Nothing is
// written before the check has passed.
void TFolderFavPage::ReplaceClick() {
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const int index = m_list->indexOfTopLevelItem(item);
    if (!check(m_name->text(), m_folder->text(), index, false))
        return;
    m_updating = true;
    item->setText(0, m_name->text());
    item->setText(1, m_folder->text());
    m_updating = false;
    // The current item stays the same, so currentItemChanged does not come and the remembered name
    // has to be renewed here. Otherwise a later refused edit would go back to the name from before
    // the replacement.
    m_editedName = item->text(0);
}

void TFolderFavPage::DeleteClick() {
    // Deleting an item takes it out of its tree, and deleting null does nothing, so no test is
    // needed.
    delete m_list->currentItem();
    selectionChanged();
}

void TFolderFavPage::selectionChanged() {
    QTreeWidgetItem* item = m_list->currentItem();
    const bool has = item && item->isSelected();
    m_replace->setEnabled(has);
    m_delete->setEnabled(has);
    // Without a selection the fields keep their text, unlike on the other two pages, so it can
    // still be used for a new entry.
    if (has) {
        m_name->setText(item->text(0));
        m_folder->setText(item->text(1));
    }
}

void TFolderFavPage::itemEdited(QTreeWidgetItem* item, int column) {
    // Only an edit of the current item's name counts; adding items and setting their flags do not.
    if (m_updating || !item || column != 0 || item != m_list->currentItem() || item->text(0) == m_editedName)
        return;
    // The row already holds the new name when the signal arrives, so it is in Items() as well; the
    // index tells check() which row that is.
    const int index = m_list->indexOfTopLevelItem(item);
    if (!check(item->text(0), item->text(1), index, false)) {
        // Putting the old name back sends itemChanged again, which the flag holds off. A row
        // "Docs" renamed to a refused "Work" thus reads "Docs" once more.
        m_updating = true;
        item->setText(0, m_editedName);
        m_updating = false;
        return;
    }
    // The accepted name becomes the one the next refused edit returns to, and selectionChanged()
    // copies it into the name field.
    m_editedName = item->text(0);
    selectionChanged();
}
