#pragma once
#include <QList>
#include <QObject>
#include <QPointer>

class TSynMemo;

// Why each step of an editor's undo stack was made, kept beside Scintilla's own stack (which knows
// no reasons). It follows the editor's modification notifications: a user change that starts a new
// undo step pushes a reason, an undone step moves its reason to the redo side and back. Commands say
// why they change the text with SetNextReason before they do it; plain typing is "insert", a line
// break "line break", a deletion "delete".
class TSynUndoLog : public QObject {
    Q_OBJECT
public:
    // Reasons in the classic editor's order (labels in EditCommands::UndoReasonLabel).
    enum TReason : int {
        urInsert = 0,
        urPaste = 1,
        urDragDropInsert = 2,
        urDeleteAfterCursor = 3,
        urDelete = 4,
        urLineBreak = 5,
        urIndent = 6,
        urUnindent = 7,
        urWhiteSpaceAdd = 23
    };

    explicit TSynUndoLog(TSynMemo* memo);

    // The log of an editor, made on first use when `create` is set.
    static TSynUndoLog* Of(TSynMemo* memo, bool create = true);

    // The reason of the next undo step the editor starts (one step only).
    void SetNextReason(int reason) { m_next = reason; }

    // Most recent first. Emptied when the editor can no longer undo (redo).
    QList<int> UndoReasons();
    QList<int> RedoReasons();

private:
    void modified(int position, int type, const char* text, int length);
    void sync();

    QPointer<TSynMemo> m_memo;
    QList<int> m_undo; // oldest first
    QList<int> m_redo; // oldest undone last
    int m_next = -1;
};
