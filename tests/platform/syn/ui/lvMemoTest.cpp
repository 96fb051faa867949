#include "platform/syn/ui/lvMemo.h"
#include "ProcStatus.h"

#include "qfUnits/IniStreams.h"
#include "qfUnits/qfChildInfo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include <malloc.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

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

TEST(LongestLineCharacters, MeasuresOnlyLinesLongerThanTheLimit) {
    TlvMemo memo;
    struct Case {
        QString text;
        long atLeast;
        long expected;
    };
    const QString a20(20, QLatin1Char('a'));
    const Case cases[] = {
        {"", 5, 0},
        {"abc\ndef", 5, 0},
        {"abcdef\nx", 5, 6},
        {"abcde\r\n", 5, 0},                      // the CR of the break is not counted
        {"x\nabcdefgh\nyy\n123456789012", 5, 12}, // the last line has no break
        {QString("ab\n").repeated(10) + a20 + "\n" + QString("cd\n").repeated(5), 5, 20},
        {"aaaaaaa\nbbbbbbbbbb\nccccccc", 5, 10},
        {"a\r\nqqqqqqq\r\n", 5, 7},
        {QString(6, QChar(0xE4)), 6, 0}, // 12 bytes, 6 characters
        {QString(6, QChar(0xE4)), 5, 6},
        {"abcdef", 6, 0},
    };
    for (const Case& c : cases) {
        memo.setText(c.text);
        EXPECT_EQ(LongestLineCharacters(&memo, c.atLeast), c.expected) << c.text.toStdString();
    }
    EXPECT_EQ(LongestLineCharacters(nullptr, 5), 0);

    // Lines of every length around the limit, in random order, against a count of every line.
    std::srand(7);
    for (int round = 0; round < 300; ++round) {
        const long atLeast = 3 + std::rand() % 5;
        QString text;
        long longest = 0;
        for (int line = std::rand() % 12; line > 0; --line) {
            const int n = std::rand() % int(2 * atLeast + 2);
            text += QString(n, QChar(std::rand() % 3 == 0 ? 0xFC : 'x'));
            longest = std::max<long>(longest, n);
            if (line > 1 || std::rand() % 2)
                text += std::rand() % 2 ? "\r\n" : "\n";
        }
        memo.setText(text);
        EXPECT_EQ(LongestLineCharacters(&memo, atLeast), longest > atLeast ? longest : 0)
            << atLeast << " " << text.toStdString();
    }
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

// The editor fills the whole room it is given for a text, and the same again for its styles: a
// file is given room for its text in the editor and a small gap to type in, no more, and never less
// (too little would have the editor move the whole text into a buffer a sixth larger). Windows-1252
// letters above 127 take two bytes in the editor, the signs from 128 to 159 three; the five codes
// there that stand for no sign take two and are counted as three (a rare case, and never too little).
TEST(TlvMemoLoad, AFileIsGivenRoomForItsTextAndAGapNoMore) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray line;
        bool exact;
    } cases[] = {
        {"Windows-1252 letters",
         "<p>Gr\xFC\xDF"
         "e, M\xFC"
         "ller, \xE4\xF6\xFC \xC4\xD6\xDC</p>\r\n",
         true},
        {"Windows-1252 signs", "<td>\x80 19,99 \x84zitiert\x93 \x96 \x85 \x99</td>\n", true},
        {"Windows-1252 codes without a sign", "<td>Preis \x90 \x80 19,99 und etwas Text</td>\n", false},
        {"UTF-8",
         "<p>Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC 19,99</p>\n",
         true},
        {"ASCII, lone LF", "<p>plain text</p>\n", true},
    };
    for (const auto& c : cases) {
        QByteArray bytes;
        while (bytes.size() < (2 << 20))
            bytes += c.line;
        const QString path = dir.path() + "/page.html";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
        f.close();
        TlvMemo memo;
        ASSERT_TRUE(memo.loadFromFile(path)) << c.name;
        const auto length = static_cast<size_t>(memo.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
        ASSERT_GT(length, size_t(bytes.size())) << c.name; // every line ends in CR LF now
        // The whole text in one piece: the gap moves behind it, in the same buffer.
        void* text = reinterpret_cast<void*>(memo.SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
        const size_t room = malloc_usable_size(text);
        EXPECT_GE(room, length) << c.name;
        // A larger room than the text and the gap is a buffer made anew and larger while loading.
        EXPECT_LE(room, length + length / (c.exact ? 32 : 16) + 8192)
            << c.name << ": " << room - length << " bytes more than the text";
    }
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
    // Files are read in pieces of 64 KB. The tail is put right at the border of the first two
    // pieces.
    const qsizetype piece = 64 << 10;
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

namespace {

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The bytes a document's text is saved as, made from its text by the codec helpers alone.
QByteArray expectedBytes(QString text, qfCodec::TTextEncoding encoding, bool lf) {
    text = qfCodec::toCrLf(text);
    if (lf)
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    switch (encoding) {
    case qfCodec::TTextEncoding::Windows1252:
        return qfCodec::encode(text);
    case qfCodec::TTextEncoding::Utf8Bom:
        return qfCodec::utf8Bom() + text.toUtf8();
    case qfCodec::TTextEncoding::Utf8:
        break;
    }
    return text.toUtf8();
}

} // namespace

// A large document is converted and written in segments, on either side of the editor's gap: the file
// gets the bytes of the whole text in every encoding and line-break form, wherever the segments and the
// gap cut it (inside a two-, three- or four-byte character, between a CR and its LF).
TEST(TlvMemoSave, ALargeDocumentIsSavedAsTheBytesOfItsWholeText) {
    using E = qfCodec::TTextEncoding;
    QTemporaryDir dir;
    // Every few bytes a character of more than one byte or a line break, so that cuts fall on them;
    // one lone CR a unit.
    const QByteArray unit = "ab\r\n\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xA4\rz";
    for (const int units : {9000, 40001}) {
        TlvMemo memo;
        QByteArray text;
        for (int i = 0; i < units; ++i)
            text += unit;
        memo.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(text.size()),
                           text.constData());
        // The gap put into the middle of the four-byte character of a unit in the middle.
        const long inside = long(unit.size()) * (units / 2) + 8;
        memo.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(inside), "Z");
        memo.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(inside), 1L);
        ASSERT_EQ(memo.SendScintilla(QsciScintillaBase::SCI_GETGAPPOSITION), inside);
        const QString whole = QString::fromUtf8(text);
        for (const E encoding : {E::Utf8, E::Utf8Bom, E::Windows1252})
            for (const bool lf : {false, true}) {
                memo.InfoSet().SetEncoding(encoding);
                memo.InfoSet().SetLineBreaks(lf ? qfCodec::TLineBreaks::Lf : qfCodec::TLineBreaks::CrLf);
                const QString path = dir.path() + "/large.txt";
                qfCodec::TWriteReport report;
                ASSERT_TRUE(memo.saveToFile(path, report)) << qPrintable(report.error);
                const QByteArray saved = fileBytes(path);
                EXPECT_TRUE(saved == expectedBytes(whole, encoding, lf))
                    << units << " units, " << qPrintable(qfCodec::encodingName(encoding))
                    << (lf ? " LF" : " CR LF");
                // The stamp of the file as written tells it from a changed one.
                EXPECT_FALSE(qfCodec::changedSince(path, report.stamp));
            }
        // The gap is where it was: saving moved no text.
        EXPECT_EQ(memo.SendScintilla(QsciScintillaBase::SCI_GETGAPPOSITION), inside);
        EXPECT_EQ(memo.utf8Text(), text);
    }
}

