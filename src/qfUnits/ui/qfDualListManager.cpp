/*
 * Keeps two list widgets connected by listening to their signals and filtering their events, and
 * turns double clicks, keys and drops into item moves. Moves between the lists end in
 * TransferItems, moves within one list in MoveListItem. The lists are held by QPointer, so one
 * that is destroyed elsewhere reads as null and its operations do nothing. Enabled is checked at
 * the time of each action, while AssignDragDrop is read when a list is attached.
 */
#include "qfUnits/ui/qfDualListManager.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QListWidget>

#include <stdexcept>

TqfDualListManager::TqfDualListManager(QObject* parent) : QObject(parent) {}

TqfDualListManager::~TqfDualListManager() {
    unhook(m_source);
    unhook(m_destination);
}

QString TqfDualListManager::ErrorSameList() {
    return QStringLiteral("Die Source Liste darf nicht die Destination Liste sein.");
}

void TqfDualListManager::SetListSource(QListWidget* list) {
    setList(m_source, m_destination, list);
}

void TqfDualListManager::SetListDestination(QListWidget* list) {
    setList(m_destination, m_source, list);
}

// `side` refers to the member to change and `other` is the opposite one. Since a list can't be on
// both sides, swapping two lists means setting one side to null first.
void TqfDualListManager::setList(QPointer<QListWidget>& side, QListWidget* other, QListWidget* list) {
    if (list && list == other)
        throw std::invalid_argument(ErrorSameList().toStdString());
    if (list == side)
        return;
    unhook(side);
    side = list;
    hook(list);
}

void TqfDualListManager::hook(QListWidget* list) {
    if (!list)
        return;
    connect(list, &QListWidget::itemClicked, this, [this, list](QListWidgetItem*) {
        if (Enabled)
            emit Click(list, list->currentRow(), typeOf(list));
    });
    connect(list, &QListWidget::itemDoubleClicked, this, [this, list](QListWidgetItem*) {
        // The move comes before the signal and takes all selected items, so the row sent with
        // DblClick is the current row after the move.
        if (AssignDblClick)
            MoveToOther(false, list);
        if (Enabled)
            emit DblClick(list, list->currentRow(), typeOf(list));
    });
    // Key events reach the list itself while drag and drop events reach its viewport, so both need
    // the filter.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    // Changing AssignDragDrop later doesn't affect an attached list, and setting the same list
    // again returns early. Setting null and then the list applies the new value.
    if (AssignDragDrop) {
        list->setDragEnabled(true);
        list->setAcceptDrops(true);
        list->viewport()->setAcceptDrops(true);
        list->setDragDropMode(QAbstractItemView::DragDrop);
        list->setDefaultDropAction(Qt::CopyAction);
    } else {
        list->setDragEnabled(false);
        list->setDragDropMode(QAbstractItemView::NoDragDrop);
    }
}

void TqfDualListManager::unhook(QListWidget* list) {
    if (!list)
        return;
    // Removes every connection from the list to this object, including the lambdas, which have it
    // as their context.
    disconnect(list, nullptr, this, nullptr);
    list->removeEventFilter(this);
    list->viewport()->removeEventFilter(this);
}

// Maps a filtered object back to its list, whether the event came to the list or to its viewport.
// Null means the object belongs to neither side.
QListWidget* TqfDualListManager::listOf(QObject* o) const {
    for (QListWidget* l : {m_source.data(), m_destination.data()})
        if (l && (o == l || o == l->viewport()))
            return l;
    return nullptr;
}

QListWidget* TqfDualListManager::otherOf(QListWidget* list) const {
    if (list == m_source)
        return m_destination;
    if (list == m_destination)
        return m_source;
    return nullptr;
}

// A direction other than 0 or 1 moves nothing and returns false.
bool TqfDualListManager::Move(bool all, int direction) {
    if (direction == 1)
        return TransferItems(all, m_source, m_destination);
    if (direction == 0)
        return TransferItems(all, m_destination, m_source);
    return false;
}

