// Writes the seed corpora of the fuzz targets, each made by the project's own writers:
//   fuzz_make_seeds <folder>   ->  <folder>/<target>/<n>
#include "FuzzSupport.h"
#include "export/HKCompress.h"
#include "export/HKStreamCol.h"
#include "export/uUUEDeEnCode.h"
#include "mainwindow/ProjectFiles.h"
#include "platform/instance/InstanceManager.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfMetafile.h"
#include "qfUnits/qfTarga.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <random>

namespace {

// Builds starting inputs for the fuzz targets in memory and stores them as numbered files, one
// folder per target. main puts the command-line folder into g_root and then runs the groups one
// after another; each passes finished bytes to seed(), which joins g_root, the target name and the
// next number into a path. g_root therefore has to be set before the first group runs. Several
// groups share the byte blocks from samples(), while others add handwritten text with mixed or
// broken forms. A failed write ends the whole program with exit code 1.
QString g_root;

void seed(const QString& target, const QByteArray& bytes) {
    // The counter of a new target starts at 0 and is raised before use, so its first file is 1. It
    // lives for one run; a second run into the same folder writes over the files from 1 up.
    static QHash<QString, int> numbers;
    const QString dir = g_root + '/' + target;
    QDir().mkpath(dir);
    QFile f(dir + '/' + QString::number(++numbers[target]));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
}

// The order matters: archiveSeeds takes the first four entries, which leaves out the random block
// and the one led by zeros.
QList<QByteArray> samples() {
    // The fixed generator seed gives the same 3000 bytes in each run, so this block does not
    // change between runs.
    std::mt19937 rng(5);
    QByteArray random(3000, '\0');
    for (char& c : random)
        c = char(rng());
    QByteArray text;
    for (int i = 0; i < 60; ++i)
        text += "<p class=\"x\">Zeile " + QByteArray::number(i) + " &auml; (Klammer) \\ Ende</p>\r\n";
    return {QByteArray(), "a", QByteArray(5000, 'a'), text, random, QByteArray(300, '\0') + text};
}

void lzhSeeds() {
    for (const QByteArray& s : samples())
        seed("lzh", lzh::compressWithLength(s));
}

void archiveSeeds() {
    // The two low bits of mode pick the options: 0 is plain, 1 compressed, 2 encrypted and 3 both.
    // The key is set in all four cases.
    for (int mode = 0; mode < 4; ++mode) {
        THKStreams s;
        s.setKey(QStringLiteral("Lorvin"));
        s.setCompressed(mode & 1);
        s.setEncrypted(mode & 2);
        int n = 0;
        for (const QByteArray& data : samples().mid(0, 4)) {
            QBuffer b;
            // A QBuffer takes new data only while it is closed, so the bytes go in before open.
            b.setData(data);
            b.open(QIODevice::ReadOnly);
            s.AddStream(QStringLiteral("Stream%1.txt").arg(++n), &b);
        }
        seed("archive", s.SaveToBytes());
    }
}

void uueSeeds() {
    for (const QByteArray& s : samples())
        seed("uue", UUEncode(s, QStringLiteral("datei.bin"), 0644));
}

void iniSeeds() {
    TIniStream ini;
    ini.WriteString(QStringLiteral("Allgemein"), QStringLiteral("Name"), QString::fromUtf8("Grüße"));
    ini.WriteInteger(QStringLiteral("Allgemein"), QStringLiteral("Links"), -12);
    ini.WriteBool(QStringLiteral("Allgemein"), QStringLiteral("An"), true);
    ini.WriteFloat(QStringLiteral("Zahlen"), QStringLiteral("Zoom"), 1.25);
    ini.WriteDate(QStringLiteral("Zahlen"), QStringLiteral("Tag"),
                  QDateTime(QDate(2024, 2, 29), QTime(13, 5)));
    // One item has a line break inside and one is null, so the writer meets more than simple
    // one-line values.
    ini.WriteStrings(QStringLiteral("Listen"), QStringLiteral("Liste"),
                     QStringList{QStringLiteral("eins"), QStringLiteral("zwei\r\ndrei"), QString()});
    ini.Lines.append(QStringLiteral("; ein Kommentar"));
    ini.Lines.append(QStringLiteral("[Leer]"));
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    ini.SaveToStream(b);
    seed("ini", out);
    // Mixes LF, CRLF and a lone CR, repeats section A with k holding first v and then w, and ends
    // without a line break.
    seed("ini", "[A]\nk=v\n[B]\r\nx = 1\r;c\r\n\r\n[A]\nk=w");
}

void projectSeeds() {
    TProjectModel model;
    model.InitNew(QStringLiteral("Projekt1"), QDateTime(QDate(2025, 1, 14), QTime(12, 0)));
    model.SetName(QStringLiteral("Seite"));
    model.SetAuthor(QStringLiteral("Autorin"));
    model.SetComment(QStringLiteral("Erste Zeile\r\nZweite Zeile"));
    model.AddPage(TProjectModel::EditorName(3), QStringLiteral("/srv/www/index.html"));
    model.AddPage(TProjectModel::EditorName(17), QStringLiteral("/srv/www/style.css"));
    // A page with an empty path. It is in the model but has no entry in the list given to Save
    // below.
    model.AddPage(TProjectModel::EditorName(18), QString());
    TProjectFtpData ftp;
    ftp.Server = QStringLiteral("ftp.example.org");
    ftp.Username = QStringLiteral("web");
    ftp.Port = 21;
    ftp.PassiveMode = true;
    model.WriteFtp(ftp);
    // Save writes to a path, so the project goes through a temporary file and is read back as
    // bytes.
    const QString path = fuzz::tempDir() + QStringLiteral("/seed.lvp");
    const QList<TProjectPage> pages = {
        {TProjectModel::EditorName(3), QStringLiteral("/srv/www/index.html"), 1, 2, true},
        {TProjectModel::EditorName(17), QStringLiteral("/srv/www/style.css"), 4, 0, false},
    };
    if (!model.Save(path, pages)) {
        std::fprintf(stderr, "cannot save the seed project\n");
        std::exit(1);
    }
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    seed("project", f.readAll());
    seed("project", "[Files]\r\nSynMemo1=C:\\Web\\a.html\r\n[SynMemo1]\r\nHL=3\r\n");
}

// Builds one message: the tag in bytes 0 to 3, the text length in bytes 4 to 7, both little-endian
// on any machine, then the text. The text "abc" gives a length of 3 and 11 bytes in all.
QByteArray frame(quint32 tag, const QByteArray& text) {
    QByteArray f(8, '\0');
    qToLittleEndian<quint32>(tag, f.data());
    qToLittleEndian<quint32>(quint32(text.size()), f.data() + 4);
    return f + text;
}

void instanceSeeds() {
    seed("instance", frame(0, QByteArray()));
    seed("instance", frame(InstanceTag, "/var/www/index.html"));
    // Three messages back to back. The length counts UTF-8 bytes, not characters: the middle path
    // has 19 characters but 29 bytes.
    seed("instance", frame(InstanceTag, "-p") +
                         frame(InstanceTag, QString::fromUtf8("/tmp/Проект/日本.html").toUtf8()) +
                         frame(InstanceTag, "/o"));
    seed("instance", frame(InstanceTag, "a") + frame(InstanceTag + 1, "b"));
    // Cut to 9 of 11 bytes: the header promises 3 bytes of text and only one follows.
    seed("instance", frame(InstanceTag, "abc").left(9));
}

void scriptSeeds() {
    // By Pascal's rules the loop sums to 110 and the shift halves it to 55, and F(10) recurses to
    // 3628800. The later scripts cover strings with an exception, then records, arrays and case.
    const char* const programs[] = {
        "program P;\nbegin\nend.\n",
        "var i, s: Integer;\nbegin\n  s := 0;\n  for i := 1 to 10 do s := s + i * 2;\n  if s > 3 then s := s "
        "shr 1;\nend.\n",
        "function F(x: Int64): Int64;\nbegin\n  if x < 2 then Result := 1 else Result := x * F(x - "
        "1);\nend;\n"
        "var r: Int64;\nbegin\n  r := F(10);\nend.\n",
        "var s: string; i: Integer;\nbegin\n  s := 'abc' + IntToStr(42);\n  i := Length(s);\n"
        "  s := Copy(s, 2, 3) + UpperCase(s);\n  try\n    raise Exception.Create('x');\n  except\n    i := "
        "0;\n"
        "  end;\nend.\n",
        "type TR = record a: Integer; b: string; end;\nvar r: TR; a: array of Integer;\nbegin\n"
        "  SetLength(a, 3);\n  a[0] := 1;\n  r.a := a[0];\n  r.b := 'x';\n  while r.a < 5 do Inc(r.a);\n"
        "  case r.a of 1: r.b := 'y'; else r.b := 'z'; end;\nend.\n",
    };
    for (const char* p : programs)
        seed("script", p);
}

void pdfSeeds() {
    seed("pdf", "<B>fett</B> <I>kursiv</I> <BI>beides</BI>\n<FONT COLOR=red POINTSIZE=14>rot</FONT> normal\n"
                "Zeichen: <S.Telephone><S.Airplane><S.\\\\><S.#28>\nfunction f(\n&lt;b&gt; &amp; &euro;\n"
                "<PAGEBREAK>\n<OUTLINE=\"Kapitel\">\na\tb\fc\n<!B->x<<y\n");
    seed("pdf", "");
}

void textSeeds() {
    seed("text", "");
    // The literal is split before the "e" because a hex escape takes in all hex digits that
    // follow; unsplit, \x9F and the letter would be read as one number.
    seed("text", "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
                 "e\r\nzwei\r\n");
    seed("text", "Gr\xC3\xBC\xC3\x9F"
                 "e\nzwei\n");
    seed("text", "Gr\xFC\xDF"
                 "e \x80\r\nzwei");
    seed("text", "a\rb\nc\r\n");
    // The explicit length keeps the inner zero, where a plain C string would end. The 8 bytes are
    // three letters, the zero, FF, FE, the newline and the literal's own closing zero.
    seed("text", QByteArray("bin\0\xFF\xFE\n", 8));
    for (const QByteArray& s : samples())
        seed("text", s);
}

void phpSeeds() {
    seed("php", "<?php $a = 1; echo \"x $b {$c[\"k$d\"]} ${e}\"; ?>\n<p>$no</p><?= $f ?>");
    seed("php", "<?php $h = <<<EOT\n{$v\nEOT;\n$w = <<<'N'\n$not\nN;\n// $c\n# $c\n/* $c */ `ls $dir`;");
    seed("php", "<?php $a = <<<A\n{$f(<<<B\n$in\nB)}\nA;\n$out;");
}

void cssSeeds() {
    // Besides the real style blocks, a style tag stands inside an HTML comment and another inside
    // a PHP string.
    seed("css", "<html><head><style type=\"text/css\">\nbody { color: #fff; margin: 0 1px; }\n/* c */ @media "
                "x { a:hover { x-y: 1em !important } }\n"
                "</style><!-- <style> --><?php echo '<style>'; ?><STYLE>p{}</STYLE></head></html>");
    seed("css", "<style>a{b:c}<style>d{e:f}");
}

void inspectorSeeds() {
    seed("inspector", "body\n{\n  color: red;\n  margin: 0;\n}\n");
    seed("inspector", "<xsl:template match=\"/\">\n<xsl:value-of select=\"a\"/>\n</xsl:template>\n");
    seed("inspector", "[Allgemein]\nKey=alt\n; comment\nx = y\n[Zwei]\n");
}

void ftplistSeeds() {
    seed("ftplist",
         "total 3\r\ndrwxr-xr-x 2 u g 4096 Jan  1 12:00 site\r\n-rw-r--r-- 1 u g 12 Dec 31  2023 a.html\r\n"
         "lrwxrwxrwx 1 u g 4 Jan 1 12:00 l -> ../etc\r\n01-01-24  12:00PM  <DIR>  dos\r\n"
         "01-01-24  12:00PM  123 dos.txt\r\n");
    seed("ftplist", "type=cdir; .\r\ntype=file;size=12;modify=20240101120000; a.html\r\ntype=dir; sub\r\n"
                    "type=file; ../x\r\n");
}

void formatSeeds() {
    seed("format", "Die Datei \"%s\" wurde ge\xC3\xA4ndert.%nSpeichern ?");
    seed("format", "%d von %u, %x %.8x %5s %-5d %% %s %s");
}

void pictureSeeds() {
    QImage picture(5, 3, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30, 128));
    seed("picture", QByteArray(1, '\0') + WriteTarga(picture));
    seed("picture", QByteArray(1, '\1') + WriteEnhMetafile(picture));
    seed("picture", QByteArray(1, '\2') + WritePlaceableMetafile(picture));
    const char* formats[] = {"png", "gif", "bmp", "jpg", "ico", "tif"};
    for (int i = 0; i < 6; ++i) {
        QByteArray out;
        QBuffer b(&out);
        b.open(QIODevice::WriteOnly);
        picture.save(&b, formats[i]);
        // The first byte tells the kind of picture: 0 to 2 for the three writers above, 3 to 8 for
        // the formats in the list, so "png" gets 3 and "tif" 8.
        seed("picture", QByteArray(1, char(3 + i)) + out);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Exactly one argument is accepted. A wrong count returns 2, which differs from the 1 of a
    // failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    fuzz::app();
    g_root = QString::fromLocal8Bit(argv[1]);
    lzhSeeds();
    archiveSeeds();
    uueSeeds();
    iniSeeds();
    projectSeeds();
    instanceSeeds();
    scriptSeeds();
    pdfSeeds();
    textSeeds();
    phpSeeds();
    cssSeeds();
    inspectorSeeds();
    ftplistSeeds();
    formatSeeds();
    pictureSeeds();
    return 0;
}
