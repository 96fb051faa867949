#pragma once
// Readable QString values in failure messages, and the small file helpers the tests share.
#include "QtPrinters.h"
#include "qfUnits/qfCodec.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

namespace TestFiles {

// Text files as the program writes and reads its own (qfCodec); writing makes the folder first.
namespace Text {
inline void writeFile(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(qfCodec::writeTextFile(path, text, true));
}
inline QString readFile(const QString& path) {
    QString t;
    qfCodec::readTextFile(path, t);
    return t;
}
} // namespace Text

// Files as plain bytes.
namespace Bytes {
inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
inline void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}
} // namespace Bytes

} // namespace TestFiles
