#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

class QSaveFile;

// Raised when the PDF file cannot be created or written; the half-written file is discarded and an
// existing file of that name stays as it was.
class PdfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TPdfFontKind { Type1, TrueType };

// What the writer can be told. PdfResetSettings restores these defaults before every export.
struct TPdfSettings {
    int paperWidth = 612; // US Letter, portrait, in points
    int paperHeight = 792;
    // Margins as unit texts: points, "<n> MM" or "<x> IN" (see PdfUnitToPoints).
    QString topMargin = QStringLiteral("36");
    QString bottomMargin = QStringLiteral("36");
    QString leftMargin = QStringLiteral("18");
    QString rightMargin = QStringLiteral("18");
    int framesPerPage = 1; // text frames side by side; one fills the area inside the margins
    QString fontFamily = QStringLiteral("Courier");
    int fontSize = 10;
    QString version = QStringLiteral("1.4");
    bool formFeedNewPage = true;
    // Lines wider than a text frame go on in the next line, which starts with kPdfContinuationMark.
    bool wrapLines = true;
    int tabWidth = 8;
    bool styleFonts = true; // F1..F4: regular, bold, italic, bold italic
    bool signFont = true;   // ZapfDingbats as the font after the style fonts
    TPdfFontKind fontKind = TPdfFontKind::Type1;
    // The text fonts use the Windows code page our documents are in, so umlauts, the euro sign and
    // the rest of Windows-1252 print as they are. The sign font keeps its built-in encoding.
    QString fontEncoding = QStringLiteral("WinAnsiEncoding");
    // Document information; empty entries are not written.
    QString title, subject, author, keywords, creator, producer;
};

// The first character of a line that continues the one above (a wrapped line); Windows-1252.
constexpr char kPdfContinuationMark = '\xBB';

// A text measure in points: a number of points, a whole number followed by "MM" or a number followed
// by "IN"; case and surrounding blanks do not matter; anything else is 0.
int PdfUnitToPoints(const QString& text);

// Writes a list of text lines as a PDF 1.4 file of monospaced text pages. One object writes one
// document at a time; between documents it may be reused (every export starts from the defaults).
class TPdfWriter {
public:
    using Clock = std::function<QDateTime()>;

    TPdfWriter();
    ~TPdfWriter();
    TPdfWriter(const TPdfWriter&) = delete;
    TPdfWriter& operator=(const TPdfWriter&) = delete;

    // The creation date comes from here (UTC); tests set a fixed time for reproducible files.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    TPdfSettings settings;

    // Document side.
    void PdfResetSettings();
    void PdfBeginDocument(const QString& fileName);
    void PdfWriteHeader();
    qint64 PdfStartPage();
    void PdfWriteLine(QByteArrayView text);
    void PdfNextFrame(qint64 streamStart);
    void PdfEndPage(qint64 streamStart);
    void PdfFinishDocument();
    QByteArray PdfFontOperator();
    QByteArray PdfColorOperator() const;
    static int PdfLeading(int size);

    // Writes `lines` (Windows-1252 text with inline commands) to `fileName`. With `replaceEntities`
    // HTML character entities become their characters. `title` goes into the document information;
    // empty means the file's own name. Throws PdfError.
    // `paper`, where valid, is the page size in points (the page setup's paper); else US Letter.
    void TextToPdf(const QStringList& lines, const QString& fileName, bool replaceEntities,
                   const QString& title = QString(), QSize paper = QSize());

    // Read access for callers that want to know what was written.
    int pageCount() const { return m_pageCount; }
    int objectCount() const { return m_objectCount; }
    struct Outline {
        int page;
        QString title;
    };
    const QList<Outline>& outlines() const { return m_outlines; }

private:
    struct Rgb {
        int r = 0, g = 0, b = 0;
        bool operator==(const Rgb&) const = default;
    };

    // Output.
    void put(QByteArrayView bytes);
    void line(QByteArrayView bytes) {
        put(bytes);
        put("\r");
    }
    void flush();
    int beginObject(int number = 0);
    QByteArray infoString(const QString& value) const;

    // Inline text (the per-line loop and its commands).
    void writePiece(QByteArray piece, bool replaceEntities);
    QByteArray convert(const QByteArray& piece, qsizetype& restStart, bool& formFeed);
    bool commandOperators(QByteArrayView command, QByteArray& ops);
    QByteArray signOperators(QByteArrayView name);
    QByteArray fontCommand(QByteArrayView command);
    QByteArray endFontCommand();
    void applyColor(QByteArray value);
    void applySize(QByteArray value);
    void setSize(qint64 size);
    static QByteArray assemble(const QList<QByteArray>& parts);
    static QByteArray replaceEntities(const QByteArray& text);

    Clock m_clock;
    std::unique_ptr<QSaveFile> m_file;
    QString m_fileName;
    QByteArray m_buffer;
    qint64 m_written = 0; // bytes written to the file so far, buffer included

    QList<qint64> m_offsets; // by object number; [0] unused
    int m_objectCount = 0;   // highest object number given out
    QList<int> m_pages;      // page object numbers
    int m_pageCount = 0;
    int m_fontObjects[5] = {};
    int m_signFontObject = 0;
    int m_signFontNumber = 0;
    int m_resourcesObject = 0;

    // Page layout in points.
    int m_left = 0, m_right = 0, m_top = 0, m_bottom = 0;
    int m_frame = 0; // 0: no page open
    int m_fill = 0;
    qint64 m_pageStreamStart = 0;
    int m_lengthObject = 0;

    // Wrapping: the width used on the current output line (points), and whether the next line
    // continues a wrapped one.
    double m_lineWidth = 0;
    bool m_continues = false;
    bool m_entities = false;

    int m_fontSize = 10;
    int m_leading = 12;
    int m_style = 0; // 1 bold, 2 italic
    Rgb m_color;
    QList<int> m_sizeStack;
    QList<Rgb> m_colorStack;
    QList<Outline> m_outlines;

    // The last operators built, reused while font and colour stay the same.
    QByteArray m_fontOp;
    int m_fontOpFont = 0, m_fontOpSize = 0;
    mutable QByteArray m_colorOp;
    mutable Rgb m_colorOpColor;
};

// The export's entry: a fresh writer with the system clock.
void TextToPdf(const QStringList& lines, const QString& fileName, bool replaceEntities,
               const QString& title = QString(), QSize paper = QSize());

// The HTML entities the PDF writer turns back into characters, as (entity, Windows-1252 byte); the
// clean HTML exporter writes the same table in the other direction.
QList<QPair<QByteArray, unsigned char>> PdfEntityTable();
