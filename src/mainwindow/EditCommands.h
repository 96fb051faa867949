#pragma once
// The text transformations behind the Edit and Format menus, without any widget: each takes the text
// the command works on and returns the replacement, so the commands themselves only select, replace
// and restore the selection.
#include <QByteArrayView>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTime>

#include <optional>

namespace EditCommands {

// ---- Case ----
// Upper / lower case by the locale's rules, character by character. A character whose case form has
// another length ("ß" -> "SS") keeps its form, so the selection keeps its length.
QString UpperCase(const QString& text);
QString LowerCase(const QString& text);
// Swaps the case of every character (the program's case tables).
QString ToggleCase(const QString& text);
// "hELLO wORLD" -> "Hello World", "3RD" -> "3rd".
QString CapitalizeWords(const QString& text);
bool IsCapitalizeBreak(QChar c);

// ---- Reverse and sort ----
// The characters in reverse order; reversed line breaks (LF CR) become CR LF again.
QString ReverseText(const QString& text);
// The lines sorted without regard to case by the locale's collation, each followed by CR LF.
QString SortLines(const QString& text, const QLocale& locale = QLocale());
// The locale of the program's language (not the system's): German unless the language loaded is
// another one ("deutsch" is German; any other is taken as English).
QLocale UiLocale(const QString& languageName);
// The time as the locale writes it in its long form, without the time zone.
QString TimeText(const QTime& time, const QLocale& locale);
// Trailing white space and line breaks removed (what a sorted selection is replaced by).
QString TrimRight(const QString& text);
// Splits at CR LF, LF or CR; a trailing line break does not start another line.
QStringList SplitLines(const QString& text);

// ---- Comments ----
// The comment form of `text` for highlighter index `highlighter`; `selection` tells whether the text
// is a selection or the caret's whole line.
QString CommentText(int highlighter, const QString& text, bool selection);
// The text without the first marker pair of the highlighter that encloses it exactly; nothing when
// none fits.
std::optional<QString> UncommentText(int highlighter, const QString& text);
// Index 5 (INI): a commented selection starts at column 1 of its first line.
inline bool CommentWidensToLineStart(int highlighter) {
    return highlighter == 5;
}

// ---- HTML characters ----
struct TEntityRow {
    char16_t ch;
    const char* entity; // "&quot;"
};
// The 96 rows of the special-character conversion, in their order.
const QList<TEntityRow>& EntityTable();
// The entity of a character, empty when the table has none.
QString EntityOf(QChar c);
// Every character as "&#xHH;" (its Windows-1252 byte; a character outside the code page as its code
// point), with CR LF after each group of 80 references.
QString HexReferences(const QString& text);

// ---- Code page conversions (the text stands for Windows-1252 bytes) ----
// The characters' UTF-8 bytes shown as Windows-1252 characters ("ä" -> "Ã¤").
QString AnsiToUtf8Bytes(const QString& text);
// The reverse: the bytes read as UTF-8. Bytes that are no valid UTF-8 stay as they were, and so do
// characters that have no Windows-1252 byte.
QString Utf8BytesToAnsi(const QString& text);

// ---- Block indent ----
// Indents (or unindents) every line of `lines` by `width` columns: spaces, or one tab when `useTabs`.
QString IndentLines(const QString& text, int width, bool useTabs);
QString UnindentLines(const QString& text, int width, int tabWidth);

// ---- Undo drop-down ----
// Label of an undo item reason in the editor pack's order (0..23), empty for an unknown reason.
QString UndoReasonLabel(int reason);
struct TUndoListEntry {
    QString label;
    int steps = 0; // undo steps this entry stands for
};
// The drop-down's entries for the reasons, most recent first: repeats of the previous label merged,
// labels containing "group" left out (their steps count for the entry before them).
QList<TUndoListEntry> BuildUndoList(const QList<int>& reasonsRecentFirst);
// Undo steps for choosing entry `index` of such a list: the steps of every entry up to it.
int UndoStepsFor(const QList<TUndoListEntry>& list, int index);
// "Rückgängig 3 Aktionen".
QString UndoCountLabel(bool redo, int count);

// ---- Word count ----
struct TWordStats {
    qint64 words = 0;
    qint64 chars = 0; // with spaces
    qint64 spaces = 0;
    qint64 digits = 0;
};
// Adds one line's counts (the line without its break). A letter or digit starts a word at the line's
// start or after a character that is neither; words never run across lines.
void CountLineStats(QStringView line, TWordStats& stats);
// The same for a line in UTF-8 as the editor holds it, without decoding it first. False, and
// `stats` left alone, where the bytes are no valid UTF-8 (the caller counts the decoded text then).
bool CountUtf8LineStats(QByteArrayView line, TWordStats& stats);

// ---- Colour under the caret ----
// "#" and exactly six hexadecimal digits.
bool IsHashColourWord(const QString& word);

} // namespace EditCommands
