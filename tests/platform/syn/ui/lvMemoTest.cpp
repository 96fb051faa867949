#include "platform/syn/ui/lvMemo.h"

#include "qfUnits/IniStreams.h"
#include "qfUnits/qfChildInfo.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <utility>

#include <gtest/gtest.h>

TEST(TlvInfoSet, DefaultsEventAndAssign) {
    TlvMemo memo;
    TlvInfoSet& info = memo.InfoSet();
    EXPECT_EQ(info.FileName(), "");
    EXPECT_EQ(info.UntitledIdx(), -1);
    EXPECT_EQ(info.Highlighter(), 0);
    EXPECT_EQ(info.Parser(), 0);
    EXPECT_FALSE(info.Modified());
    EXPECT_FALSE(info.UsesFTP());

    QStringList fired;
    info.OnFileNameChange = [&](TlvInfoSet* sender, const QString& f) {
        EXPECT_EQ(sender, &info);
        fired << f;
    };
    info.SetFileName("/tmp/a.html");
    info.SetFileName("/tmp/a.html");
    info.SetFileName("/tmp/A.html"); // names differ in case on Linux
    EXPECT_EQ(fired, QStringList({"/tmp/a.html", "/tmp/A.html"}));

    TlvInfoSet source;
    source.SetFileName("/srv/x.php");
    source.SetHighlighter(11);
    source.SetParser(3);
    source.SetModified(true);
    source.SetUsesFTP(true);
    source.SetUntitledIdx(4);
    info.SetUntitledIdx(7);
    fired.clear();
    info.Assign(source);
    EXPECT_EQ(info.FileName(), "/srv/x.php");
    EXPECT_EQ(info.Highlighter(), 11);
    EXPECT_EQ(info.Parser(), 3);
    EXPECT_TRUE(info.Modified());
    EXPECT_TRUE(info.UsesFTP());
    EXPECT_EQ(info.UntitledIdx(), 7);
    EXPECT_TRUE(fired.isEmpty());
}

TEST(TlvInfoSet, SaveToIniWritesItsKeysAndRefusesLineBreaks) {
    TIniStream store;
    store.Lines << "[Files]"
                << "Memo1=/a.css";
    TlvInfoSet info;
    info.SetFileName("/a.css");
    info.SetHighlighter(3);
    info.SetParser(1);
    info.SetUsesFTP(true);
    EXPECT_TRUE(info.SaveToIni("Memo1", store));
    const QStringList expected = {"[Files]",     "Memo1=/a.css", "",         "[Memo1]",
                                  "File=/a.css", "HL=3",         "Parser=1", "UsesFTP=1"};
    QStringList lines;
    for (int i = 0; i < store.Lines.count(); ++i)
        lines << store.Lines[i];
    EXPECT_EQ(lines, expected);

    TlvInfoSet bad;
    bad.SetFileName("/a.css\n[Files]\nMemo9=/etc/passwd");
    TIniStream other;
    EXPECT_FALSE(bad.SaveToIni("Memo2", other));
    EXPECT_EQ(other.Lines.count(), 0);
}

TEST(SelectEditorLine, SelectsWholeLinesOnly) {
    TlvMemo memo;
    memo.setText("erste\r\nzweite\r\nletzte\r\n");
    ASSERT_EQ(memo.lineCount(), 3);
    memo.selectRange(1, 2, 1, 3);
    for (int bad : {0, -1, 4}) {
        EXPECT_FALSE(SelectEditorLine(&memo, bad)) << bad;
        EXPECT_EQ(memo.selText(), "r");
    }
    EXPECT_TRUE(SelectEditorLine(&memo, 3));
    EXPECT_EQ(memo.selText(), "letzte");
    EXPECT_EQ(memo.caretLine(), 3);
    EXPECT_EQ(memo.caretColumn(), 7);
    EXPECT_TRUE(SelectEditorLine(&memo, 1));
    EXPECT_EQ(memo.selText(), "erste");
    EXPECT_FALSE(SelectEditorLine(nullptr, 1));

    memo.setText("");
    EXPECT_FALSE(SelectEditorLine(&memo, 1));
}

