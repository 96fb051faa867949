/*
 * Keeps name/value rows in a two-column item model, with categories as top-level rows, and lets
 * the user edit column 1 through a delegate. What an item is (type, choices, name, category) sits
 * in roles on its value cell, so the delegate and the change report need only that cell. User
 * edits go from the delegate's setModelData into the model, then through itemChanged out as
 * ValueChanged. Changes made by the program run between BeginUpdate and EndUpdate, whose counter
 * silences that report and puts off repainting and column fitting until the outermost pair closes.
 */
#include "mainwindow/ui/PropertyGrid.h"

#include "mainwindow/InspectorLogic.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <algorithm>

TPropertyGrid::TPropertyGrid(QWidget* parent) : QTreeView(parent) {
    setObjectName(QStringLiteral("Inspector"));
    m_model.setColumnCount(2);
    setModel(&m_model);
    // The view does not take ownership of a delegate, so the grid is passed as parent to have it
    // deleted along with it.
    setItemDelegate(new TPropertyDelegate(this));
    header()->hide();
    header()->setSectionResizeMode(0, QHeaderView::Interactive);
    header()->setStretchLastSection(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideMiddle);
    setColumnWidth(0, 110);
    setAlternatingRowColors(true);
    setIndentation(12);
    setRootIsDecorated(true);
    // One click on a value opens its editor. Names and category rows stay fixed because their
    // items are set not editable.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setUniformRowHeights(true);
    connect(&m_model, &QStandardItemModel::itemChanged, this, &TPropertyGrid::itemChanged);
    // The current cell may be in either column, but the description is stored on the name cell, so
    // the lookup goes to column 0 of the same row. An invalid index yields an empty description
    // and so clears the hint.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& cur) {
        const QString d = cur.isValid()
                              ? m_model.index(cur.row(), 0, cur.parent()).data(DescriptionRole).toString()
                              : QString();
        // The same description again, or none, clears the hint.
        m_hint = d == m_hint ? QString() : d;
        setToolTip(m_hint);
        emit HintChanged(m_hint);
    });
}

void TPropertyGrid::resizeEvent(QResizeEvent* e) {
    QTreeView::resizeEvent(e);
    fitColumns();
}

void TPropertyGrid::fitColumns() {
    // The names get the width their longest one needs, as far as the values keep a column of their
    // own; the values take the rest, so nothing scrolls sideways.
    const int want = m_nameWidth + 2 * indentation() + 8;
    const int room = viewport()->width();
    // The upper bound is itself held at 60 or more because std::clamp needs its low bound not
    // above its high one. With a longest name of 100 pixels and an indentation of 12, want is 132:
    // a view 300 wide gives 132, one 150 wide gives 110, and one 80 wide gives 60.
    setColumnWidth(0, std::clamp(want, 60, std::max(60, room - 40)));
    horizontalScrollBar()->setValue(0);
}

void TPropertyGrid::Clear() {
    BeginUpdate();
    // Without this reset a long name from the old content would keep the column wide, since
    // AddItem only ever raises the value.
    m_nameWidth = 0;
    // Clears the hidden flag before the rows go, otherwise CategoryCount would keep answering 0
    // for the content added next.
    ShowContent();
    m_model.removeRows(0, m_model.rowCount());
    m_hint.clear();
    EndUpdate();
}

void TPropertyGrid::HideContent() {
    if (m_hidden)
        return;
    BeginUpdate();
    // Dropping the current cell runs the currentChanged handler, so listeners get an empty
    // HintChanged before the rows disappear.
    setCurrentIndex(QModelIndex());
    for (int r = 0; r < m_model.rowCount(); ++r)
        setRowHidden(r, QModelIndex(), true);
    m_hidden = true;
    m_hint.clear();
    EndUpdate();
}

void TPropertyGrid::ShowContent() {
    if (!m_hidden)
        return;
    for (int r = 0; r < m_model.rowCount(); ++r)
        setRowHidden(r, QModelIndex(), false);
    m_hidden = false;
}

