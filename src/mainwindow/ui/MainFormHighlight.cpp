// Highlighter and parser of a document, the editor settings every memo gets, bracket matching and the
// editor appearance commands (background, font, line spacing).
#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/ui/DMLorvin.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MessageBoxUi.h"
#include "mainwindow/ui/mdiEditorChild.h"
#include "platform/syn/SynCompletionProposal.h"
#include "platform/syn/SynHighlighterTable.h"
#include "platform/syn/ui/SynEditorConfigAdapter.h"
#include "platform/syn/ui/SynHighlighters.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfColor.h"
#include "qfUnits/qfOptions.h"
#include "qfUnits/uUtilsLV.h"

#include "platform/commands/ShellServices.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QSignalBlocker>
#include <QSpinBox>

#include <QTimer>
#include <array>
#include <limits>

namespace {

const char* const kProposals[] = {"SynComPropXSL",  "SynComPropCSS", "SynComPropPHP",
                                  "SynComPropHTML", "SynComPropPas", "SynComPropJS"};

// Order of the choice by extension: file-type key, highlighter, parser. The first row whose masks
// name the extension wins, so a key listed earlier takes an extension two keys share.
struct TAutoRow {
    const char* key;
    int highlighter;
    int parser;
};
constexpr TAutoRow kAutoRows[] = {
    {"ASM", 1, 0},  {"CPP", 2, 0},  {"CSS", 3, 1},     {"XML", 14, 2}, {"PHP", 11, 3},
    {"HTML", 4, 5}, {"INI", 5, 4},  {"PAS", 8, 6},     {"Java", 6, 0}, {"JScript", 7, 7},
    {"Perl", 9, 0}, {"SQL", 13, 0}, {"Python", 12, 0},
};

// Style number Scintilla paints a highlighted bracket pair with.
constexpr int kStyleBraceLight = 34;

void selectBox(TMainForm* f, const char* name, int index) {
    if (QComboBox* box = f->Commands().comboBox(name)) {
        const QSignalBlocker block(box);
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0);
    }
}

void checkItem(TMainForm* f, const QString& name) {
    if (QAction* a = f->Commands().action(name))
        if (!a->isChecked())
            a->setChecked(true);
}

// A bookmark picture: a small flag with the bookmark's digit. Drawn once for the program's run:
// every new editor gets all ten.
QPixmap bookmarkPixmap(int n) {
    static std::array<QImage, 10> drawn;
    QImage& pm = drawn[std::size_t(n)];
    if (!pm.isNull())
        return QPixmap::fromImage(pm);
    pm = QImage(14, 14, QImage::Format_ARGB32_Premultiplied);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x30, 0x60, 0xC0));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0.5, 0.5, 13, 13), 3, 3);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QString::number(n));
    p.end();
    return QPixmap::fromImage(pm);
}

// New variables show up in the PHP list while the user types: a pass is asked for once typing has
// paused. The scanner copies the text and tokenizes it in its own thread, so the editor never waits.
void watchTyping(TlvMemo* memo) {
    if (memo->property("LvScanWired").toBool())
        return;
    memo->setProperty("LvScanWired", true);
    auto* pause = new QTimer(memo);
    pause->setObjectName(QStringLiteral("LvScanPause"));
    pause->setSingleShot(true);
    pause->setInterval(600);
    QObject::connect(memo, &QsciScintilla::textChanged, pause, [pause] { pause->start(); });
    QObject::connect(pause, &QTimer::timeout, memo, [memo] {
        if (DMLorvin && DMLorvin->ScanPHP && memo->InfoSet().Parser() == 3 && MainForm &&
            MainForm->ActiveSynMemo() == memo)
            DMLorvin->ScanEditor(memo);
    });
}

} // namespace

// ---- Tables ---------------------------------------------------------------------------------------

