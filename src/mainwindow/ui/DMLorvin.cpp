#include "mainwindow/ui/DMLorvin.h"

QPointer<TDMLorvin> DMLorvin;

TDMLorvin::TDMLorvin(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("DMLorvin"));
}

QObject* TDMLorvin::FindComponent(const QString& name) const {
    const auto all = findChildren<QObject*>();
    for (QObject* o : all) {
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return o;
    }
    return nullptr;
}
