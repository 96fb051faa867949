// The options dialog's window: header, page tree, the sixteen pages and their small handlers.
#include "mainwindow/ui/OptionsDialog.h"
#include "mainwindow/ui/OptionsDialogParts.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/MainFormCommandTable.h"
#include "mainwindow/Messages.h"
#include "mainwindow/Themes.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MessageBoxUi.h"
#include "mainwindow/ui/OptionsDialogAssociations.h"
#include "mainwindow/ui/OptionsDialogHighlighter.h"
#include "mainwindow/ui/OptionsDialogLists.h"
#include "qfUnits/uUtilsLV.h"
#include "qfUnits/ui/qfColorPreview.h"
#include "qfUnits/ui/qfDropper.h"
#include "qfUnits/ui/qfDualListManager.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace OptionsDialogParts;

// Makes a check box and files it in m_checks under its object name. Handlers on these pages find
// it there by the same string, so a name must be unique: a second insert under it would replace
// the first pointer. An empty caption leaves the box without text until one is set later.
QCheckBox* TDlgOptions::check(const char* name, const char* caption) {
    auto* c = new QCheckBox(tr8(caption));
    c->setObjectName(tr8(name));
    m_checks.insert(tr8(name), c);
    return c;
}

// The step only governs the arrows and the wheel; typed numbers between its multiples are still
// accepted. The box is filed in m_spins under its object name, as check() does for check boxes.
QSpinBox* TDlgOptions::spin(TOptionId id, const char* name, int step) {
    auto* s = new QSpinBox;
    s->setObjectName(tr8(name));
    // The range is the options table's, the one every reader of the option keeps to.
    s->setRange(OptionDef(id).min, OptionDef(id).max);
    s->setSingleStep(step);
    m_spins.insert(tr8(name), s);
    return s;
}

// Unlike check boxes and spin boxes, a label is entered in no map. Its object name is the only
// handle for later code such as updateAutoUpdate(), so renaming one means changing the places that
// search for it.
QLabel* TDlgOptions::label(const char* name, const char* caption) {
    auto* l = new QLabel(tr8(caption));
    l->setObjectName(tr8(name));
    return l;
}

// Builds one colour line: an optional label, the preview, a choose button and a button for the
// default colour. The tag ties them together: both handlers receive it and m_panels finds the
// preview by it, so two rows must not share a tag. A null labelName omits the label, for rows
// where a check box or form label already stands in front.
QWidget* TDlgOptions::colourRow(int tag, const char* panel, const char* labelName, const char* caption) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    if (labelName)
        h->addWidget(label(labelName, caption));
    auto* p = new TqfColorPreview;
    p->setObjectName(tr8(panel));
    p->setFixedSize(40, 20);
    p->setProperty("tag", tag);
    p->setToolTip(text("ColorHint", "Hier klicken, um eine Farbe auszuwählen."));
    // A double click on the preview and a click on the "..." button end in the same handler. The
    // tag is captured by value because the parameter is gone by the time the signal fires.
    connect(p, &TqfColorPreview::DblClick, this, [this, tag] { ClrBtnClick(tag); });
    m_panels.insert(tag, p);
    h->addWidget(p);
    auto* choose = new QToolButton;
    // Object names carry the tag as well: the row with tag 3 gets ClrBtn3 and, below, BtnClrDef3.
    choose->setObjectName(QStringLiteral("ClrBtn%1").arg(tag));
    choose->setText(QStringLiteral("..."));
    connect(choose, &QToolButton::clicked, this, [this, tag] { ClrBtnClick(tag); });
    h->addWidget(choose);
    auto* def = new QPushButton(QStringLiteral("Default"));
    def->setObjectName(QStringLiteral("BtnClrDef%1").arg(tag));
    connect(def, &QPushButton::clicked, this, [this, tag] { BtnClrDefClick(tag); });
    h->addWidget(def);
    h->addStretch(1);
    return row;
}

