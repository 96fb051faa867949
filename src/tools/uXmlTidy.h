#pragma once
#include <QString>

// The XML reformatter: one element per line, indented by `indent` per level. Whitespace-only text
// between elements is dropped; everything else (comments, processing instructions, CDATA sections,
// the document type declaration, entity references, attributes) stays exactly as written. An element
// with text of its own (mixed content) or with nothing but white space inside is copied as written,
// so no character of the document's data changes.
//
// The text may be a whole document or a fragment (several top-level elements, text between them):
// it is read as if inside one wrapper element. Text that is not well-formed is not reformatted.
struct TXmlTidyResult {
    bool ok = false;
    QString text; // the reformatted text (ok)
    int line = 0; // where the error is, 1-based (not ok)
    int column = 0;
    QString message; // what is wrong (not ok)
};
TXmlTidyResult FormatXml(const QString& text, const QString& indent = QStringLiteral("  "),
                         const QString& lineBreak = QStringLiteral("\r\n"));
