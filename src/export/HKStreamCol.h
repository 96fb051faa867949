#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

class QIODevice;

// Errors of the container's own reading and writing (the codec and the cipher have theirs).
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EReadError : public EStreamError { // the parsed body ends inside an entry or holds bad counts
public:
    using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError { // a file that cannot be opened for reading
public:
    using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError { // a file that cannot be written
public:
    using EStreamError::EStreamError;
};

// A set of named memory streams saved together as one file (the archive format, "*.lva"):
//   byte 0  '&' when the body is compressed, ' ' otherwise
//   byte 1  '*' when the body is encrypted, ' ' otherwise
//   body    signature 01..08, a signed 32-bit count, then per entry a 16-bit name length, the name
//           (Windows-1252), a signed 32-bit data length and the data; all little-endian. The body is
//           first compressed (HKCompress) and then encrypted (HKBlowfish).
// Names are unique and kept sorted without regard to case.
class THKStreams : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Compressed READ Compressed WRITE setCompressed)
    Q_PROPERTY(bool Encrypted READ Encrypted WRITE setEncrypted)
    Q_PROPERTY(QString Key READ Key WRITE setKey)

public:
    // Asked for the key when an encrypted file is read; without it the current Key is used.
    using TOnAskForKey = std::function<QString(THKStreams* sender)>;
    // Told when a file read is found damaged (wrong key, bad compressed data, no signature).
    using TOnCorrupt = std::function<void(THKStreams* sender, const QString& reason)>;

    explicit THKStreams(QObject* owner = nullptr);
    ~THKStreams() override;

    bool Compressed() const { return compressed_; }
    void setCompressed(bool on) { compressed_ = on; }
    bool Encrypted() const { return encrypted_; }
    void setEncrypted(bool on) { encrypted_ = on; }
    QString Key() const { return key_; }
    void setKey(const QString& key) { key_ = key; }

    TOnAskForKey OnAskForKey;
    TOnCorrupt OnCorrupt;
    // The largest body a compressed file may decode to; beyond it (or beyond what the file's size can
    // plausibly hold, see TLzhLimits) the file counts as damaged.
    qint64 MaxBodyBytes = qint64(1) << 30;

    // Stores a copy of the whole content of `source` (from its start) under `name`. Does nothing for
    // an empty name or no source; a name already stored (compared without case) keeps its stream.
    void AddStream(const QString& name, QIODevice* source);
    // Writes the stream stored under `name` at the current position of `dest`, then sets dest's
    // position to 0 (also when there is no such stream).
    void GetStream(const QString& name, QIODevice* dest);
    void ClearStreams();

    // The stream list: names in their sorted order, lookup without case (-1 when absent).
    int Count() const { return int(entries_.size()); }
    QStringList Names() const;
    int IndexOf(const QString& name) const;
    const QByteArray& StreamData(int index) const { return entries_.at(size_t(index)).data; }

    // Saving raises EFCreateError when the file cannot be written (the old file then stays as it
    // was), ECipherError for an unusable key, EStreamError for a name or stream too large to store.
    void SaveToFile(const QString& fileName);
    void SaveToStream(QIODevice& stream);
    // Loading raises EFOpenError for a file that cannot be read and EReadError for a body whose
    // entries do not fit it; damage found before that is reported through OnCorrupt.
    void LoadFromFile(const QString& fileName);
    void LoadFromStream(QIODevice& stream);

    // The file image SaveToStream writes.
    QByteArray SaveToBytes() const;
    void LoadFromBytes(const QByteArray& file);

private:
    struct Entry {
        QString name;
        QByteArray data;
    };
    // Position of `name` in the sorted list, or where it would go; `found` tells which.
    size_t find(const QString& name, bool& found) const;
    void corruptFound(const QString& reason);
    void parseBody(const QByteArray& body);

    std::vector<Entry> entries_;
    bool compressed_ = true;
    bool encrypted_ = false;
    QString key_;
};
