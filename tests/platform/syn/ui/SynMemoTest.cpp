#include "platform/syn/ui/SynMemo.h"

#include "TestEnv.h"
#include "WaitFor.h"

#include "mainwindow/MainFormCommandTable.h"
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Key and mouse input delivered the way the application delivers it, to a window that is not shown.
void keyClick(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

void keyClicks(QWidget* w, const QString& text) {
    for (QChar c : text)
        keyClick(w, QChar(c).toUpper().unicode(), Qt::NoModifier, QString(c));
}

void mouseClick(QWidget* w, QPoint p) {
    const QPointF global = w->mapToGlobal(QPointF(p));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Collects every status change the memo reports.
struct StatusLog {
    explicit StatusLog(TSynMemo& m) {
        QObject::connect(&m, &TSynMemo::statusChange,
                         [this](TSynMemo::TSynStatusChanges c) { changes.append(c); });
    }
    bool any(TSynMemo::StatusChange flag) const {
        for (auto c : changes)
            if (c.testFlag(flag))
                return true;
        return false;
    }
    void clear() { changes.clear(); }
    QList<TSynMemo::TSynStatusChanges> changes;
};

} // namespace

TEST(SynMemoFiles, RoundTripKeepsEveryByteIncludingNulAndHighCharacters) {
    // "€" is 0x80 and "ä" 0xE4 in Windows-1252; a NUL byte sits in the middle of a line.
    static const char raw[] = "A\x80\xE4\x00"
                              "B\r\nzweite Zeile \x80\r\n\x00\r\nEnde";
    const QByteArray bytes(raw, sizeof raw - 1);
    const QString dir = TestEnv::tempDir();
    writeAll(dir + "/in.txt", bytes);

    TSynMemo memo;
    ASSERT_TRUE(memo.loadFromFile(dir + "/in.txt"));
    const QString expected = QString::fromUtf8("A\xE2\x82\xAC\xC3\xA4") + QChar(0) +
                             QString::fromUtf8("B\r\nzweite Zeile \xE2\x82\xAC\r\n") + QChar(0) + "\r\nEnde";
    EXPECT_EQ(memo.text(), expected);
    EXPECT_EQ(memo.lineCount(), 4);
    EXPECT_EQ(memo.lineText(1), expected.left(5));
    EXPECT_FALSE(memo.isModified());
    EXPECT_FALSE(memo.isUndoAvailable());
    EXPECT_TRUE(memo.canSaveLossless());

    ASSERT_TRUE(memo.saveToFile(dir + "/out.txt"));
    EXPECT_EQ(readAll(dir + "/out.txt"), bytes);

    // setText and the selection keep the NUL as well.
    memo.setText(expected);
    EXPECT_EQ(memo.text(), expected);
    memo.selectAll();
    EXPECT_EQ(memo.selText(), expected);
    EXPECT_EQ(memo.selectedText(), expected);
    // Lines as the base class counts them (from 0, with the line break).
    EXPECT_EQ(memo.text(1), QString::fromUtf8("zweite Zeile \xE2\x82\xAC\r\n"));
    EXPECT_EQ(memo.text(2), QChar(0) + QString("\r\n"));
    EXPECT_EQ(memo.saveAnsi(), bytes);
}

TEST(SynMemoFiles, LineBreaksBecomeCrLfAndUnencodableTextIsReported) {
    struct Case {
        QByteArray file;
        QByteArray saved;
    };
    const Case cases[] = {
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"a\r\n\nb", "a\r\n\r\nb"},
        {"a\n\r\nb\r", "a\r\n\r\nb\r\n"},
        {"", ""},
    };
    const QString dir = TestEnv::tempDir();
    TSynMemo memo;
    for (const Case& c : cases) {
        writeAll(dir + "/f.txt", c.file);
        ASSERT_TRUE(memo.loadFromFile(dir + "/f.txt"));
        ASSERT_TRUE(memo.saveToFile(dir + "/g.txt"));
        EXPECT_EQ(readAll(dir + "/g.txt"), c.saved) << c.file.toStdString();
    }
    // Typed text uses CR LF too.
    memo.setText("x");
    memo.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    keyClick(&memo, Qt::Key_Return);
    EXPECT_EQ(memo.utf8Text(), QByteArray("x\r\n"));

    memo.setText(QString::fromUtf8("Preis: 5 \xE2\x82\xAC, Omega \xCE\xA9"));
    EXPECT_FALSE(memo.canSaveLossless());
    bool lossless = true;
    EXPECT_EQ(memo.saveAnsi(&lossless), QByteArray("Preis: 5 \x80, Omega ?"));
    EXPECT_FALSE(lossless);

    EXPECT_FALSE(memo.loadFromFile(dir + "/missing.txt"));
    EXPECT_EQ(memo.text(), QString::fromUtf8("Preis: 5 \xE2\x82\xAC, Omega \xCE\xA9"));
}