bool TqfDualListManager::MoveToOther(bool all, QListWidget* from) {
    QListWidget* to = otherOf(from);
    if (!from || !to || !m_source || !m_destination)
        return false;
    return TransferItems(all, from, to);
}

bool TqfDualListManager::TransferItems(bool all, QListWidget* from, QListWidget* to) {
    if (!Enabled || !from || !to || from == to)
        return false;
    bool moved = false;
    // The index advances only past items that stay, because takeItem shifts the following rows up.
    // With rows 0 and 1 of three selected, both are taken at index 0, and the third item is then
    // checked there too.
    for (int i = 0; i < from->count();) {
        QListWidgetItem* item = from->item(i);
        if (all || item->isSelected()) {
            // The item travels whole, with the data it carries.
            item = from->takeItem(i);
            item->setSelected(false);
            to->addItem(item);
            moved = true;
        } else {
            ++i;
        }
    }
    return moved;
}

// `to` is the row the item has afterwards. Moving row 0 of A B C D to 2 first leaves B C D, and
// inserting at 2 gives B C A D. Sorting isn't checked here, so callers must do that.
void TqfDualListManager::MoveListItem(QListWidget* list, int from, int to) {
    if (!list || from == to || from < 0 || from >= list->count() || to < 0 || to >= list->count())
        return;
    QListWidgetItem* item = list->takeItem(from);
    list->insertItem(to, item);
    list->setCurrentRow(to);
    // In these modes the moved item is selected explicitly, so that a following transfer still
    // includes it.
    if (list->selectionMode() == QAbstractItemView::MultiSelection ||
        list->selectionMode() == QAbstractItemView::ExtendedSelection)
        item->setSelected(true);
}

// Returning true keeps the event from the list. While Enabled is false, Qt's normal handling
// applies.
bool TqfDualListManager::eventFilter(QObject* watched, QEvent* e) {
    QListWidget* list = listOf(watched);
    if (!list || !Enabled)
        return QObject::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            MoveToOther(false, list);
            // Consumed even if nothing was selected, so Enter doesn't travel on to the default
            // button of a dialog.
            return true;
        }
        if (k->modifiers() & Qt::ControlModifier) {
            if ((k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) && !list->isSortingEnabled()) {
                const int cur = list->currentRow();
                // At the ends this asks for row -1 or count(), which MoveListItem ignores. The key
                // is consumed all the same.
                MoveListItem(list, cur, k->key() == Qt::Key_Up ? cur - 1 : cur + 1);
                return true;
            }
            if (k->key() == Qt::Key_A && list->selectionMode() != QAbstractItemView::SingleSelection) {
                list->selectAll();
                return true;
            }
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* d = static_cast<QDragMoveEvent*>(e);
        auto* src = qobject_cast<QListWidget*>(d->source());
        bool accept = false;
        if (src == list) {
            // Reordering: unsorted lists, one item, onto another existing item.
            const QListWidgetItem* target = list->itemAt(d->position().toPoint());
            // Entering is accepted without a target, since the pointer may come in over empty
            // space and Qt sends no move events after a refused enter.
            accept = !list->isSortingEnabled() && list->selectedItems().size() <= 1 && list->currentItem() &&
                     (e->type() == QEvent::DragEnter || (target && target != list->currentItem()));
        } else if (src && src == otherOf(list)) {
            accept = !src->selectedItems().isEmpty();
        }
        if (accept) {
            d->setDropAction(Qt::CopyAction);
            d->accept();
        } else {
            d->ignore();
        }
        // The list's own drag handling would otherwise decide again and could overrule this
        // answer.
        return true;
    }
    case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(e);
        auto* src = qobject_cast<QListWidget*>(d->source());
        // A drop on empty space of the same list has no target row and leaves the order as it is.
        if (src == list) {
            if (QListWidgetItem* target = list->itemAt(d->position().toPoint()))
                MoveListItem(list, list->currentRow(), list->row(target));
        } else if (src && src == otherOf(list)) {
            TransferItems(false, src, list);
        }
        // Copy, so the dragging list does not remove anything itself afterwards: the items are
        // already where they belong.
        d->setDropAction(Qt::CopyAction);
        d->accept();
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, e);
}