// Builds the window from top to bottom: header, tree beside the page stack, then the button row.
// Widgets are created without a parent and get one when their layout is attached, which also
// settles who deletes them.
void TDlgOptions::buildUi() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header.
    auto* header = new QFrame;
    header->setObjectName(QStringLiteral("HeaderPanel"));
    // A plain frame does not paint its own background by default; without this the white set in
    // the palette below would not show. The black text set with it keeps the labels readable when
    // the rest of the program uses a dark palette.
    header->setAutoFillBackground(true);
    QPalette hp = header->palette();
    hp.setColor(QPalette::Window, Qt::white);
    hp.setColor(QPalette::WindowText, Qt::black);
    header->setPalette(hp);
    auto* hl = new QHBoxLayout(header);
    auto* htexts = new QVBoxLayout;
    QLabel* head = label("lbl_head", "Einstellungen anpassen ...");
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    htexts->addWidget(head);
    QLabel* description = label("lbl_description", "Hier können Sie Einstellungen am Programm vornehmen.");
    description->setWordWrap(true);
    htexts->addWidget(description);
    hl->addLayout(htexts, 1);
    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("HeaderPicture"));
    picture->setPixmap(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    hl->addWidget(picture);
    outer->addWidget(header);

    auto* line1 = new QFrame;
    line1->setFrameShape(QFrame::HLine);
    outer->addWidget(line1);

    // Body: tree and pages.
    auto* body = new QHBoxLayout;
    body->setContentsMargins(6, 6, 6, 6);
    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("OptTV"));
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(18);
    m_tree->setMinimumWidth(170);
    m_tree->setMaximumWidth(220);
    // Remembers the created items by their position in kNodes, because n.parent is an index into
    // this list. A parent must therefore stand before its children in the table; a negative parent
    // makes a top-level node.
    QList<QTreeWidgetItem*> nodes;
    for (int i = 0; i < 16; ++i) {
        const TNodeDef& n = kNodes[i];
        QTreeWidgetItem* item =
            n.parent < 0 ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(nodes[n.parent]);
        item->setText(0, tr8(n.caption));
        // The page number travels with the node, so the order of the tree need not be the order of
        // the page stack.
        item->setData(0, Qt::UserRole, n.page);
        item->setIcon(0, pageIcon(n.page));
        nodes << item;
    }
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { OptTVChange(item); });
    body->addWidget(m_tree);

    auto* right = new QVBoxLayout;
    auto* pageHead = new QFrame;
    pageHead->setObjectName(QStringLiteral("PageHeader"));
    auto* ph = new QHBoxLayout(pageHead);
    ph->setContentsMargins(4, 2, 4, 2);
    m_pageIcon = new QLabel;
    m_pageIcon->setObjectName(QStringLiteral("ImgOptIcon"));
    ph->addWidget(m_pageIcon);
    m_pageTitle = new QLabel;
    m_pageTitle->setObjectName(QStringLiteral("lbl_OptName"));
    // Without this the label would guess the format, and a title that looks like markup would be
    // rendered instead of shown as written.
    m_pageTitle->setTextFormat(Qt::PlainText);
    QFont tf = m_pageTitle->font();
    tf.setPixelSize(19);
    m_pageTitle->setFont(tf);
    ph->addWidget(m_pageTitle, 1);
    right->addWidget(pageHead);

    m_notebook = new QStackedWidget;
    m_notebook->setObjectName(QStringLiteral("Notebook"));
    // The position in this array is both the index in the stack and the index into kPages, which
    // supplies the object name. Inserting or moving a page means changing kPages alike, and the
    // page numbers in kNodes have to follow. For example, entry 0 is the general page and entry 15
    // the completion page.
    QWidget* pages[16] = {buildGeneral(),
                          buildDragDrop(),
                          buildLayout(),
                          buildShortCuts(),
                          buildEditor(),
                          buildGutter(),
                          m_highlighterPage = new THighlighterPage,
                          buildSpellchecker(),
                          m_toolsPage = new TToolsPage,
                          m_signaturePage = new TSignaturePage,
                          m_associationPage = new TAssociationPage,
                          buildFolderFavItems(),
                          buildFindReplace(),
                          buildBackground(),
                          buildConsole(),
                          buildCompletion()};
    for (int i = 0; i < 16; ++i) {
        // The table's name goes to the page itself and replaces any name its builder has set; the
        // scroll area around it gets the same name with "_Scroll" appended, so a search by page
        // name finds the page and not its wrapper.
        pages[i]->setObjectName(tr8(kPages[i]));
        // Every page scrolls, so a long translation never squeezes its controls.
        auto* scroll = new QScrollArea;
        scroll->setObjectName(tr8(kPages[i]) + QStringLiteral("_Scroll"));
        // Lets the page grow with the visible area; otherwise it would stay at its preferred size
        // and leave the rest of a larger window empty.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // The scroll area takes ownership of the page. The page's layout has to be in place before
        // this call, which holds here because the builders and page constructors have already run.
        scroll->setWidget(pages[i]);
        m_notebook->addWidget(scroll);
    }
    right->addWidget(m_notebook, 1);
    body->addLayout(right, 1);
    outer->addLayout(body, 1);

    auto* line2 = new QFrame;
    line2->setFrameShape(QFrame::HLine);
    outer->addWidget(line2);

    // Buttons.
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 6, 6, 6);
    auto* restore = new QPushButton(tr8("Standard herstellen"));
    restore->setObjectName(QStringLiteral("Btn_Restore"));
    // In a dialog, push buttons are auto-default, so one with the focus would take over the Enter
    // key. Switching that off here and on the other side buttons leaves Enter to the accept
    // button, which is made the default below.
    restore->setAutoDefault(false);
    connect(restore, &QPushButton::clicked, this, &TDlgOptions::Btn_RestoreClick);
    buttons->addWidget(restore);
    auto* restoreLast = new QPushButton(tr8("Letzte herstellen"));
    restoreLast->setObjectName(QStringLiteral("Btn_Restore_Last"));
    restoreLast->setAutoDefault(false);
    // Starts hidden and takes no room in the row until something shows it; its handler is
    // connected all the same.
    restoreLast->hide();
    connect(restoreLast, &QPushButton::clicked, this, &TDlgOptions::Btn_Restore_LastClick);
    buttons->addWidget(restoreLast);
    buttons->addStretch(1);
    auto* accept = new QPushButton(tr8("Übernehmen"));
    accept->setObjectName(QStringLiteral("Btn_Accept"));
    accept->setDefault(true);
    connect(accept, &QPushButton::clicked, this, &TDlgOptions::Btn_AcceptClick);
    buttons->addWidget(accept);
    auto* cancel = new QPushButton(tr8("Abbrechen"));
    cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &TDlgOptions::Btn_CancelClick);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);

    resize(760, 560);
}