TSynAttributeScheme* TMainForm::HighlighterComponent(int& index) const {
    index = SynTables::normaliseHighlighter(index);
    return DMLorvin ? DMLorvin->HighlighterComponent(index) : nullptr;
}

void TMainForm::SetHighlighter(TlvMemo* memo, int index) {
    if (!memo)
        return;
    index = SynTables::normaliseHighlighter(index);
    memo->InfoSet().SetHighlighter(index);
    // A new lexer restyles the whole document; the same index keeps the one the memo has.
    const TSynHighlighterBinding* b = SynHighlighterBindingOf(memo);
    if ((b ? b->index() : 0) != index || (index != 0 && !b)) {
        if (!DMLorvin || !DMLorvin->ApplyHighlighter(memo, index))
            ApplySynHighlighter(memo, 0, nullptr);
    }
    if (memo == ActiveSynMemo()) {
        selectBox(this, "Box_Highlighter", index);
        checkItem(this, QStringLiteral("TSB_Highlighter") + QString::number(index));
    }
    UpdateBracketMatch(memo);
}

namespace {
// The status handler of a memo without an inspector handler: the modified marker.
void DefaultMemoStatusChange(TSynMemo* sender, TSynMemo::TSynStatusChanges changes) {
    if (!MainForm)
        return;
    if (changes & TSynMemo::scModified)
        if (auto* memo = qobject_cast<TlvMemo*>(sender))
            MainForm->CheckForChanges(memo);
}
} // namespace

void TMainForm::SetParser(TlvMemo* memo, int index) {
    if (!memo)
        return;
    index = SynTables::normaliseParser(index);
    memo->beginUpdate();
    bool inspectorHandler = false;
    try {
        if (DMLorvin)
            for (const char* name : kProposals)
                if (TSynCompletionProposal* p = DMLorvin->Proposal(QString::fromLatin1(name)))
                    p->RemoveEditor(memo);
        memo->OnStatusChange = &DefaultMemoStatusChange;
        // The inspector hands out its status and value-changed handlers per parser; it removes its
        // old handler itself when asked for another parser.
        if (auto* inspector = Services().Get<LorvinCommands::IInspector>())
            inspectorHandler = inspector->SetParser(memo, index);
        const QString completion = SynTables::parserCompletionComponent(index);
        if (DMLorvin && !completion.isEmpty())
            if (TSynCompletionProposal* p = DMLorvin->Proposal(completion))
                p->AddEditor(memo);
        if (index == 3 && DMLorvin && DMLorvin->ScanPHP) {
            DMLorvin->ScanEditor(memo);
            watchTyping(memo);
        }
    } catch (...) {
        memo->endUpdate();
        throw;
    }
    memo->endUpdate();
    if (inspectorHandler && memo->OnStatusChange)
        memo->OnStatusChange(memo, TSynMemo::scSelection);
    else if (memo == ActiveSynMemo())
        ClearInspectorRoot();
    memo->InfoSet().SetParser(index);
    if (memo == ActiveSynMemo()) {
        selectBox(this, "Box_Parser", index);
        checkItem(this, QStringLiteral("TSB_Parser") + QString::number(index));
    }
}

TMainForm::THighlighterChoice TMainForm::ChooseHighlighterParser(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    const QString mask = u'*' + name.mid(dot).toLower();
    if (mask.size() < 3)
        return {};
    // Whole masks only: "*.*htm*" covers ".shtml" through its wildcards, yet no row claims that
    // extension by name, so it stays plain text.
    for (const TAutoRow& row : kAutoRows) {
        const QStringList masks = GetFileTypeRawMasks(QString::fromLatin1(row.key)).split(u';');
        for (const QString& m : masks)
            if (m.trimmed().compare(mask, Qt::CaseInsensitive) == 0)
                return {row.highlighter, row.parser};
    }
    return {};
}

