#pragma once
// Shared by the fuzz targets: a Qt application object for the readers that need one, a private
// temporary folder, and a check that stops the run with a message (libFuzzer then keeps the input).
#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz {

inline QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "lorvin-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return a ? *a : *QCoreApplication::instance();
}

// In memory where the machine has it: the PDF and project writers sync what they save.
inline const QString& tempDir() {
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                 ? QStringLiteral("/dev/shm/lorvin-fuzz-XXXXXX")
                                 : QString());
    static const QString path = dir.path();
    return path;
}

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    std::abort();
}

} // namespace fuzz

#define FUZZ_CHECK(cond)                                                                                     \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            fuzz::fail(#cond);                                                                               \
    } while (false)
