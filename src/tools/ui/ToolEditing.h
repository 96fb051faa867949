#pragma once
#include <QString>

#include <functional>
#include <optional>

class TSynMemo;

// The code tools' one way of changing an editor's text. The selection, or the whole text when nothing
// is selected, is handed to `transform`; its answer replaces that text as one undo step, and the old
// selection's start and end are set again (limited to the new text). No answer (std::nullopt), or an
// answer equal to the text, leaves the editor as it was, without an undo step. Returns whether the
// text changed.
using TTextTransform = std::function<std::optional<QString>(const QString& text)>;
bool ReplaceSelectionOrAll(TSynMemo* memo, const TTextTransform& transform);
// The same for the whole text, whatever is selected (the selection is kept as far as it can be).
bool ReplaceWholeText(TSynMemo* memo, const TTextTransform& transform);

// The whole text as one string with CR LF line breaks (how the editor holds it).
QString EditorText(TSynMemo* memo);

// True when the editor's text holds nothing but blanks and line breaks.
bool EditorTextIsBlank(TSynMemo* memo);
