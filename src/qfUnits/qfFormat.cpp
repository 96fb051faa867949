#include "qfUnits/qfFormat.h"

TFormatArg TFormatArg::fromVariant(const QVariant& v) { return TFormatArg(v.toString()); }

QString qfFormat(const QString& templ, const TFormatArgs&) { return templ; }

QString qfFormat(const QString& templ, const QVariantList& args) {
    TFormatArgs list;
    for (const QVariant& v : args)
        list.append(TFormatArg::fromVariant(v));
    return qfFormat(templ, list);
}