void TMainForm::AutoHighlighterParser(TlvMemo* memo, const QString& fileName) {
    if (!memo)
        return;
    // An untitled document's name is no file name, whatever its text says.
    const THighlighterChoice c =
        memo->InfoSet().UntitledIdx() >= 0 ? THighlighterChoice{} : ChooseHighlighterParser(fileName);
    SetHighlighter(memo, c.highlighter);
    SetParser(memo, c.parser);
}

// ---- Editor settings ------------------------------------------------------------------------------

bool TMainForm::ApplyEditorSettings(TlvMemo* memo) {
    if (!memo)
        return false;
    try {
        // The accepted options as the editor's configuration; later changes come through the options
        // feature's adapter.
        ApplyEditorConfig(memo, TEditorConfigAdapter::Current());
        WireEditorExtras(memo);
        return true;
    } catch (...) {
        return false;
    }
}

void TMainForm::WireEditorExtras(TlvMemo* memo) {
    if (!memo)
        return;
    // The bookmark pictures.
    for (int i = 0; i < 10; ++i)
        memo->markerDefine(bookmarkPixmap(i), i);
    memo->setMarginMarkerMask(1, 0x3FF);

    // Bracket matching follows the caret.
    if (!memo->property("LvBracketsWired").toBool()) {
        memo->setProperty("LvBracketsWired", true);
        QObject::connect(memo, &TSynMemo::statusChange, memo, [memo] {
            if (MainForm)
                MainForm->UpdateBracketMatch(memo);
        });
    }
    UpdateBracketMatch(memo);
}

// ---- Bracket matching -------------------------------------------------------------------------------

TMainForm::TBracketMatch TMainForm::FindBracketMatch(TSynMemo* memo) {
    TBracketMatch r;
    if (!memo || !SynHighlighterBindingOf(memo) || memo->hasSelection())
        return r;
    const long len = memo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const long caret = memo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    auto charAt = [memo](long p) {
        return char(memo->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, static_cast<unsigned long>(p)));
    };
    long pos = -1;
    // The bracket at the caret first; the one before it only when the caret's is none.
    if (caret < len && SynIsBracket(charAt(caret)))
        pos = caret;
    else if (caret > 0 && SynIsBracket(charAt(caret - 1)))
        pos = caret - 1;
    if (pos < 0)
        return r;
    // Brackets in strings and comments are text, not code, which the colouring up to the bracket
    // tells. Where it is still far from the bracket it is not forced through all the text before it
    // at once, which would stall the editor; the match waits for the idle colouring instead.
    constexpr long farAhead = 256 * 1024;
    if (pos - memo->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED) > farAhead) {
        r.waiting = true;
        return r;
    }
    if (!SynIsSymbolAt(memo, pos))
        return r;
    r.bracket = pos;
    // Styles are needed as far as the search may go. Text before the caret is styled already; ahead
    // of it a window is styled rather than the whole rest of a large document at every caret move.
    constexpr long window = 512 * 1024;
    SynColourise(memo, qMin(len, pos + window));
    r.match = memo->SendScintilla(QsciScintillaBase::SCI_BRACEMATCH, static_cast<unsigned long>(pos), 0L);
    return r;
}