QWidget* TDlgOptions::buildGeneral() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    for (const char* n :
         {"o_BlankChildAtStart", "o_AutoParserHighlighter", "o_CheckOpenFiles", "o_OpenLastUsedFiles",
          "o_OpenLastActiveDir", "o_DeleteErrorsLog", "o_AutoUpdate"}) {
        QCheckBox* c = check(n, "");
        v->addWidget(c);
    }
    auto* h = new QHBoxLayout;
    // The left indent marks the interval as belonging to the check box above it;
    // updateAutoUpdate() enables and disables these three controls with that box.
    h->setContentsMargins(20, 0, 0, 0);
    h->addWidget(label("lbl_Update_Interval", "Zeitintervall:"));
    h->addWidget(spin(TOptionId::Options_AutoUpdateDays, "o_UpdateDays"));
    h->addWidget(label("lbl_Update_Days", "Tage."));
    h->addStretch(1);
    v->addLayout(h);
    v->addStretch(1);
    // toggled also fires when code changes the box, so loading options updates the interval
    // controls too. It stays silent when the state does not change: a box that was unchecked and
    // is set to unchecked again does not reach updateAutoUpdate() this way. The boxes must already
    // be in m_checks here, since the lookup of an unknown name gives null.
    connect(m_checks.value("o_AutoUpdate"), &QCheckBox::toggled, this, [this] { updateAutoUpdate(); });
    return page;
}

QWidget* TDlgOptions::buildDragDrop() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(check("o_ddFiles", ""));
    v->addWidget(check("o_ddFileFilter", ""));
    auto* h = new QHBoxLayout;
    m_filterBox = new QListWidget;
    m_filterBox->setObjectName(QStringLiteral("o_ddFilterBox"));
    // New extensions are placed alphabetically, so a row number says nothing about the order in
    // which they were added.
    m_filterBox->setSortingEnabled(true);
    h->addWidget(m_filterBox, 1);
    auto* bv = new QVBoxLayout;
    auto* add = new QPushButton(tr8("Hinzufügen"));
    add->setObjectName(QStringLiteral("dd_AddFilter"));
    add->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    connect(add, &QPushButton::clicked, this, [this] {
        // Stays false unless the input is confirmed, so a cancelled question adds nothing. A
        // confirmed but blank answer does reach AddFilter(), which drops it without a message.
        bool ok = false;
        const QString answer = TChoosers::instance().Text(
            this, text("AddFilterCaption", "Dateiendung hinzufügen."),
            text("AddFilterPrompt", "Bitte geben Sie eine Dateieindung an."), QString(), &ok);
        if (ok)
            AddFilter(answer);
    });
    bv->addWidget(add);
    m_remFilter = new QPushButton(tr8("Entfernen"));
    m_remFilter->setObjectName(QStringLiteral("dd_RemFilter"));
    m_remFilter->setIcon(QApplication::style()->standardIcon(QStyle::SP_TrashIcon));
    m_remFilter->setEnabled(false);
    connect(m_remFilter, &QPushButton::clicked, this, [this] {
        // Deleting a list item also takes it out of its list widget, so no separate removal is
        // needed. With no current item this deletes null, which does nothing.
        delete m_filterBox->currentItem();
        // After the removal another row may become current without being selected. The button is
        // enabled only if both hold, because the handler deletes the current item while the user
        // goes by the highlighted one.
        m_remFilter->setEnabled(m_filterBox->currentItem() && m_filterBox->currentItem()->isSelected());
    });
    connect(m_filterBox, &QListWidget::itemSelectionChanged, this,
            [this] { m_remFilter->setEnabled(!m_filterBox->selectedItems().isEmpty()); });
    bv->addWidget(m_remFilter);
    bv->addStretch(1);
    h->addLayout(bv);
    v->addLayout(h, 1);
    QLabel* help = label("lbl_FilterHelp", "");
    help->setWordWrap(true);
    v->addWidget(help);
    v->addWidget(check("o_ddFolders", ""));
    auto* rec = new QHBoxLayout;
    rec->setContentsMargins(20, 0, 0, 0);
    rec->addWidget(check("o_ddFoldersRecursive", ""));
    v->addLayout(rec);
    connect(m_checks.value("o_ddFiles"), &QCheckBox::toggled, this, [this] { updateDragDrop(); });
    connect(m_checks.value("o_ddFolders"), &QCheckBox::toggled, this, [this] { updateDragDrop(); });
    return page;
}

QWidget* TDlgOptions::buildLayout() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(label("lbl_Language", "Verwendete Sprache:"));
    auto* lh = new QHBoxLayout;
    m_flag = new QLabel;
    m_flag->setObjectName(QStringLiteral("Img_Language"));
    m_flag->setFixedSize(33, 21);
    // Stands in until a language is chosen. The fixed size above matches the 33 by 21 to which
    // ShowLanguageFlag() scales, so the row does not shift when the flag changes.
    m_flag->setPixmap(noFlag());
    lh->addWidget(m_flag);
    m_languageBox = new QComboBox;
    m_languageBox->setObjectName(QStringLiteral("LanguageBox"));
    connect(m_languageBox, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { ShowLanguageFlag(t); });
    lh->addWidget(m_languageBox, 1);
    v->addLayout(lh);
    v->addSpacing(12);
    v->addWidget(label("lbl_Layout", "Aussehen des Programms:"));
    m_layoutBox = new QComboBox;
    m_layoutBox->setObjectName(QStringLiteral("LayoutBox"));
    // The preview check box is looked up when the signal fires, not now: it is created only a few
    // lines further down. That works because the combo box is still empty and has nothing to
    // report until it is filled.
    connect(m_layoutBox, &QComboBox::currentTextChanged, this, [this] {
        // SwitchTheme may be unset; choosing a theme then only changes the selection. With the
        // preview off the choice is not shown at once either.
        if (m_checks.value("o_ThemePreview")->isChecked() && SwitchTheme)
            SwitchTheme(m_layoutBox->currentText());
    });
    v->addWidget(m_layoutBox);
    v->addWidget(check("o_ThemePreview", ""));
    // Uses clicked and not toggled, so only the user's own click switches the theme. Setting the
    // box from code while options are loaded leaves the running theme alone.
    connect(m_checks.value("o_ThemePreview"), &QCheckBox::clicked, this, [this] { applyThemePreview(); });
    auto* last = new QHBoxLayout;
    last->addWidget(label("lbl_LastTheme", "letztes Theme:"));
    m_lastTheme = label("lbl_LastThemeName", "");
    QFont bold = m_lastTheme->font();
    bold.setBold(true);
    m_lastTheme->setFont(bold);
    last->addWidget(m_lastTheme, 1);
    v->addLayout(last);
    v->addStretch(1);
    return page;
}

