/*
 * Turns the mask lists of the requested rows into file associations and reports the outcome per
 * extension. ProcessFileRegistry sends each row's list through AssociationExtensions, tries to
 * write an icon for each extension found and passes both to RegisterFileAssociation. Neither a
 * missing icon nor a failed registration stops the loop.
 */
#include "mainwindow/FileAssociations.h"

#include <QDir>
#include <QFileInfo>

QStringList AssociationKeys() {
    return {QStringLiteral("PHP"),     QStringLiteral("XML"), QStringLiteral("CSS"),
            QStringLiteral("HTML"),    QStringLiteral("INI"), QStringLiteral("Java"),
            QStringLiteral("JScript"), QStringLiteral("CPP"), QStringLiteral("PAS"),
            QStringLiteral("Perl"),    QStringLiteral("SQL"), QStringLiteral("Other")};
}

QStringList AssociationExtensions(const QString& formatList, QStringList* skipped) {
    // split() returns at least one field, even for an empty list, so removeLast() has something to
    // take. "*.php;*.php3" yields only ".php".
    QStringList fields = formatList.split(QLatin1Char(';'));
    // Text after the last ";" is not a field.
    fields.removeLast();
    QStringList out;
    for (const QString& raw : fields) {
        const QString field = raw.trimmed();
        if (field.isEmpty())
            continue;
        // Taken before the prefix is checked; a field shorter than two characters just gives an
        // empty string.
        const QString ext = field.mid(2);
        if (!field.startsWith(QStringLiteral("*.")) || !IsAssociableExtension(ext)) {
            if (skipped)
                *skipped << field;
            continue;
        }
        const QString dotted = QLatin1Char('.') + ext;
        // The first spelling stays: "*.PHP;*.php;" gives ".PHP" alone.
        if (!out.contains(dotted, Qt::CaseInsensitive))
            out << dotted;
    }
    return out;
}

TAssociationReport ProcessFileRegistry(const TXdgTree& tree, const QList<TAssociationRequest>& rows,
                                       const QString& productName, const QString& exePath,
                                       const QString& iconFolder, bool notify) {
    TAssociationReport report;
    for (const TAssociationRequest& row : rows) {
        const QStringList exts = AssociationExtensions(row.formats, &report.skipped);
        for (const QString& ext : exts) {
            const QString bare = ext.mid(1);
            QString iconFile;
            if (!iconFolder.isEmpty() && QDir().mkpath(iconFolder)) {
                iconFile = iconFolder + QLatin1Char('/') + bare.toLower() + QStringLiteral("File.ico");
                bool saved = false;
                // The desktop's icon is asked for under a made-up file name such as "file.php". A
                // row icon that cannot be saved as ICO is stored as PNG data under the same ".ico"
                // name.
                if (row.keepIcon)
                    saved = SaveFileIconToFile(QStringLiteral("file") + ext, iconFile);
                else if (!row.icon.isNull())
                    saved = row.icon.save(iconFile, "ICO") || row.icon.save(iconFile, "PNG");
                // With the path emptied, the extension is still registered, just without an icon
                // file.
                if (!saved)
                    iconFile.clear();
            }
            QString error;
            const QString progId = productName + ext;
            const QString description =
                productName + QLatin1Char(' ') + bare.toUpper() + QStringLiteral(" File");
            if (RegisterFileAssociation(tree, ext, progId, description, exePath, 0, iconFile, QString(),
                                        QString(), notify, &error))
                report.registered << ext;
            else
                report.failed << ext + QStringLiteral(": ") + error;
        }
    }
    return report;
}
