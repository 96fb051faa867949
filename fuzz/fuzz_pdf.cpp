// The PDF writer's inline commands on any text. Every line of every content stream must show only
// closed strings, each followed by its Tj or ' operator.
#include "FuzzSupport.h"
#include "export/pdfWriter.h"
#include "qfUnits/qfCodec.h"

#include <QFile>

namespace {

void checkContentLine(QByteArrayView line) {
    int depth = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (depth == 0) {
            if (c == ')')
                fuzz::fail("a string closed that was never opened");
            if (c == '(')
                depth = 1;
            continue;
        }
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0) {
            const QByteArrayView rest = line.sliced(i + 1);
            if (!rest.startsWith(" Tj") && !rest.startsWith("'"))
                fuzz::fail("a string without its operator");
        }
    }
    if (depth != 0)
        fuzz::fail("a string left open at the end of a content line");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList lines = qfCodec::decode(fuzz::bytes(data, size)).split(QLatin1Char('\n'));
    const QString path = fuzz::tempDir() + QStringLiteral("/out.pdf");
    TPdfWriter w;
    w.setClock([] { return QDateTime(QDate(2004, 3, 5), QTime(7, 8, 9), Qt::UTC); });
    w.TextToPdf(lines, path, size % 2 == 1);
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    FUZZ_CHECK(pdf.startsWith("%PDF-1.4") && pdf.trimmed().endsWith("%%EOF"));
    // Text never holds a CR (it ends a line), so "\rET\rendstream" can only be a stream's end.
    qsizetype at = 0;
    while ((at = pdf.indexOf("stream\r\n", at)) >= 0) {
        const qsizetype start = at + 8;
        const qsizetype end = pdf.indexOf("\rET\rendstream", start);
        FUZZ_CHECK(end > start);
        for (const QByteArray& line : pdf.mid(start, end - start).split('\r'))
            checkContentLine(line);
        at = end + 13;
    }
    return 0;
}