void TMainForm::UpdateBracketMatch(TSynMemo* memo) {
    if (!memo)
        return;
    try {
        const TSynBracketMarks marks = SynBracketMarks(memo);
        const TBracketMatch m = marks.on ? FindBracketMatch(memo) : TBracketMatch{};
        if (m.waiting) {
            auto* retry =
                memo->findChild<QTimer*>(QStringLiteral("LvBracketRetry"), Qt::FindDirectChildrenOnly);
            if (!retry) {
                retry = new QTimer(memo);
                retry->setObjectName(QStringLiteral("LvBracketRetry"));
                retry->setSingleShot(true);
                retry->setInterval(250);
                QObject::connect(retry, &QTimer::timeout, memo, [memo] {
                    if (MainForm)
                        MainForm->UpdateBracketMatch(memo);
                });
            }
            retry->start();
        }
        if (m.bracket < 0) {
            memo->SendScintilla(QsciScintillaBase::SCI_BRACEHIGHLIGHT, static_cast<unsigned long>(-1), -1L);
            return;
        }
        memo->SendScintilla(QsciScintillaBase::SCI_STYLESETFORE, static_cast<unsigned long>(kStyleBraceLight),
                            SynTextOn(SynEditorTextColour(memo), marks.colour));
        memo->SendScintilla(QsciScintillaBase::SCI_STYLESETBACK, static_cast<unsigned long>(kStyleBraceLight),
                            marks.colour);
        memo->SendScintilla(QsciScintillaBase::SCI_STYLESETBOLD, static_cast<unsigned long>(kStyleBraceLight),
                            1L);
        memo->SendScintilla(QsciScintillaBase::SCI_BRACEHIGHLIGHT, static_cast<unsigned long>(m.bracket),
                            m.match);
    } catch (...) {
        ReportCurrentException(QStringLiteral("Error in \"mySynMemoPaintTransient( )\"."), memo, false);
    }
}

// ---- Choosing by hand -------------------------------------------------------------------------------

namespace {
// After a choice in a toolbar box the user goes on typing: the keys belong to the editor again.
void focusEditor(TlvMemo* memo) {
    if (memo && memo->isVisible())
        memo->setFocus(Qt::OtherFocusReason);
}
} // namespace

void TMainForm::Box_HighlighterSelect(int index) {
    SetHighlighter(ActiveSynMemo(), index);
    focusEditor(ActiveSynMemo());
}

void TMainForm::Box_ParserSelect(int index) {
    SetParser(ActiveSynMemo(), index);
    focusEditor(ActiveSynMemo());
}

void TMainForm::TSB_HighlighterClick(QAction* item) {
    if (item)
        SetHighlighter(ActiveSynMemo(), item->data().toInt());
}

void TMainForm::TSB_ParserClick(QAction* item) {
    if (item)
        SetParser(ActiveSynMemo(), item->data().toInt());
}

// ---- Appearance commands ----------------------------------------------------------------------------

namespace {

void setPaper(TlvMemo* memo, const QColor& c) {
    if (!memo || !c.isValid())
        return;
    const TSynHighlighterBinding* b = SynHighlighterBindingOf(memo);
    SynSetEditorColours(memo, SynEditorTextColour(memo), c, b ? b->baseFont() : memo->font());
}

QFont memoFont(TlvMemo* memo) {
    const TSynHighlighterBinding* b = SynHighlighterBindingOf(memo);
    return b ? b->baseFont() : memo->font();
}

} // namespace

void TMainForm::ColorItemSynMemoClick() {
    setPaper(ActiveSynMemo(), QApplication::palette().color(QPalette::Base));
}

void TMainForm::ColorPaletteSynMemoChange(const QColor& colour) {
    setPaper(ActiveSynMemo(), colour);
}

void TMainForm::ColorItemMoreClick() {
    TlvMemo* memo = ActiveSynMemo();
    if (!memo)
        return;
    const QColor c = TChoosers::instance().Color(this, SynEditorPaper(memo), QString());
    if (c.isValid())
        setPaper(memo, c);
}

void TMainForm::SynMemoFontClick() {
    TlvMemo* memo = ActiveSynMemo();
    if (!memo)
        return;
    bool ok = false;
    // The editor's columns line up only in a fixed-pitch font: the dialog offers no other.
    QFont f = TChoosers::instance().Font(this, memoFont(memo), QString(), &ok, true);
    if (!ok)
        return;
    f.setPointSize(qBound(8, f.pointSize(), 48));
    SynSetEditorColours(memo, SynEditorTextColour(memo), SynEditorPaper(memo), f);
    memo->setMarginsFont(f);
}

int TMainForm::LineSpacingFor(int percent, int pointSize) {
    if (percent >= 200)
        return pointSize + 4;
    if (percent >= 150)
        return pointSize / 2 + 2;
    return 0;
}

