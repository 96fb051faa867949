/*
 * Builds the editor's small dialogs (go to line, word count, templates, spell-check prompt) and
 * the automatic underlining of unknown words, and binds them to the host's commands.
 * TEditingDialogs::Connect is the entry point: its handlers keep a plain pointer to the host, so
 * the host must outlive them, and the spell prompt is installed there if the data module already
 * exists. Both spell checks, the prompting and the underlining one, use the data module's single
 * checker and follow the same path: EnsureSpellDictionary first, then UnknownWords, which splits
 * the text with SpellWords and returns byte ranges in the editor. The go-to, template and prompt
 * dialogs are kept as children of the window and found again by object name, so those names must
 * not change; the word count gets a new dialog for each run.
 */
#include "mainwindow/ui/EditingDialogs.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/Messages.h"
#include "mainwindow/OpenDocuments.h"
#include "mainwindow/SpellChecker.h"
#include "mainwindow/ui/DMLorvin.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MainFormEditing.h"
#include "mainwindow/ui/MessageBoxUi.h"
#include "platform/commands/ui/CommandHost.h"
#include "platform/syn/ui/SynHighlighters.h"
#include "platform/syn/ui/SynSearchMemo.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfBusyCursor.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfColor.h"
#include "qfUnits/qfMatchPattern.h"
#include "qfUnits/qfOptions.h"
#include "qfUnits/qfSomeFunctions.h"
#include "qfUnits/ui/qfDialogRun.h"
#include "qfUnits/ui/qfProgressBar.h"
#include "tools/ColorPickerService.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QStringDecoder>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

using LorvinCommands::TCommandHost;
using B = QsciScintillaBase;

namespace {

// The white header of the small dialogs: a bold title and a description.
QWidget* header(QWidget* parent, QLabel*& head, QLabel*& description) {
    // The labels go back to the caller through the two references and are still without text; the
    // caller fills them. White and black are set as a pair so that a dark desktop palette cannot
    // put light text on the white panel, and the panel needs autoFillBackground because a plain
    // child widget would otherwise let its parent's background show through.
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("pnl_head"));
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(p);
    auto* l = new QVBoxLayout(panel);
    head = new QLabel(panel);
    head->setObjectName(QStringLiteral("lbl_head"));
    QFont f = head->font();
    f.setBold(true);
    head->setFont(f);
    description = new QLabel(panel);
    description->setObjectName(QStringLiteral("lbl_description"));
    description->setWordWrap(true);
    l->addWidget(head);
    l->addWidget(description);
    return panel;
}

} // namespace

// ---- Go to line -----------------------------------------------------------------------------------