QWidget* TDlgOptions::buildShortCuts() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(label("lbl_ShortCuts", "Übersicht über die Tastaturkürzel:"));
    m_actionView = new QTreeWidget;
    m_actionView->setObjectName(QStringLiteral("ActionView"));
    m_actionView->setColumnCount(3);
    m_actionView->setRootIsDecorated(false);
    m_actionView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The first column holds just the action's icon and keeps a fixed starting width; the key
    // combination and the description follow in columns 1 and 2, as FillShortcutList() fills them.
    m_actionView->header()->resizeSection(0, 22);
    // Keys and descriptions are shown whole, however narrow the page or large the font: a cut short
    // key combination says nothing. The list scrolls sideways instead.
    m_actionView->header()->setStretchLastSection(false);
    m_actionView->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_actionView->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    v->addWidget(m_actionView, 1);
    return page;
}

QWidget* TDlgOptions::buildEditor() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    form->addRow(colourRow(1, "edit_bgcolor", "lbl_editBG", "Hintergrundfarbe:"));
    form->addRow(colourRow(2, "edit_fontcolor", "lbl_editFontColor", "Schriftfarbe:"));
    auto* size = new QHBoxLayout;
    size->addWidget(spin(TOptionId::Editor_FontSize, "e_FontSize"));
    size->addWidget(label("lbl_editFontPt", "pt."));
    size->addStretch(1);
    form->addRow(label("lbl_editFontSize", "Schriftgröße:"), size);
    m_fontBox = new QComboBox;
    m_fontBox->setObjectName(QStringLiteral("FontComboBox"));
    // Only fills in the choices. Which one is current is decided later by selectFont(), which may
    // also add a name that is not installed.
    fillFontBox(m_fontBox);
    form->addRow(label("lbl_editFontName", "Schriftart:"), m_fontBox);
    v->addLayout(form);
    auto* active = new QHBoxLayout;
    active->addWidget(check("e_HighlightActiveLine", ""));
    // The check box beside it serves as the caption, hence no label name. The brackets row below
    // is built the same way.
    active->addWidget(colourRow(3, "edit_ActivelineColor", nullptr, ""));
    v->addLayout(active);
    auto* brackets = new QHBoxLayout;
    brackets->addWidget(check("e_HighlightBrackets", ""));
    brackets->addWidget(colourRow(4, "edit_BracketsColor", nullptr, ""));
    v->addLayout(brackets);
    v->addWidget(check("e_WordWrap", ""));
    v->addWidget(check("e_SmartTabs", ""));
    v->addWidget(check("e_TabsToSpaces", ""));
    auto* tabs = new QHBoxLayout;
    tabs->addWidget(label("lbl_edTabWidth", "Anzahl:"));
    tabs->addWidget(spin(TOptionId::Editor_TabWidth, "e_TabWidth"));
    tabs->addStretch(1);
    v->addLayout(tabs);
    for (const char* n :
         {"e_ShowSpecialChars", "e_ScrollPastEOL", "e_TrimTrailingSpaces", "e_ShowReplaceInfo"})
        v->addWidget(check(n, ""));
    v->addStretch(1);
    return page;
}

QWidget* TDlgOptions::buildGutter() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(check("g_ShowGutter", ""));
    auto* width = new QHBoxLayout;
    width->addWidget(label("lbl_GutterWidth", "Breite:"));
    width->addWidget(spin(TOptionId::Gutter_Width, "g_GutterWidth"));
    width->addWidget(label("lbl_GutterPixel", "Pixel."));
    width->addStretch(1);
    v->addLayout(width);
    // Colour tags run on across the pages: the editor page uses 1 to 4, this one 5 and the spell
    // checker 6. A new row needs a number not yet taken.
    v->addWidget(colourRow(5, "g_GutterClr", "lbl_GutterClr", "Farbe:"));
    auto* numbers = new QGroupBox;
    numbers->setObjectName(QStringLiteral("g_LineNumsBox"));
    auto* nv = new QVBoxLayout(numbers);
    nv->addWidget(check("g_ShowLineNums", ""));
    nv->addWidget(check("g_ZeroStart", ""));
    nv->addWidget(check("g_Autosize", ""));
    auto* digits = new QHBoxLayout;
    digits->addWidget(label("lbl_GutterDigits", "Stellen:"));
    digits->addWidget(spin(TOptionId::Gutter_DigitCount, "g_DigitCount"));
    digits->addStretch(1);
    nv->addLayout(digits);
    nv->addWidget(check("g_LeadingZeros", ""));
    v->addWidget(numbers);
    v->addStretch(1);
    return page;
}

