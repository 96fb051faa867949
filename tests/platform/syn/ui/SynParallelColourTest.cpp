#include "platform/syn/ui/SynParallelColour.h"

#include "platform/syn/ui/SynMemo.h"

#include "TestEnv.h"
#include "WaitFor.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerxml.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A large page's colours come from threads, each colouring a stretch of lines as if the text began
// there (see SynParallelColour). Whatever the page holds where a stretch starts (a script or PHP
// block, a comment or a tag running on over several lines, or a block that never ends), the colours
// and line states must be those one colouring of the whole text from its start gives.

namespace {

using B = QsciScintillaBase;

QByteArray repeat(const std::function<QByteArray(int)>& unit, long size) {
    QByteArray page;
    for (int i = 0; page.size() < size; ++i)
        page += unit(i);
    return page;
}

QByteArray n(int i) {
    return QByteArray::number(i);
}

// Where the memo's colours differ from those of one colouring from the start (empty: nowhere).
std::string differences(TSynMemo& memo, QsciLexer* referenceLexer) {
    QsciScintilla* ref = new QsciScintilla;
    std::unique_ptr<QsciScintilla> owner(ref);
    ref->setUtf8(true);
    referenceLexer->setParent(ref);
    ref->setLexer(referenceLexer);
    ref->SendScintilla(B::SCI_SETPROPERTY, "fold", "0");
    const QByteArray text = memo.utf8Text();
    ref->SendScintilla(B::SCI_SETTEXT, 0ul, text.constData());
    ref->SendScintilla(B::SCI_COLOURISE, 0ul, -1L);
    const long length = memo.SendScintilla(B::SCI_GETLENGTH);
    if (ref->SendScintilla(B::SCI_GETLENGTH) != length)
        return "the texts differ in length";
    QByteArray ours(2 * length + 2, '\0'), theirs(2 * length + 2, '\0');
    memo.SendScintilla(B::SCI_GETSTYLEDTEXT, 0L, length, ours.data());
    ref->SendScintilla(B::SCI_GETSTYLEDTEXT, 0L, length, theirs.data());
    const auto* a = reinterpret_cast<const unsigned char*>(ours.constData());
    const auto* b = reinterpret_cast<const unsigned char*>(theirs.constData());
    for (long p = 0; p < length; ++p)
        if (a[2 * p + 1] != b[2 * p + 1])
            return "colour " + std::to_string(a[2 * p + 1]) + " instead of " + std::to_string(b[2 * p + 1]) +
                   " at " + std::to_string(p) + " of " + std::to_string(length);
    const long lines = memo.SendScintilla(B::SCI_GETLINECOUNT);
    for (long l = 0; l < lines; ++l)
        if (memo.SendScintilla(B::SCI_GETLINESTATE, static_cast<unsigned long>(l)) !=
            ref->SendScintilla(B::SCI_GETLINESTATE, static_cast<unsigned long>(l)))
            return "another line state in line " + std::to_string(l) + " of " + std::to_string(lines);
    return {};
}

// The memo's text filled as a file is opened; true once the threads have taken it up.
bool openInMemo(TSynMemo& memo, QsciLexer* lexer, const QByteArray& page) {
    memo.setHighlighter(lexer);
    memo.loadEditorUtf8(page);
    TSynMemo::TextSettled();
    return waitFor([&] { return SynParallelColour::running(&memo); }, 5000);
}

} // namespace