TEST(TqfChildInfo, CommentsStayOnOneLineWhateverTheLineBreaks) {
    struct Case {
        const char* text;
        const char* stored;
        const char* readBack;
    };
    const Case cases[] = {
        {"eins\r\nzwei", "eins%nzwei", "eins\r\nzwei"},
        {"eins\nzwei", "eins%nzwei", "eins\r\nzwei"},
        {"eins\rzwei", "eins%nzwei", "eins\r\nzwei"},
        {"a\n\r\nb\r", "a%n%nb%n", "a\r\n\r\nb\r\n"},
        {"einzeilig = gut", "einzeilig = gut", "einzeilig = gut"},
    };
    for (const Case& c : cases) {
        TqfChildInfo info;
        info.SetComment("Description", QString::fromLatin1(c.text));
        EXPECT_EQ(info.InfoStream().ReadString("Comment", "Description", "?"), c.stored) << c.text;
        EXPECT_EQ(info.GetComment("Description"), QString::fromLatin1(c.readBack)) << c.text;
        EXPECT_EQ(info.InfoStream().Lines.count(), 2) << c.text; // header and one key line
        EXPECT_TRUE(info.Modified());
    }

    // "%N" reads back as a line break as well.
    TqfChildInfo info;
    info.InfoStream().WriteString("Comment", "Note", "x%Ny");
    EXPECT_EQ(info.GetComment("Note"), "x\r\ny");
}

TEST(TqfChildInfo, ModifiedOnlyOnRealChanges) {
    TqfChildInfo info;
    info.SetComment("Author", "Anna\r\nBerlin");
    info.SetModified(false);
    info.SetComment("Author", "Anna\r\nBerlin");
    EXPECT_FALSE(info.Modified());
    info.SetComment("Author", "Anna\nBerlin"); // the same text once stored
    EXPECT_FALSE(info.Modified());
    info.SetComment("Author", "Anna");
    EXPECT_TRUE(info.Modified());

    info.SetModified(false);
    EXPECT_TRUE(info.SetFileName("Memo1", "/home/u/a.html"));
    EXPECT_TRUE(info.Modified());
    info.SetModified(false);
    EXPECT_TRUE(info.SetFileName("Memo1", "/home/u/a.html"));
    EXPECT_FALSE(info.Modified());
    EXPECT_EQ(info.GetFileName("memo1"), "/home/u/a.html");

    // A path with a line break would add lines to the project file: refused, nothing changes.
    EXPECT_FALSE(info.SetFileName("Memo2", "/home/u/b.html\r\n[Files]"));
    EXPECT_FALSE(info.Modified());
    EXPECT_EQ(info.GetFileName("Memo2"), "");
}

TEST(TqfChildInfo, RemoveSection) {
    TqfChildInfo info;
    info.SetFileName("Memo1", "/a.html");
    TlvInfoSet set;
    set.SetFileName("/a.html");
    set.SaveToIni("Memo1", info.InfoStream());
    info.SetModified(false);

    EXPECT_TRUE(info.RemoveSection("Memo1"));
    EXPECT_TRUE(info.Modified());
    EXPECT_FALSE(info.InfoStream().SectionExists("Memo1"));
    EXPECT_FALSE(info.InfoStream().KeyExists("Files", "Memo1"));

    info.SetModified(false);
    EXPECT_FALSE(info.RemoveSection("Memo7"));
    EXPECT_TRUE(info.Modified());
}

namespace {

// The shortest of three loads of the file into a fresh editor of a usual size, in seconds.
double fastestLoad(const QString& path) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        TlvMemo memo;
        memo.resize(600, 400);
        QElapsedTimer t;
        t.start();
        EXPECT_TRUE(memo.loadFromFile(path));
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

} // namespace

// Loading puts caret and view at the start of the text. Scintilla measures a line only as a whole,
// so doing that the usual way measured a minified script (a single line of megabytes) for seconds
// before anything was shown; the same bytes on many lines load in milliseconds.
TEST(TlvMemoLoad, CaretAndViewStartAtTheTopAndAOneLineFileIsNotMeasured) {
    QTemporaryDir dir;
    QByteArray oneLine;
    while (oneLine.size() < (2 << 20))
        oneLine += "var a=function(b,c){return b+c*2};if(a){x.y(\"s\",1)};";
    QByteArray manyLines = oneLine;
    manyLines.replace(';', '\n');
    const QString onePath = dir.path() + "/one.min.js", manyPath = dir.path() + "/many.js";
    for (const auto& [path, bytes] : {std::pair{onePath, oneLine}, std::pair{manyPath, manyLines}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    const double one = fastestLoad(onePath), many = fastestLoad(manyPath);
    EXPECT_LT(one, 8 * many) << "one line " << one << " s, many lines " << many << " s";

    // A reload of a document scrolled away and with the caret elsewhere starts at the top again.
    TlvMemo memo;
    memo.resize(600, 400);
    ASSERT_TRUE(memo.loadFromFile(manyPath));
    memo.setCaret(memo.lineCount() - 3, 10);
    memo.SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 300ul);
    memo.SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 5000ul);
    ASSERT_GT(memo.topLine(), 1);
    ASSERT_TRUE(memo.loadFromFile(onePath));
    EXPECT_EQ(memo.caretLine(), 1);
    EXPECT_EQ(memo.caretColumn(), 1);
    EXPECT_FALSE(memo.hasSelection());
    EXPECT_EQ(memo.topLine(), 1);
    EXPECT_EQ(memo.SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0);
    EXPECT_EQ(memo.utf8Text(), oneLine);
}

