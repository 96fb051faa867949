/*
 * Reads an editor's text and replaces it through a transform function. Both public replace
 * functions go through replaceText, which computes the result first and touches the editor only if
 * it differs, then restores the selection by byte position.
 */
#include "tools/ui/ToolEditing.h"

#include "platform/syn/ui/SynMemo.h"

namespace {

// A byte position limited to the document and moved onto a character boundary.
long clampPosition(TSynMemo* memo, long pos) {
    const long len = memo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (pos > len)
        pos = len;
    if (pos < 0)
        pos = 0;
    // Stepping forward and back lands on the start of the character. With a two-byte character at
    // bytes 1 and 2, position 2 gives after 3 and before 1, so 1 is used; a position already on a
    // boundary comes back unchanged.
    if (pos > 0 && pos < len) {
        const long after = memo->SendScintilla(QsciScintillaBase::SCI_POSITIONAFTER, pos);
        const long before = memo->SendScintilla(QsciScintillaBase::SCI_POSITIONBEFORE, after);
        if (before != pos && before < pos)
            pos = before;
    }
    return pos;
}

} // namespace

QString EditorText(TSynMemo* memo) {
    return memo ? memo->text() : QString();
}

bool EditorTextIsBlank(TSynMemo* memo) {
    return !memo || memo->text().trimmed().isEmpty();
}

namespace {

bool replaceText(TSynMemo* memo, const TTextTransform& transform, bool alwaysWhole) {
    if (!memo || !transform)
        return false;
    const long selStart = memo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long selEnd = memo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    const bool whole = alwaysWhole || selStart == selEnd;
    const QString source = whole ? memo->text() : memo->selText();
    const std::optional<QString> result = transform(source);
    if (!result || *result == source)
        return false;

    memo->beginUpdate();
    memo->SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
    if (whole)
        memo->selectAll(true);
    memo->replaceSelectedText(*result);
    memo->SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
    // Limits are taken from the new text: a selection of 10 to 20 in a result of 15 bytes becomes
    // 10 to 15.
    const long a = clampPosition(memo, selStart);
    const long b = clampPosition(memo, selEnd);
    memo->SendScintilla(QsciScintillaBase::SCI_SETSEL, a, b);
    memo->endUpdate();
    return true;
}

} // namespace

bool ReplaceSelectionOrAll(TSynMemo* memo, const TTextTransform& transform) {
    return replaceText(memo, transform, false);
}

bool ReplaceWholeText(TSynMemo* memo, const TTextTransform& transform) {
    return replaceText(memo, transform, true);
}