// The disk fills up while a large document is being written, when the file is replaced by a new one
// and when it is written in place (it has a second name): the save fails with the system's reason, the
// file keeps its old contents, and nothing is left beside it. The limit comes from a file size limit on
// the process and, where this system lets the test mount one, from a small file system in memory.
TEST(TlvMemoSave, ADiskFullInTheMiddleOfTheWriteKeepsTheOldFile) {
    QTemporaryDir dir;
    TlvMemo memo;
    QByteArray text;
    while (text.size() < (1 << 20))
        text += "Zeile mit \xC3\xA4 und \xE2\x82\xAC\r\n";
    memo.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(text.size()),
                       text.constData());
    memo.InfoSet().SetEncoding(qfCodec::TTextEncoding::Windows1252);
    memo.InfoSet().SetLineBreaks(qfCodec::TLineBreaks::CrLf);

    struct Limit {
        const char* name;
        int error;
        // Makes the limit for files in `folder` (false: not possible here) and lifts it again.
        std::function<bool(const QString& folder)> set;
        std::function<void(const QString& folder)> lift;
    };
    rlimit oldLimit{};
    ::getrlimit(RLIMIT_FSIZE, &oldLimit);
    void (*oldHandler)(int) = SIG_DFL;
    const Limit limits[] = {
        {"file size limit", EFBIG,
         [&](const QString&) {
             // Beyond the limit a write fails with EFBIG once the signal is ignored.
             oldHandler = std::signal(SIGXFSZ, SIG_IGN);
             rlimit small = oldLimit;
             small.rlim_cur = 256 * 1024;
             return ::setrlimit(RLIMIT_FSIZE, &small) == 0;
         },
         [&](const QString&) {
             ::setrlimit(RLIMIT_FSIZE, &oldLimit);
             std::signal(SIGXFSZ, oldHandler);
         }},
        {"full file system", ENOSPC,
         [](const QString& folder) {
             return ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=256k") == 0;
         },
         [](const QString& folder) { ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH); }},
    };
    int n = 0;
    for (const Limit& limit : limits)
        for (const bool inPlace : {false, true}) {
            const QString folder = dir.path() + QString("/d%1").arg(n++);
            ASSERT_TRUE(QDir().mkpath(folder));
            if (!limit.set(folder)) {
                std::printf("%s: not available here\n", limit.name);
                continue;
            }
            const QString path = folder + "/doc.txt";
            {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("old contents\r\n") == 14);
            }
            if (inPlace) {
                ASSERT_EQ(::link(QFile::encodeName(path).constData(),
                                 QFile::encodeName(folder + "/second name.txt").constData()),
                          0);
            }
            qfCodec::TWriteReport report;
            const bool saved = memo.saveToFile(path, report);
            const QByteArray after = fileBytes(path);
            QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            limit.lift(folder);
            EXPECT_FALSE(saved) << limit.name << (inPlace ? ", in place" : "");
            EXPECT_EQ(report.error, QString::fromLocal8Bit(std::strerror(limit.error)))
                << limit.name << (inPlace ? ", in place" : "");
            EXPECT_EQ(after, "old contents\r\n") << limit.name << (inPlace ? ", in place" : "");
            names.removeOne("doc.txt");
            names.removeOne("second name.txt");
            EXPECT_TRUE(names.isEmpty()) << limit.name << ": " << qPrintable(names.join(", "));
        }
}