TGotoDlg::TGotoDlg(QWidget* parent) : QDialog(parent) {
    // GotoLine finds an existing dialog by this object name. ApplyLanguage comes last in the
    // constructor because it writes to labels and buttons that must exist by then.
    setObjectName(QStringLiteral("GotoDlg"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    root->addWidget(header(this, lbl_head, lbl_description));
    auto* form = new QFormLayout;
    form->setContentsMargins(12, 8, 12, 0);
    LineNumber = new QSpinBox(this);
    LineNumber->setObjectName(QStringLiteral("LineNumber"));
    LineNumber->setMinimum(1);
    CharNumber = new QSpinBox(this);
    CharNumber->setObjectName(QStringLiteral("CharNumber"));
    CharNumber->setRange(1, 1 << 30);
    lbl_LineNum = new QLabel(this);
    lbl_CharNum = new QLabel(this);
    form->addRow(lbl_LineNum, LineNumber);
    form->addRow(lbl_CharNum, CharNumber);
    root->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    buttons->addStretch(1);
    btn_OK = new QPushButton(this);
    btn_OK->setObjectName(QStringLiteral("btn_OK"));
    btn_OK->setDefault(true);
    btn_Cancel = new QPushButton(this);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_Cancel);
    root->addLayout(buttons);
    connect(btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguage();
}

// The header text has to be set before the window title, which is copied from it.
void TGotoDlg::ApplyLanguage() {
    const QString s = QStringLiteral("GotoDlg");
    lbl_head->setText(LangText(s, QStringLiteral("head"), QStringLiteral("Zu Zeile wechseln ...")));
    setWindowTitle(lbl_head->text());
    lbl_description->setText(
        LangText(s, QStringLiteral("description"), QStringLiteral("Bitte Zeilennummer angeben.")));
    lbl_LineNum->setText(LangText(s, QStringLiteral("LineNum"), QStringLiteral("Zeilennummer:")));
    lbl_CharNum->setText(LangText(s, QStringLiteral("CharNum"), QStringLiteral("Zeichen Index:")));
    btn_OK->setText(LangText(s, QStringLiteral("btnOK"), QStringLiteral("OK")));
    btn_Cancel->setText(LangText(s, QStringLiteral("btnCancel"), QStringLiteral("Abbrechen")));
}

// Returns true only after the caret has been moved; a null editor, a cancelled dialog and an
// exception all give false. The parent must not be null, since the dialog is searched for among
// its direct children and owned by it.
bool TGotoDlg::GotoLine(TSynMemo* editor, QWidget* parent) {
    if (!editor)
        return false;
    try {
        auto* dlg = parent->findChild<TGotoDlg*>(QStringLiteral("GotoDlg"), Qt::FindDirectChildrenOnly);
        if (!dlg)
            dlg = new TGotoDlg(parent);
        // The field takes any number as it is typed ("70" in a document of 61 lines must not stop at
        // "7" because 70 is out of range); a number above the line count goes to the last line.
        dlg->LineNumber->setMaximum(std::numeric_limits<int>::max());
        // The dialog is reused, so its fields still hold the last input. The character index goes
        // back to 1, while the line number stays and is selected, so that typing replaces it.
        dlg->CharNumber->setValue(1);
        dlg->LineNumber->selectAll();
        dlg->LineNumber->setFocus();
        const int result = ExecDialog(*dlg);
        dlg->hide();
        if (result != QDialog::Accepted)
            return false;
        // Input is limited here and not in the field: 70 in a document of 61 lines becomes 61. The
        // inner max keeps the upper bound at 1 or more, because std::clamp is undefined when the
        // upper bound lies below the lower one. The character index is passed on as entered.
        const int line = std::clamp(dlg->LineNumber->value(), 1, std::max(1, editor->lineCount()));
        editor->setCaret(line, dlg->CharNumber->value());
        FocusEditor(editor);
        return true;
    } catch (...) {
        return false;
    }
}

void GotoLineOfField(TSynMemo* editor, int line) {
    if (!editor)
        return;
    editor->setCaret(editor->caretLine(), 1);
    editor->setCaret(std::clamp(line, 1, std::max(1, editor->lineCount())), 1);
    FocusEditor(editor);
}

// ---- Word count -----------------------------------------------------------------------------------

TDlgWordCount::TDlgWordCount(TSynMemo* editor, QWidget* parent) : QDialog(parent), m_editor(editor) {
    setObjectName(QStringLiteral("DlgWordCount"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    QLabel* head = nullptr;
    QLabel* description = nullptr;
    root->addWidget(header(this, head, description));
    m_labels[0] = head;
    m_labels[1] = description;
    auto* box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("StatBox"));
    auto* grid = new QGridLayout(box);
    // Row i of the box is described by position in several arrays: the value label and its object
    // name here, the language key and the German text in ApplyLanguage, and the caption in
    // m_labels[2 + i]. A new or moved row must be changed in all of them, and the group box slot
    // behind the captions moves with the row count.
    QLabel** values[] = {&cnt_words,   &cnt_textWOspaces, &cnt_textlength,
                         &cnt_Numbers, &cnt_lines,        &cnt_paragraphs};
    const char* names[] = {"cnt_words",   "cnt_textWOspaces", "cnt_textlength",
                           "cnt_Numbers", "cnt_lines",        "cnt_paragraphs"};
    for (int i = 0; i < 6; ++i) {
        m_labels[2 + i] = new QLabel(box);
        *values[i] = new QLabel(QStringLiteral("0"), box);
        (*values[i])->setObjectName(QString::fromLatin1(names[i]));
        (*values[i])->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        (*values[i])->setMinimumWidth(90);
        grid->addWidget(m_labels[2 + i], i, 0);
        grid->addWidget(*values[i], i, 1);
    }
    m_labels[8] = reinterpret_cast<QLabel*>(box); // caption holder, see ApplyLanguage
    auto* middle = new QVBoxLayout;
    middle->setContentsMargins(12, 8, 12, 0);
    middle->addWidget(box);
    CountBar = new TqfProgressBar(this);
    CountBar->setObjectName(QStringLiteral("CountBar"));
    CountBar->SetPercentage(true);
    CountBar->SetShowPosText(true);
    CountBar->SetPosTextSuffix(QStringLiteral(" %"));
    CountBar->setMinimumHeight(18);
    CountBar->hide();
    middle->addWidget(CountBar);
    root->addLayout(middle);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    buttons->addStretch(1);
    Btn_OK = new QPushButton(this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    buttons->addWidget(Btn_OK);
    root->addLayout(buttons);
    // While counting runs, this click is delivered from the processEvents call inside CountWords.
    // Setting m_stop lets that loop end at its next test. The dialog's exec cannot return before
    // CountWords has unwound, so the caller may delete the dialog right after exec.
    connect(Btn_OK, &QPushButton::clicked, this, [this] {
        m_stop = true;
        QCoreApplication::processEvents();
        accept();
    });
    ApplyLanguage();
}

void TDlgWordCount::ApplyLanguage() {
    const QString s = QStringLiteral("WordDlg");
    m_labels[0]->setText(LangText(s, QStringLiteral("head"), QStringLiteral("Wörter zählen ...")));
    setWindowTitle(m_labels[0]->text());
    m_labels[1]->setText(
        LangText(s, QStringLiteral("description"), QStringLiteral("Auswertung der gezählten Wörter.")));
    // Slot 8 holds the group box, not a label, and must be cast back to its real type before a
    // call. The text is trimmed before one space is put on each side, so a language text with its
    // own spaces still gives " Statistik ".
    reinterpret_cast<QGroupBox*>(m_labels[8])
        ->setTitle(QLatin1Char(' ') +
                   LangText(s, QStringLiteral("stats"), QStringLiteral("Statistik")).trimmed() +
                   QLatin1Char(' '));
    const char* keys[] = {"words", "charsWOS", "charsWS", "numChars", "lines", "paragraphs"};
    const char* texts[] = {
        "Wörter:", "Zeichen (ohne Spaces):", "Zeichen (mit Spaces):", "Zahlzeichen (0..9):", "Zeilen:",
        "Absätze:"};
    for (int i = 0; i < 6; ++i)
        m_labels[2 + i]->setText(LangText(s, QString::fromLatin1(keys[i]), QString::fromUtf8(texts[i])));
    Btn_OK->setText(LangText(s, QStringLiteral("btn_OK"), QStringLiteral("OK")));
}

// Also called while counting is under way, so it shows the totals reached so far. The value
// without spaces is derived: 120 characters with 20 spaces give 100. Numbers are grouped in the
// way of the default locale.
void TDlgWordCount::showCounts() {
    const QLocale l;
    cnt_words->setText(l.toString(m_stats.words));
    cnt_textWOspaces->setText(l.toString(m_stats.chars - m_stats.spaces));
    cnt_textlength->setText(l.toString(m_stats.chars));
    cnt_Numbers->setText(l.toString(m_stats.digits));
    cnt_lines->setText(l.toString(m_lines));
    cnt_paragraphs->setText(l.toString(m_paragraphs));
}

// Adds to the totals in the members without clearing them, so a second run on the same dialog
// would count the text twice; showEvent makes sure that it is started once. It stops early when
// m_stop is set by the OK button or by closing the dialog.
void TDlgWordCount::CountWords() {
    if (!m_editor)
        return;
    TBusyCursorGuard busy;
    const int lines = m_editor->lineCount();
    CountBar->SetMax(lines + 1);
    CountBar->SetPosition(1);
    QString lastText = CountBar->getText();
    // The bar moves every thousandth part of the lines (its text shows whole percents), not at
    // every line of a long text.
    const int barStep = std::max(1, lines / 1000);
    for (int i = 1; i <= lines && !m_stop; ++i) {
        // The test is repeated for each line because processEvents further down lets other code
        // run between two lines.
        if (!m_editor)
            break;
        // The line's bytes where the editor holds them; decoded only where they are no valid UTF-8.
        const long start =
            m_editor->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(i - 1));
        const long end =
            m_editor->SendScintilla(B::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(i - 1));
        // Scintilla's pointer is good only until the next call that may move its buffer, so it is
        // fetched anew for each line and used at once. The end position lies before the line
        // break, which is therefore not counted, and an empty line uses "" instead of asking for
        // an empty range.
        const char* bytes = end > start
                                ? reinterpret_cast<const char*>(m_editor->SendScintilla(
                                      B::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start))
                                : "";
        if (!EditCommands::CountUtf8LineStats(QByteArrayView(bytes, std::max(0L, end - start)), m_stats))
            EditCommands::CountLineStats(m_editor->lineText(i), m_stats);
        ++m_lines;
        // The paragraph count goes up for each empty line: the lines "a", "", "b" add one. A line
        // holding only spaces has end > start and adds nothing.
        if (end <= start)
            ++m_paragraphs;
        if (OnLineCounted)
            OnLineCounted(this);
        // The last line always gets through, so the bar reaches the final line even when the line
        // count is no multiple of the step.
        if (i % barStep != 0 && i != lines)
            continue;
        CountBar->SetPosition(i);
        // Labels are redrawn and events handled only when the bar's text has changed, so a long
        // text causes about a hundred updates instead of one per step. A click on OK or on the
        // close button takes effect at these points.
        if (CountBar->getText() != lastText) {
            lastText = CountBar->getText();
            showCounts();
            QCoreApplication::processEvents();
        }
    }
    showCounts();
    // The maximum is one more than the line count, so only this step fills the bar completely.
    // After a stop the bar is left as it is, since the dialog is closing.
    if (!m_stop) {
        CountBar->SetPosition(CountBar->Max());
        CountBar->hide();
    }
}

// Counting starts at the first show only; showing the dialog again keeps the old totals. The zero
// timer puts CountWords off until control is back in the event loop, so it does not run inside the
// show event. The bar appears from 51 lines on.
void TDlgWordCount::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!m_firstActivation || !m_editor)
        return;
    m_firstActivation = false;
    m_stop = false;
    m_progressShown = m_editor->lineCount() > 50;
    CountBar->setVisible(m_progressShown);
    QTimer::singleShot(0, this, [this] { CountWords(); });
}

// Closing through the window frame does not pass through the OK handler, so the counting loop has
// to be stopped here as well.
void TDlgWordCount::closeEvent(QCloseEvent* e) {
    m_stop = true;
    QDialog::closeEvent(e);
}

// Text files of the program and the user's templates: UTF-8 when they start with a byte-order mark or
// are valid UTF-8, else Windows-1252.
bool ReadDocumentText(const QString& path, QString& text) {
    // On false, `text` is left as it was. An empty file counts as read and gives an empty text.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
        return true;
    }
    // A decoder object is used because QString::fromUtf8 replaces bad bytes without reporting
    // them. For example, "bär" saved as Windows-1252 has the byte E4 followed by "r", which is not
    // valid UTF-8, so the error flag is set and the bytes are decoded again with qfCodec.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString asUtf8 = utf8.decode(bytes);
    text = utf8.hasError() ? qfCodec::decode(bytes) : asUtf8;
    return true;
}

