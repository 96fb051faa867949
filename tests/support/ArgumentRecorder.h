#pragma once
// A stand-in program that records the arguments it was started with, for tests of what the program
// hands to other programs.
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QThread>

#include <optional>

namespace ArgumentRecorder {

inline bool MakeExecutable(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text);
    f.close();
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Writes the program to `path`; it records its arguments (NUL-separated) in `folder`/args, in one
// rename so a reader never sees half of them.
inline bool Write(const QString& path, const QString& folder) {
    QByteArray quoted = folder.toUtf8();
    quoted.replace('\'', "'\\''");
    return MakeExecutable(path, "#!/bin/sh\n"
                                "out='" +
                                    quoted +
                                    "/args'\n"
                                    ": > \"$out.tmp\"\n"
                                    "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out.tmp\"; done\n"
                                    "printf 'end' >> \"$out.tmp\"\n"
                                    "mv \"$out.tmp\" \"$out\"\n");
}

// The arguments recorded in `folder`, once they are there (null after a generous wait, events of the
// calling thread served meanwhile); the record is removed so the next start can be read.
inline std::optional<QStringList> Read(const QString& folder, int ms = 20000) {
    const QString out = folder + "/args";
    QDeadlineTimer deadline(ms);
    while (!QFileInfo::exists(out) && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray all = f.readAll();
    f.close();
    QFile::remove(out);
    if (!all.endsWith("end"))
        return std::nullopt;
    all.chop(3);
    QStringList args;
    for (const QByteArray& a : all.split('\0'))
        args << QString::fromUtf8(a);
    args.removeLast(); // after the last NUL
    return args;
}

} // namespace ArgumentRecorder