namespace {

// A figure of /proc/self/status in bytes ("VmRSS:", "VmHWM:").
qint64 statusBytes(const char* key) {
    return ProcStatus::kilobytes(key) * 1024;
}

} // namespace

// Saving converts and writes the text a segment at a time: the program's memory does not grow by
// a copy of the file (a 40 MB document once took another 40 MB, and more for its line breaks).
TEST(TlvMemoSave, SavingALargeDocumentMakesNoCopyOfTheWholeFile) {
    QTemporaryDir dir;
    TlvMemo memo;
    QByteArray text;
    while (text.size() < 40 * 1000 * 1000)
        text += "<p>Gr\xC3\xBC\xC3\x9F"
                "e, Stra\xC3\x9F"
                "e \xE2\x82\xAC 19,99 und noch etwas Text</p>\r\n";
    memo.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(text.size()),
                       text.constData());
    text = QByteArray();
    memo.InfoSet().SetEncoding(qfCodec::TTextEncoding::Windows1252);
    memo.InfoSet().SetLineBreaks(qfCodec::TLineBreaks::Lf);
    const QString path = dir.path() + "/large.html";
    ASSERT_TRUE(memo.saveToFile(path)); // threads and buffers made once
    // The peak is set back to what is in use now; the save may add its buffers, not the file.
    QFile clear("/proc/self/clear_refs");
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        GTEST_SKIP() << "the peak of the memory in use cannot be reset here";
    clear.close();
    const qint64 before = statusBytes("VmRSS:");
    ASSERT_TRUE(memo.saveToFile(path));
    const qint64 peak = statusBytes("VmHWM:");
    ASSERT_GT(before, 0);
    EXPECT_LT(peak - before, 16 * 1000 * 1000) << "grew by " << (peak - before) / 1000000 << " MB";
    EXPECT_GT(QFileInfo(path).size(), 30 * 1000 * 1000);
}