void TPropertyGrid::SetCategoryCaption(int category, const QString& caption) {
    if (QStandardItem* c = m_model.item(category); c && c->text() != caption)
        c->setText(caption);
}

int TPropertyGrid::AddCategory(const QString& caption, bool expanded) {
    // Rows kept by HideContent come back first, so the new category is appended after them and its
    // row number counts them too.
    ShowContent();
    auto* cat = new QStandardItem(caption);
    cat->setEditable(false);
    QFont f = font();
    f.setBold(true);
    cat->setFont(f);
    auto* filler = new QStandardItem;
    filler->setEditable(false);
    m_model.appendRow({cat, filler});
    // This row number is the handle by which the other methods address the category. It stays
    // right as long as rows are only appended, and ends with Clear.
    const int row = m_model.rowCount() - 1;
    setFirstColumnSpanned(row, QModelIndex(), true);
    setExpanded(cat->index(), expanded);
    return row;
}

void TPropertyGrid::SetCategoryExpanded(int category, bool expanded) {
    // Only a change: asking the view again costs it a timer each time.
    if (QStandardItem* c = m_model.item(category); c && isExpanded(c->index()) != expanded)
        setExpanded(c->index(), expanded);
}

// Adds a row below an existing category; an unknown category number adds nothing. Names are not
// checked for duplicates, and find returns the first match, so a second item of the same name in
// one category cannot be reached by SetValue, Value or EditValue.
void TPropertyGrid::AddItem(int category, const QString& name, const QString& value, TItemType type,
                            const QString& description, const QStringList& values) {
    QStandardItem* cat = m_model.item(category);
    if (!cat)
        return;
    BeginUpdate();
    if (const int w = fontMetrics().horizontalAdvance(name); w > m_nameWidth) {
        m_nameWidth = w;
        // Only noted here; EndUpdate does the fitting. A caller that wraps many AddItem calls in
        // its own update lock therefore pays for one fit instead of one for each wider name.
        m_nameWidthChanged = true;
    }
    auto* n = new QStandardItem(name);
    n->setEditable(false);
    n->setData(description, DescriptionRole);
    auto* v = new QStandardItem;
    v->setData(int(type), TypeRole);
    v->setData(values, ListRole);
    // Name and category are copied onto the value cell so that itemChanged can report them without
    // searching the tree.
    v->setData(name, NameRole);
    v->setData(cat->text(), CategoryRole);
    if (type == itBoolean) {
        v->setCheckable(true);
        v->setEditable(false);
        // A yes/no item has no text, only a check state. "yes" in any case checks it, and every
        // other text, the empty one included, leaves it unchecked.
        v->setCheckState(value.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ? Qt::Checked
                                                                                       : Qt::Unchecked);
    } else {
        v->setText(value);
    }
    cat->appendRow({n, v});
    EndUpdate();
    const bool wasExpanded = isExpanded(cat->index());
    if (wasExpanded)
        setExpanded(cat->index(), true);
}

QStandardItem* TPropertyGrid::find(int category, const QString& name) const {
    QStandardItem* cat = m_model.item(category);
    if (!cat)
        return nullptr;
    for (int r = 0; r < cat->rowCount(); ++r)
        if (cat->child(r, 0)->text() == name)
            return cat->child(r, 1);
    return nullptr;
}

bool TPropertyGrid::SetValue(int category, const QString& name, const QString& value) {
    QStandardItem* v = find(category, name);
    if (!v)
        return false;
    // The lock makes itemChanged return early, which is what keeps this path silent where
    // EditValue reports.
    BeginUpdate();
    if (v->data(TypeRole).toInt() == itBoolean)
        v->setCheckState(value.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ? Qt::Checked
                                                                                       : Qt::Unchecked);
    else if (v->text() != value)
        v->setText(value);
    EndUpdate();
    return true;
}

QString TPropertyGrid::Value(int category, const QString& name) const {
    QStandardItem* v = find(category, name);
    if (!v)
        return {};
    if (v->data(TypeRole).toInt() == itBoolean)
        return v->checkState() == Qt::Checked ? QStringLiteral("yes") : QStringLiteral("no");
    return v->text();
}