QWidget* TDlgOptions::buildLater(const char* name) {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    QLabel* l = label("lbl_LaterPage", "");
    l->setObjectName(QStringLiteral("lbl_LaterPage_") + tr8(name));
    l->setWordWrap(true);
    v->addWidget(l);
    v->addStretch(1);
    return page;
}

QWidget* TDlgOptions::buildSpellchecker() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(label("lbl_scDic", "Wörterbuch wählen:"));
    auto* dic = new QHBoxLayout;
    m_scDic = new QLineEdit;
    m_scDic->setObjectName(QStringLiteral("sc_Dic"));
    dic->addWidget(m_scDic, 1);
    auto* browse = new QPushButton(tr8("Durchsuchen ..."));
    browse->setObjectName(QStringLiteral("ma_SelectDic"));
    connect(browse, &QPushButton::clicked, this, [this] {
        // The chooser opens in the folder of the dictionary named in the field if that file
        // exists. An empty field or a stale path starts it in Data/Dic under the program's folder
        // instead.
        const QString current = m_scDic->text();
        const QString start = QFileInfo(current).isFile() ? QFileInfo(current).absolutePath()
                                                          : AppDir + QStringLiteral("/Data/Dic");
        const QString filter = FileFilterToQt(GetFileTypeFilter(QStringLiteral("DIC"), true) +
                                              GetFileTypeFilter(QStringLiteral("TXT"), true) +
                                              GetFileTypeFilter(QStringLiteral("ALL"), false));
        const QString file =
            TChoosers::instance().OpenFileName(this, text("SelectDic", "Durchsuchen ..."), start, filter);
        // An empty result means nothing was chosen, and the path in the field stays as it was.
        if (!file.isEmpty())
            m_scDic->setText(file);
    });
    dic->addWidget(browse);
    v->addLayout(dic);
    for (const char* n : {"sc_AutoCheck", "sc_StartFromCursor", "sc_IgnSingleChars", "sc_IgnWordNums",
                          "sc_SelectWord", "sc_MaintainCase"})
        v->addWidget(check(n, ""));
    auto* form = new QFormLayout;
    form->addRow(label("lbl_scPenColor", "Farbe:"), colourRow(6, "sc_Color", nullptr, ""));
    m_scStyle = new QComboBox;
    m_scStyle->setObjectName(QStringLiteral("sc_StyleBox"));
    m_scStyle->addItems({QStringLiteral("Corel Word Perfect"), QStringLiteral("Microsoft Word")});
    form->addRow(label("lbl_scStyle", "Style:"), m_scStyle);
    v->addLayout(form);

    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(label("lbl_scExclude", "Nicht anwenden auf:"));
    m_scExclude = new QListWidget;
    m_scExclude->setObjectName(QStringLiteral("ListScExclude"));
    // Several rows can be marked at once, with Shift or Ctrl, before one of the move buttons is
    // pressed. The other list is set the same way.
    m_scExclude->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_scExclude->setMinimumHeight(140);
    left->addWidget(m_scExclude);
    lists->addLayout(left, 1);
    auto* mid = new QVBoxLayout;
    mid->addStretch(1);
    struct Btn {
        const char* name;
        const char* caption;
        bool all;
        int direction;
    };
    // The table describes the buttons from top to bottom. Direction 1 belongs to those pointing
    // right, 0 to those pointing left, and both are handed to m_dual. The value -1 is not a
    // direction for it: the click handler catches it and restores the built-in lists.
    for (const Btn& b : {Btn{"BtnScMove1", ">", false, 1}, Btn{"BtnScMove2", "»", true, 1},
                         Btn{"BtnScReset", "R", false, -1}, Btn{"BtnScMove3", "«", true, 0},
                         Btn{"BtnScMove4", "<", false, 0}}) {
        auto* pb = new QToolButton;
        pb->setText(tr8(b.caption));
        pb->setObjectName(tr8(b.name));
        pb->setMinimumWidth(32);
        // The loop variable refers to an element of a temporary list that is gone after the loop.
        // The click handler runs much later, so it captures these copies and not the reference.
        const bool all = b.all;
        const int direction = b.direction;
        connect(pb, &QToolButton::clicked, this, [this, all, direction] {
            if (direction < 0) {
                // Both lists are replaced together. Resetting just one could leave an entry that
                // had been moved in both lists, or in neither.
                setListItems(m_scInclude, kIncludeBuiltIn);
                setListItems(m_scExclude, kExcludeBuiltIn);
            } else {
                m_dual->Move(all, direction);
            }
        });
        mid->addWidget(pb);
    }
    mid->addStretch(1);
    lists->addLayout(mid);
    auto* rightList = new QVBoxLayout;
    rightList->addWidget(label("lbl_scInclude", "Anwenden auf:"));
    m_scInclude = new QListWidget;
    m_scInclude->setObjectName(QStringLiteral("ListScInclude"));
    m_scInclude->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_scInclude->setMinimumHeight(140);
    rightList->addWidget(m_scInclude);
    lists->addLayout(rightList, 1);
    v->addLayout(lists, 1);
    // The manager sits in no layout and belongs to the dialog through its smart pointer. It is set
    // up last because it needs both lists to exist; the buttons above already refer to it, but
    // only look at it when clicked. The excluded entries are its source, the included ones its
    // destination.
    m_dual = std::make_unique<TqfDualListManager>();
    m_dual->setObjectName(QStringLiteral("qfDualListMgr"));
    m_dual->SetListSource(m_scExclude);
    m_dual->SetListDestination(m_scInclude);
    return page;
}

