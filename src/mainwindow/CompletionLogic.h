#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// What happens to the text when a completion entry is chosen, without an editor: the pop-up and the
// tests both go through these functions.
namespace Completion {

// How a proposal prepares its insert texts.
enum class TKind {
    Plain,  // CSS and PHP: the insert text goes in as it stands
    Markup, // HTML and XSL: "|" (closing part) and the caret marker
    Script, // Pascal and JavaScript: additionally "\" for a line break
};

// The caret marker of the insert lists (two characters, Windows-1252 0xBB 0xAB).
inline const QString& CaretMarker() {
    static const QString m = QString::fromUtf8("\xC2\xBB\xC2\xAB");
    return m;
}

// The column (0-based) where the token left of `column` starts: the run of characters up to white
// space or one of `endChars`. Equal to `column` when the character before the caret ends a token.
int TokenStart(const QString& line, int column, const QString& endChars);

// Indexes of the insert texts that begin with `prefix` (without regard to case), in list order. An
// empty prefix matches every entry.
QList<int> FilterByPrefix(const QStringList& inserts, const QString& prefix);

// A document line-by-line, the caret in 0-based line and column.
struct TEdit {
    QStringList lines;
    int line = 0;
    int column = 0;
};

// Chooses `insert` at the caret of `before`: the token left of the caret (per `endChars`) is replaced,
// closing part, line breaks and caret marker are handled for `kind`. The result's caret is where the
// editor's caret ends.
TEdit Apply(const TEdit& before, const QString& insert, TKind kind, const QString& endChars);

// The pop-up interval from the stored text: a whole number of milliseconds from 1 up; anything else
// (missing, not a number, 0 or less) gives 200.
int IntervalFromSetting(const QString& value);

// The parts of an item line for display: text runs with their colour, bold/italic/underline state and
// column (0 or 1). Unknown commands are dropped, unknown colours keep the previous one.
struct TRun {
    QString text;
    QString color; // as written ("clGreen", "$BBGGRR", "#RRGGBB"), empty for the default
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int column = 0;
};
QList<TRun> ParseItemMarkup(const QString& item);
// The shown text of an item line, without its commands (columns separated by a blank).
QString PlainItemText(const QString& item);
// #RRGGBB for the colour names and "$BBGGRR" forms the lists use; empty when unknown.
QString ColorToHtml(const QString& color);

} // namespace Completion
