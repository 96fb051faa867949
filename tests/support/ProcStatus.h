#pragma once
// The test process's own memory figures, as the kernel counts them.
#include <QByteArray>
#include <QFile>

#include <cstring>

namespace ProcStatus {

// A figure of /proc/self/status in kilobytes (key with its colon: "VmRSS:", "VmHWM:"); -1 where
// it cannot be read.
inline qint64 kilobytes(const char* key) {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace ProcStatus