QWidget* TDlgOptions::buildFolderFavItems() {
    // This page builds itself. The dialog keeps a second pointer straight to the page's tree,
    // which stays owned by the page: m_favourites is valid only as long as the page lives and must
    // not be deleted on its own.
    m_folderFavPage = new TFolderFavPage;
    m_favourites = m_folderFavPage->List();
    return m_folderFavPage;
}

QWidget* TDlgOptions::buildFindReplace() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    QLabel* explain = label("sr_lbl_Explain", "");
    explain->setWordWrap(true);
    v->addWidget(explain);
    for (const char* n : {"sr_UseWordAtCaret", "sr_MatchCase", "sr_WholeWord", "sr_OnlySelText",
                          "sr_FromCursor", "sr_RegExpr"})
        v->addWidget(check(n, ""));
    auto* count = new QHBoxLayout;
    count->addWidget(label("lbl_srMaxItems", ""));
    count->addWidget(spin(TOptionId::SearchReplace_LastItemMaxCount, "sr_LastItemMaxCount"));
    count->addStretch(1);
    v->addLayout(count);
    auto* box = new QGroupBox;
    box->setObjectName(QStringLiteral("sr_UpDownBox"));
    auto* bh = new QHBoxLayout(box);
    // Radio buttons under the same parent exclude one another, and the layout puts both into this
    // group box. Neither is checked here, so the direction has to be set when the options are
    // loaded.
    m_searchUp = new QRadioButton(tr8("nach oben"));
    m_searchUp->setObjectName(QStringLiteral("sr_SearchUp"));
    m_searchDown = new QRadioButton(tr8("nach unten"));
    m_searchDown->setObjectName(QStringLiteral("sr_SearchDown"));
    bh->addWidget(m_searchUp);
    bh->addWidget(m_searchDown);
    bh->addStretch(1);
    v->addWidget(box);
    v->addStretch(1);
    return page;
}

QWidget* TDlgOptions::buildBackground() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(colourRow(9, "bg_MainColor", "lbl_bgColor", "Hintergrundfarbe:"));
    v->addWidget(check("bg_UseBgPicture", ""));
    auto* file = new QHBoxLayout;
    m_bgFile = new QLineEdit;
    m_bgFile->setObjectName(QStringLiteral("bg_FileName"));
    file->addWidget(m_bgFile, 1);
    auto* browse = new QPushButton(tr8("Durchsuchen ..."));
    browse->setObjectName(QStringLiteral("ma_SelectBgPicture"));
    connect(browse, &QPushButton::clicked, this, [this] {
        // Without a main window there is nobody to build the filter, so a fixed list of common
        // picture types is used, with a second entry that admits any file.
        const QString filter = MainForm ? FileFilterToQt(MainForm->BuildFileFilter(3))
                                        : QStringLiteral("*.png *.jpg *.jpeg *.bmp *.gif;;*");
        const QString chosen =
            TChoosers::instance().OpenFileName(this, text("SelectBgPicture", "Durchsuchen ..."),
                                               QFileInfo(m_bgFile->text()).absolutePath(), filter);
        if (chosen.isEmpty())
            return;
        // Setting the text fires textChanged, which runs loadPreview() before this call returns.
        // The check below can therefore read the result from the preview: no pixmap means the
        // picture could not be loaded. Choosing the same path again fires nothing, and the preview
        // still shows the earlier result. The path stays in the field even after the error
        // message.
        m_bgFile->setText(chosen);
        if (m_bgPreview->pixmap().isNull())
            ShowMessageBox(QLatin1Char('"') + chosen + QStringLiteral("\".\r\n") +
                               // The opening commands' invalid_GFX asks a question of its own.
                               LangMessage(kSection, QStringLiteral("InvalidPicture"),
                                           tr8("Die Datei ist keine gültige Graphic Datei %n oder das "
                                               "Dateiformat wird nicht unterstützt.")),
                           AppName, mb::OK | mb::ICONERROR);
    });
    file->addWidget(browse);
    v->addLayout(file);
    v->addWidget(label("lbl_bgPreview", "Bildvorschau:"));
    m_bgPreview = new QLabel;
    m_bgPreview->setObjectName(QStringLiteral("bg_PreviewPic"));
    m_bgPreview->setFrameShape(QFrame::Box);
    // This minimum size is also the box into which loadPreview() fits the picture, so changing it
    // changes the size of the preview image.
    m_bgPreview->setMinimumSize(337, 209);
    m_bgPreview->setAlignment(Qt::AlignCenter);
    v->addWidget(m_bgPreview, 1);
    // Connected only after the preview label exists, because loadPreview() writes to it. Typing
    // counts as well: the file is tried after each change of the text, and the preview stays empty
    // while the path is incomplete. Only the browse button reports a bad picture with a message.
    connect(m_bgFile, &QLineEdit::textChanged, this, [this] { loadPreview(); });
    return page;
}

QWidget* TDlgOptions::buildConsole() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(colourRow(10, "cmd_bgColor", "lbl_cmd_BgColor", "Hintergrundfarbe:"));
    v->addWidget(colourRow(11, "cmd_fontColor", "lbl_cmd_FontColor", "Schriftfarbe:"));
    auto* font = new QHBoxLayout;
    font->addWidget(label("lbl_cmd_FontName", "Schriftart:"));
    m_consoleFont = new QComboBox;
    m_consoleFont->setObjectName(QStringLiteral("cmd_FontName"));
    // Offers the same monospaced families as the editor page. The two boxes differ in
    // selectFont(): the fallback for an empty name applies to the editor's box only.
    fillFontBox(m_consoleFont);
    font->addWidget(m_consoleFont, 1);
    v->addLayout(font);
    v->addWidget(check("cmd_ReadOnly", ""));
    QLabel* info = label("lbl_cmd_Info", "");
    info->setWordWrap(true);
    v->addWidget(info);
    v->addStretch(1);
    return page;
}

