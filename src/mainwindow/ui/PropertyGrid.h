#pragma once
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

// A small property grid: categories with items below them, each item a name and a value. Values are
// edited in place with a line edit (integer and float items filtered), an editable drop-down list or
// a check box (yes/no items).
class TPropertyGrid : public QTreeView {
    Q_OBJECT
public:
    enum TItemType { itText, itInteger, itFloat, itList, itBoolean };
    enum TRole { TypeRole = Qt::UserRole + 1, ListRole, DescriptionRole, NameRole, CategoryRole };

    explicit TPropertyGrid(QWidget* parent = nullptr);

    void Clear();
    // Shows nothing but keeps the rows, so the same categories and items can come back at little
    // cost (ShowContent, or any AddCategory). A hidden grid counts no categories.
    void HideContent();
    void ShowContent();
    bool ContentHidden() const { return m_hidden; }
    void SetCategoryCaption(int category, const QString& caption);
    // A category row (spanning both columns); returns its row.
    int AddCategory(const QString& caption, bool expanded);
    void SetCategoryExpanded(int category, bool expanded);
    void AddItem(int category, const QString& name, const QString& value, TItemType type,
                 const QString& description, const QStringList& values = {});
    // Sets the value of an existing item without reporting a change; false when there is none.
    bool SetValue(int category, const QString& name, const QString& value);
    QString Value(int category, const QString& name) const;
    int CategoryCount() const;
    QString CategoryCaption(int category) const;
    int ItemCount(int category) const;

    // Update lock: nests; while it holds, changes are not reported and the view does not repaint.
    void BeginUpdate();
    void EndUpdate();
    bool Locked() const { return m_lock > 0; }
    void SetReadOnly(bool on);
    bool ReadOnly() const { return m_readOnly; }
    // The description of the selected item (the grid's hint).
    QString Hint() const { return m_hint; }

    // Edits an item as the user would (tests and the delegate use it): the value is filtered for the
    // item's type and reported when it changed.
    void EditValue(int category, const QString& name, const QString& value);

    QStandardItemModel& Model() { return m_model; }

signals:
    void ValueChanged(const QString& category, const QString& name, const QString& value);
    void HintChanged(const QString& hint);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QStandardItem* find(int category, const QString& name) const;
    void itemChanged(QStandardItem* item);
    void fitColumns();

    QStandardItemModel m_model;
    int m_lock = 0;
    bool m_readOnly = false;
    bool m_hidden = false;
    int m_nameWidth = 0; // the widest item name shown
    bool m_nameWidthChanged = false;
    QString m_hint;
};

class TPropertyDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
