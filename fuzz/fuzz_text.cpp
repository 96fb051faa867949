// Document text: any bytes opened and saved unchanged come back byte for byte (the form read from the
// bytes, the editor's UTF-8 and back), and a full write through the saving path keeps them too.
#include "FuzzSupport.h"
#include "platform/syn/SynText.h"
#include "platform/syn/lvDocument.h"
#include "qfUnits/qfCodec.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::bytes(data, size);
    TlvInfoSet form;
    form.TakeFormatOf(bytes);
    const QByteArray editor = SynText::fileToEditorUtf8(bytes, form.Encoding());
    bool lossless = false;
    const QByteArray back = SynText::editorUtf8ToFile(editor.constData(), editor.size(), form.Encoding(),
                                                      form.WritesLf(), &lossless);
    FUZZ_CHECK(lossless);
    // Mixed or lone-CR breaks are asked about before they are normalised; every other file is kept.
    if (form.LineBreaks() != qfCodec::TLineBreaks::Mixed)
        FUZZ_CHECK(back == bytes);
    // The editor never sees a lone LF or CR.
    for (qsizetype i = 0; i < editor.size(); ++i) {
        if (editor[i] == '\n')
            FUZZ_CHECK(i > 0 && editor[i - 1] == '\r');
        if (editor[i] == '\r')
            FUZZ_CHECK(i + 1 < editor.size() && editor[i + 1] == '\n');
    }
    // The Windows-1252 codec: every byte decodes and encodes back.
    bool ok = false;
    FUZZ_CHECK(qfCodec::encode(qfCodec::decode(bytes), &ok) == bytes && ok);
    // Written as a whole file (through the saving path) and read back: the same bytes.
    static int n = 0;
    const QString path = fuzz::tempDir() + QStringLiteral("/doc%1.txt").arg(n++ % 4);
    qfCodec::TWriteReport report;
    FUZZ_CHECK(qfCodec::writeFileBytes(path, back, report));
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::ReadOnly) && f.readAll() == back);
    FUZZ_CHECK(!qfCodec::changedSince(path, report.stamp));
    return 0;
}