void TMainForm::SetLineHeight(int percent) {
    TlvMemo* memo = ActiveSynMemo();
    if (!memo)
        return;
    const int extra = LineSpacingFor(percent, memoFont(memo).pointSize());
    // Scintilla adds the extra height half above and half below the text.
    memo->SendScintilla(QsciScintillaBase::SCI_SETEXTRAASCENT, static_cast<long>(extra / 2));
    memo->SendScintilla(QsciScintillaBase::SCI_SETEXTRADESCENT, static_cast<long>(extra - extra / 2));
}

int TMainForm::LineHeightPercent(TlvMemo* memo) {
    if (!memo)
        return 100;
    const int extra = int(memo->SendScintilla(QsciScintillaBase::SCI_GETEXTRAASCENT) +
                          memo->SendScintilla(QsciScintillaBase::SCI_GETEXTRADESCENT));
    if (extra == 0)
        return 100;
    return extra == memoFont(memo).pointSize() + 4 ? 200 : 150;
}

void TMainForm::mm_LineHeightPopup() {
    const int percent = LineHeightPercent(ActiveSynMemo());
    checkItem(this, QStringLiteral("LineHeight%1").arg(percent));
}

void TMainForm::lsEditorPopup() {
    TlvMemo* memo = ActiveSynMemo();
    // The colour, font, line-height and go-to items follow their rules (MainFormCommands::itemRules).
    UpdateCommandStates();
    // Any number may be typed; going there stops at the last line (a maximum of the line count
    // would drop the second digit of "70" in a document of 61 lines).
    if (QSpinBox* line = Commands().spinBox("TBXLineNumEdit"))
        line->setMaximum(memo ? std::numeric_limits<int>::max() : 1);
}

void TMainForm::ConnectHighlightActions() {
    const TMainFormCommands& c = Commands();
    if (QComboBox* box = c.comboBox("Box_Highlighter"))
        connect(box, &QComboBox::activated, this, &TMainForm::Box_HighlighterSelect);
    if (QComboBox* box = c.comboBox("Box_Parser"))
        connect(box, &QComboBox::activated, this, &TMainForm::Box_ParserSelect);
    if (QActionGroup* g = c.actionGroup("TSB_Highlighter"))
        connect(g, &QActionGroup::triggered, this, &TMainForm::TSB_HighlighterClick);
    if (QActionGroup* g = c.actionGroup("TSB_Parser"))
        connect(g, &QActionGroup::triggered, this, &TMainForm::TSB_ParserClick);
    c.connect("ColorItemSynMemo", this, &TMainForm::ColorItemSynMemoClick);
    c.connect("ColorItemMore", this, &TMainForm::ColorItemMoreClick);
    c.connect("SynMemoFont", this, &TMainForm::SynMemoFontClick);
    c.connect("LineHeight100", this, [this] { SetLineHeight(100); });
    c.connect("LineHeight150", this, [this] { SetLineHeight(150); });
    c.connect("LineHeight200", this, [this] { SetLineHeight(200); });
    c.connectPopup("mm_LineHeight", this, &TMainForm::mm_LineHeightPopup);
    c.connectPopup("mm_Editor", this, &TMainForm::lsEditorPopup);
    // The palette: the class library's sixteen basic colours, each item showing its colour.
    for (TColor colour : {clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clGray, clSilver,
                          clRed, clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite}) {
        QString name;
        ColorToIdent(colour, name);
        QPixmap swatch(14, 14);
        swatch.fill(ColorToQColor(colour));
        auto* item = new QAction(QIcon(swatch), name.mid(2), this);
        const QColor qc = ColorToQColor(colour);
        connect(item, &QAction::triggered, this, [this, qc] { ColorPaletteSynMemoChange(qc); });
        Commands().addToGroup("ColorPaletteSynMemo", item);
    }
}
