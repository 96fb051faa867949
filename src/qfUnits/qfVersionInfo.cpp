#include "qfUnits/qfVersionInfo.h"

#include "LorvinVersion.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// The version record of the library that holds this code, in its read-only data (each program file
// carries its own, see qfUnits/program/VersionRecord.cpp). It is the only place the marker occurs in
// the library: the reader takes its search key from this array instead of a second literal.
__attribute__((used)) const char kVersionRecord[] =
    "\0" LORVIN_VERSION_RECORD_MARKER LORVIN_VERSION_STRING "\0";
constexpr std::size_t kMarkerLen = sizeof(LORVIN_VERSION_RECORD_MARKER) - 1;

// "\0LORVIN-VERSION-RECORD:" taken from the record itself.
QByteArray markerKey() {
    return QByteArray(kVersionRecord, static_cast<qsizetype>(1 + kMarkerLen));
}

// Four numbers of at most 65535 each, joined by "." (the shape of a file version); returns the
// normalised text or an empty one.
QString validVersion(const QByteArray& raw) {
    static const QRegularExpression re(QStringLiteral("^(\\d{1,5})\\.(\\d{1,5})\\.(\\d{1,5})\\.(\\d{1,5})$"));
    const auto m = re.match(QString::fromLatin1(raw));
    if (!m.hasMatch())
        return {};
    QStringList parts;
    for (int i = 1; i <= 4; ++i) {
        const uint v = m.captured(i).toUInt();
        if (v > 0xFFFF)
            return {};
        parts << QString::number(v);
    }
    return parts.join('.');
}

} // namespace

QString LorvinVersionString() {
    return QString::fromLatin1(kVersionRecord + 1 + kMarkerLen);
}

QByteArray VersionRecordBytes(const QString& version) {
    QByteArray rec = markerKey();
    rec += version.toLatin1();
    rec += '\0';
    return rec;
}

QString FileVersionString(const QString& path) {
    // Regular files only: opening a FIFO or a device for reading could block or never end.
    if (!QFileInfo(path).isFile())
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = f.size();
    if (size <= 0)
        return {};
    // Map the file instead of reading it: program files are large and the record may sit anywhere.
    uchar* data = f.map(0, size);
    QByteArray fallback;
    const char* begin = nullptr;
    if (data) {
        begin = reinterpret_cast<const char*>(data);
    } else {
        fallback = f.readAll();
        begin = fallback.constData();
    }
    const char* end = begin + (data ? size : fallback.size());
    const QByteArray key = markerKey();
    const std::boyer_moore_horspool_searcher searcher(key.begin(), key.end());
    QString result;
    for (const char* p = begin; p < end;) {
        const auto hit = std::search(p, end, searcher);
        if (hit == end)
            break;
        const char* v = hit + key.size();
        const char* stop = std::find(v, std::min(end, v + 32), '\0');
        if (stop != end && stop < v + 32) {
            result = validVersion(QByteArray(v, stop - v));
            if (!result.isEmpty())
                break;
        }
        p = hit + 1;
    }
    if (data)
        f.unmap(data);
    return result;
}