QWidget* TDlgOptions::buildCompletion() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* h = new QHBoxLayout;
    h->addWidget(label("lbl_cp_Interval", "Popup Intervall:"));
    // The arrows move in steps of 50, while the limits still come from the options table.
    h->addWidget(spin(TOptionId::CompletionProposal_Interval, "cp_Interval", 50));
    h->addStretch(1);
    v->addLayout(h);
    QLabel* info = label("lbl_cp_Interval_Info", "");
    info->setWordWrap(true);
    v->addWidget(info);
    v->addWidget(check("cp_ScanPHP", ""));
    v->addStretch(1);
    return page;
}

// ---- Small handlers ---------------------------------------------------------------------------------

void TDlgOptions::updateAutoUpdate() {
    const bool on = m_checks.value("o_AutoUpdate")->isChecked();
    // The two labels are in no map, so the three controls are searched for by object name. A name
    // that is not found is skipped silently.
    for (const char* n : {"lbl_Update_Interval", "o_UpdateDays", "lbl_Update_Days"})
        if (QWidget* w = findChild<QWidget*>(tr8(n)))
            w->setEnabled(on);
}

void TDlgOptions::updateDragDrop() {
    const bool files = m_checks.value("o_ddFiles")->isChecked();
    // Dropping files is the master switch: with it off, neither the filter nor the folder option
    // can be changed. Only the enabled state is touched, so the check marks survive switching it
    // off and on again.
    for (const char* n : {"o_ddFileFilter", "o_ddFolders"})
        m_checks.value(tr8(n))->setEnabled(files);
    QCheckBox* folders = m_checks.value("o_ddFolders");
    // Must come after the loop, which has just set the enabled state read here. With files off and
    // folders still checked, isEnabled() is false and the recursive box is disabled too; with
    // files on, it follows the folders box alone.
    m_checks.value("o_ddFoldersRecursive")->setEnabled(folders->isChecked() && folders->isEnabled());
}

// Returns true only if a new entry was added. Blank input and duplicates are refused silently, an
// unusable extension with a warning. The text put into the list is the normalised form, not what
// was typed.
bool TDlgOptions::AddFilter(const QString& extension) {
    // What a drop compares is the bare extension: ".phtml" and "*.tpl" are taken as "phtml" and
    // "tpl"; one with a blank, a wildcard or a dot inside could never match and is refused.
    const QString e = NormalisedDropExtension(extension);
    if (e.isEmpty()) {
        if (!extension.trimmed().isEmpty())
            ShowMessageBox(
                LangMessage(QStringLiteral("Dropper"), QStringLiteral("BadExtension"),
                            QString::fromUtf8("Die Dateiendung \"%1\" ist ungültig.%nBitte nur die Endung "
                                              "ohne Punkt, Platzhalter und Leerzeichen angeben (z. B. "
                                              "\"phtml\")."))
                    .arg(extension.trimmed()),
                windowTitle(), mb::OK | mb::ICONWARNING);
        return false;
    }
    // Upper and lower case count as the same extension: with "php" in the list, "PHP" is refused
    // as a duplicate.
    for (int i = 0; i < m_filterBox->count(); ++i)
        if (m_filterBox->item(i)->text().compare(e, Qt::CaseInsensitive) == 0)
            return false;
    m_filterBox->addItem(e);
    return true;
}

// Adds the fixed-pitch families, sorted without regard to case. Nothing is stored under
// Qt::UserRole here; selectFont() relies on that, since it takes a true value there as the mark of
// an entry it added itself.
void TDlgOptions::fillFontBox(QComboBox* box) {
    QStringList fixed;
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(family))
            fixed << family;
    fixed.sort(Qt::CaseInsensitive);
    for (const QString& family : fixed) {
        box->addItem(family);
        // Shows the name in its own typeface when the list is open. The entry just added is the
        // last one, hence count() - 1.
        box->setItemData(box->count() - 1, QFont(family), Qt::FontRole);
    }
}

// Selects a font by name and keeps at most one entry that is not installed. If "Foo Mono" is
// missing, it is inserted at index 0, marked under Qt::UserRole and selected; the next call
// removes it before searching. The removal loop runs backwards so that deleting an entry does not
// shift those still to be looked at.
void TDlgOptions::selectFont(QComboBox* box, const QString& name) {
    // A name kept from an earlier read that is not installed goes before the next one comes in.
    for (int i = box->count() - 1; i >= 0; --i)
        if (box->itemData(i, Qt::UserRole).toBool())
            box->removeItem(i);
    // MatchFixedString ignores case, so a stored "courier new" finds "Courier New". A miss gives
    // -1, which the steps below test for.
    int i = box->findText(name, Qt::MatchFixedString);
    // Only an empty name falls back to a monospaced family: a stored name that is merely not installed
    // here must survive an accept unchanged (a similar family being present is no reason to rewrite it).
    if (i < 0 && name.isEmpty() && box == m_fontBox) {
        // The first family that is present wins. If neither is, the last search leaves i at -1.
        for (const char* fallback : {"Courier New", "Courier"})
            if ((i = box->findText(tr8(fallback), Qt::MatchFixedString)) >= 0)
                break;
    }
    if (i < 0 && !name.isEmpty()) {
        // Not installed here: the stored name stays as it is, so accepting does not rewrite it.
        box->insertItem(0, name);
        // Marks the entry as a guest, so that the next call can tell it from the installed
        // families.
        box->setItemData(0, true, Qt::UserRole);
        i = 0;
    }
    // An index of -1 leaves the box with no selection. That happens for an empty name in the
    // console's box, or in the editor's box when no fallback is installed.
    box->setCurrentIndex(i);
}