// Written as Windows-1252 when every character fits, else UTF-8 with a byte-order mark.
static bool writeOwnTextFile(const QString& path, const QString& text) {
    // The byte-order mark written in the second case is what ReadDocumentText tests first, so a
    // text reads back with the same characters. A word with "č", which Windows-1252 lacks, goes
    // that way. QSaveFile replaces the target only in commit, so a failed write leaves the old
    // file in place.
    if (qfCodec::canEncode(text))
        return qfCodec::writeTextFile(path, text, true);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("\xEF\xBB\xBF");
    f.write(qfCodec::toCrLf(text).toUtf8());
    return f.commit();
}

// ---- Templates ------------------------------------------------------------------------------------

QString TemplatesFolder() {
    // The user's folder counts only if it exists and holds at least one file; subfolders alone do
    // not qualify. Otherwise the folder shipped with the program is used, and if that is missing
    // too, the configured path is returned although it may be empty or not exist, so callers must
    // cope with a folder without files.
    if (!TemplatesDir.isEmpty() && QDir(TemplatesDir).exists() && !QDir(TemplatesDir).isEmpty(QDir::Files))
        return TemplatesDir;
    const QString shipped = AppDir + QStringLiteral("/Data/Templates");
    return QDir(shipped).exists() ? shipped : TemplatesDir;
}

