// Highlighter and parser choice, the function keys, bracket matching and the editor settings in the
// real main window.
#include "MainWindowUi.h"
#include "platform/syn/SynCompletionProposal.h"
#include "platform/syn/ui/SynHighlighters.h"
#include "platform/syn/ui/lvMemo.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontInfo>

#include <cmath>

namespace {

class Highlight : public MainFormUi {
protected:
    TlvMemo* memo() const { return MainForm->ActiveSynMemo(); }
    static int box(const char* name) { return MainForm->Commands().comboBox(name)->currentIndex(); }
    static bool checked(const QString& name) {
        QAction* a = MainForm->Commands().action(name);
        return a && a->isChecked();
    }
    // Caret on the byte position of the n-th occurrence (0-based) of `what` in the text.
    void caretAt(const QByteArray& what, int n = 0) {
        const QByteArray text = memo()->utf8Text();
        qsizetype pos = -1;
        for (int i = 0; i <= n; ++i)
            pos = text.indexOf(what, pos + 1);
        ASSERT_GE(pos, 0);
        memo()->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(pos));
    }
};

} // namespace

TEST_F(Highlight, ChoiceByFileNameComparesWholeMasks) {
    struct Case {
        const char* name;
        int highlighter;
        int parser;
    };
    const Case cases[] = {
        {"page.PHP", 11, 3},  {"page.php", 11, 3}, {"x.shtml", 0, 0}, {"a.xsl", 14, 2}, {"a.css", 3, 1},
        {"index.html", 4, 5}, {"b.ini", 5, 4},     {"u.pas", 8, 6},   {"s.js", 7, 7},   {"Makefile", 0, 0},
        {"p.cpp", 2, 0},      {"q.sql", 13, 0},    {"r.py", 12, 0},   {"x.", 0, 0},     {"a.phpx", 0, 0},
    };
    for (const Case& c : cases) {
        const auto got = TMainForm::ChooseHighlighterParser("/tmp/" + QString::fromLatin1(c.name));
        EXPECT_EQ(got.highlighter, c.highlighter) << c.name;
        EXPECT_EQ(got.parser, c.parser) << c.name;
    }
    // Opening a file applies the choice; boxes and submenus show it.
    ASSERT_TRUE(MainForm->OpenAnyFile(file("seite.PHP", "<?php echo 1; ?>")));
    EXPECT_EQ(memo()->InfoSet().Highlighter(), 11);
    EXPECT_EQ(memo()->InfoSet().Parser(), 3);
    EXPECT_EQ(box("Box_Highlighter"), 11);
    EXPECT_EQ(box("Box_Parser"), 3);
    EXPECT_TRUE(checked("TSB_Highlighter11"));
    EXPECT_TRUE(checked("TSB_Parser3"));
    EXPECT_EQ(SynHighlighterBindingOf(memo())->index(), 11);
    // An untitled document gets none, whatever it is called.
    ASSERT_TRUE(MainForm->NewUntitledEditor());
    MainForm->AutoHighlighterParser(memo(), "/tmp/x.php");
    EXPECT_EQ(memo()->InfoSet().Highlighter(), 0);
    EXPECT_EQ(memo()->InfoSet().Parser(), 0);
    // Out-of-table indexes are 0.
    MainForm->SetHighlighter(memo(), 99);
    MainForm->SetParser(memo(), -3);
    EXPECT_EQ(memo()->InfoSet().Highlighter(), 0);
    EXPECT_EQ(memo()->InfoSet().Parser(), 0);
}

