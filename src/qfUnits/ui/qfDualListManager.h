#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include <QListWidget>

// Ties a source and a destination list together: items move between them by Move (the dialog's
// buttons), a double click, the Enter key and drag and drop; within a list, Ctrl+Up/Down and
// dragging reorder (unsorted lists only). The manager does not own the lists.
class TqfDualListManager : public QObject {
    Q_OBJECT
public:
    enum TDualListType { dlDestination = 0, dlSource = 1 };

    explicit TqfDualListManager(QObject* parent = nullptr);
    ~TqfDualListManager() override;

    bool AssignDragDrop = true;
    bool AssignDblClick = true;
    bool Enabled = true;

    QListWidget* ListSource() const { return m_source; }
    QListWidget* ListDestination() const { return m_destination; }
    // Raises std::invalid_argument with ErrorSameList() when the list is already the other side;
    // null is always accepted.
    void SetListSource(QListWidget* list);
    void SetListDestination(QListWidget* list);
    static QString ErrorSameList();

    // all: every item, else the selected ones; direction 1 source → destination, 0 back.
    bool Move(bool all, int direction);
    bool MoveToOther(bool all, QListWidget* from);
    bool TransferItems(bool all, QListWidget* from, QListWidget* to);
    // Moves an item within its list; nothing for an index outside the list or equal to `from`.
    static void MoveListItem(QListWidget* list, int from, int to);

signals:
    void Click(QListWidget* list, int selIndex, int listType);
    void DblClick(QListWidget* list, int selIndex, int listType);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void setList(QPointer<QListWidget>& side, QListWidget* other, QListWidget* list);
    void hook(QListWidget* list);
    void unhook(QListWidget* list);
    QListWidget* listOf(QObject* o) const;
    QListWidget* otherOf(QListWidget* list) const;
    int typeOf(QListWidget* list) const { return list == m_source ? dlSource : dlDestination; }

    QPointer<QListWidget> m_source;
    QPointer<QListWidget> m_destination;
};
