#pragma once
#include <QObject>
#include <QPointer>

// The data module: the program's shared non-visual components (highlighters, image lists, dialogs).
// Components are looked up by name without regard to case.
class TDMLorvin : public QObject {
    Q_OBJECT

public:
    explicit TDMLorvin(QObject* parent = nullptr);
    // The component of that name (compared without case), or null.
    QObject* FindComponent(const QString& name) const;
};

extern QPointer<TDMLorvin> DMLorvin;
