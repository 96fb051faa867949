/*
 * Keeps two stacks of reasons in step with the editor's own undo and redo history. An event filter
 * sees a key press or drop before the editor acts on it and leaves a reason in `m_next`. The
 * modification notification that follows takes that reason, or derives one from the change itself
 * when none was left. Undo and redo notifications move the newest entry between the stacks, and
 * the getters first drop what the editor can no longer undo or redo.
 */
#include "platform/syn/ui/SynUndoLog.h"

#include "platform/syn/ui/SynMemo.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>

namespace {

// What the user does with keys and the mouse that the notifications cannot tell apart: pasting,
// cutting, block indent and drops.
class InputWatcher : public QObject {
public:
    InputWatcher(TSynUndoLog* log, QObject* parent) : QObject(parent), m_log(log) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (!m_log)
            return false;
        if (e->type() == QEvent::Drop) {
            m_log->SetNextReason(TSynUndoLog::urDragDropInsert);
        } else if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->matches(QKeySequence::Paste))
                m_log->SetNextReason(TSynUndoLog::urPaste);
            else if (k->matches(QKeySequence::Cut))
                m_log->SetNextReason(TSynUndoLog::urDelete);
            else if (k->key() == Qt::Key_Backtab)
                m_log->SetNextReason(TSynUndoLog::urUnindent);
            else if (k->key() == Qt::Key_Tab && k->modifiers() == Qt::NoModifier && selectionSpansLines())
                m_log->SetNextReason(TSynUndoLog::urIndent);
            else
                m_log->SetNextReason(-1); // a reason a key left behind without changing anything
        }
        // The filter only observes: false lets the event go on to the editor, whose change then
        // uses up the reason.
        return false;
    }

private:
    bool selectionSpansLines() const {
        auto* memo = qobject_cast<TSynMemo*>(m_log->parent());
        if (!memo)
            return false;
        const long a = memo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
        const long b = memo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
        // Without a selection both ends are the same position, so a plain Tab is not taken for a
        // block indent.
        return memo->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(a)) !=
               memo->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(b));
    }

    QPointer<TSynUndoLog> m_log;
};

} // namespace

TSynUndoLog::TSynUndoLog(TSynMemo* memo) : QObject(memo), m_memo(memo) {
    // `Of` finds the log by this name among the memo's direct children, so both places must use
    // the same one.
    setObjectName(QStringLiteral("SynUndoLog"));
    connect(memo, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char* text, int length, int, int, int, int, int, int) {
                modified(position, type, text, length);
            });
    auto* watcher = new InputWatcher(this, this);
    memo->viewport()->installEventFilter(watcher);
    memo->installEventFilter(watcher);
}

TSynUndoLog* TSynUndoLog::Of(TSynMemo* memo, bool create) {
    if (!memo)
        return nullptr;
    if (auto* log = memo->findChild<TSynUndoLog*>(QStringLiteral("SynUndoLog"), Qt::FindDirectChildrenOnly))
        return log;
    return create ? new TSynUndoLog(memo) : nullptr;
}

void TSynUndoLog::modified(int, int type, const char* text, int length) {
    using B = QsciScintillaBase;
    if (!(type & (B::SC_MOD_INSERTTEXT | B::SC_MOD_DELETETEXT)) || !m_memo)
        return;
    if (type & B::SC_PERFORMED_USER) {
        if (!m_memo->SendScintilla(B::SCI_GETUNDOCOLLECTION)) {
            // A change the editor does not record (a whole new text): the recorded steps end here.
            m_undo.clear();
            m_redo.clear();
            m_next = -1;
            return;
        }
        // `m_next` is read only below this point, so a grouped command logs one reason however
        // many changes it makes.
        if (!(type & B::SC_STARTACTION))
            return; // part of the step already logged (coalesced typing, a grouped command)
        int reason = m_next;
        m_next = -1;
        if (reason < 0) {
            if (type & B::SC_MOD_INSERTTEXT) {
                // Only a lone break counts: "\r\n" gives urLineBreak, "\r\nabc" gives urInsert.
                const QByteArray t(text ? text : "", text ? length : 0);
                reason = (t == "\r\n" || t == "\n" || t == "\r") ? urLineBreak : urInsert;
            } else {
                reason = length > 1 ? urDelete : urDeleteAfterCursor;
            }
        }
        m_undo.append(reason);
        m_redo.clear();
    } else if ((type & B::SC_PERFORMED_UNDO) && (type & B::SC_LASTSTEPINUNDOREDO)) {
        // A step of several changes notifies for each; only the last moves the reason. Undoing
        // once from 0, 1, 5 leaves 0, 1 here and puts 5 on `m_redo`.
        if (!m_undo.isEmpty())
            m_redo.append(m_undo.takeLast());
    } else if ((type & B::SC_PERFORMED_REDO) && (type & B::SC_LASTSTEPINUNDOREDO)) {
        if (!m_redo.isEmpty())
            m_undo.append(m_redo.takeLast());
    }
}

void TSynUndoLog::sync() {
    if (!m_memo)
        return;
    // Emptying the undo history changes no text and so sends no text notification; the stacks
    // catch up here, before they are read.
    if (!m_memo->isUndoAvailable())
        m_undo.clear();
    if (!m_memo->isRedoAvailable())
        m_redo.clear();
}

QList<int> TSynUndoLog::UndoReasons() {
    sync();
    // Reversed copy: stored 0, 1 is returned as 1, 0.
    QList<int> out(m_undo.crbegin(), m_undo.crend());
    return out;
}

QList<int> TSynUndoLog::RedoReasons() {
    sync();
    QList<int> out(m_redo.crbegin(), m_redo.crend());
    return out;
}
