/*
 * Writes a PDF file object by object and notes the byte offset of each one for the cross-reference
 * table that ends the file. The calls run in a fixed order: PdfBeginDocument, PdfWriteHeader, then
 * for each page PdfStartPage, its lines and PdfNextFrame or PdfEndPage, and at last
 * PdfFinishDocument. Offsets and stream lengths come from m_written, the running count of bytes.
 * Style, size and colour live in members that outlast a page, while m_frame is 0 whenever no page
 * is open.
 */
#include "export/pdfWriter.h"

#include "LorvinVersion.h"
#include "export/_StrNum_.h"

#include <QSaveFile>

#include <algorithm>
#include <array>

using StrNum::Decimal;

namespace {

// The base-14 Type 1 fonts. The style fonts F1..F4 take four entries from the family's own onwards.
constexpr std::array<const char*, 14> kBase14 = {
    "Courier",          "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Helvetica",        "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Symbol",           "Times-Roman",    "Times-Bold",        "Times-Italic",
    "Times-BoldItalic", "ZapfDingbats"};

// The position of a family in kBase14, case ignored. An unknown name falls back to 0, Courier, so
// a Type 1 document still names a base font.
int base14Index(const QString& family) {
    for (size_t i = 0; i < kBase14.size(); ++i)
        if (family.compare(QLatin1String(kBase14[i]), Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return 0;
}

// Flushing in large blocks keeps the many short lines of a document from becoming system calls.
constexpr qsizetype kFlushSize = 1 << 18;

} // namespace

// Text without a unit counts as points. "10mm" gives 10 * 2.83333333 = 28.3, so 28; "0.5in" gives
// 36. Millimetres are read as a whole number, inches and points as real numbers.
int PdfUnitToPoints(const QString& text) {
    const QByteArray t = text.trimmed().toUpper().toLatin1();
    if (t.endsWith("MM"))
        return static_cast<int>(
            StrNum::RoundEven(static_cast<double>(StrNum::WholeNumber(t.chopped(2))) * 2.83333333));
    if (t.endsWith("IN"))
        return static_cast<int>(StrNum::RoundEven(StrNum::RealNumber(t.chopped(2)) * 72.0));
    return static_cast<int>(StrNum::RoundEven(StrNum::RealNumber(t)));
}

// The time comes from a stored function that PdfWriteHeader calls for the creation date.
TPdfWriter::TPdfWriter() : m_clock([] { return QDateTime::currentDateTimeUtc(); }) {}

TPdfWriter::~TPdfWriter() = default; // an uncommitted QSaveFile discards what it has written

// Replaces the whole settings structure, so a caller's own values (TextToPdf sets paper and title)
// must be assigned after this call and before PdfBeginDocument.
void TPdfWriter::PdfResetSettings() {
    settings = TPdfSettings();
    settings.creator = QStringLiteral("Lorvin " LORVIN_VERSION_STRING);
    settings.producer = QStringLiteral("Lorvin PDF Writer");
}

int TPdfWriter::PdfLeading(int size) {
    // round(size * 14.5 / 12) in whole numbers: size * 29 / 24, a half going to the even neighbour.
    const qint64 s = size == 0 ? 10 : size;
    const qint64 num = s * 29;
    qint64 q = num / 24;
    const qint64 r = num % 24;
    // Size 12 gives 348 = 14 * 24 + 12, an exact half, and stays at the even 14; size 36 gives
    // 1044 = 43 * 24 + 12 and goes up to 44.
    if (r * 2 > 24 || (r * 2 == 24 && (q & 1)))
        ++q;
    return static_cast<int>(q);
}

void TPdfWriter::put(QByteArrayView bytes) {
    m_buffer.append(bytes);
    // Counts bytes as they are accepted, not as they reach the file, so offsets stay right however
    // much is still buffered.
    m_written += bytes.size();
    if (m_buffer.size() >= kFlushSize)
        flush();
}

void TPdfWriter::flush() {
    if (!m_file)
        throw PdfError("PDF file is not open");
    if (!m_buffer.isEmpty() && m_file->write(m_buffer) != m_buffer.size()) {
        // The reason is fetched first because reset() destroys the file object that holds it.
        // Dropping the file also makes any later flush throw instead of writing on after a gap.
        const QString reason = m_file->errorString();
        m_file.reset();
        throw PdfError(("Cannot write " + m_fileName + ": " + reason).toStdString());
    }
    m_buffer.clear();
}

// Registers the object that starts at the current position, so it must be called just before the
// object's first line. Number 0 takes the next free number; any other is one reserved earlier,
// such as 3 or a page's length object, and leaves the count alone.
int TPdfWriter::beginObject(int number) {
    if (number == 0)
        number = ++m_objectCount;
    if (m_offsets.size() <= number)
        m_offsets.resize(number + 1, 0);
    m_offsets[number] = m_written;
    return number;
}

QByteArray TPdfWriter::infoString(const QString& value) const {
    // Printable ASCII goes in as a literal string; anything else as UTF-16BE with its byte-order
    // mark in hexadecimal, which every reader shows correctly whatever the characters are.
    bool ascii = true;
    for (QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            ascii = false;
            break;
        }
    if (ascii) {
        QByteArray s = "(";
        for (QChar c : value) {
            const char b = static_cast<char>(c.unicode());
            if (b == '(' || b == ')' || b == '\\')
                s += '\\';
            s += b;
        }
        return s + ')';
    }
    QByteArray s = "<FEFF";
    // Setting bit 16 keeps the leading zeros: 0xE9 becomes "100e9", and without its first digit
    // "00E9". A character beyond 16 bits is two QChars and comes out as its surrogate pair.
    for (QChar c : value)
        s += QByteArray::number(c.unicode() | 0x10000, 16).mid(1).toUpper();
    return s + '>';
}

void TPdfWriter::PdfBeginDocument(const QString& fileName) {
    m_file = std::make_unique<QSaveFile>(fileName);
    m_fileName = fileName;
    if (!m_file->open(QIODevice::WriteOnly)) {
        const QString reason = m_file->errorString();
        m_file.reset();
        throw PdfError(("Cannot create " + fileName + ": " + reason).toStdString());
    }
    m_left = PdfUnitToPoints(settings.leftMargin);
    m_right = PdfUnitToPoints(settings.rightMargin);
    m_top = PdfUnitToPoints(settings.topMargin);
    m_bottom = PdfUnitToPoints(settings.bottomMargin);

    // Everything left by an earlier document, even one that broke off halfway, is cleared here.
    // Margins and font size are taken over at this point too, so later changes to those settings
    // have no effect on this document.
    m_buffer.clear();
    m_written = 0;
    m_offsets.clear();
    m_objectCount = 0;
    m_pages.clear();
    m_pageCount = 0;
    m_frame = 0;
    m_fill = 0;
    m_color = Rgb();
    m_colorStack.clear();
    m_sizeStack.clear();
    m_outlines.clear();
    m_style = 0;
    m_fontSize = std::clamp(settings.fontSize, 1, 1000);
    m_leading = PdfLeading(m_fontSize);
}

void TPdfWriter::PdfWriteHeader() {
    line(QByteArray("%PDF-") + settings.version.toLatin1());

    // 1: document information.
    beginObject();
    line("1 0 obj <<");
    line("/CreationDate(D:" + m_clock().toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + ")");
    const std::array<std::pair<const char*, const QString*>, 6> info = {{
        {"/Title", &settings.title},
        {"/Subject", &settings.subject},
        {"/Author", &settings.author},
        {"/Keywords", &settings.keywords},
        {"/Creator", &settings.creator},
        {"/Producer", &settings.producer},
    }};
    for (const auto& [key, value] : info)
        if (!value->isEmpty())
            line(key + infoString(*value));
    line(">> endobj");

    // 2: catalog; 3 is the Pages object, written last when the pages are known.
    beginObject();
    line("2 0 obj <<");
    line("/Type/Catalog");
    line("/Pages 3 0 R");
    line(">> endobj");
    // Reserves number 3, so fonts start at 4. With style fonts and a sign font, the fonts are 4 to
    // 8, the resources 9, and the first page takes 10, its stream 11 and the stream's length 12.
    m_objectCount = 3;

    const int family = base14Index(settings.fontFamily);
    const int styleFonts = settings.styleFonts ? 4 : 1;
    static constexpr std::array<const char*, 4> kTrueTypeStyle = {"", ",Bold", ",Italic", ",BoldItalic"};
    QByteArray fontRefs;
    for (int f = 0; f < styleFonts; ++f) {
        const int obj = beginObject();
        m_fontObjects[f] = obj;
        const QByteArray name = "F" + QByteArray::number(f + 1);
        QByteArray def;
        // Only the name of the font is written, no font data. TrueType styles are a suffix to the
        // family name; Type 1 styles are the following table entries, so Helvetica at index 4
        // gives 4 to 7.
        if (settings.fontKind == TPdfFontKind::TrueType)
            def = "/Type/Font/Subtype/TrueType/Name/" + name + "/BaseFont/" + settings.fontFamily.toLatin1() +
                  kTrueTypeStyle[f];
        else
            def = "/Type/Font/Subtype/Type1/Name/" + name + "/BaseFont/" +
                  kBase14[std::min<size_t>(family + f, kBase14.size() - 1)];
        if (!settings.fontEncoding.isEmpty())
            def += "/Encoding/" + settings.fontEncoding.toLatin1();
        line(Decimal(obj) + " 0 obj <<");
        line(def);
        line(">> endobj");
        fontRefs += "/" + name + ' ' + Decimal(obj) + " 0 R ";
    }
    m_signFontObject = 0;
    // Stays 0 without a sign font, which signOperators takes as the signal to print nothing.
    // Otherwise it follows the text fonts: 5 with style fonts, 2 without.
    m_signFontNumber = 0;
    if (settings.signFont) {
        m_signFontNumber = styleFonts + 1;
        m_signFontObject = beginObject();
        line(Decimal(m_signFontObject) + " 0 obj <<");
        line("/Type/Font/Subtype/Type1/Name/F" + Decimal(m_signFontNumber) + "/BaseFont/ZapfDingbats");
        line(">> endobj");
        fontRefs += "/F" + Decimal(m_signFontNumber) + ' ' + Decimal(m_signFontObject) + " 0 R ";
    }

    // One resources object serves all pages; its number must be known before PdfStartPage refers
    // to it.
    m_resourcesObject = beginObject();
    line(Decimal(m_resourcesObject) + " 0 obj <<");
    line("/Font << " + fontRefs + ">>");
    line("/ProcSet [ /PDF/Text ]");
    line(">> endobj");
}

// Opens a page and returns the position where its stream data begins; the caller hands that back
// to PdfNextFrame or PdfEndPage to compute the length.
qint64 TPdfWriter::PdfStartPage() {
    ++m_pageCount;
    const int page = beginObject();
    m_pages.append(page);
    line(Decimal(page) + " 0 obj <<");
    line("/Type/Page");
    line("/Parent 3 0 R");
    line("/Resources " + Decimal(m_resourcesObject) + " 0 R");
    // Relies on the content stream being the very next object; taking another number in between
    // would break the link.
    line("/Contents " + Decimal(page + 1) + " 0 R");
    line(">> endobj");

    const int stream = beginObject();
    // The length is unknown until the page ends, so only its number is reserved here and
    // PdfEndPage writes the object.
    m_lengthObject = ++m_objectCount;
    line(Decimal(stream) + " 0 obj <<");
    line("/Length " + Decimal(m_lengthObject) + " 0 R");
    line(">>");
    // A lone CR after "stream" would be read as part of the data; CR LF is the line end readers expect.
    put("stream\r\n");
    const qint64 streamStart = m_written;
    line("BT");
    // A page starts in the font and colour that are current, so a bold or coloured passage that
    // runs over a page break keeps its look; in the usual case that is /F1 and black.
    line(PdfFontOperator());
    line("1 0 0 1 " + Decimal(m_left) + ' ' + Decimal(settings.paperHeight - m_top) + " Tm");
    line(Decimal(m_leading) + " TL");
    if (!(m_color == Rgb()))
        line(PdfColorOperator());
    m_frame = 1;
    // The fill level starts at the bottom margin and grows by one leading per line up to paper
    // height less top margin. With height 842, margins of 36 and leading 12, it runs from 36 to
    // 804, which is 64 lines.
    m_fill = m_bottom;
    return streamStart;
}

void TPdfWriter::PdfWriteLine(QByteArrayView text) {
    line(text);
}

void TPdfWriter::PdfNextFrame(qint64 streamStart) {
    const int frames = std::max(1, settings.framesPerPage);
    if (m_frame > 0 && m_frame < frames) {
        // Whole points per frame: paper 595 with margins of 36 and two frames gives 523 / 2 = 261,
        // so the second frame starts at x = 297. Tm sets an absolute position, so the lines
        // already printed don't matter.
        const int width = (settings.paperWidth - m_left - m_right) / frames;
        line("1 0 0 1 " + Decimal(m_left + m_frame * width) + ' ' + Decimal(settings.paperHeight - m_top) +
             " Tm");
        ++m_frame;
        m_fill = m_bottom;
        return;
    }
    PdfEndPage(streamStart);
}

void TPdfWriter::PdfEndPage(qint64 streamStart) {
    line("ET");
    // Measured after "ET" and before "endstream", so the keyword isn't counted as stream data.
    const qint64 length = m_written - streamStart;
    line("endstream");
    line("endobj");
    beginObject(m_lengthObject);
    line(Decimal(m_lengthObject) + " 0 obj");
    line(Decimal(length));
    line("endobj");
    // Tells writePiece to start a new page before its next line, and TextToPdf that no page is
    // left to close.
    m_frame = 0;
}

void TPdfWriter::PdfFinishDocument() {
    // Written last, since the count and the list of pages are complete only now. The page objects
    // have no MediaBox of their own and inherit this one. An open page must be ended first, or its
    // length object would have no offset.
    beginObject(3);
    line("3 0 obj <<");
    line("/Type/Pages");
    line("/Count " + Decimal(m_pageCount));
    line("/MediaBox [ 0 0 " + Decimal(settings.paperWidth) + ' ' + Decimal(settings.paperHeight) + " ]");
    QByteArray kids = "/Kids [ ";
    for (int p : m_pages)
        kids += Decimal(p) + " 0 R ";
    line(kids + "]");
    line(">> endobj");

    const qint64 xref = m_written;
    const int size = m_objectCount + 1;
    line("xref");
    line("0 " + Decimal(size));
    // Cross-reference entries are 20 bytes each: the blank before the CR makes up the two-byte line end.
    line("0000000000 65535 f ");
    // Entries go by object number, not by place in the file: object 3 comes third although it was
    // written last. The size is one more than the object count because of entry 0.
    for (int obj = 1; obj < size; ++obj)
        line(StrNum::ZeroPadded(obj < m_offsets.size() ? m_offsets[obj] : 0, 10) + " 00000 n ");
    line("trailer");
    line("<<");
    line("/Size " + Decimal(size));
    line("/Root 2 0 R");
    line("/Info 1 0 R");
    line(">>");
    line("startxref");
    line(Decimal(xref));
    line("%%EOF");
    // The buffered rest must reach the file before commit(), which puts the finished file in place
    // under its final name.
    flush();
    if (!m_file->commit()) {
        const QString reason = m_file->errorString();
        m_file.reset();
        throw PdfError(("Cannot write " + m_fileName + ": " + reason).toStdString());
    }
    m_file.reset();
}

QByteArray TPdfWriter::PdfFontOperator() {
    // The style is a sum of 1 for bold and 2 for italic, so 3 selects F4. A closing command
    // without its opening one can take it below 0; that falls back to plain.
    if (m_style < 0 || m_style > 3)
        m_style = 0;
    const int n = settings.styleFonts ? m_style + 1 : 1;
    // Highlighted text switches fonts several times a line, mostly between the same few states.
    if (n != m_fontOpFont || m_fontSize != m_fontOpSize) {
        m_fontOpFont = n;
        m_fontOpSize = m_fontSize;
        m_fontOp = "/F" + Decimal(n) + ' ' + Decimal(m_fontSize) + " Tf";
    }
    return m_fontOp;
}

QByteArray TPdfWriter::PdfColorOperator() const {
    // The empty check makes the first call build the text even if the colour equals the cached
    // one's initial value.
    if (!(m_color == m_colorOpColor) || m_colorOp.isEmpty()) {
        m_colorOpColor = m_color;
        // The 256 possible component texts are made once.
        static const std::array<QByteArray, 256> kComponents = [] {
            std::array<QByteArray, 256> t;
            for (int c = 0; c < 256; ++c)
                t[c] = StrNum::ColorComponent(c / 255.0);
            return t;
        }();
        // The mask keeps each index within the 256 entries.
        m_colorOp = kComponents[m_color.r & 0xFF] + ' ' + kComponents[m_color.g & 0xFF] + ' ' +
                    kComponents[m_color.b & 0xFF] + " rg";
    }
    return m_colorOp;
}
