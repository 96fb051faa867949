#pragma once
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <cstdint>
#include <random>

namespace archivetest {

// CRC-16 of LHA headers (polynomial 0xA001, reflected, start 0).
inline uint16_t crc16(const QByteArray& data) {
    uint16_t crc = 0;
    for (char ch : data) {
        crc ^= uint8_t(ch);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

inline void putLE(QByteArray& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(char(v >> (8 * i)));
}

// A one-member LHA archive with a level-0 header around a bare -lh5- bit stream, so an independent
// LHA reader can extract it and check its CRC.
inline QByteArray lhaArchive(const QByteArray& bits, const QByteArray& original, const QByteArray& name) {
    QByteArray h;
    h.append("-lh5-");
    putLE(h, uint32_t(bits.size()), 4);
    putLE(h, uint32_t(original.size()), 4);
    putLE(h, 0x5A2E6000, 4); // 2025-01-14 12:00, any valid DOS time
    h.append(char(0x20));    // attribute
    h.append(char(0));       // header level
    h.append(char(name.size()));
    h.append(name);
    putLE(h, crc16(original), 2);
    uint8_t sum = 0;
    for (char c : h)
        sum = uint8_t(sum + uint8_t(c));
    QByteArray out;
    out.append(char(h.size()));
    out.append(char(sum));
    out.append(h);
    out.append(bits);
    out.append(char(0)); // end of archive
    return out;
}

// A decompression bomb in lh5 form: one literal `first`, then `blocks` blocks of 65535 codes in the
// single-code form (zero bits each) that copy 256 bytes from one byte back, each block costing 52
// bits. With the length field `length` in front, the form DecompressStream reads.
inline QByteArray lzhBomb(uint32_t length, int blocks, char first = 'A') {
    QByteArray out;
    putLE(out, length, 4);
    uint64_t acc = 0;
    int bits = 0;
    auto put = [&](int n, uint32_t v) {
        for (int i = n - 1; i >= 0; --i) {
            acc = (acc << 1) | ((v >> i) & 1);
            if (++bits == 8) {
                out.append(char(acc));
                acc = 0;
                bits = 0;
            }
        }
    };
    auto block = [&](uint32_t count, uint32_t code) {
        put(16, count);
        put(5, 0), put(5, 0);    // code-length codes: one, unused
        put(9, 0), put(9, code); // literal/length codes: the one `code`, zero bits each
        put(4, 0), put(4, 0);    // position classes: distance 1, zero bits
    };
    block(1, uint8_t(first));
    for (int b = 0; b < blocks; ++b)
        block(0xFFFF, 509); // length code of the longest match, 256 bytes
    if (bits)
        put(8 - bits, 0);
    return out;
}

struct ProcResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline ProcResult run(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(program, args);
    ProcResult r;
    if (!p.waitForStarted())
        return r;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(300000);
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    return r;
}

inline QByteArray randomBytes(qsizetype n, uint32_t seed) {
    std::mt19937 rng(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(rng());
    return b;
}

// Real source text: C headers of the system, in a fixed order, repeated until `size` bytes.
inline QByteArray sourceText(qsizetype size) {
    QStringList files;
    QDirIterator it("/usr/include", {"*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    QByteArray text;
    text.reserve(size);
    while (text.size() < size) {
        for (const QString& f : files) {
            QFile file(f);
            if (file.open(QIODevice::ReadOnly))
                text.append(file.read(size - text.size()));
            if (text.size() >= size)
                break;
        }
        if (files.isEmpty())
            text.append("int main(void) { return 0; }\n");
    }
    return text;
}

} // namespace archivetest
