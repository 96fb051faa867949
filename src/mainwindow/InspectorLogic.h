#pragma once
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// What the property inspector reads from and writes into a text, without an editor or a grid. Lines
// are numbered from 0; a text is given as a line count and a function that returns one line, so a
// large document is never copied whole.
namespace Inspector {

using TLineFn = std::function<QString(int)>;

struct TLines {
    int count = 0;
    TLineFn line;
    static TLines Of(const QStringList& l) {
        return {int(l.size()), [&l](int i) { return l.at(i); }};
    }
};

// One change to the text: replace, remove or insert one line.
struct TLineEdit {
    enum TKind { None, Replace, Remove, Insert } kind = None;
    int line = -1; // the line replaced or removed, or the line the new one goes before
    QString text;
};
// Applies an edit to a line list (tests and the INI copy).
void ApplyEdit(QStringList& lines, const TLineEdit& edit);

// ---- CSS ----
struct TCssRule {
    bool found = false;
    QString selector;
    QString body;
    int first = -1, last = -1;
};
// The rule around the caret line: found only when the caret stands between the line holding "{"
// and the line holding "}" (a one-line rule or the "}" line itself shows nothing).
TCssRule CssRuleAt(const TLines& text, int caretLine);
// The same rule found in the editor's own UTF-8 buffer, or in a window of it, without copying the
// text: `window` holds the bytes from document offset `base` on, `caret` is a document offset inside
// it. The walk follows the line rules of CssRuleAt (lines end at LF, CR LF or CR).
struct TCssRuleSpan {
    enum TState { Outside, Found, NeedMore } state = Outside;
    // Found: [start, end) runs from the start of the line before the rule's "{" line (the "{" line
    // itself when it is the first) to the end of the "}" line, in document offsets; `caretLine` is
    // the caret's line counted from the first line of that range.
    qsizetype start = -1, end = -1;
    int caretLine = -1;
};
// NeedMore: the walk reached an edge of the window that is not an edge of the document
// (`documentLength` is the whole buffer's length).
TCssRuleSpan CssRuleSpanAt(QByteArrayView window, qsizetype base, qsizetype documentLength, qsizetype caret);
// The walk over a document of `length` bytes read through `read` (from, count → the bytes), starting
// with a window of `window` bytes around the caret and widening it while the rule runs past its edges.
TCssRuleSpan CssRuleSpanOf(qsizetype length, qsizetype caret,
                           const std::function<QByteArrayView(qsizetype from, qsizetype count)>& read,
                           qsizetype window = 4096);
// The rule of a span's bytes (as CssRuleAt on their lines).
TCssRule CssRuleOfSpan(QByteArrayView bytes, int caretLine);
// The declarations of a rule body as (name, value): the name in lower case without blanks, the value
// after the first ":" trimmed, its case kept.
QList<QPair<QString, QString>> CssDeclarations(const QString& body);
// Sets (or, for a blank value, clears) property `name` of the rule around the caret line. Only a
// declaration of exactly that name is touched; a missing one is added before the rule's "}" line.
TLineEdit CssWriteBack(const TLines& text, int caretLine, const QString& name, const QString& value);

// ---- XSL / XML ----
// The tag around the caret (0-based column) in a line: from the nearest "<" left of the caret to the
// first ">" after it outside quoted values; empty when the caret is not inside a tag or it has no end.
QString XslTagAt(const QString& line, int column);
// An attribute value as it reads: the XML character references &lt; &gt; &quot; &apos; &amp; resolved.
QString XslUnescape(const QString& value);
// Whether a tag is one the XSL view shows ("xsl:" or "xml" in it).
bool XslIsContext(const QString& tag);
// The element name without prefix: "<xsl:value-of select=..>" gives "value-of".
QString XslElementName(const QString& tag);
// The attributes name="value" or name='value' of a tag, in order.
QList<QPair<QString, QString>> XslAttributes(const QString& tag);
struct TXslEdit {
    bool ok = false;
    QString line; // the new caret line
    QString tag;  // the new tag (the view's context)
    int tagStart = 0;
};
// Sets attribute `name` of the tag around the caret to `value` (as typed; written in double quotes with
// "&", "<" and `"` as references), or removes it when `value` is empty.
TXslEdit XslWriteBack(const QString& line, int column, const QString& name, const QString& value);

// ---- INI ----
// The line of the section header at or above the caret line, -1 when none; `name` gets its name.
int IniSectionAt(const TLines& text, int caretLine, QString* name);
struct TIniEntry {
    QString name, value;
    int line = -1;
};
// The keys of the section whose header is at `headerLine` (blank and ";" lines skipped).
QList<TIniEntry> IniEntries(const TLines& text, int headerLine);
// Writes key = value into the section at `headerLine`: the key's own line is changed (text before its
// "=" kept); a missing key is added after the section's last entry.
TLineEdit IniWriteBack(const TLines& text, int headerLine, const QString& key, const QString& value);

// ---- Values ----
// Integer items: an optional leading "-" and the digits, as a number ("0" when there are none).
QString FilterInteger(const QString& text);
// Float items: the characters "-,.0123456789" alone.
QString FilterFloat(const QString& text);
// "[a,b,,c]" gives a, b, c; empty when the text is not a list.
QStringList ValueList(const QString& typeText);

} // namespace Inspector
