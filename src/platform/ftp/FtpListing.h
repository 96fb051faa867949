#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringView>

#include <optional>

// One entry of a remote folder listing.
struct TFtpEntry {
    QString name;
    QByteArray raw; // the name's bytes as the server sent them (commands use these)
    bool isDir = false;
    bool isLink = false;
    qint64 size = -1;   // -1: not given
    QDateTime modified; // invalid: not given
    bool operator==(const TFtpEntry&) const = default;
};
Q_DECLARE_METATYPE(TFtpEntry)

namespace FtpListing {

// Whether a name from a server may be used as one local file name or one remote path step: not
// empty, not "." or "..", and no "/", "\", NUL, CR or LF.
bool IsSafeName(QStringView name);

// One line of an MLSD reply ("type=file;size=12;modify=20240101120000; name"). Nothing for lines
// that are no entry and for the folder itself and its parent (type=cdir / pdir).
std::optional<TFtpEntry> ParseMlsdLine(QStringView line);

// One line of a LIST reply in the Unix ("-rw-r--r-- 1 owner group 12 Jan 1 12:00 name") or the DOS
// form ("01-01-24  12:00PM  <DIR>  name"). Nothing for "total 12", blank or unreadable lines. A link's
// name loses its " -> target". `now` gives the year of Unix dates that carry a time instead.
std::optional<TFtpEntry> ParseListLine(QStringView line, const QDate& now = QDate::currentDate());

// A whole reply, CR LF or LF separated; names are UTF-8 (servers send them so since RFC 2640); a
// line that is not UTF-8 (older servers) is read as Windows-1252. Each entry keeps its name's bytes.
// Entries whose name is not safe (IsSafeName) are left out and handed to `refused` when given.
QList<TFtpEntry> ParseMlsd(const QByteArray& data, QStringList* refused = nullptr);
QList<TFtpEntry> ParseList(const QByteArray& data, QStringList* refused = nullptr);

// Sorts entries by name without regard to case (the order of QString::compare with
// Qt::CaseInsensitive); entries whose names differ only in case keep their order.
void SortByName(QList<TFtpEntry>& entries);

// A name as it may be shown in a log line: control characters as \r, \n, \0 or \xNN.
QString Printable(QStringView name);

// A name as the list shows it: characters that change the direction of text (right-to-left override
// and its kin) shown as "<U+202E>" instead of applied, so no name can pose as another.
QString Visible(QStringView name);

} // namespace FtpListing
