// XML reformatting of a generated 10 MB document (nested records with attributes, text, comments and
// CDATA, all on one line): ours (read the file, decode, reformat, write) against `xmllint --format`.
// Median of 3 runs of each after one untimed round.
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
    const QString in = dir.path() + "/big.xml", out = dir.path() + "/out.xml";
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size())
        return 1;
    f.close();

    auto ours = [&] {
        QFile src(in);
        if (!src.open(QIODevice::ReadOnly))
            return;
        const TXmlTidyResult r = FormatXml(QString::fromUtf8(src.readAll()), "  ", "\n");
        QFile dst(out);
        if (!r.ok || !dst.open(QIODevice::WriteOnly))
            std::fprintf(stderr, "xmlFormat: failed\n");
        else
            dst.write(r.text.toUtf8());
    };
    auto peer = [&] {
        QProcess p;
        p.setStandardOutputFile(out);
        p.start("xmllint", {"--format", in});
        p.waitForFinished(-1);
    };
    ours();
    peer();
    bench::compare("xmlFormat", 3, ours, peer, "xmllint --format on the same 10 MB file");
    return 0;
}
