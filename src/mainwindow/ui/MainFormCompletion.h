#pragma once
#include "mainwindow/CompletionLogic.h"

#include <QAbstractListModel>
#include <QFrame>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>

class QListView;
class TSynCompletionProposal;
class TSynMemo;
namespace LorvinCommands {
class TCommandHost;
}

// The entries of a proposal that match the typed prefix (filtered on the insert list), shown from
// the item list.
class TCompletionModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void SetSource(const QStringList& items, const QStringList& inserts);
    // Entries whose insert text begins with `prefix`; with `dropExact` an entry that is exactly the
    // prefix (the token being typed, which the PHP scanner found in the text) is left out.
    void SetPrefix(const QString& prefix, bool dropExact = false);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The insert text of a shown row.
    QString InsertText(int row) const;

private:
    QStringList m_items, m_inserts;
    QList<int> m_rows;
};

// Draws an item line's "\color{}", "\style{}" and "\column{}" commands: two columns, the second at
// a fixed offset.
class TCompletionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int ColumnOffset = 90;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The completion pop-up: a frameless list under the caret. The editor keeps the keyboard; the
// controller forwards the navigation keys.
class TCompletionPopup : public QFrame {
    Q_OBJECT
public:
    explicit TCompletionPopup(QWidget* parent = nullptr);
    TCompletionModel& Model() { return m_model; }
    QListView* List() const { return m_list; }
    int CurrentRow() const;
    void SetCurrentRow(int row);
    void MoveBy(int delta);
    // Height for the shown entries at the given width; a list that shows every entry has no scroll bar.
    void FitRows(int width);

private:
    TCompletionModel m_model;
    TCompletionDelegate* m_delegate = nullptr;
    QListView* m_list = nullptr;
};

// Runs completion for every editor a proposal of the data module is attached to: Ctrl+Space, the
// trigger characters, filtering while typing, and the insertion of the chosen entry.
class TCompletionController : public QObject {
    Q_OBJECT
public:
    explicit TCompletionController(QObject* parent = nullptr);
    ~TCompletionController() override;

    // The proposal attached to an editor, or null.
    static TSynCompletionProposal* ProposalOf(TSynMemo* memo);
    static Completion::TKind KindOf(const TSynCompletionProposal* p);
    // Whether completion may run (opts_UseCompProposal).
    static bool Enabled();

    // Opens the list at the caret of `memo`; false when completion is off, no proposal is attached
    // or nothing matches. `automatic`: opened by the pop-up timer after a trigger character rather
    // than asked for with the shortcut.
    bool Execute(TSynMemo* memo, bool automatic = false);
    // Whether the open list was opened by the timer, and whether the user moved in it since.
    bool OpenedAutomatically() const { return m_automatic; }
    bool UserMoved() const { return m_moved; }
    // Inserts the entry of the shown row (the current one when -1) and closes the list.
    void Accept(int row = -1);
    void Close();
    bool IsOpen() const;
    TCompletionPopup* Popup() const { return m_popup; }
    // Re-reads the token at the caret and filters the list; closes it when the caret left the token.
    void Refilter();

protected:
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    void triggerTimeout();
    void moveBy(int delta);
    // Whether an end-of-token character completes with the selected entry.
    bool endCharCompletes() const;
    void setPrefix(const QString& prefix);

    QPointer<TCompletionPopup> m_popup;
    QPointer<TSynMemo> m_memo;
    QPointer<TSynCompletionProposal> m_proposal;
    int m_line = 0;       // caret line (1-based) when the list opened
    int m_tokenStart = 0; // 0-based column where the replaced token starts
    bool m_automatic = false;
    bool m_moved = false;
    QTimer m_trigger;
    QPointer<TSynMemo> m_triggerMemo;
    long m_triggerCaret = -1;
};

// Sets scan-PHP-variables and the pop-up interval of every proposal of the data module from the
// settings store ([CompletionProposal] ScanPHP, Interval; 200 ms when the interval is missing or not
// a positive number).
void ApplyCompletionSettings();

// The completion controller of the running program (null before ConnectCompletionActions).
TCompletionController* CompletionController();
void ConnectCompletionActions(LorvinCommands::TCommandHost& host);