void TDlgOptions::loadPreview() {
    QImageReader reader(m_bgFile->text());
    const QImage image = reader.read();
    if (image.isNull()) {
        // Clearing the pixmap also serves as the failure signal: the browse handler on the
        // background page tests for it. An empty path, a missing file and an unsupported format
        // all end here.
        m_bgPreview->setPixmap(QPixmap());
        return;
    }
    // Scales to the label's minimum size and not its current one, since a larger pixmap would
    // raise the label's preferred size. The aspect ratio is kept: a 674 by 400 picture becomes 337
    // by 200 within the 337 by 209 box. Smaller pictures are enlarged.
    m_bgPreview->setPixmap(QPixmap::fromImage(image).scaled(m_bgPreview->minimumSize(), Qt::KeepAspectRatio,
                                                            Qt::SmoothTransformation));
}

void TDlgOptions::applyThemePreview() {
    if (!SwitchTheme)
        return;
    // The label is the memory as well as the display: its text, set by fillLanguageAndThemes(), is
    // the theme to return to. With "A" there and "B" in the list, checking the preview switches to
    // "B" and unchecking it goes back to "A". An empty name is never switched back to.
    const QString last = m_lastTheme->text();
    if (m_checks.value("o_ThemePreview")->isChecked()) {
        if (m_layoutBox->currentText() != last)
            SwitchTheme(m_layoutBox->currentText());
    } else if (MainForm && MainForm->CurrentTheme() != last && !last.isEmpty()) {
        SwitchTheme(last);
    }
}

void TDlgOptions::fillLanguageAndThemes() {
    {
        // Clearing and refilling would report intermediate entries as chosen. The braces end the
        // block right after the final selection, and the flag is then set once by hand, since the
        // signal that would have done it was suppressed.
        const QSignalBlocker block(m_languageBox);
        m_languageBox->clear();
        // One subfolder of the language folder stands for one language, and the folder's name is
        // what the list shows.
        QStringList languages = QDir(LangDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        languages.sort(Qt::CaseInsensitive);
        m_languageBox->addItems(languages);
        // The language in use takes precedence; the stored option is asked only while none is set.
        const QString current =
            CurrentLanguage.isEmpty() ? Options().Get(Opt::Options_Language) : CurrentLanguage;
        int i = m_languageBox->findText(current, Qt::MatchFixedString);
        if (i < 0) {
            // A language whose folder is gone is still listed, at the end and after sorting.
            // Otherwise the box would stand on a different language than the one in use.
            m_languageBox->addItem(current);
            i = m_languageBox->count() - 1;
        }
        m_languageBox->setCurrentIndex(i);
    }
    ShowLanguageFlag(m_languageBox->currentText());
    {
        // Here the block also prevents a visible side effect: with the preview checked, the first
        // entry to become current during filling would switch the program's theme.
        const QSignalBlocker block(m_layoutBox);
        m_layoutBox->clear();
        QStringList themes = ThemeNames();
        themes.sort(Qt::CaseInsensitive);
        m_layoutBox->addItems(themes);
        const QString current = MainForm ? MainForm->CurrentTheme() : Options().Get(Opt::Options_TBLayout);
        // This search is case-sensitive, unlike the one for the language. An unknown theme is not
        // added; the box then stays on its first entry, while the label below still gets the real
        // name.
        const int i = m_layoutBox->findText(current);
        if (i >= 0)
            m_layoutBox->setCurrentIndex(i);
        m_lastTheme->setText(current);
    }
}

void TDlgOptions::ShowLanguageFlag(const QString& name) {
    // The name is appended to LangPath without a separator, so LangPath has to end in one. The
    // name is the language folder's, as listed in the box.
    const QString file = LangPath + name + QStringLiteral("/flag.bmp");
    QPixmap pm;
    if (QFileInfo(file).isFile())
        pm.load(file);
    // A missing file and one that cannot be read both leave the pixmap null and show the
    // placeholder. Others are stretched to 33 by 21 without keeping their proportions, to fill the
    // label exactly.
    m_flag->setPixmap(pm.isNull() ? noFlag() : pm.scaled(33, 21));
}

void TDlgOptions::FillShortcutList() {
    // Emptying first makes repeated calls harmless. Without a main window there are no actions to
    // ask, and the list stays empty.
    m_actionView->clear();
    if (!MainForm)
        return;
    for (const MainFormCommands::TActionDef& def : MainFormCommands::actions()) {
        // The table gives the names and the order, while the live action gives icon, text and
        // keys, so the list shows the shortcuts currently in force. Names without an action and
        // actions without a shortcut get no row.
        QAction* a = MainForm->Commands().action(def.name);
        if (!a || a->shortcut().isEmpty())
            continue;
        auto* row = new QTreeWidgetItem(m_actionView);
        row->setIcon(0, a->icon());
        row->setText(1, a->shortcut().toString(QKeySequence::NativeText));
        // In an action's text "&" marks the access key; a tree cell would show it literally, so
        // "&Neu" is listed as "Neu".
        row->setText(2, a->text().remove(QLatin1Char('&')));
    }
}