TEST(SynMemoLines, CountsLinesAsTheDocumentWindowsExpect) {
    struct Case {
        const char* text;
        int lines;
    };
    const Case cases[] = {
        {"", 0},       {"a", 1},          {"a\r\n", 1},     {"\r\n", 1},    {"\r\n\r\n", 2},
        {"a\r\nb", 2}, {"a\r\nb\r\n", 2}, {"a\r\n\r\n", 2}, {"a\nb\rc", 3},
    };
    TSynMemo memo;
    for (const Case& c : cases) {
        memo.setText(QString::fromLatin1(c.text));
        EXPECT_EQ(memo.lineCount(), c.lines) << "text " << QByteArray(c.text).toHex().toStdString();
        EXPECT_EQ(memo.lineText(c.lines + 1), QString());
    }
    memo.setText("eins\r\nzwei\r\n");
    EXPECT_EQ(memo.lineText(2), "zwei");
    memo.setCaret(2, 3);
    EXPECT_EQ(memo.caretLine(), 2);
    EXPECT_EQ(memo.caretColumn(), 3);
    memo.setCaret(1, 99); // beyond the line: at its end
    EXPECT_EQ(memo.caretColumn(), 5);
}

TEST(SynMemoStatus, FiresSynchronouslyWithoutAWindowOnScreen) {
    TSynMemo memo;
    ASSERT_FALSE(memo.isVisible());
    memo.setText("abc\r\ndef");
    memo.setModified(false);
    StatusLog log(memo);

    // Typing: the text becomes modified and the caret moves.
    memo.setCaret(1, 1);
    log.clear();
    keyClicks(&memo, "xy");
    EXPECT_TRUE(memo.isModified());
    EXPECT_TRUE(log.any(TSynMemo::scModified));
    EXPECT_TRUE(log.any(TSynMemo::scSelection));
    EXPECT_EQ(memo.text(), "xyabc\r\ndef");

    // Undo back to the save point reports the modified state again.
    log.clear();
    memo.undo();
    EXPECT_EQ(memo.text(), "abc\r\ndef");
    EXPECT_FALSE(memo.isModified());
    EXPECT_TRUE(log.any(TSynMemo::scModified));
    EXPECT_TRUE(log.any(TSynMemo::scSelection));

    // Redo leaves the save point, setModified(false) sets a new one.
    memo.redo();
    EXPECT_TRUE(memo.isModified());
    log.clear();
    memo.setModified(false);
    ASSERT_EQ(log.changes.size(), 1);
    EXPECT_EQ(log.changes[0], TSynMemo::TSynStatusChanges(TSynMemo::scModified));
    // Marking an unchanged text as modified is kept until the next save point.
    log.clear();
    memo.setModified(true);
    EXPECT_TRUE(memo.isModified());
    EXPECT_EQ(log.changes.size(), 1);
    memo.setModified(false);

    // Caret moves by API and by keyboard report the selection flag only.
    log.clear();
    memo.setCaret(2, 2);
    ASSERT_EQ(log.changes.size(), 1);
    EXPECT_EQ(log.changes[0], TSynMemo::TSynStatusChanges(TSynMemo::scSelection));
    log.clear();
    keyClick(&memo, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(log.changes.size(), 1);
    EXPECT_TRUE(memo.hasSelection());
    log.clear();
    memo.setCaret(2, 2); // same place as the caret, but the selection goes
    EXPECT_EQ(log.changes.size(), 1);
    log.clear();
    memo.setCaret(2, 2); // nothing moved: nothing reported
    EXPECT_TRUE(log.changes.isEmpty());

    // A raw edit from outside is still seen at once through the document notification.
    log.clear();
    memo.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0ul, "!");
    EXPECT_TRUE(log.any(TSynMemo::scModified));

    // The one status handler runs with the signal.
    QList<TSynMemo::TSynStatusChanges> handled;
    memo.OnStatusChange = [&](TSynMemo* sender, TSynMemo::TSynStatusChanges c) {
        EXPECT_EQ(sender, &memo);
        handled.append(c);
    };
    log.clear();
    memo.setCaret(1, 2);
    EXPECT_EQ(handled, log.changes);
    EXPECT_EQ(handled.size(), 1);
    memo.OnStatusChange = nullptr;

    // Inside an update lock nothing is reported until the outermost lock ends, and then once.
    memo.setModified(false);
    log.clear();
    memo.beginUpdate();
    memo.beginUpdate();
    memo.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0ul, "?");
    memo.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 3ul);
    memo.endUpdate();
    EXPECT_TRUE(log.changes.isEmpty());
    memo.endUpdate();
    ASSERT_EQ(log.changes.size(), 1);
    EXPECT_EQ(log.changes[0], TSynMemo::scModified | TSynMemo::scSelection);

    // A mouse click that moves the caret.
    memo.resize(400, 200);
    memo.show(); // the offscreen platform: laid out, but nothing on a screen
    QApplication::processEvents();
    memo.setCaret(1, 1);
    log.clear();
    const QPoint p(memo.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0ul, 4l),
                   memo.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0ul, 4l) + 2);
    mouseClick(memo.viewport(), p);
    EXPECT_NE(memo.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 0) << p.x() << "," << p.y();
    EXPECT_TRUE(log.any(TSynMemo::scSelection));
}