TEST_F(Highlight, FunctionKeysCycleAndWrap) {
    ASSERT_TRUE(MainForm->OpenAnyFile(file("k.xml", "<a/>")));
    settle();
    EXPECT_EQ(memo()->InfoSet().Highlighter(), 14);
    MainForm->FormKeyUp(Qt::Key_F7, Qt::NoModifier);
    EXPECT_EQ(memo()->InfoSet().Highlighter(), 0);
    EXPECT_EQ(box("Box_Highlighter"), 0);
    EXPECT_EQ(SynHighlighterBindingOf(memo()), nullptr);
    MainForm->FormKeyUp(Qt::Key_F7, Qt::ShiftModifier);
    EXPECT_EQ(memo()->InfoSet().Highlighter(), 14);
    MainForm->FormKeyUp(Qt::Key_F7, Qt::NoModifier);
    MainForm->FormKeyUp(Qt::Key_F7, Qt::NoModifier);
    EXPECT_EQ(memo()->InfoSet().Highlighter(), 1);

    MainForm->SetParser(memo(), 7);
    MainForm->FormKeyUp(Qt::Key_F8, Qt::NoModifier);
    EXPECT_EQ(memo()->InfoSet().Parser(), 0);
    MainForm->FormKeyUp(Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(memo()->InfoSet().Parser(), 7);
    EXPECT_TRUE(checked("TSB_Parser7"));
    // Alt chooses both from the file name again.
    MainForm->FormKeyUp(Qt::Key_F8, Qt::AltModifier);
    EXPECT_EQ(memo()->InfoSet().Highlighter(), 14);
    EXPECT_EQ(memo()->InfoSet().Parser(), 2);
    // The box and the submenu do the same.
    QComboBox* hb = MainForm->Commands().comboBox("Box_Highlighter");
    hb->setCurrentIndex(4);
    emit hb->activated(4);
    EXPECT_EQ(memo()->InfoSet().Highlighter(), 4);
    MainForm->Commands().action("TSB_Parser5")->trigger();
    EXPECT_EQ(memo()->InfoSet().Parser(), 5);
    EXPECT_EQ(box("Box_Parser"), 5);
}

TEST_F(Highlight, ParserAttachesItsCompletionListAndThePhpScanner) {
    ASSERT_TRUE(MainForm->NewUntitledEditor());
    memo()->setText("<?php $alpha = 1; $beta = $alpha; $b = 2; ?>");
    MainForm->SetHighlighter(memo(), 11);
    MainForm->SetParser(memo(), 3);
    auto* php = DMLorvin->Proposal("SynComPropPHP");
    auto* css = DMLorvin->Proposal("SynComPropCSS");
    EXPECT_TRUE(php->HasEditor(memo()));
    QElapsedTimer t;
    t.start();
    while (!DMLorvin->LastScanResult().contains("$beta") && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(DMLorvin->LastScanResult(), (QStringList{"$alpha", "$beta"}));
    EXPECT_TRUE(php->ItemList.value(0).endsWith("$alpha"));
    // Typing a new variable: found once typing pauses.
    memo()->setCaret(1, 7);
    memo()->insert("$gamma = 3; ");
    t.restart();
    while (!DMLorvin->LastScanResult().contains("$gamma") && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(DMLorvin->LastScanResult(), (QStringList{"$alpha", "$beta", "$gamma"}));

    MainForm->SetParser(memo(), 1);
    EXPECT_FALSE(php->HasEditor(memo()));
    EXPECT_TRUE(css->HasEditor(memo()));
    MainForm->SetParser(memo(), 0);
    EXPECT_FALSE(css->HasEditor(memo()));
}

TEST_F(Highlight, BracketMatching) {
    struct Case {
        const char* name;
        int highlighter;
        QByteArray text;
        QByteArray caretBefore; // caret placed at the start of this text
        int occurrence;
        QByteArray expectBracket; // empty: nothing matched
        int expectMatchOffset;    // match position relative to the bracket, -1 none
    };
    const QList<Case> cases = {
        {"caret between ) and ( takes (", 7, "f(a)(b);", "(b", 0, "(", 2},
        {"bracket before the caret", 7, "f(a);", ";", 0, ")", -2},
        {"inside a string literal", 7, "s = \"(x)\";", "(x", 0, "", 0},
        {"no highlighter", 0, "f(a);", "(a", 0, "", 0},
        {"javascript inside html", 4, "<p>x</p><script>if (a) { b(); }</script>", "{ b", 0, "{", 7},
        {"php inside html", 10, "<b>x</b><?php if ($a) { echo 1; } ?>", "($a", 0, "(", 3},
        {"unmatched", 7, "f(a;", "(a", 0, "(", -1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(MainForm->NewUntitledEditor());
        memo()->setText(QString::fromUtf8(c.text));
        MainForm->SetHighlighter(memo(), c.highlighter);
        caretAt(c.caretBefore, c.occurrence);
        const TMainForm::TBracketMatch m = TMainForm::FindBracketMatch(memo());
        if (c.expectBracket.isEmpty()) {
            EXPECT_EQ(m.bracket, -1) << c.name;
            continue;
        }
        ASSERT_GE(m.bracket, 0) << c.name;
        EXPECT_EQ(memo()->utf8Text().mid(m.bracket, 1), c.expectBracket) << c.name;
        if (c.expectMatchOffset == -1)
            EXPECT_EQ(m.match, -1) << c.name;
        else
            EXPECT_EQ(m.match - m.bracket, c.expectMatchOffset) << c.name;
        memo()->setModified(false);
    }
}

// The matched brackets keep their text readable on the bracket mark, in a dark theme (light text on a
// dark paper; the mark is light) as in a light one.
TEST_F(Highlight, MatchedBracketsStayReadableOnTheirMark) {
    using B = QsciScintillaBase;
    const auto colourOf = [](long bgr) { return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff); };
    struct Case {
        const char* name;
        QColor text, paper;
    };
    const Case cases[] = {{"dark theme", QColor(0xe8, 0xe8, 0xe8), QColor(0x2a, 0x2c, 0x30)},
                          {"light theme", Qt::black, Qt::white}};
    for (const Case& c : cases) {
        ASSERT_TRUE(MainForm->NewUntitledEditor());
        memo()->setText(QStringLiteral("<p>Ende</p>"));
        MainForm->SetHighlighter(memo(), 4);
        SynSetEditorColours(memo(), c.text, c.paper, memo()->font());
        memo()->SendScintilla(B::SCI_GOTOPOS, static_cast<unsigned long>(memo()->utf8Text().size()));
        MainForm->UpdateBracketMatch(memo());
        const QColor fore = colourOf(memo()->SendScintilla(B::SCI_STYLEGETFORE, 34ul));
        const QColor back = colourOf(memo()->SendScintilla(B::SCI_STYLEGETBACK, 34ul));
        EXPECT_GE(std::abs(fore.lightnessF() - back.lightnessF()), 0.4) << c.name;
        memo()->setModified(false);
    }
}

// A bracket far beyond the coloured text (a jump into a large document) is not matched at the
// price of colouring all the text before it at once; it is matched once the colouring is there.
TEST_F(Highlight, BracketFarBeyondTheColouringWaitsForIt) {
    using B = QsciScintillaBase;
    ASSERT_TRUE(MainForm->NewUntitledEditor());
    QByteArray text;
    while (text.size() < 2 * 1024 * 1024)
        text += "<p>Absatz</p>\r\n<?php echo strlen('abc'); ?>\r\n";
    text += "<?php if ($a) { echo 1; } ?>\r\n";
    MainForm->SetHighlighter(memo(), 10);
    memo()->setText(QString::fromUtf8(text));
    caretAt("($a", 0);
    const long styled = memo()->SendScintilla(B::SCI_GETENDSTYLED);
    const TMainForm::TBracketMatch waiting = TMainForm::FindBracketMatch(memo());
    EXPECT_TRUE(waiting.waiting);
    EXPECT_EQ(waiting.bracket, -1);
    EXPECT_EQ(memo()->SendScintilla(B::SCI_GETENDSTYLED), styled);

    SynColourise(memo());
    const TMainForm::TBracketMatch found = TMainForm::FindBracketMatch(memo());
    EXPECT_FALSE(found.waiting);
    ASSERT_GE(found.bracket, 0);
    EXPECT_EQ(found.match - found.bracket, 3);
}

TEST_F(Highlight, EditorSettingsWithAndWithoutASettingsFile) {
    ASSERT_TRUE(MainForm->NewUntitledEditor());
    TlvMemo* m = memo();
    // Nothing stored: the defaults.
    EXPECT_TRUE(MainForm->ApplyEditorSettings(m));
    EXPECT_EQ(m->tabWidth(), 6);
    EXPECT_FALSE(m->indentationsUseTabs());
    EXPECT_EQ(m->wrapMode(), QsciScintilla::WrapNone);
    EXPECT_GT(m->marginWidth(0), 0);

    // A font this system lacks ends at a fixed-pitch one; the other keys take effect.
    SettingsStore->WriteString("Editor", "FontName", "Keine Solche Schrift");
    SettingsStore->WriteInteger("Editor", "FontSize", 14);
    SettingsStore->WriteString("Editor", "BGColor", "$00FFEEDD");
    SettingsStore->WriteInteger("Editor", "TabWidth", 3);
    SettingsStore->WriteBool("Editor", "WordWrap", true);
    SettingsStore->WriteBool("Editor", "TabsToSpaces", false);
    SettingsStore->WriteBool("Gutter", "Visible", false);
    MainForm->SetHighlighter(m, 4);
    EXPECT_TRUE(MainForm->ApplyEditorSettings(m));
    const QFont f = SynHighlighterBindingOf(m)->baseFont();
    EXPECT_TRUE(QFontInfo(f).fixedPitch()) << qPrintable(f.family());
    EXPECT_EQ(f.pointSize(), 14);
    EXPECT_EQ(SynEditorPaper(m), QColor(0xDD, 0xEE, 0xFF));
    EXPECT_EQ(m->tabWidth(), 3);
    EXPECT_TRUE(m->indentationsUseTabs());
    EXPECT_EQ(m->wrapMode(), QsciScintilla::WrapWord);
    EXPECT_EQ(m->marginWidth(0), 0);
    EXPECT_FALSE(MainForm->ApplyEditorSettings(nullptr));

    // Line spacing.
    EXPECT_EQ(TMainForm::LineSpacingFor(150, 10), 7);
    EXPECT_EQ(TMainForm::LineSpacingFor(200, 10), 14);
    EXPECT_EQ(TMainForm::LineSpacingFor(100, 10), 0);
}

namespace {
QColor scintillaColour(TlvMemo* m, unsigned msg, unsigned long w = 0) {
    const long bgr = m->SendScintilla(msg, w);
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
QColor currentLine(TlvMemo* m) {
    return scintillaColour(m, QsciScintillaBase::SCI_GETCARETLINEBACK);
}
QColor lineNumberText(TlvMemo* m) {
    return scintillaColour(m, QsciScintillaBase::SCI_STYLEGETFORE, QsciScintillaBase::STYLE_LINENUMBER);
}
QColor lineNumberPaper(TlvMemo* m) {
    return scintillaColour(m, QsciScintillaBase::SCI_STYLEGETBACK, QsciScintillaBase::STYLE_LINENUMBER);
}
double contrast(const QColor& a, const QColor& b) {
    return std::abs(a.lightnessF() - b.lightnessF());
}
} // namespace

// Colours left at their defaults follow the theme, also in editors open before the switch; colours
// the user chose stay.
TEST_F(Highlight, EditorColoursFollowADarkTheme) {
    ASSERT_TRUE(MainForm->SetTheme("Default"));
    ASSERT_TRUE(MainForm->NewUntitledEditor());
    TlvMemo* plain = memo();
    MainForm->SetHighlighter(plain, 4);
    EXPECT_EQ(currentLine(plain), QColor(0xAA, 0xEE, 0xBB)); // the classic light green on white
    EXPECT_GT(contrast(lineNumberText(plain), lineNumberPaper(plain)), 0.4);

    SettingsStore->WriteString("Editor", "ActiveLineColor", "$000000FF");
    ASSERT_TRUE(MainForm->NewUntitledEditor());
    TlvMemo* chosen = memo();
    EXPECT_EQ(currentLine(chosen), QColor(0xFF, 0, 0));

    ASSERT_TRUE(MainForm->SetTheme("Relifer"));
    const QPalette dark = QApplication::palette();
    for (TlvMemo* m : {plain, chosen}) {
        EXPECT_EQ(SynEditorPaper(m), dark.color(QPalette::Base));
        EXPECT_EQ(SynEditorTextColour(m), dark.color(QPalette::Text));
        EXPECT_EQ(lineNumberPaper(m), dark.color(QPalette::Button));
        EXPECT_GT(contrast(lineNumberText(m), lineNumberPaper(m)), 0.4);
    }
    // The highlighter's colours, made for white paper, stay readable on the dark one.
    ASSERT_NE(plain->highlighter(), nullptr);
    int styles = 0;
    for (int st = 0; st < 128; ++st) {
        if (plain->highlighter()->description(st).isEmpty() ||
            scintillaColour(plain, QsciScintillaBase::SCI_STYLEGETBACK, st) != dark.color(QPalette::Base))
            continue;
        ++styles;
        EXPECT_GT(contrast(scintillaColour(plain, QsciScintillaBase::SCI_STYLEGETFORE, st),
                           dark.color(QPalette::Base)),
                  0.3)
            << qPrintable(plain->highlighter()->description(st));
    }
    EXPECT_GT(styles, 5);
    // The current line stays dark enough for the light text on it.
    EXPECT_LT(currentLine(plain).lightnessF(), 0.4);
    EXPECT_GT(contrast(currentLine(plain), dark.color(QPalette::Text)), 0.4);
    EXPECT_EQ(currentLine(chosen), QColor(0xFF, 0, 0));

    // A new editor in the dark theme starts the same way.
    SettingsStore->DeleteKey("Editor", "ActiveLineColor");
    ASSERT_TRUE(MainForm->NewUntitledEditor());
    EXPECT_EQ(SynEditorPaper(memo()), dark.color(QPalette::Base));
    EXPECT_EQ(currentLine(memo()), currentLine(plain));

    ASSERT_TRUE(MainForm->SetTheme("Default"));
    EXPECT_EQ(currentLine(plain), QColor(0xAA, 0xEE, 0xBB));
}

// The line numbers always fit, whatever the digit count setting says.
TEST_F(Highlight, GutterFitsTheLineCount) {
    ASSERT_TRUE(MainForm->NewUntitledEditor());
    TlvMemo* m = memo();
    const auto textWidth = [m](const char* s) {
        return int(m->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH,
                                    static_cast<unsigned long>(QsciScintillaBase::STYLE_LINENUMBER), s));
    };
    const int small = m->marginWidth(0);
    EXPECT_GE(small, textWidth("99999")); // four digits and room
    QByteArray text;
    for (int i = 0; i < 110400; ++i)
        text += "x\r\n";
    m->loadEditorUtf8(text);
    EXPECT_GE(m->marginWidth(0), textWidth("1104000"));
    const int wide = m->marginWidth(0);
    m->zoomIn(4);
    EXPECT_GT(m->marginWidth(0), wide);
    EXPECT_GE(m->marginWidth(0), textWidth("1104000"));
    m->zoomOut(4);
    m->setText("short");
    EXPECT_EQ(m->marginWidth(0), small);
}

// After a choice in the highlighter or parser box the keys go to the editor again.
TEST_F(Highlight, ChoosingInTheToolbarBoxesReturnsTheFocusToTheEditor) {
    ASSERT_TRUE(MainForm->NewUntitledEditor());
    MainForm->activateWindow();
    QApplication::setActiveWindow(MainForm);
    for (const char* name : {"Box_Highlighter", "Box_Parser"}) {
        QComboBox* b = MainForm->Commands().comboBox(name);
        ASSERT_NE(b, nullptr);
        b->setFocus();
        settle();
        ASSERT_FALSE(memo()->hasFocus()) << name;
        b->setCurrentIndex(1);
        emit b->activated(1);
        settle();
        EXPECT_TRUE(memo()->hasFocus()) << name;
    }
}

// A file with a line of more than 100,000 characters: opening it says so once and offers to do
// without the highlighter. Files without such lines, or without a highlighter, are not asked about.
TEST_F(Highlight, VeryLongLinesAreAnnouncedOnceWithTheOfferToOpenWithoutHighlighter) {
    struct Case {
        const char* name;
        QByteArray text;
        QList<int> answers;
        int boxes;
        int highlighter;
    };
    // Multi-byte characters: the limit counts characters, not bytes.
    const QByteArray umlauts = QByteArray(60000, '\xE4');
    const QByteArray longLine = "<p>" + QByteArray(100001, 'x') + "</p>";
    const QList<Case> cases = {
        {"long.html", "<html>\r\n" + longLine + "\r\n</html>", {IDYES}, 1, 0},
        {"kept.html", longLine, {IDNO}, 1, 4},
        {"short.html", "<p>" + umlauts + "</p>\r\n" + umlauts, {}, 0, 4},
        {"plain.txt", longLine, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        answers = c.answers;
        ASSERT_TRUE(MainForm->OpenAnyFile(file(c.name, c.text)));
        settle();
        EXPECT_EQ(boxes.size(), c.boxes);
        if (!boxes.isEmpty()) {
            EXPECT_TRUE(boxes.first().text.contains(QString::fromLatin1(c.name)));
        }
        EXPECT_EQ(memo()->InfoSet().Highlighter(), c.highlighter);
        EXPECT_EQ(memo()->lineCount(), int(c.text.count('\n')) + 1);
    }
}