int TPropertyGrid::CategoryCount() const {
    return m_hidden ? 0 : m_model.rowCount();
}

QString TPropertyGrid::CategoryCaption(int category) const {
    QStandardItem* c = m_model.item(category);
    return c ? c->text() : QString();
}

int TPropertyGrid::ItemCount(int category) const {
    QStandardItem* c = m_model.item(category);
    return c ? c->rowCount() : 0;
}

// Only the step from 0 to 1 switches painting off. When AddItem runs inside a caller's lock the
// counter goes 1, 2, 1, and the view stays frozen until the caller's own EndUpdate.
void TPropertyGrid::BeginUpdate() {
    if (m_lock++ == 0)
        setUpdatesEnabled(false);
}

void TPropertyGrid::EndUpdate() {
    // A call without a matching BeginUpdate is ignored, so the counter cannot go negative.
    if (m_lock > 0 && --m_lock == 0) {
        if (m_nameWidthChanged) {
            m_nameWidthChanged = false;
            fitColumns();
        }
        setUpdatesEnabled(true);
    }
}

void TPropertyGrid::SetReadOnly(bool on) {
    m_readOnly = on;
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers : QAbstractItemView::AllEditTriggers);
}

// Takes no update lock, so a changed value reaches itemChanged and is reported, unless the caller
// holds a lock. Nothing happens for an unknown item or a read-only grid.
void TPropertyGrid::EditValue(int category, const QString& name, const QString& value) {
    QStandardItem* v = find(category, name);
    if (!v || m_readOnly)
        return;
    const int type = v->data(TypeRole).toInt();
    if (type == itBoolean) {
        v->setCheckState(value.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ? Qt::Checked
                                                                                       : Qt::Unchecked);
        return;
    }
    QString text = value;
    // An emptied integer field stays empty instead of going through the filter; setModelData keeps
    // the same exception.
    if (type == itInteger && !text.isEmpty())
        text = Inspector::FilterInteger(text);
    else if (type == itFloat)
        text = Inspector::FilterFloat(text);
    if (text != v->text())
        v->setText(text);
}

void TPropertyGrid::itemChanged(QStandardItem* item) {
    // Lets through value cells of items only: category rows have no parent, and names are in
    // column 0.
    if (m_lock > 0 || item->column() != 1 || !item->parent())
        return;
    QString value = item->text();
    if (item->data(TypeRole).toInt() == itBoolean)
        value = item->checkState() == Qt::Checked ? QStringLiteral("yes") : QStringLiteral("no");
    emit ValueChanged(item->data(CategoryRole).toString(), item->data(NameRole).toString(), value);
}

// ---- Delegate -------------------------------------------------------------------------------------------

QWidget* TPropertyDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex& index) const {
    const int type = index.data(TPropertyGrid::TypeRole).toInt();
    if (type == TPropertyGrid::itList) {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        box->addItems(index.data(TPropertyGrid::ListRole).toStringList());
        return box;
    }
    auto* edit = new QLineEdit(parent);
    if (type == TPropertyGrid::itInteger)
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), edit));
    else if (type == TPropertyGrid::itFloat)
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-,.0-9]*")), edit));
    return edit;
}

void TPropertyDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString v = index.data(Qt::DisplayRole).toString();
    if (auto* box = qobject_cast<QComboBox*>(editor))
        box->setCurrentText(v);
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(v);
}

void TPropertyDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const {
    QString v;
    if (auto* box = qobject_cast<QComboBox*>(editor))
        v = box->currentText();
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        v = edit->text();
    const int type = index.data(TPropertyGrid::TypeRole).toInt();
    if (type == TPropertyGrid::itInteger && !v.isEmpty())
        v = Inspector::FilterInteger(v);
    else if (type == TPropertyGrid::itFloat)
        v = Inspector::FilterFloat(v);
    // Closing the editor without a real change leaves the model alone, so no ValueChanged follows.
    // The comparison comes after filtering, so input that filters back to the old text counts as
    // unchanged.
    if (v != index.data(Qt::DisplayRole).toString())
        model->setData(index, v, Qt::EditRole);
}
