// XML reformatting of a generated 10 MB document (nested records with attributes, text, comments and
// CDATA, all on one line): ours (read the file, decode, reformat, write) against `xmllint --format`.
// Median of 5 interleaved runs of each after one untimed round; both written files are compared byte
// for byte (xmllint ends the file with a line break after the root element, ours keeps the end as
// the source has it: that one line break is left out of the comparison).
#include "BenchCommon.h"
#include "tools/uXmlTidy.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <random>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::mt19937 rng(4711);
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><catalog>";
    int id = 0;
    while (xml.size() < 10 * 1024 * 1024) {
        xml += "<record id=\"" + QByteArray::number(++id) + "\" kind=\"k" + QByteArray::number(rng() % 7) +
               "\">";
        xml += "<name>Name &amp; Gr\xC3\xBC\xC3\x9F"
               "e " +
               QByteArray::number(rng()) + "</name>";
        xml += "<items>";
        for (int i = 0; i < 3; ++i)
            xml += "<item n=\"" + QByteArray::number(i) + "\"><value>" + QByteArray::number(rng() % 1000) +
                   "</value><empty/></item>";
        xml += "</items>";
        if (id % 10 == 0)
            xml += "<!-- note --><data><![CDATA[ <raw> & ]]></data>";
        xml += "<p>mixed <b>bold</b> text</p></record>";
    }
    xml += "</catalog>\n";
    const QString in = dir.path() + "/big.xml", oursOut = dir.path() + "/ours.xml",
                  peerOut = dir.path() + "/peer.xml";
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size())
        return 1;
    f.close();

    bool oursOk = true, peerOk = true;
    auto ours = [&] {
        QFile src(in);
        if (!src.open(QIODevice::ReadOnly)) {
            oursOk = false;
            return;
        }
        const TXmlTidyResult r = FormatXml(QString::fromUtf8(src.readAll()), "  ", "\n");
        oursOk &= r.ok && bench::writeBytes(oursOut, r.text.toUtf8());
    };
    auto peer = [&] { peerOk &= bench::runTool("xmllint", {"--format", in}, {}, peerOut); };
    ours();
    peer();
    const bench::TimedPair t = bench::interleaved(5, ours, peer);
    auto content = [](const QString& path) {
        QFile file(path);
        QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        return bytes;
    };
    const QByteArray oursText = content(oursOut), peerText = content(peerOut);
    if (!oursOk || !peerOk || oursText.isEmpty() || oursText != peerText) {
        const QByteArray detail = "reformatted files differ: ours " + QByteArray::number(oursText.size()) +
                                  " bytes, xmllint " + QByteArray::number(peerText.size()) + " bytes";
        bench::reportMismatch("xmlFormat", detail.constData());
        return 0;
    }
    const QByteArray what = "xmllint --format on the same 10 MB file; the reformatted files (" +
                            QByteArray::number(oursText.size()) + " bytes) are equal byte for byte";
    bench::report("xmlFormat", t.ours, t.peer, what.constData());
    return 0;
}