// What loading learns of a file's form (encoding, line breaks, NUL bytes, ASCII only) is what the
// document's own reading of the whole file learns, also where a file is read in pieces and a line
// break or a UTF-8 character falls on the border of two pieces.
TEST(TlvMemoLoad, TheFormLearntOnLoadingIsTheDocumentsOwn) {
    const QByteArray euro = "\xE2\x82\xAC", clef = "\xF0\x9D\x84\x9E";
    const QList<QByteArray> heads = {
        "",
        "plain ascii text\r\nsecond line\r\n",
        "unix\nlines\n",
        "mac\rlines\r",
        "mixed\r\nand\nlone\rbreaks",
        QByteArray("a NUL \0 inside", 14),
        "Gr\xFC\xDF"
        "e \x80 Windows-1252\r\n",
        "UTF-8 " + euro + " and " + clef + "\n",
        "\xEF\xBB\xBF" + QByteArray("with a byte-order mark\r\n"),
        "cut at the end " + euro.left(2),
        "stray \x80\x80 continuation",
        "long run without breaks " + QByteArray(100, 'x') + "\r\n",
    };
    // Line breaks whose CR and LF lie on either side of a 16- or 8-byte border (the bytes are looked
    // at in such blocks): still one CR LF each, so the file keeps CR LF.
    QList<QByteArray> small = heads;
    for (int before : {6, 7, 8, 14, 15, 16, 31})
        small.append(QByteArray(before, 'a') + "\r\nb\r\n" + QByteArray(before, 'c') + "\r\n");
    // Files are read in pieces of 256 KB. The tail is put right at the border of the first two
    // pieces.
    const qsizetype piece = 256 << 10;
    const QList<QByteArray> tails = {"\r\n", euro, clef, "\r", QByteArray(1, '\0'), "\xFC"};
    QTemporaryDir dir;
    int n = 0;
    auto check = [&](const QByteArray& bytes, const QString& what) {
        const QString path = dir.path() + QString("/f%1.txt").arg(n++);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();
        TlvInfoSet expected;
        expected.TakeFormatOf(bytes);
        TlvMemo memo;
        ASSERT_TRUE(memo.loadFromFile(path)) << qPrintable(what);
        const TlvInfoSet& got = memo.InfoSet();
        EXPECT_EQ(got.Encoding(), expected.Encoding()) << qPrintable(what);
        EXPECT_EQ(got.LineBreaks(), expected.LineBreaks()) << qPrintable(what);
        EXPECT_EQ(got.HasNulBytes(), expected.HasNulBytes()) << qPrintable(what);
        EXPECT_EQ(got.AsciiOnly(), expected.AsciiOnly()) << qPrintable(what);
    };
    for (const QByteArray& head : small)
        check(head, "small: " + QString::fromLatin1(head.toHex()));
    for (const QByteArray& tail : tails) {
        for (qsizetype shift : {qsizetype(0), qsizetype(1), qsizetype(2)}) {
            // ASCII lines up to the border, the tail across it, then more lines: nine pieces in all.
            QByteArray bytes;
            bytes.reserve(9 * piece + 64);
            while (bytes.size() < piece - tail.size() + shift - 40)
                bytes += "plain line of text for the large case\r\n";
            bytes += QByteArray(piece - tail.size() + shift - bytes.size(), 'y');
            bytes += tail;
            while (bytes.size() < 9 * piece)
                bytes += "plain line of text for the large case\r\n";
            check(bytes,
                  "large, tail " + QString::fromLatin1(tail.toHex()) + " shifted " + QString::number(shift));
        }
    }
}
