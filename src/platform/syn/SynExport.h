#pragma once
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

// Exporting highlighted text. The editor side (ui/SynExportMemo.h) turns an editor's style runs into a
// TSynExportSource: lines of tokens with resolved colours and font styles. The exporters below walk
// that source and write RTF, HTML, TeX or HTML body markup. They know nothing about editors, so they
// run (and are tested) without widgets.

struct TSynExportToken {
    QString text; // never holds a line break
    QColor fg;    // resolved; the source's default where the attribute has none
    QColor bg;
    int style = 0; // TSynFontStyle bits
};

struct TSynExportSource {
    QList<QList<TSynExportToken>> lines;
    QColor foreground = Qt::black; // the editor's own text colour
    QColor background = Qt::white; // and background
    QString fontFamily = QStringLiteral("Courier New");
    int fontSize = 10; // points
    // Plain text: one token per line in the default colours.
    static TSynExportSource fromPlainText(const QString& text);
};

// The exporter base: walks the tokens, tells the subclass when the attributes change, replaces the
// characters of its replacement table and buffers the text.
class TSynCustomExporter {
public:
    virtual ~TSynCustomExporter() = default;

    QString Title;
    QColor Color = Qt::white;     // background of the output
    QColor FontColor = Qt::black; // the output's text colour
    QString FontFamily = QStringLiteral("Courier New");
    int FontSize = 10;
    bool UseBackground = false;
    bool CreateHTMLFragment = false;

    // Exports every line of the source; the source's colours and font become the exporter's.
    void ExportAll(const TSynExportSource& source);
    // The output as text and as the bytes a file gets (the format's own encoding).
    const QString& Text() const { return m_buffer; }
    virtual QByteArray Bytes() const { return m_buffer.toUtf8(); }
    // The clipboard's MIME type for this format.
    virtual QString MimeType() const = 0;
    virtual QString FormatName() const = 0;
    virtual QString DefaultSuffix() const = 0;

protected:
    // Hooks, in the order the walk calls them. The flags tell what changed against the previous token
    // (for the first token: against the exporter's own colours and an empty style set). The
    // background counts as changed only while UseBackground is on.
    virtual QString HeaderText() { return {}; }
    virtual void FormatBeforeFirstAttribute(bool bgChanged, bool fgChanged, bool styleChanged) = 0;
    virtual void FormatAttributeDone(bool bgChanged, bool fgChanged, bool styleChanged) = 0;
    virtual void FormatAttributeInit(bool bgChanged, bool fgChanged, bool styleChanged) = 0;
    virtual void FormatAfterLastAttribute() = 0;
    virtual void FormatNewLine() { AddData(QStringLiteral("\r\n")); }
    virtual QString FooterText() { return {}; }
    // The text of a token, reserved characters replaced.
    virtual QString ReplaceReserved(const QString& text) const;

    void AddData(const QString& s) { m_buffer += s; }

    // The token that begins (in Init and BeforeFirst) or ends (in Done), and after the walk the last.
    QColor m_lastFg, m_lastBg;
    int m_lastStyle = 0;
    QHash<QChar, QString> m_replace;

private:
    QString m_buffer;
};

// RTF with a colour table, a font table and \ansicpg1252; characters outside the code page as \uN.
class TSynExporterRTF : public TSynCustomExporter {
public:
    QByteArray Bytes() const override { return Text().toLatin1(); } // all ASCII
    QString MimeType() const override { return QStringLiteral("text/rtf"); }
    QString FormatName() const override { return QStringLiteral("RTF"); }
    QString DefaultSuffix() const override { return QStringLiteral("rtf"); }

protected:
    QString HeaderText() override;
    void FormatBeforeFirstAttribute(bool, bool, bool) override { writeAttributes(); }
    void FormatAttributeDone(bool, bool, bool) override {}
    void FormatAttributeInit(bool, bool, bool) override { writeAttributes(); }
    void FormatAfterLastAttribute() override {}
    void FormatNewLine() override { AddData(QStringLiteral("\\par\r\n")); }
    QString FooterText() override { return QStringLiteral("}\r\n"); }
    QString ReplaceReserved(const QString& text) const override;

private:
    void writeAttributes();
    int colourIndex(const QColor& c);
    QList<QColor> m_colours;
};

// A complete HTML page with a style sheet of one class per attribute combination.
class TSynExporterHTML : public TSynCustomExporter {
public:
    TSynExporterHTML();
    QString MimeType() const override { return QStringLiteral("text/html"); }
    QString FormatName() const override { return QStringLiteral("HTML"); }
    QString DefaultSuffix() const override { return QStringLiteral("html"); }

protected:
    QString HeaderText() override;
    void FormatBeforeFirstAttribute(bool, bool, bool) override { open(); }
    void FormatAttributeDone(bool, bool, bool) override { AddData(QStringLiteral("</span>")); }
    void FormatAttributeInit(bool, bool, bool) override { open(); }
    void FormatAfterLastAttribute() override { AddData(QStringLiteral("</span>")); }
    QString FooterText() override;

private:
    void open();
    QList<QString> m_classes; // the style of each class, by number
};

// A standalone LaTeX document; colours through the xcolor package.
class TSynExporterTeX : public TSynCustomExporter {
public:
    TSynExporterTeX();
    QString MimeType() const override { return QStringLiteral("application/x-tex"); }
    QString FormatName() const override { return QStringLiteral("TeX"); }
    QString DefaultSuffix() const override { return QStringLiteral("tex"); }

protected:
    QString HeaderText() override;
    void FormatBeforeFirstAttribute(bool, bool, bool) override { open(); }
    void FormatAttributeDone(bool, bool, bool) override;
    void FormatAttributeInit(bool, bool, bool) override { open(); }
    void FormatAfterLastAttribute() override { FormatAttributeDone(false, false, false); }
    void FormatNewLine() override;
    QString FooterText() override;
    QString ReplaceReserved(const QString& text) const override;

private:
    void open();
    int m_open = 0; // braces to close at the end of the token
};

// Colour as "#RRGGBB" (upper-case hexadecimal digits).
QString SynHtmlColour(const QColor& c);

// The source with every line longer than `columns` characters (a tab counts `tabColumns`) broken
// into lines of at most that many; each continuation line starts with `mark` in the default colours.
TSynExportSource SynWrapExportSource(const TSynExportSource& source, int columns, const QString& mark,
                                     int tabColumns);

// The characters the TeX export can typeset (pdflatex with UTF-8 input, T1 and TS1 fonts): Windows-1252,
// Latin-1 and the Latin Extended-A letters. The others are written as "?".
bool SynTeXCanTypeset(char32_t c);
// How many characters of `text` the TeX export cannot typeset, and the 1-based line of the first.
int SynTeXUntypesetCharacters(const QString& text, int* firstLine = nullptr);
// The TeX export's line length in characters (the page's text width in its typewriter font).
constexpr int SynTeXColumns = 80;
