#pragma once
// Debian tools as oracles: a program run to its end with the test's bytes on its standard input.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace ToolPipe {

// Runs `program` with `input` on its standard input; its standard output whatever its exit code
// (empty where it did not start), the exit code in `exitCode` where one is asked for.
inline QByteArray run(const QString& program, const QStringList& args, const QByteArray& input = {},
                      int* exitCode = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted())
        return {};
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitCode();
    return p.readAllStandardOutput();
}

} // namespace ToolPipe