TEST(SynMemoKeys, MainWindowShortcutsAreNotTakenByTheEditor) {
    // The keys the main window gives its editors: those of its command table (as TMainForm does).
    const QList<QKeyCombination> before = TSynMemo::reservedKeys();
    TSynMemo::SetCommandKeys(MainFormCommands::editorReservedKeys());
    TSynMemo memo;
    const QString text = "Zeile eins\r\nZeile zwei";
    struct Key {
        int key;
        Qt::KeyboardModifiers mods;
    };
    QList<Key> keys;
    for (const QKeyCombination& k : TSynMemo::reservedKeys())
        keys.append({k.key(), k.keyboardModifiers()});
    // Every shortcut of the table that is no standard edit command is among them (new, open, save,
    // find, replace, close, print, comment, word wrap, ...).
    const QStringList editorOwn = {"ed_Undo",  "ed_Redo",     "ed_SelectAll", "ed_Copy",
                                   "ed_CutIt", "ed_DeleteIt", "ed_Paste"};
    for (const MainFormCommands::TActionDef& a : MainFormCommands::actions()) {
        if (*a.shortcut && !editorOwn.contains(QString::fromLatin1(a.name))) {
            EXPECT_TRUE(TSynMemo::reservedKeys().contains(a.keySequence()[0])) << a.name;
        }
    }
    ASSERT_GE(keys.size(), 10);
    for (const Key& k : keys) {
        memo.setText(text);
        memo.selectRange(1, 1, 1, 6);
        // The shortcut-override query decides whether the main window's action gets the key.
        QKeyEvent query(QEvent::ShortcutOverride, k.key, k.mods);
        query.ignore();
        QApplication::sendEvent(&memo, &query);
        EXPECT_FALSE(query.isAccepted()) << QKeySequence(k.key | k.mods).toString().toStdString();
        EXPECT_EQ(memo.standardCommands()->boundTo(k.key | k.mods), nullptr);
        keyClick(&memo, k.key, k.mods);
        EXPECT_EQ(memo.text(), text) << QKeySequence(k.key | k.mods).toString().toStdString();
    }

    // Ordinary editing keys stay with the editor.
    memo.setText(text);
    memo.setModified(false);
    keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(memo.selText(), text);
    keyClick(&memo, Qt::Key_Delete);
    EXPECT_EQ(memo.text(), QString());
    keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo.text(), text);
    QKeyEvent undoQuery(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier);
    undoQuery.ignore();
    QApplication::sendEvent(&memo, &undoQuery);
    EXPECT_TRUE(undoQuery.isAccepted());
    TSynMemo::SetCommandKeys(before);
}

// The line-number margin grows with the document and never cuts a number; hidden, it stays hidden.
TEST(SynMemoGutter, LineNumberMarginFitsTheLineCount) {
    TSynMemo memo;
    const auto textWidth = [&memo](const char* s) {
        return int(memo.SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH,
                                      static_cast<unsigned long>(QsciScintillaBase::STYLE_LINENUMBER), s));
    };
    memo.setMarginLineNumbers(0, true);
    memo.setLineNumberDigits(3);
    EXPECT_EQ(memo.marginWidth(0), textWidth("9999"));
    QByteArray text;
    for (int i = 0; i < 110400; ++i)
        text += "x\r\n";
    memo.loadEditorUtf8(text);
    EXPECT_EQ(memo.marginWidth(0), textWidth("9999999"));
    memo.setText("a\r\nb");
    EXPECT_EQ(memo.marginWidth(0), textWidth("9999"));

    memo.setMarginWidth(0, 0); // hidden by someone else
    memo.loadEditorUtf8(text);
    EXPECT_EQ(memo.marginWidth(0), 0);
    memo.setLineNumberDigits(0);
    EXPECT_EQ(memo.marginWidth(0), 0);
}

