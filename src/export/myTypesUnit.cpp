/*
 * Turns changes of text attributes into nested HTML tags: the background span outside, the font
 * colour inside it and the style tags innermost. The Format methods pick the layers to open or
 * close from the change flags and from the last colours and style held in the base class. Closing
 * runs in the opposite order to opening.
 */
#include "export/myTypesUnit.h"

#include "export/pdfWriter.h"
#include "platform/syn/SynAttributes.h"
#include "qfUnits/qfCodec.h"

QString HtmlColourText(const QColor& c) {
    return QLatin1Char('"') + SynHtmlColour(c) + QLatin1Char('"');
}

TSynExporterPlainHTML::TSynExporterPlainHTML() = default;

QByteArray TSynExporterPlainHTML::Bytes() const {
    return Text().toUtf8();
}

void TSynExporterPlainHTML::openSpan() {
    // The colour text without its opening quote closes the attribute.
    AddData(QStringLiteral("<span style=\"background-color: ") + HtmlColourText(m_lastBg).mid(1) +
            QLatin1Char('>'));
}

void TSynExporterPlainHTML::openFont() {
    AddData(QStringLiteral("<font color=") + HtmlColourText(m_lastFg) + QLatin1Char('>'));
}

void TSynExporterPlainHTML::openStyles() {
    if (m_lastStyle & fsBold)
        AddData(QStringLiteral("<b>"));
    if (m_lastStyle & fsItalic)
        AddData(QStringLiteral("<i>"));
    if (m_lastStyle & fsUnderline)
        AddData(QStringLiteral("<u>"));
    if (m_lastStyle & fsStrikeOut)
        AddData(QStringLiteral("<strike>"));
}

// Mirrors openStyles in reverse. Both read m_lastStyle, so the tags pair up only if it holds the
// same bits at both calls.
void TSynExporterPlainHTML::closeStyles() {
    if (m_lastStyle & fsStrikeOut)
        AddData(QStringLiteral("</strike>"));
    if (m_lastStyle & fsUnderline)
        AddData(QStringLiteral("</u>"));
    if (m_lastStyle & fsItalic)
        AddData(QStringLiteral("</i>"));
    if (m_lastStyle & fsBold)
        AddData(QStringLiteral("</b>"));
}

void TSynExporterPlainHTML::FormatBeforeFirstAttribute(bool bgChanged, bool, bool styleChanged) {
    if (bgChanged)
        openSpan();
    // Written even when the colour equals FontColor, unlike in FormatAttributeInit.
    openFont();
    if (styleChanged)
        openStyles();
}

void TSynExporterPlainHTML::FormatAttributeInit(bool bgChanged, bool fgChanged, bool styleChanged) {
    if (bgChanged)
        openSpan();
    // A change in an outer layer reopens the layers inside it. If only the background changes in
    // bold text, the font tag (for a colour other than FontColor) and the bold tag are written
    // again within the new span.
    if ((bgChanged || fgChanged) && m_lastFg != FontColor)
        openFont();
    if (bgChanged || fgChanged || styleChanged)
        openStyles();
}

void TSynExporterPlainHTML::FormatAttributeDone(bool bgChanged, bool fgChanged, bool styleChanged) {
    if (bgChanged || fgChanged || styleChanged)
        closeStyles();
    if ((bgChanged || fgChanged) && m_lastFg != FontColor)
        AddData(QStringLiteral("</font>"));
    if (bgChanged)
        AddData(QStringLiteral("</span>"));
}

void TSynExporterPlainHTML::FormatAfterLastAttribute() {
    closeStyles();
    if (m_lastFg != FontColor)
        AddData(QStringLiteral("</font>"));
    // There are no change flags here, so an open span is recognised by comparing the last
    // background with the default.
    if (UseBackground && m_lastBg != Color)
        AddData(QStringLiteral("</span>"));
}

TSynExporterCleanHTML::TSynExporterCleanHTML() {
    // The replacement map is keyed by Unicode character, so each table byte is decoded first. In
    // Windows-1252 the byte 0x80 is U+20AC, which simple widening to U+0080 would miss.
    for (const auto& [name, ch] : PdfEntityTable())
        m_replace.insert(qfCodec::decode(QByteArray(1, char(ch))).at(0), QString::fromLatin1(name));
}