TDlgTemplates::TDlgTemplates(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DlgTemplates"));
    setWindowTitle(
        LangText(QStringLiteral("DlgTemplates"), QStringLiteral("head"), QStringLiteral("Neu von Template")));
    auto* root = new QVBoxLayout(this);
    auto* dirRow = new QHBoxLayout;
    tmp_FileDir = new QLineEdit(this);
    tmp_FileDir->setObjectName(QStringLiteral("tmp_FileDir"));
    tmp_FileDir->setReadOnly(true);
    auto* dirButton = new QToolButton(this);
    dirButton->setObjectName(QStringLiteral("ma_Directory"));
    dirButton->setText(QStringLiteral("..."));
    dirRow->addWidget(tmp_FileDir, 1);
    dirRow->addWidget(dirButton);
    root->addLayout(dirRow);
    auto* filterRow = new QHBoxLayout;
    auto* filterLabel = new QLabel(LangText(QStringLiteral("DlgTemplates"), QStringLiteral("FileFilter"),
                                            QStringLiteral("Dateifilter:")),
                                   this);
    FileFilterBox = new QComboBox(this);
    FileFilterBox->setObjectName(QStringLiteral("FileFilterBox"));
    filterLabel->setBuddy(FileFilterBox);
    cb_ShowFileExt = new QCheckBox(LangText(QStringLiteral("DlgTemplates"), QStringLiteral("ShowFileExt"),
                                            QStringLiteral("Dateiendungen anzeigen")),
                                   this);
    cb_ShowFileExt->setObjectName(QStringLiteral("cb_ShowFileExt"));
    cb_ShowFileExt->setChecked(true);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(FileFilterBox, 1);
    filterRow->addWidget(cb_ShowFileExt);
    root->addLayout(filterRow);
    FilelistView = new QListWidget(this);
    FilelistView->setObjectName(QStringLiteral("FilelistView"));
    FilelistView->setMinimumSize(360, 220);
    root->addWidget(FilelistView, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(
        LangText(QStringLiteral("DlgTemplates"), QStringLiteral("btnOK"), QStringLiteral("OK")), this);
    ok->setObjectName(QStringLiteral("btn_OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(
        LangText(QStringLiteral("DlgTemplates"), QStringLiteral("btnCancel"), QStringLiteral("Abbrechen")),
        this);
    cancel->setObjectName(QStringLiteral("btn_Cancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);

    // OK is accepted without a selected entry too, and then leaves ChosenPath empty;
    // NewFromTemplateFile treats an empty path as nothing to do. The path comes from the item's
    // data because the visible text may lack the extension and does not tell which folder the file
    // is in.
    connect(ok, &QPushButton::clicked, this, [this] {
        QListWidgetItem* item = FilelistView->currentItem();
        ChosenPath = item ? item->data(Qt::UserRole).toString() : QString();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FilelistView, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        ChosenPath = item->data(Qt::UserRole).toString();
        accept();
    });
    connect(FileFilterBox, &QComboBox::currentIndexChanged, this, [this] {
        FileFilterBox->setToolTip(FileFilterBox->currentText());
        refresh();
    });
    connect(cb_ShowFileExt, &QCheckBox::toggled, this, [this] { refresh(); });
    connect(dirButton, &QToolButton::clicked, this, [this] {
        const QString dir = TChoosers::instance().ExistingDirectory(
            this,
            LangText(QStringLiteral("DlgTemplates"), QStringLiteral("ChooseDir"),
                     QStringLiteral("Ordner wählen:")),
            tmp_FileDir->text());
        // An empty answer means that the choice was cancelled, and the old folder stays. A folder
        // picked by hand is shown alone: the flag is cleared before SetFolder, whose refresh reads
        // it, and stays cleared as long as this dialog object exists.
        if (!dir.isEmpty()) {
            m_withShipped = false;
            SetFolder(dir);
        }
    });
    ChosenPath.clear();
    // FillFilterBox blocks the box's signals, so the list is still empty after it. The flag must
    // be set before SetFolder, which does the first refresh with both the filter and the flag in
    // place.
    FillFilterBox();
    m_withShipped = true;
    SetFolder(TemplatesFolder());
}

// Rebuilds the filter choices and keeps the selected position if it still exists, else takes the
// first. It does not reread the file list; that is left to refresh.
void TDlgTemplates::FillFilterBox() {
    try {
        const int previous = FileFilterBox->currentIndex();
        const QStringList fields = BuildFileFilterText(1).split(u'|');
        // Without the blocker, clearing the box and adding the first entry would each change the
        // current index and run refresh on a half-filled box.
        const QSignalBlocker block(FileFilterBox);
        FileFilterBox->clear();
        // The filter text alternates between caption and mask: "PHP|*.php|HTML|*.html" gives two
        // entries, with the mask kept as item data for refresh. The i + 1 in the condition drops a
        // last caption that has no mask.
        for (qsizetype i = 0; i + 1 < fields.size(); i += 2)
            FileFilterBox->addItem(fields.at(i), fields.at(i + 1));
        FileFilterBox->setCurrentIndex(previous >= 0 && previous < FileFilterBox->count() ? previous : 0);
        FileFilterBox->setToolTip(FileFilterBox->currentText());
    } catch (...) {
        ReportCurrentException(QStringLiteral("Error in \"TDlgTemplates.FillFilterBox( )\"."), this, false);
    }
}

void TDlgTemplates::SetFolder(const QString& folder) {
    tmp_FileDir->setText(folder);
    refresh();
}

// Rebuilds the list from the folder, the filter and the extension check box. An empty mask, also
// when no filter is selected, is replaced by "*.*".
void TDlgTemplates::refresh() {
    FilelistView->clear();
    QString masks = FileFilterBox->currentData().toString();
    if (masks.trimmed().isEmpty())
        masks = QStringLiteral("*.*");
    const QDir dir(tmp_FileDir->text());
    QFileInfoList files =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    // The program's own templates stay on offer beside the user's; a user's file of the same name
    // comes first.
    const QDir shipped(AppDir + QStringLiteral("/Data/Templates"));
    // The canonical paths are compared so that the shipped folder, reached through a link or
    // another spelling of its path, is not merged with itself.
    if (m_withShipped && shipped.exists() &&
        QFileInfo(shipped.path()).canonicalFilePath() != QFileInfo(dir.path()).canonicalFilePath()) {
        QStringList own;
        for (const QFileInfo& f : files)
            own << f.fileName();
        // A shipped file is left out when the user's folder has a file of exactly the same name.
        // The comparison respects case, so "Page.php" and "page.php" are both listed.
        for (const QFileInfo& f : shipped.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
            if (!own.contains(f.fileName()))
                files << f;
        // The shipped files were appended behind the user's, so the joined list has to be sorted
        // again, without regard to case like the first listing.
        std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
            return a.fileName().compare(b.fileName(), Qt::CaseInsensitive) < 0;
        });
    }
    for (const QFileInfo& f : files) {
        if (!MatchFileMaskList(f.fileName(), masks))
            continue;
        // Only the last extension is hidden: "page.tpl.php" is shown as "page.tpl". The mask above
        // is matched against the full name, so hiding extensions does not change which files
        // appear. Passing the list as parent adds the item to it.
        auto* item = new QListWidgetItem(cb_ShowFileExt->isChecked() ? f.fileName() : f.completeBaseName(),
                                         FilelistView);
        item->setData(Qt::UserRole, f.absoluteFilePath());
        item->setToolTip(QLocale().toString(f.lastModified(), QLocale::ShortFormat));
    }
    if (FilelistView->count() > 0)
        FilelistView->setCurrentRow(0);
}

// The path is cleared first because the dialog is reused; a cancelled run would otherwise return
// the earlier choice. The result is 1 for OK and 2 for everything else, and 1 may come with an
// empty path.
TDlgTemplates::TTemplateResult TDlgTemplates::Execute() {
    ChosenPath.clear();
    const int result = ExecDialog(*this);
    return {ChosenPath, result == QDialog::Accepted ? 1 : 2};
}

// Returns null, with no document created, when the path is empty, is no regular file or cannot be
// read. The document gets a generated name instead of the template's path.
TlvMemo* NewFromTemplateFile(TCommandHost& host, const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return nullptr;
    QString text;
    if (!ReadDocumentText(path, text))
        return nullptr;
    const bool automatic = Options().Get(Opt::Options_AutoParserHighlighter);
    TlvMemo* memo = host.NewDocument(text, QFileInfo(path).fileName(), automatic ? -1 : 0);
    if (!memo)
        return nullptr;
    if (DMLorvin) {
        // A number the new document already holds is used again, and a new one is taken only when
        // the index is negative. With number 3 and the file "page.php" the document is called
        // "Template3" and the suggested file name is "Template3.php".
        const int n = memo->InfoSet().UntitledIdx();
        const QString name =
            QStringLiteral("Template") + QString::number(n >= 0 ? n : DMLorvin->AllocUntitledNumber());
        DMLorvin->NameMemo(memo, name, true);
        memo->setProperty("SuggestedName", name + QLatin1Char('.') + QFileInfo(path).suffix());
    }
    // The editor and its info set each keep a modified flag, so both are cleared. The caption is
    // updated last, because it shows " *" for as long as the memo counts as modified.
    memo->setModified(false);
    memo->InfoSet().SetModified(false);
    UpdateMemoCaption(memo);
    return memo;
}

// ---- Spell check ----------------------------------------------------------------------------------

TDlgSpellCheckProp::TDlgSpellCheckProp(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DlgSpellCheckProp"));
    setWindowTitle(QStringLiteral("Spell Checker ..."));
    auto* root = new QHBoxLayout(this);
    auto* fields = new QFormLayout;
    edUnknown = new QLineEdit(this);
    edUnknown->setObjectName(QStringLiteral("edUnknown"));
    edUnknown->setReadOnly(true);
    cbxSuggestions = new QComboBox(this);
    cbxSuggestions->setObjectName(QStringLiteral("cbxSuggestions"));
    cbxSuggestions->setEditable(true);
    cbxSuggestions->setMinimumWidth(220);
    auto* l1 = new QLabel(QStringLiteral("&Unbekanntes Wort:"), this);
    l1->setBuddy(edUnknown);
    auto* l2 = new QLabel(QStringLiteral("&Vorschläge:"), this);
    l2->setBuddy(cbxSuggestions);
    fields->addRow(l1, edUnknown);
    fields->addRow(l2, cbxSuggestions);
    root->addLayout(fields, 1);
    auto* buttons = new QVBoxLayout;
    // Each button closes the dialog with its own result code, which the prompt in Connect
    // translates, so the two must be changed together. Code 0 is not free: it is
    // QDialog::Rejected, which Escape produces and AskWord turns into Ignore. The abort button has
    // its own code 3, so it ends the whole check while Escape skips just one word.
    const auto button = [&](QPushButton*& b, const char* name, const QString& caption, int result) {
        b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
    };
    button(BtnChange, "BtnChange", QStringLiteral("Än&dern"), 1);
    button(BtnIgnore, "BtnIgnore", QStringLiteral("&Ignorieren"), 7);
    button(BtnIgnoreAll, "BtnIgnoreAll", QStringLiteral("Alle i&gnorieren"), 9);
    button(BtnAdd, "BtnAdd", QStringLiteral("&Hinzufügen"), 8);
    button(BtnAbort, "BtnAbort", QStringLiteral("&Abbrechen"), 3);
    buttons->addStretch(1);
    root->addLayout(buttons);
    BtnChange->setDefault(true);
    connect(cbxSuggestions, &QComboBox::editTextChanged, this,
            [this](const QString& t) { BtnChange->setEnabled(!t.isEmpty()); });
}

// Shows one word and returns the code of the button used. The first suggestion is put into the
// edit field; value(0) gives an empty string when there are none.
int TDlgSpellCheckProp::AskWord(const QString& word, const QStringList& suggestions) {
    edUnknown->setText(word);
    cbxSuggestions->clear();
    cbxSuggestions->addItems(suggestions);
    cbxSuggestions->setEditText(suggestions.value(0));
    // The button is set here as well, because editTextChanged is not sent when the text stays the
    // same, as with an empty field and no suggestions.
    BtnChange->setEnabled(!cbxSuggestions->currentText().isEmpty());
    edUnknown->selectAll();
    // Centres the dialog over its parent: with the parent's centre at (800, 500) and a dialog of
    // 400 by 200, whose own centre is (199, 99), the corner goes to (601, 401).
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    const int result = ExecDialog(*this);
    // Escape (the cancel button) is Ignore.
    return result == QDialog::Rejected ? 7 : result;
}

// Returns start and length in UTF-16 units of `text`, in ascending order; UnknownWords depends on
// that order. First a run of word characters is taken, then marks are cut from both ends. If the
// apostrophe is a word character, "'Haus'" is the run 0 to 6 and yields start 1, length 4. With
// "." among the extra characters, "evtl." keeps its dot, and so does the last word of a sentence.
QList<TSpellWord> SpellWords(QStringView text, const QString& extraWordChars) {
    QList<TSpellWord> words;
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto inWord = [&](QChar c) { return TSpellChecker::IsWordChar(c) || extraWordChars.contains(c); };
    // Apostrophes and accents around a word are quotes, not part of it; the dictionary's own word
    // characters (the dot of "evtl.") are.
    const auto quoteMark = [&](QChar c) { return !c.isLetterOrNumber() && !extraWordChars.contains(c); };
    while (i < n) {
        while (i < n && !inWord(text[i]))
            ++i;
        const qsizetype start = i;
        while (i < n && inWord(text[i]))
            ++i;
        if (i > start) {
            qsizetype a = start, b = i;
            while (a < b && quoteMark(text[a]))
                ++a;
            while (b > a && quoteMark(text[b - 1]))
                --b;
            // A run made only of extra characters, such as "..." when the dot is one of them,
            // survives the trimming but is no word, so at least one letter or digit is required.
            bool letters = false;
            for (qsizetype k = a; k < b && !letters; ++k)
                letters = text[k].isLetterOrNumber();
            if (b > a && letters)
                words.append({a, b - a});
        }
    }
    return words;
}

// Checks the range from `from` to `to`, both byte positions in the document, and returns the
// unknown words as byte ranges in ascending order. A negative `to` or one past the end means the
// end of the document; an empty range gives no hits. `from` must not lie inside a multi-byte
// character. The dictionary must have been opened before.
QList<TSpellHit> UnknownWords(TSynMemo* editor, TSpellChecker& checker, long from, long to) {
    QList<TSpellHit> hits;
    if (!editor)
        return hits;
    const long length = editor->SendScintilla(B::SCI_GETLENGTH);
    if (to < 0 || to > length)
        to = length;
    if (from >= to)
        return hits;
    // The range as the editor holds it, without copying the rest of the document.
    const char* range = reinterpret_cast<const char*>(
        editor->SendScintilla(B::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), to - from));
    // The bytes are copied before the next call to the editor, since Scintilla's range pointer
    // need not stay valid after it.
    const QByteArray bytes = QByteArray(range, to - from);
    const bool highlighted = SynHighlighterBindingOf(editor) != nullptr;
    QList<TSynStyleRun> runs;
    if (highlighted)
        runs = SynStyleRuns(editor, from, to);
    const QString text = QString::fromUtf8(bytes);
    long bytePos = from;
    qsizetype u16 = 0;
    qsizetype run = 0;
    for (const TSpellWord& w : SpellWords(text, checker.ExtraWordChars())) {
        // Advance the byte position to the word.
        bytePos += static_cast<long>(SynUtf8Length(QStringView(text).mid(u16, w.start - u16)));
        u16 = w.start;
        const QString word = text.mid(w.start, w.length);
        const long wordBytes = static_cast<long>(SynUtf8Length(word));
        bool checked = true;
        if (highlighted) {
            // Words and style runs both ascend, so the run index only moves forward. The run
            // containing the word's first byte decides: the word is checked if that run's
            // attribute name is among the attributes to check, and skipped if no run covers it.
            // Without a highlighter this test does not apply.
            while (run < runs.size() && runs.at(run).start + runs.at(run).length <= bytePos)
                ++run;
            checked = run < runs.size() && runs.at(run).start <= bytePos &&
                      checker.CheckAttributes.contains(runs.at(run).attr.name);
        }
        if (checked && checker.ShouldCheck(word) && !checker.Check(word))
            hits.append({bytePos, bytePos + wordBytes, word});
    }
    return hits;
}

namespace {

QString userDicPath() {
    return DataDir + QStringLiteral("/user.dic");
}

// The dictionary of the settings, else the system's one for the program's language.
QString dictionaryPath() {
    // A path from the settings is returned without a look at the disk; EnsureSpellDictionary does
    // that. There is no fallback to the system's dictionary when the configured file is missing.
    // Apart from "english", in upper or lower case, each language setting leads to the German one.
    QString dic = Options().Get(Opt::SpellCheck_Dic);
    if (!dic.isEmpty())
        return dic;
    const QString lang = Options().Get(Opt::Options_Language);
    const QString code = lang.compare(QLatin1String("english"), Qt::CaseInsensitive) == 0
                             ? QStringLiteral("en_US")
                             : QStringLiteral("de_DE");
    return QStringLiteral("/usr/share/hunspell/") + code + QStringLiteral(".dic");
}

} // namespace

// Must succeed before words are checked. Calling it again is cheap while the same dictionary is
// open, so the automatic check calls it on each pass. It returns false when the .dic file is
// missing or cannot be opened. The .aff file is expected beside it under the same base name:
// "de_DE.dic" goes with "de_DE.aff".
bool EnsureSpellDictionary(TSpellChecker& checker) {
    const QString dic = dictionaryPath();
    if (!QFileInfo(dic).isFile())
        return false;
    const QString aff =
        QFileInfo(dic).path() + QLatin1Char('/') + QFileInfo(dic).completeBaseName() + QStringLiteral(".aff");
    // The canonical path makes two links to one file count as the same dictionary. Because the
    // variable is static, it describes one checker; a second checker passed in here would be
    // compared with the first one's path.
    static QString loaded; // the one checker's dictionary, by canonical path
    if (checker.IsOpen() && loaded == QFileInfo(dic).canonicalFilePath())
        return true;
    if (!checker.OpenDictionary(aff, dic))
        return false;
    loaded = QFileInfo(dic).canonicalFilePath();
    // The user's words are read only after a dictionary has been opened. Words added later
    // therefore need both steps, AddWord for the running checker and AddUserWord for the file. A
    // missing user file is no error.
    QString words;
    if (ReadDocumentText(userDicPath(), words))
        for (const QString& w : EditCommands::SplitLines(words))
            if (!w.trimmed().isEmpty())
                checker.AddWord(w.trimmed());
    return true;
}

// Reads the whole word list, adds the word and writes the list back. The file holds one word a
// line, so a word with a line break is refused. A word already listed leaves the file untouched;
// the comparison respects case, so "Haus" and "haus" are two entries.
void AddUserWord(const QString& word) {
    if (DataDir.isEmpty() || word.trimmed().isEmpty() || word.contains(u'\n') || word.contains(u'\r'))
        return;
    QString words;
    ReadDocumentText(userDicPath(), words);
    QStringList list = EditCommands::SplitLines(words);
    if (list.contains(word))
        return;
    list << word;
    QDir().mkpath(DataDir);
    writeOwnTextFile(userDicPath(), list.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// ---- The commands ---------------------------------------------------------------------------------

namespace {

// Filling and clearing both go through this one Scintilla indicator, so marks made with other
// indicators stay in the editor.
constexpr int kSpellIndicator = 29;

// The automatic check: unknown words in the visible lines of the current editor are underlined,
// again shortly after each change or scroll.
class TAutoSpell : public QObject {
public:
    // The window owns this object, while the host is only referenced and must outlive it. The
    // timer is single-shot and restarted by each change, so a burst of typing leads to one check,
    // 250 ms after the last key. Editors that get the focus while the check is on are connected
    // here; the cast gives null for other widgets.
    TAutoSpell(TCommandHost& host) : QObject(host.Window()), m_host(host) {
        m_timer.setSingleShot(true);
        m_timer.setInterval(250);
        connect(&m_timer, &QTimer::timeout, this, [this] { recheck(); });
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (m_on)
                if (auto* memo = qobject_cast<TSynMemo*>(now))
                    attach(memo);
        });
    }

    void setOn(bool on) {
        m_on = on;
        if (on) {
            if (TlvMemo* m = m_host.CurrentEditor())
                attach(m);
            m_timer.start();
        } else {
            m_timer.stop();
            // Editors that were current earlier still carry their underlines, so all the host's
            // editors are cleared. The connections made by attach stay, but do nothing while m_on
            // is false.
            for (TlvMemo* m : m_host.Editors())
                clear(m, 0, m->SendScintilla(B::SCI_GETLENGTH));
        }
    }
    bool on() const { return m_on; }

    // Checks the visible lines of the current editor now.
    void recheck() {
        // Does nothing while the check is off or there is no current editor. A missing dictionary
        // also ends it without a message, unlike the check started by command, since this runs
        // again after each change.
        TlvMemo* m = m_host.CurrentEditor();
        if (!m_on || !m || !DMLorvin)
            return;
        TSpellChecker& sc = DMLorvin->SpellChecker();
        if (!EnsureSpellDictionary(sc))
            return;
        attach(m);
        const int first = std::max(0, m->topLine() - 1);
        const int last = first + m->linesInWindow() + 1;
        const long from = m->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(first));
        long to =
            m->SendScintilla(B::SCI_GETLINEENDPOSITION,
                             static_cast<unsigned long>(std::min(last, std::max(0, m->lineCount() - 1))));
        if (to < from)
            to = m->SendScintilla(B::SCI_GETLENGTH);
        // Old marks in the range go first, otherwise a word that has been corrected would stay
        // underlined.
        clear(m, from, to);
        const bool squiggle = Options().Get(Opt::SpellCheck_Style) == 1;
        const TColor pen = Options().Get(Opt::SpellCheck_PenColor);
        // Style and colour are set on each pass, so a changed setting shows at the next check.
        m->SendScintilla(B::SCI_INDICSETSTYLE, kSpellIndicator,
                         squiggle ? B::INDIC_SQUIGGLE : B::INDIC_PLAIN);
        m->SendScintilla(B::SCI_INDICSETFORE, kSpellIndicator, ColorToQColor(pen));
        m->SendScintilla(B::SCI_SETINDICATORCURRENT, kSpellIndicator);
        for (const TSpellHit& h : UnknownWords(m, sc, from, to))
            m->SendScintilla(B::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(h.start), h.end - h.start);
    }

private:
    void attach(TSynMemo* memo) {
        // The property marks an editor that is already connected. attach is called on each recheck
        // and focus change, and without this mark the signals would be connected again each time.
        if (memo->property("lvAutoSpell").toBool())
            return;
        memo->setProperty("lvAutoSpell", true);
        const auto later = [this] {
            if (m_on)
                m_timer.start();
        };
        connect(memo, &QsciScintillaBase::SCN_MODIFIED, this,
                [later](int, int type, const char*, int, int, int, int, int, int, int) {
                    // Only inserted and deleted text counts. Scintilla also reports styling and
                    // indicator changes through this signal, and the underlining itself would
                    // otherwise start the timer again without end.
                    if (type & (B::SC_MOD_INSERTTEXT | B::SC_MOD_DELETETEXT))
                        later();
                });
        connect(memo, &QsciScintillaBase::SCN_UPDATEUI, this, [later](int updated) {
            if (updated & B::SC_UPDATE_V_SCROLL)
                later();
        });
    }
    static void clear(TSynMemo* m, long from, long to) {
        // SCI_INDICATORCLEARRANGE has no argument for the indicator and acts on the current one,
        // so that is selected first.
        m->SendScintilla(B::SCI_SETINDICATORCURRENT, kSpellIndicator);
        m->SendScintilla(B::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(from), to - from);
    }

    TCommandHost& m_host;
    QTimer m_timer;
    bool m_on = false;
};

// The check with a prompt for each unknown word. The hits are collected once before the first
// prompt and then worked through in order; `m` must not be null. SpellCheckerDone is reached when
// the list has been worked through, not after an abort.
void runSpellCheck(TCommandHost& host, TlvMemo* m) {
    if (!DMLorvin)
        return;
    TSpellChecker& sc = DMLorvin->SpellChecker();
    bool found = false;
    {
        // The inner block ends the busy cursor before a message box or the prompt appears.
        TBusyCursorGuard busy;
        found = EnsureSpellDictionary(sc);
    }
    if (!found) {
        ShowMessageBox(LangText(QStringLiteral("EditCommands"), QStringLiteral("DictionaryMissing"),
                                QStringLiteral("Wörterbuch nicht gefunden.")),
                       AppName, mb::OK);
        return;
    }
    const bool fromCursor = Options().Get(Opt::SpellCheck_StartFromCursor);
    const long start = fromCursor ? m->SendScintilla(B::SCI_GETCURRENTPOS) : 0;
    const QList<TSpellHit> hits = UnknownWords(m, sc, start);
    // The prompt runs its own event loop, in which the editor may be destroyed, so the pointer is
    // tested again after each prompt.
    QPointer<TlvMemo> memo = m;
    // The hits keep the positions of the text as it was at the start, and delta is the byte shift
    // from the replacements so far. If "Hous" at 5 to 9 becomes "Häuser", which has 7 bytes, delta
    // is 3, and a hit at 20 to 24 is selected at 23 to 27. This works because the hits ascend and
    // replacements lie before the words still to come.
    long delta = 0;
    for (const TSpellHit& h : hits) {
        if (!memo)
            return;
        if (sc.Check(h.word))
            continue; // added or ignored on the way
        memo->SendScintilla(B::SCI_SETSEL, static_cast<unsigned long>(h.start + delta), h.end + delta);
        memo->SendScintilla(B::SCI_SCROLLCARET);
        QString corrected;
        const int action = DMLorvin->SpellCheckerCheckWord(h.word, sc.Suggest(h.word), corrected);
        if (!memo)
            return;
        if (action == TSpellChecker::saAbort)
            return;
        // A word read with the full stop behind it keeps the stop when the correction has none.
        if (action == TSpellChecker::saCorrect && h.word.endsWith(u'.') && !corrected.isEmpty() &&
            !corrected.endsWith(u'.'))
            corrected += u'.';
        if (action == TSpellChecker::saCorrect && !corrected.isEmpty() && corrected != h.word &&
            !memo->isReadOnly()) {
            memo->replaceSelectedText(corrected);
            delta += static_cast<long>(corrected.toUtf8().size()) - (h.end - h.start);
        } else if (action == TSpellChecker::saSkipAll) {
            // An ignored word is told only to the running checker. An added one is also written to
            // the user's word list, which is read again when a dictionary is opened.
            sc.IgnoreWord(h.word);
        } else if (action == TSpellChecker::saAdd) {
            sc.AddWord(h.word);
            AddUserWord(h.word);
        }
    }
    Q_UNUSED(host);
    DMLorvin->SpellCheckerDone();
}

} // namespace

// Meant to run once for a host, after the window and its toolbar fields exist: number fields
// created later are not connected, and each call creates another automatic checker.
void TEditingDialogs::Connect(TCommandHost& host) {
    TCommandHost* h = &host;
    QWidget* window = host.Window();

    // Go to line.
    host.Connect("edit_ExecGoto", [h] { TGotoDlg::GotoLine(h->CurrentEditor(), h->Window()); });
    // Both handlers share this pointer: it records which of the equally named number fields was
    // used last, so that edit_goto reads that one. It becomes null when the field is destroyed,
    // and the command then falls back to the first field found in the window.
    auto lastField = std::make_shared<QPointer<QSpinBox>>();
    host.Connect("edit_goto", [h, lastField] {
        QSpinBox* field = *lastField ? lastField->data()
                                     : h->Window()->findChild<QSpinBox*>(QStringLiteral("TBXLineNumEdit"));
        if (field)
            GotoLineOfField(h->CurrentEditor(), field->value());
    });
    for (QSpinBox* field : window->findChildren<QSpinBox*>(QStringLiteral("TBXLineNumEdit"))) {
        QPointer<QSpinBox> f = field;
        QObject::connect(field, &QSpinBox::editingFinished, window, [h, f, lastField] {
            *lastField = f;
            // editingFinished comes with Enter and also when the field loses the focus. Only after
            // Enter does the field still have the focus, so leaving it does not move the caret.
            // This also absorbs the second signal sent when GotoLineOfField gives the focus to the
            // editor.
            if (f && f->hasFocus())
                if (QAction* a = h->Action("edit_goto"))
                    a->trigger();
        });
    }

    // Word count.
    host.Connect("edit_countWords", [h] {
        TlvMemo* m = h->CurrentEditor();
        if (!m)
            return;
        auto* dlg = new TDlgWordCount(m, h->Window());
        dlg->exec();
        delete dlg;
    });

    // Templates.
    host.Connect("file_OpenTemplate", [h] {
        auto* dlg = h->Window()->findChild<TDlgTemplates*>(QStringLiteral("DlgTemplates"),
                                                           Qt::FindDirectChildrenOnly);
        if (!dlg)
            dlg = new TDlgTemplates(h->Window());
        // The dialog is kept between calls, so its filters are rebuilt at each opening to follow
        // changed settings.
        dlg->FillFilterBox();
        const TDlgTemplates::TTemplateResult r = dlg->Execute();
        if (r.modalResult == 1)
            NewFromTemplateFile(*h, r.fileName);
    });

    // Spell check.
    if (DMLorvin && !DMLorvin->SpellPrompt) {
        // A prompt set earlier by other code is kept. This one turns the dialog's button codes
        // into the data module's answers, with the Ignore code 7 handled by the default branch.
        // `corrected` receives the edit field's text for each answer, but runSpellCheck uses it
        // only for a correction.
        DMLorvin->SpellPrompt = [h](const QString& word, const QStringList& suggestions, QString& corrected) {
            auto* dlg = h->Window()->findChild<TDlgSpellCheckProp*>(QStringLiteral("DlgSpellCheckProp"),
                                                                    Qt::FindDirectChildrenOnly);
            if (!dlg)
                dlg = new TDlgSpellCheckProp(h->Window());
            const int r = dlg->AskWord(word, suggestions);
            corrected = dlg->cbxSuggestions->currentText();
            switch (r) {
            case 1:
                return int(TDMLorvin::saChange);
            case 9:
                return int(TDMLorvin::saIgnoreAll);
            case 8:
                return int(TDMLorvin::saAdd);
            case 3:
                return int(TDMLorvin::saAbort);
            default:
                return int(TDMLorvin::saIgnore);
            }
        };
    }
    host.Connect("edit_SpellCheck", [h] {
        if (TlvMemo* m = h->CurrentEditor())
            runSpellCheck(*h, m);
    });
    auto* autoSpell = new TAutoSpell(host);
    autoSpell->setObjectName(QStringLiteral("AutoSpell"));
    host.Connect("edit_SpellCheckAuto", [h, autoSpell] {
        QAction* a = h->Action("edit_SpellCheckAuto");
        // The action's check mark is taken as the wanted state; without an action, the present
        // state is reversed. The choice is stored before it is applied, so the next start finds
        // it.
        const bool on = a ? a->isChecked() : !autoSpell->on();
        if (SettingsStore)
            SettingsStore->WriteBool(QStringLiteral("SpellCheck"), QStringLiteral("AutoCheck"), on);
        autoSpell->setOn(on);
    });
    if (Options().Get(Opt::SpellCheck_AutoCheck)) {
        if (QAction* a = host.Action("edit_SpellCheckAuto"))
            a->setChecked(true);
        // Called directly, so the stored setting takes effect even when there is no action to
        // check.
        autoSpell->setOn(true);
    }

    // The colour under the caret in the editor's pop-up menu.
    auto colourAtCaret = std::make_shared<bool>(false);
    host.ProvideFact(LorvinCommands::TFact::ColourAtCaret,
                     [h, colourAtCaret] { return *colourAtCaret && h->CurrentEditor(); });
    host.ConnectPopup("Syn_Pop", [h, colourAtCaret] {
        TlvMemo* m = h->CurrentEditor();
        QAction* a = h->Action("edit_ColorDialog");
        int from = 0, to = 0;
        const QString word = m ? WordAtCaret(m, &from, &to) : QString();
        *colourAtCaret = EditCommands::IsHashColourWord(word);
        if (*colourAtCaret) {
            // The colour word is selected now because the command later replaces the selection;
            // for the plain colour dialog a missing selection means no change. The word's colour
            // travels to the command in the action's data, with white as the fallback.
            m->selectRange(m->caretLine(), from, m->caretLine(), to);
            if (a)
                a->setData(ColorToQColor(HtmlToColor(word, TColor(0xFFFFFF))));
        }
        if (a)
            a->setVisible(*colourAtCaret);
        h->UpdateCommands();
    });
    host.Connect("edit_ColorDialog", [h] {
        TlvMemo* m = h->CurrentEditor();
        QAction* a = h->Action("edit_ColorDialog");
        if (!m || !a || m->isReadOnly())
            return;
        // The data is empty when the command runs before the menu has been opened on a colour, so
        // white is the starting colour then.
        QColor initial = a->data().value<QColor>();
        if (!initial.isValid())
            initial = Qt::white;
        // The program's colour picker where there is one; it writes into the editor itself.
        if (IColorPicker* picker = h->Services().Get<IColorPicker>()) {
            picker->ShowFor(m, initial);
            return;
        }
        const QColor c = TChoosers::instance().Color(h->Window(), initial, QString());
        // An invalid colour is what a cancelled choice gives. The selection is tested after the
        // dialog has closed, so that nothing is inserted when there is no word to replace.
        if (!c.isValid() || !m->hasSelection())
            return;
        // HexRgb leaves out the alpha part, and upper case is used throughout: a chosen orange is
        // written as "#FF8000".
        m->replaceSelectedText(c.name(QColor::HexRgb).toUpper());
    });
}