TEST(SynMemoEditing, ApiEditsKeepNulAndUseCrLf) {
    TSynMemo memo;
    memo.setText("ab");
    memo.setCaret(1, 2);
    memo.insert(QString("x") + QChar(0) + "\ny");
    EXPECT_EQ(memo.text(), QString("ax") + QChar(0) + "\r\nyb");
    memo.selectRange(1, 1, 1, 2);
    memo.replaceSelectedText("Q\rR");
    EXPECT_EQ(memo.text(), QString("Q\r\nRx") + QChar(0) + "\r\nyb");
    EXPECT_EQ(memo.caretLine(), 2);
    EXPECT_EQ(memo.caretColumn(), 2);
    memo.undo();
    EXPECT_EQ(memo.text(), QString("ax") + QChar(0) + "\r\nyb");
    memo.append("\nz");
    EXPECT_EQ(memo.lineText(3), "z");

    // Pasted text gets CR LF as well, and a NUL survives the clipboard.
    QApplication::clipboard()->setText(QString("p\nq") + QChar(0) + "r\rs");
    memo.setText("");
    memo.paste();
    EXPECT_EQ(memo.text(), QString("p\r\nq") + QChar(0) + "r\r\ns");
    EXPECT_EQ(memo.lineCount(), 3);
    memo.setText("");
    keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
    keyClick(&memo, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(memo.text(), QString("p\r\nq") + QChar(0) + "r\r\nsp\r\nq" + QChar(0) + "r\r\ns");
    memo.undo(); // each paste is one undo step
    EXPECT_EQ(memo.text(), QString("p\r\nq") + QChar(0) + "r\r\ns");

    // The highlighter hook: the memo owns its lexer, a new one replaces (and frees) the old one.
    QPointer<QsciLexer> first = new QsciLexerHTML;
    memo.setHighlighter(first);
    EXPECT_EQ(memo.highlighter(), first.data());
    EXPECT_EQ(memo.lexer(), first.data());
    memo.setHighlighter(new QsciLexerCSS);
    EXPECT_TRUE(first.isNull());
    memo.setHighlighter(nullptr);
    EXPECT_EQ(memo.lexer(), nullptr);
    memo.setHighlighter(new QsciLexerCSS); // still attached when the memo goes

    // A read-only memo still takes a whole new text (console and project windows load that way).
    memo.setReadOnly(true);
    memo.setText("neu");
    EXPECT_EQ(memo.text(), "neu");
    memo.loadAnsi("alt\xE4");
    EXPECT_EQ(memo.text(), QString::fromUtf8("alt\xC3\xA4"));
    EXPECT_TRUE(memo.isReadOnly());
}

namespace {

// The text changes an editor reports through SCN_MODIFIED, as one line each.
struct ChangeLog {
    explicit ChangeLog(QsciScintillaBase& e) {
        using B = QsciScintillaBase;
        QObject::connect(
            &e, &B::SCN_MODIFIED,
            [this](int pos, int type, const char* text, int length, int added, int, int, int, int, int) {
                if (!(type & (B::SC_MOD_INSERTTEXT | B::SC_MOD_DELETETEXT)))
                    return;
                const int kept = type & (B::SC_MOD_INSERTTEXT | B::SC_MOD_DELETETEXT | B::SC_PERFORMED_USER |
                                         B::SC_PERFORMED_UNDO | B::SC_STARTACTION | B::SC_LASTSTEPINUNDOREDO);
                lines << QStringLiteral("%1 %2 %3 +%4 '%5'")
                             .arg(kept, 0, 16)
                             .arg(pos)
                             .arg(length)
                             .arg(added)
                             .arg(QString::fromUtf8(text ? QByteArray(text, length) : QByteArray()));
            });
    }
    QStringList lines;
};

} // namespace

// While a key is handled the memo reports the key's changes itself. Whatever the key does, its
// listeners must hear exactly what Scintilla reports in a bare editor given the same keys: position,
// length, text, added lines and the undo flags (a new undo step or one joined to the step before).
TEST(SynMemoKeys, TypedChangesAreReportedAsTheEditorReportsThem) {
    using B = QsciScintillaBase;
    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
    };
    auto chars = [](const QString& s) {
        QList<Step> out;
        for (QChar c : s)
            out.append({QChar(c).toUpper().unicode(), Qt::NoModifier, QString(c)});
        return out;
    };
    const Step enter{Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
    const Step back{Qt::Key_Backspace, Qt::NoModifier, {}};
    const Step del{Qt::Key_Delete, Qt::NoModifier, {}};
    const Step left{Qt::Key_Left, Qt::NoModifier, {}};
    const Step end{Qt::Key_End, Qt::NoModifier, {}};
    const Step selLeft{Qt::Key_Left, Qt::ShiftModifier, {}};
    const Step overtype{Qt::Key_Insert, Qt::NoModifier, {}};
    const Step undo{Qt::Key_Z, Qt::ControlModifier, {}};
    const Step redo{Qt::Key_Y, Qt::ControlModifier, {}};
    struct Case {
        const char* name;
        QList<Step> steps;
        bool savePointFirst; // the text is at its save point before the keys
    };
    const QList<Case> cases = {
        {"typing joins one undo step", chars("abc"), false},
        {"typing at the save point starts a step", chars("ab"), true},
        {"line breaks", chars("a") + QList<Step>{enter, enter} + chars("b"), false},
        {"backspace and delete", QList<Step>{back, back, del, del} + chars("x") + QList<Step>{back}, false},
        {"typing elsewhere starts a step", chars("ab") + QList<Step>{left, left, left} + chars("c"), false},
        {"typing over a selection",
         QList<Step>{selLeft, selLeft} + chars("xy") + QList<Step>{selLeft} + chars("z"), false},
        {"overtype", QList<Step>{overtype, left, left} + chars("pq") + QList<Step>{overtype} + chars("r"),
         false},
        {"undo and redo keys",
         chars("ab") + QList<Step>{left} + chars("c") + QList<Step>{undo, undo, redo} + chars("d"), false},
        {"multi-byte characters",
         chars(QStringLiteral("\u00e4\u20ac")) + QList<Step>{back, end} + chars(QStringLiteral("\u00df")),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSynMemo memo;
        QsciScintilla bare;
        bare.setUtf8(true);
        bare.setEolMode(QsciScintilla::EolWindows);
        for (QsciScintillaBase* e :
             {static_cast<QsciScintillaBase*>(&memo), static_cast<QsciScintillaBase*>(&bare)}) {
            e->SendScintilla(B::SCI_SETTEXT, 0ul, "first line\r\nsecond line\r\nthird");
            e->SendScintilla(B::SCI_EMPTYUNDOBUFFER);
            if (!c.savePointFirst)
                e->SendScintilla(B::SCI_APPENDTEXT, 1ul, "!");
            e->SendScintilla(B::SCI_GOTOPOS, 16ul);
        }
        ChangeLog ours(memo), theirs(bare);
        for (const Step& s : c.steps) {
            keyClick(&memo, s.key, s.mods, s.text);
            keyClick(&bare, s.key, s.mods, s.text);
        }
        EXPECT_EQ(memo.utf8Text(), QByteArray(reinterpret_cast<const char*>(
                                       bare.SendScintillaPtrResult(B::SCI_GETCHARACTERPOINTER))));
        EXPECT_FALSE(theirs.lines.isEmpty());
        EXPECT_EQ(ours.lines.join(QStringLiteral(" | ")).toStdString(),
                  theirs.lines.join(QStringLiteral(" | ")).toStdString());
        // Scintilla's own notices are on again once the key is handled.
        EXPECT_EQ(memo.SendScintilla(B::SCI_GETMODEVENTMASK), bare.SendScintilla(B::SCI_GETMODEVENTMASK));
    }
}

// The memo's colours at its start, middle and end are those QScintilla's HTML lexer gives the same
// text coloured from scratch.
static bool colouredAlike(TSynMemo& memo) {
    using B = QsciScintillaBase;
    QsciScintilla reference;
    reference.setUtf8(true);
    reference.setLexer(new QsciLexerHTML(&reference));
    const QByteArray text = memo.utf8Text();
    reference.SendScintilla(B::SCI_SETTEXT, 0ul, text.constData());
    reference.SendScintilla(B::SCI_COLOURISE, 0ul, -1L);
    const long length = memo.SendScintilla(B::SCI_GETLENGTH);
    for (const long from : {0L, length / 2, length - 4096})
        for (long p = from; p < from + 4096 && p < length; ++p)
            if (memo.SendScintilla(B::SCI_GETSTYLEAT, static_cast<unsigned long>(p)) !=
                reference.SendScintilla(B::SCI_GETSTYLEAT, static_cast<unsigned long>(p))) {
                ADD_FAILURE() << "different colour at " << p << " of " << length << ": "
                              << memo.SendScintilla(B::SCI_GETSTYLEAT, static_cast<unsigned long>(p)) << " "
                              << reference.SendScintilla(B::SCI_GETSTYLEAT, static_cast<unsigned long>(p));
                return false;
            }
    return true;
}

// Keys typed right after a jump into a large, not yet coloured document do not wait for the
// colouring of all the text before the view; once the keys pause it is caught up, and the colours
// are those a colouring of the final text from scratch gives.
TEST(SynMemoColouring, TypingAfterAJumpLeavesTheCatchingUpToThePause) {
    using B = QsciScintillaBase;
    QByteArray page;
    for (int i = 0; page.size() < 8 * 1024 * 1024; ++i)
        page += "<p class=\"c" + QByteArray::number(i % 97) + "\">Zeile " + QByteArray::number(i) +
                "</p>\r\n<?php $v" + QByteArray::number(i % 13) + " = 'x'; /* " + QByteArray::number(i) +
                " */ ?>\r\n<style>p { color: red; }</style>\r\n";
    page += "<p>Ende</p>\r\n<?php $last = 1; ?>\r\n";

    TSynMemo memo;
    memo.setHighlighter(new QsciLexerHTML);
    memo.SendScintilla(B::SCI_SETTEXT, 0ul, page.constData());
    memo.resize(600, 300);
    memo.show();
    QApplication::processEvents();

    memo.SendScintilla(B::SCI_DOCUMENTEND);
    for (int i = 0; i < 3; ++i)
        keyClick(&memo, Qt::Key_Left);
    QApplication::processEvents();
    for (const QChar c : QStringLiteral("abcdefghijklmnopqrst")) {
        keyClicks(&memo, QString(c));
        QApplication::processEvents();
    }
    const long length = memo.SendScintilla(B::SCI_GETLENGTH);
    EXPECT_LT(memo.SendScintilla(B::SCI_GETENDSTYLED), length / 4) << "the keys waited for the colouring";

    ASSERT_TRUE(waitFor([&] { return memo.SendScintilla(B::SCI_GETENDSTYLED) >= length; }, 120000))
        << "the colouring never caught up after the keys";

    EXPECT_TRUE(colouredAlike(memo));
}

// A document filled anew (a file opened, the whole text set) is coloured to its end while the
// program is idle, without a paint or a jump asking for it, so that a
// later jump into it finds its colours there; the colours are those a colouring from scratch gives.
// Once a key has changed the text, text beyond the view is again coloured only when it is shown:
// an edit at the top of a large document does not have all the text behind it coloured anew.
// At the end of the start-up no more text is coming into the documents just read: their colouring
// starts on the next pass of the event loop instead of waiting for the text to stop coming.
TEST(SynMemoColouring, TextSettledStartsTheColouringOfNewTextAtOnce) {
    using B = QsciScintillaBase;
    QByteArray page;
    for (int i = 0; page.size() < 512 * 1024; ++i)
        page +=
            "<p class=\"c" + QByteArray::number(i % 97) + "\">Zeile " + QByteArray::number(i) + "</p>\r\n";
    TSynMemo memo;
    memo.setHighlighter(new QsciLexerHTML);
    memo.loadEditorUtf8(page);
    ASSERT_EQ(memo.SendScintilla(B::SCI_GETENDSTYLED), 0);
    TSynMemo::TextSettled();
    // Passes of the event loop that do not wait: only a timer due at once runs in them.
    for (int pass = 0; pass < 20 && memo.SendScintilla(B::SCI_GETENDSTYLED) == 0; ++pass)
        QApplication::processEvents();
    EXPECT_GT(memo.SendScintilla(B::SCI_GETENDSTYLED), 0) << "the colouring still waited";
    const long length = memo.SendScintilla(B::SCI_GETLENGTH);
    ASSERT_TRUE(waitFor([&] { return memo.SendScintilla(B::SCI_GETENDSTYLED) >= length; }, 120000));
    EXPECT_TRUE(colouredAlike(memo));
}

TEST(SynMemoColouring, NewTextIsColouredToItsEndWhileIdleUntilAKeyChangesIt) {
    using B = QsciScintillaBase;
    QByteArray page;
    for (int i = 0; page.size() < 2 * 1024 * 1024; ++i)
        page += "<div>\r\n<p class=\"c" + QByteArray::number(i % 97) + "\">Zeile " + QByteArray::number(i) +
                "</p>\r\n<?php if ($v" + QByteArray::number(i % 13) + ") { echo \"x\"; } ?>\r\n</div>\r\n";

    struct Case {
        const char* name;
        std::function<void(TSynMemo&)> fill;
    };
    const Case cases[] = {
        {"a file loaded into a memo with a highlighter",
         [&](TSynMemo& m) {
             m.setHighlighter(new QsciLexerHTML);
             m.loadEditorUtf8(page);
         }},
        {"the whole text set",
         [&](TSynMemo& m) {
             m.setHighlighter(new QsciLexerHTML);
             m.setText(QString::fromUtf8(page));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSynMemo memo;
        c.fill(memo);
        const long length = memo.SendScintilla(B::SCI_GETLENGTH);
        ASSERT_GT(length, 0);
        ASSERT_TRUE(waitFor([&] { return memo.SendScintilla(B::SCI_GETENDSTYLED) >= length; }, 120000))
            << "the text was not coloured to its end while idle";
        EXPECT_TRUE(colouredAlike(memo));
    }

    TSynMemo memo;
    memo.setHighlighter(new QsciLexerHTML);
    memo.loadEditorUtf8(page);
    memo.resize(600, 300);
    memo.show();
    const long length = memo.SendScintilla(B::SCI_GETLENGTH);
    ASSERT_TRUE(waitFor([&] { return memo.SendScintilla(B::SCI_GETENDSTYLED) >= length; }, 120000));
    // A key at the top: only the text in view is coloured anew.
    keyClicks(&memo, QStringLiteral("<"));
    const QByteArray insertedAt = QByteArray::number(memo.SendScintilla(B::SCI_GETCURRENTPOS));
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 1000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_LT(memo.SendScintilla(B::SCI_GETENDSTYLED), length / 4)
        << "a key at " << insertedAt.constData() << " had all the text behind it coloured anew";
}

// A replacement of any size (Replace All writes the span from its first to its last match in one
// piece) is one undo step that the memo reports itself. Its listeners must hear what Scintilla
// reports for the same change in a bare editor, and so must they for a key typed behind it and for
// undoing and redoing it: the undo log and the modified marker read the undo flags.
TEST(SynMemoEditing, ReplacingARangeIsOneUndoStepReportedAsTheEditorReportsIt) {
    using B = QsciScintillaBase;
    const QByteArray text = "first line\r\nsecond line\r\nthird line\r\n";
    struct Case {
        const char* name;
        long start, end;
        QByteArray with;
        bool savePointFirst;
    };
    const QList<Case> cases = {
        {"longer, over lines", 6, 23, "X\r\nY\r\nZ", false},
        {"at the save point", 6, 23, "X\r\nY", true},
        {"removal only", 0, 12, "", false},
        {"insertion only", 12, 12, "new line\r\n", false},
        {"multi-byte characters", 6, 10, "\xC3\xA4\xE2\x82\xAC\xC3\x9F", false},
        {"the whole text", 0, 37, "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSynMemo memo;
        QsciScintilla bare;
        bare.setUtf8(true);
        bare.setEolMode(QsciScintilla::EolWindows);
        for (QsciScintillaBase* e :
             {static_cast<QsciScintillaBase*>(&memo), static_cast<QsciScintillaBase*>(&bare)}) {
            e->SendScintilla(B::SCI_SETTEXT, 0ul, text.constData());
            e->SendScintilla(B::SCI_EMPTYUNDOBUFFER);
            e->SendScintilla(B::SCI_SETSAVEPOINT);
            if (!c.savePointFirst)
                e->SendScintilla(B::SCI_APPENDTEXT, 1ul, "!");
        }
        ChangeLog ours(memo), theirs(bare);
        memo.replaceRange(c.start, c.end, c.with);
        bare.SendScintilla(B::SCI_BEGINUNDOACTION);
        bare.SendScintilla(B::SCI_SETTARGETRANGE, static_cast<unsigned long>(c.start), c.end);
        bare.SendScintilla(B::SCI_REPLACETARGET, static_cast<uintptr_t>(c.with.size()), c.with.constData());
        bare.SendScintilla(B::SCI_ENDUNDOACTION);
        // A key typed where the replacement ends, then the replacement undone and redone.
        const unsigned long behind = static_cast<unsigned long>(c.start + c.with.size());
        memo.SendScintilla(B::SCI_GOTOPOS, behind);
        bare.SendScintilla(B::SCI_GOTOPOS, behind);
        keyClicks(&memo, "q");
        keyClicks(&bare, "q");
        for (int step : {B::SCI_UNDO, B::SCI_UNDO, B::SCI_REDO}) {
            memo.SendScintilla(step);
            bare.SendScintilla(step);
        }
        EXPECT_EQ(memo.utf8Text(), QByteArray(reinterpret_cast<const char*>(
                                       bare.SendScintillaPtrResult(B::SCI_GETCHARACTERPOINTER))));
        EXPECT_FALSE(theirs.lines.isEmpty());
        EXPECT_EQ(ours.lines.join(QStringLiteral(" | ")).toStdString(),
                  theirs.lines.join(QStringLiteral(" | ")).toStdString());
        EXPECT_EQ(memo.SendScintilla(B::SCI_GETMODEVENTMASK), bare.SendScintilla(B::SCI_GETMODEVENTMASK));
        // One step: a second undo goes back to the text before it.
        memo.undo();
        QByteArray before = text;
        if (!c.savePointFirst)
            before += "!";
        EXPECT_EQ(memo.utf8Text(), before);
    }
}

namespace {

// The longest run of one style in bytes [from, to) of the editor.
long longestStyleRun(QsciScintillaBase& e, long from, long to) {
    using B = QsciScintillaBase;
    long longest = 0, run = 0;
    int last = -1;
    for (long p = from; p < to; ++p) {
        const int s = int(e.SendScintilla(B::SCI_GETSTYLEAT, static_cast<unsigned long>(p)));
        run = s == last ? run + 1 : 1;
        last = s;
        longest = std::max(longest, run);
    }
    return longest;
}

// A line of about `size` bytes of mixed text (ASCII, umlauts, the euro sign).
QByteArray longLine(qsizetype size) {
    QByteArray line;
    for (int i = 0; line.size() < size; ++i)
        line += "<p id=\"r" + QByteArray::number(i) +
                "\">Stra\xC3\x9F"
                "e M\xC3\xBCller \xE2\x82\xAC" +
                QByteArray::number(i % 97) + " wiW</p> ";
    return line;
}

// The text area as it is painted.
QImage shown(QsciScintilla& e) {
    QApplication::processEvents();
    return e.viewport()->grab().toImage();
}

} // namespace

// Without a highlighter, a line of many kilobytes is shown from short pieces of text that
// Scintilla measures once and then takes from its cache, instead of measuring the whole line anew
// at every key. However the long text came in, it is split, and it looks exactly as in a bare editor,
// also after the colours and the font change.
TEST(SynMemoLongLines, AreSplitIntoShortPiecesThatLookTheSame) {
    using B = QsciScintillaBase;
    const QByteArray line = longLine(64 * 1024);
    const QByteArray text = "short line\r\n" + line + "\r\nlast line\r\n";
    struct Case {
        const char* name;
        std::function<void(TSynMemo&)> fill;
    };
    const QList<Case> cases = {
        {"loaded", [&](TSynMemo& m) { m.loadEditorUtf8(text); }},
        {"inserted into a short text",
         [&](TSynMemo& m) {
             m.loadEditorUtf8("short line\r\n\r\nlast line\r\n");
             shown(m);
             m.insertAt(QString::fromUtf8(line), 1, 0);
         }},
        {"restored by undo",
         [&](TSynMemo& m) {
             m.loadEditorUtf8(text);
             shown(m);
             m.replaceRange(12, 12 + line.size(), "");
             shown(m);
             m.undo();
         }},
        {"highlighter removed",
         [&](TSynMemo& m) {
             m.setHighlighter(new QsciLexerHTML);
             m.loadEditorUtf8(text);
             shown(m);
             m.setHighlighter(nullptr);
         }},
    };
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSynMemo memo;
        QsciScintilla bare;
        for (QsciScintilla* e : {static_cast<QsciScintilla*>(&memo), &bare}) {
            e->setUtf8(true);
            e->setFont(font);
            e->resize(600, 200);
            e->SendScintilla(B::SCI_SETCARETSTYLE, static_cast<unsigned long>(B::CARETSTYLE_INVISIBLE));
            e->show();
        }
        c.fill(memo);
        // As the program does after a change of highlighter: the editor's font again.
        memo.setFont(font);
        bare.SendScintilla(B::SCI_SETTEXT, 0ul, text.constData());
        for (QsciScintilla* e : {static_cast<QsciScintilla*>(&memo), &bare}) {
            e->SendScintilla(B::SCI_GOTOPOS, 0ul);
            e->SendScintilla(B::SCI_SETXOFFSET, 0ul);
        }
        ASSERT_EQ(memo.utf8Text(), text);
        EXPECT_EQ(shown(memo), shown(bare));
        EXPECT_LE(longestStyleRun(memo, 12, 12 + line.size()), 1024);

        // New colours and font reach the pieces of both styles.
        QFont larger = font;
        larger.setPointSize(13);
        for (QsciScintilla* e : {static_cast<QsciScintilla*>(&memo), &bare}) {
            e->setColor(QColor(20, 40, 160));
            e->setPaper(QColor(250, 240, 220));
            e->setFont(larger);
        }
        EXPECT_EQ(shown(memo), shown(bare));
    }
}

// A key typed in a long line changes no style but that of its own character: the line laid out
// while the key was handled stays valid for the paint after it.
TEST(SynMemoLongLines, AKeyChangesNoStyleAroundIt) {
    using B = QsciScintillaBase;
    const QByteArray line = longLine(64 * 1024);
    TSynMemo memo;
    memo.resize(600, 200);
    memo.show();
    memo.loadEditorUtf8(line);
    QApplication::processEvents();
    const long at = line.size() / 2;
    auto styles = [&](long from, long to) {
        QByteArray s;
        for (long p = from; p < to; ++p)
            s += char(memo.SendScintilla(B::SCI_GETSTYLEAT, static_cast<unsigned long>(p)));
        return s;
    };
    const QByteArray before = styles(0, line.size());
    memo.SendScintilla(B::SCI_GOTOPOS, static_cast<unsigned long>(at));
    QApplication::processEvents();
    for (const char* key : {"a", "b", "c"}) {
        keyClicks(&memo, QString::fromLatin1(key));
        QApplication::processEvents();
    }
    ASSERT_EQ(memo.SendScintilla(B::SCI_GETLENGTH), line.size() + 3);
    EXPECT_EQ(styles(0, at), before.left(at));
    EXPECT_EQ(styles(at + 3, line.size() + 3), before.mid(at));
    EXPECT_LE(longestStyleRun(memo, 0, line.size() + 3), 1024);
}