TEST(SynParallelColour, ColoursALargePageAsOneColouringFromItsStartDoes) {
    constexpr long kSize = 6L * 1024 * 1024;
    struct Case {
        const char* name;
        QByteArray page;
        bool xml = false;
    };
    const Case cases[] = {
        {"plain markup, every line ends between tags",
         repeat(
             [](int i) {
                 return "<div class=\"row\" id=\"r" + n(i) + "\"><p>Zeile &amp; " + n(i) + "</p></div>\r\n";
             },
             kSize)},
        {"script, PHP and style blocks of many lines between the markup",
         repeat(
             [](int i) {
                 QByteArray u = "<p>Absatz " + n(i) + "</p>\r\n";
                 if (i % 7 == 0) {
                     u += "<script type=\"text/javascript\">\r\n";
                     for (int k = 0; k < i % 40; ++k)
                         u += "  var x" + n(k) + " = \"s\" + " + n(k) + "; // Zeile\r\n";
                     u += "</script>\r\n";
                 }
                 if (i % 11 == 0) {
                     u += "<?php\r\n";
                     for (int k = 0; k < i % 60; ++k)
                         u += "  $v" + n(k) + " = 'a' . \"b$x\"; /* c */\r\n";
                     u += "?>\r\n";
                 }
                 if (i % 13 == 0)
                     u += "<style>\r\np { color: red; }\r\n</style>\r\n";
                 return u;
             },
             kSize)},
        {"comments, CDATA and tags that run over several lines",
         repeat(
             [](int i) {
                 QByteArray u = "<a\r\n  href=\"x" + n(i) + "\"\r\n  title='t'>Verweis</a>\r\n";
                 if (i % 5 == 0) {
                     u += "<!--\r\n";
                     for (int k = 0; k < i % 300; ++k)
                         u += "  Kommentar " + n(k) + " <b>\r\n";
                     u += "-->\r\n";
                 }
                 if (i % 17 == 0)
                     u += "<![CDATA[\r\n x < y \r\n]]>\r\n";
                 return u;
             },
             kSize)},
        {"a PHP heredoc and a string that run on over long stretches",
         repeat(
             [](int i) {
                 QByteArray u = "<p>" + n(i) + "</p>\r\n";
                 if (i % 900 == 0) {
                     u += "<?php $t = <<<EOT\r\n";
                     for (int k = 0; k < 2000; ++k)
                         u += "  Text " + n(k) + " <div> $v\r\n";
                     u += "EOT;\r\n$s = 'lang\r\n";
                     for (int k = 0; k < 500; ++k)
                         u += "  weiter " + n(k) + "\r\n";
                     u += "'; ?>\r\n";
                 }
                 return u;
             },
             kSize)},
        {"a comment opened at the top that never ends",
         "<!-- offen\r\n" + repeat([](int i) { return "<p>" + n(i) + "</p>\r\n"; }, kSize)},
        {"an XML document",
         "<?xml version=\"1.0\"?>\r\n<root>\r\n" +
             repeat(
                 [](int i) {
                     QByteArray u = "  <item id=\"" + n(i) + "\" name='n'>Wert &amp; " + n(i) + "</item>\r\n";
                     if (i % 9 == 0)
                         u += "  <!-- Kommentar\r\n   über zwei Zeilen -->\r\n";
                     if (i % 23 == 0)
                         u += "  <![CDATA[\r\n  <x>\r\n  ]]>\r\n";
                     return u;
                 },
                 kSize) +
             "</root>\r\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSynMemo memo;
        QsciLexer* lexer = c.xml ? static_cast<QsciLexer*>(new QsciLexerXML) : new QsciLexerHTML;
        EXPECT_TRUE(openInMemo(memo, lexer, c.page)) << "the threads did not take the page";
        const long length = memo.SendScintilla(B::SCI_GETLENGTH);
        ASSERT_TRUE(waitFor([&] { return memo.SendScintilla(B::SCI_GETENDSTYLED) >= length; }, 120000));
        QsciLexer* reference = c.xml ? static_cast<QsciLexer*>(new QsciLexerXML) : new QsciLexerHTML;
        EXPECT_EQ(differences(memo, reference), "");
    }
}

// What the threads coloured for a text changed meanwhile never goes in, and a memo closed meanwhile
// takes nothing down with it.
TEST(SynParallelColour, AChangeOrAClosedMemoMeanwhileLeavesNoStaleColours) {
    const QByteArray page = repeat(
        [](int i) {
            return "<p class=\"c" + n(i % 97) + "\">Zeile " + n(i) + "</p>\r\n<?php $v = 1; ?>\r\n";
        },
        8L * 1024 * 1024);
    {
        TSynMemo memo;
        ASSERT_TRUE(openInMemo(memo, new QsciLexerHTML, page));
        // A comment opened at the top: every colour behind it changes.
        memo.SendScintilla(B::SCI_INSERTTEXT, 0ul, "<!--");
        ASSERT_TRUE(waitFor([&] { return !SynParallelColour::running(&memo); }, 120000));
        const long length = memo.SendScintilla(B::SCI_GETLENGTH);
        ASSERT_TRUE(waitFor([&] { return memo.SendScintilla(B::SCI_GETENDSTYLED) >= length; }, 120000));
        EXPECT_EQ(differences(memo, new QsciLexerHTML), "");
    }
    {
        auto* memo = new TSynMemo;
        QPointer<TSynMemo> alive(memo);
        ASSERT_TRUE(openInMemo(*memo, new QsciLexerHTML, page));
        delete memo;
        EXPECT_TRUE(waitFor([] { return !SynParallelColour::running(nullptr); }, 120000));
        // The next page is coloured so again.
        TSynMemo next;
        EXPECT_TRUE(openInMemo(next, new QsciLexerHTML, page));
        const long length = next.SendScintilla(B::SCI_GETLENGTH);
        ASSERT_TRUE(waitFor([&] { return next.SendScintilla(B::SCI_GETENDSTYLED) >= length; }, 120000));
        EXPECT_EQ(differences(next, new QsciLexerHTML), "");
    }
}

// Text put into the middle of a page just opened leaves the gap of the editor's buffer there when
// the threads take the page up: each stretch is read from both sides of it.
TEST(SynParallelColour, ReadsAStretchOnBothSidesOfTheBuffersGap) {
    const QByteArray page = repeat(
        [](int i) { return "<td class=\"z" + n(i % 31) + "\">" + n(i) + "</td><?php echo $i; ?>\r\n"; },
        6L * 1024 * 1024);
    TSynMemo memo;
    memo.setHighlighter(new QsciLexerHTML);
    memo.loadEditorUtf8(page);
    const long at = page.size() / 3 + 5;
    memo.SendScintilla(B::SCI_INSERTTEXT, static_cast<unsigned long>(at), "<b a=\"x\">eingefügt</b>");
    ASSERT_GT(memo.SendScintilla(B::SCI_GETGAPPOSITION), at);
    ASSERT_LT(memo.SendScintilla(B::SCI_GETGAPPOSITION),
              memo.SendScintilla(B::SCI_GETLENGTH) - 2 * 1024 * 1024);
    TSynMemo::TextSettled();
    ASSERT_TRUE(waitFor([&] { return SynParallelColour::running(&memo); }, 5000));
    const long length = memo.SendScintilla(B::SCI_GETLENGTH);
    ASSERT_TRUE(waitFor([&] { return memo.SendScintilla(B::SCI_GETENDSTYLED) >= length; }, 120000));
    EXPECT_EQ(differences(memo, new QsciLexerHTML), "");
}
