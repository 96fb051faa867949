#pragma once
#include "platform/shell/qfIconStuff.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// The association rows of the options dialog: each row is a key of the file-type table whose masks
// may be associated with this program on the desktop.

// The rows, in their order.
QStringList AssociationKeys();

// The extensions (with their dot, duplicates without regard to case dropped) that a row's mask list
// ("*.php;*.php3;") registers: every ";"-ended field; only a mask of the form "*.ext" whose extension
// holds letters, digits and "_+~-" counts, every other non-empty field is listed in `skipped`.
QStringList AssociationExtensions(const QString& formatList, QStringList* skipped = nullptr);

// A checked row as accept hands it to the registration.
struct TAssociationRequest {
    QString key;
    QString formats;       // the row's mask list
    bool keepIcon = false; // the desktop's current icon of the type instead of the row's
    QImage icon;           // the row's icon
};

struct TAssociationReport {
    QStringList registered; // extensions now associated
    QStringList skipped;    // masks that cannot become associations
    QStringList restored;   // extensions given back to their previous default
    QStringList failed;     // "ext: reason"
    bool ok() const { return failed.isEmpty(); }
};

// Registers every extension of the rows with `exePath`: an icon file "<ext>File.ico" in `iconFolder`
// per extension (none when it cannot be written), ProgId product name + extension, the description
// "<product> <EXT> File". A failure is reported per extension; the next one follows.
TAssociationReport ProcessFileRegistry(const TXdgTree& tree, const QList<TAssociationRequest>& rows,
                                       const QString& productName, const QString& exePath,
                                       const QString& iconFolder, bool notify);
