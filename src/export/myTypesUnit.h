#pragma once
#include "platform/syn/SynExport.h"

// HTML body markup with lower-case tags (<font color=...>, <b>, <i>, <u>, <strike>, <span>) and no
// document head. The PDF export feeds the clean variant's lines to the PDF writer, which reads these
// tags as its inline commands. The tag rules are kept exactly, also where they do not balance: the
// PDF writer relies on them.
class TSynExporterPlainHTML : public TSynCustomExporter {
public:
    TSynExporterPlainHTML();
    QByteArray Bytes() const override;
    QString MimeType() const override { return QStringLiteral("text/html"); }
    QString FormatName() const override { return QStringLiteral("HTML"); }
    QString DefaultSuffix() const override { return QStringLiteral("html"); }
    // "fs03" of the size steps; kept for callers that ask.
    int HTMLFontSize = 3;
    QString DefaultFilter = QStringLiteral("HTML Documents (*.htm;*.html)|*.htm;*.html");

protected:
    void FormatBeforeFirstAttribute(bool bgChanged, bool fgChanged, bool styleChanged) override;
    void FormatAttributeDone(bool bgChanged, bool fgChanged, bool styleChanged) override;
    void FormatAttributeInit(bool bgChanged, bool fgChanged, bool styleChanged) override;
    void FormatAfterLastAttribute() override;

private:
    void openSpan();
    void openFont();
    void openStyles();
    void closeStyles();
};

// The plain exporter with the characters of the PDF writer's entity table written as entities.
class TSynExporterCleanHTML : public TSynExporterPlainHTML {
public:
    TSynExporterCleanHTML();
};

// `"#RRGGBB"`, quotes included.
QString HtmlColourText(const QColor& c);
