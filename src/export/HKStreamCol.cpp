/*
 * Packs named byte streams into one archive image and unpacks it again. Saving runs through
 * SaveToBytes, which lays out the body, compresses it and then encrypts it; the two other save
 * methods only write its result. Loading runs through LoadFromBytes, which undoes those steps in
 * reverse order, requires the signature and hands the plain body to parseBody. Both directions
 * share the entry list, which stays sorted and free of duplicates because insertions go to the
 * position find returns. Damage found before parsing goes to a callback, while bad counts and
 * lengths inside the body raise EReadError.
 */
#include "export/HKStreamCol.h"

#include "export/HKBlowfish.h"
#include "export/HKCompress.h"
#include "qfUnits/qfCodec.h"

#include <QFile>
#include <QIODevice>
#include <QSaveFile>

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

const char kSignature[8] = {1, 2, 3, 4, 5, 6, 7, 8};

bool hasSignature(const QByteArray& body) {
    return body.size() >= 8 && std::memcmp(body.constData(), kSignature, 8) == 0;
}

// Writes the low `bytes` bytes of v, lowest first: 0x0190 in 2 bytes becomes 90 01. Higher bits
// are dropped silently, so SaveToBytes checks the sizes of names and data before calling this.
void appendLE(QByteArray& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(char(v >> (8 * i)));
}

// Reads the parsed body front to back; every length is checked against what remains before anything
// is allocated for it.
class BodyReader {
public:
    // Keeps a reference, not a copy, so the body must outlive the reader.
    explicit BodyReader(const QByteArray& b) : b_(b) {}
    qsizetype remaining() const { return b_.size() - pos_; }
    // Takes 64 bits and tests the sign, so a length field FF FF FF FF, which the caller reads as
    // -1, is refused here. Without that test it would reach mid, where -1 means everything up to
    // the end.
    void need(qint64 n, const char* what) const {
        if (n < 0 || n > remaining())
            throw EReadError(std::string("Archive is damaged: ") + what + " runs past the end of the data");
    }
    uint32_t le(int bytes, const char* what) {
        need(bytes, what);
        uint32_t v = 0;
        // The step through uint8_t stops a negative char from spreading its sign over the higher
        // bytes: 90 01 gives 0x90 + 0x0100 = 0x0190. No more than 4 bytes may be asked for, since
        // a uint32_t cannot be shifted by 32 or more.
        for (int i = 0; i < bytes; ++i)
            v |= uint32_t(uint8_t(b_[pos_ + i])) << (8 * i);
        pos_ += bytes;
        return v;
    }
    QByteArray bytes(qsizetype n, const char* what) {
        need(n, what);
        QByteArray r = b_.mid(pos_, n);
        pos_ += n;
        return r;
    }
    // Checks nothing itself, so the caller must know that n bytes remain. parseBody skips the
    // signature only after LoadFromBytes has matched it.
    void skip(qsizetype n) { pos_ += n; }

private:
    const QByteArray& b_;
    qsizetype pos_ = 0;
};

// Saving is strict, so no archive is written under a key the code page cannot hold. Loading is
// not: it goes on with the bytes encode returned and leaves it to the later checks to tell whether
// the key fits.
QByteArray keyBytes(const QString& key, bool strict) {
    bool lossless = true;
    QByteArray bytes = qfCodec::encode(key, &lossless);
    if (strict && !lossless)
        throw ECipherError("The archive key holds characters outside the Windows-1252 code page");
    return bytes;
}

} // namespace

THKStreams::THKStreams(QObject* owner) : QObject(owner) {}

THKStreams::~THKStreams() = default;

size_t THKStreams::find(const QString& name, bool& found) const {
    size_t lo = 0, hi = entries_.size();
    // Entries before lo sort below the name and entries from hi onwards sort above it, so when the
    // two meet, lo is the insertion point. With a, c, e and the name "D": mid 1 is below, lo
    // becomes 2; mid 2 is above, hi becomes 2; the result is 2, between c and e.
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const int c = QString::compare(entries_[mid].name, name, Qt::CaseInsensitive);
        if (c == 0) {
            found = true;
            return mid;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    found = false;
    return lo;
}

int THKStreams::IndexOf(const QString& name) const {
    bool found = false;
    const size_t i = find(name, found);
    return found ? int(i) : -1;
}

QStringList THKStreams::Names() const {
    QStringList names;
    names.reserve(qsizetype(entries_.size()));
    for (const Entry& e : entries_)
        names << e.name;
    return names;
}

void THKStreams::AddStream(const QString& name, QIODevice* source) {
    if (name.isEmpty() || !source)
        return;
    // The lookup comes before any read, so a name already taken leaves the source untouched. `at`
    // is still valid at the insertion because nothing changes the list in between.
    bool found = false;
    const size_t at = find(name, found);
    if (found)
        return;
    // A sequential device cannot go back to its start and is read from where it stands.
    if (!source->isSequential())
        source->seek(0);
    entries_.insert(entries_.begin() + qsizetype(at), Entry{name, source->readAll()});
}

void THKStreams::GetStream(const QString& name, QIODevice* dest) {
    if (name.isEmpty() || !dest)
        return;
    const int i = IndexOf(name);
    if (i >= 0)
        dest->write(entries_[size_t(i)].data);
    if (!dest->isSequential())
        dest->seek(0);
}

void THKStreams::ClearStreams() {
    entries_.clear();
}

QByteArray THKStreams::SaveToBytes() const {
    QByteArray body(kSignature, 8);
    appendLE(body, uint32_t(entries_.size()), 4);
    for (const Entry& e : entries_) {
        bool lossless = true;
        const QByteArray name = qfCodec::encode(e.name, &lossless);
        if (!lossless)
            throw EStreamError("Stream name \"" + e.name.toStdString() +
                               "\" holds characters outside the Windows-1252 code page");
        // The limit applies to the encoded name, because the 2-byte field counts stored bytes and
        // not QString characters.
        if (name.size() > 0xFFFF)
            throw EStreamError("Stream name longer than 65535 bytes");
        // parseBody reads this length back as a signed number, so the limit is 2147483647 and not
        // the full unsigned range.
        if (e.data.size() > std::numeric_limits<int32_t>::max())
            throw EStreamError("Stream \"" + e.name.toStdString() + "\" is 2 GiB or larger");
        appendLE(body, uint32_t(name.size()), 2);
        body.append(name);
        appendLE(body, uint32_t(e.data.size()), 4);
        body.append(e.data);
    }
    const bool encrypt = encrypted_ && !key_.isEmpty();
    QByteArray out;
    // The two marks stay outside the compressed and encrypted part, so loading can read them
    // before it has a key.
    out.append(compressed_ ? '&' : ' ');
    out.append(encrypt ? '*' : ' ');
    QByteArray processed = compressed_ ? lzh::compressWithLength(body) : std::move(body);
    if (encrypt)
        blowfish::encryptBytes(processed, keyBytes(key_, true));
    out.append(processed);
    return out;
}

void THKStreams::SaveToStream(QIODevice& stream) {
    const QByteArray bytes = SaveToBytes();
    if (stream.write(bytes) != bytes.size())
        throw EStreamError("Could not write the archive: " + stream.errorString().toStdString());
}

void THKStreams::SaveToFile(const QString& fileName) {
    // Everything that can fail on content fails before the file is touched.
    const QByteArray bytes = SaveToBytes();
    // QSaveFile writes to a temporary file and replaces the target only in commit. Leaving through
    // an exception before that discards the temporary file.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw EFCreateError("Cannot create file \"" + fileName.toStdString() +
                            "\": " + f.errorString().toStdString());
    if (f.write(bytes) != bytes.size() || !f.commit())
        throw EFCreateError("Cannot write file \"" + fileName.toStdString() +
                            "\": " + f.errorString().toStdString());
}

void THKStreams::LoadFromFile(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError("Cannot open file \"" + fileName.toStdString() +
                          "\": " + f.errorString().toStdString());
    LoadFromBytes(f.readAll());
}

void THKStreams::LoadFromStream(QIODevice& stream) {
    if (!stream.isSequential())
        stream.seek(0);
    LoadFromBytes(stream.readAll());
}

void THKStreams::corruptFound(const QString& reason) {
    if (OnCorrupt)
        OnCorrupt(this, reason);
}

void THKStreams::LoadFromBytes(const QByteArray& file) {
    const bool isCompressed = file.size() > 0 && file[0] == '&';
    const bool isEncrypted = file.size() > 1 && file[1] == '*';
    QByteArray body = file.size() > 2 ? file.mid(2) : QByteArray();

    // The key is held in a local until the end, so a load that leaves early does not replace the
    // stored one.
    QString usedKey = key_;
    if (isEncrypted) {
        if (OnAskForKey)
            usedKey = OnAskForKey(this);
        try {
            blowfish::decryptBytes(body, keyBytes(usedKey, false));
        } catch (const std::runtime_error& e) {
            corruptFound(QString::fromStdString(e.what()));
        }
    }

    QByteArray parsed;
    if (!isCompressed) {
        if (!hasSignature(body)) {
            corruptFound(QStringLiteral("Not an archive, or the key is wrong"));
            return;
        }
        parsed = std::move(body);
    } else {
        try {
            // The signature is checked as soon as its bytes are decoded: a wrong key or another
            // kind of file stops there instead of being decoded in full.
            TLzhLimits limits;
            limits.maxOutput = MaxBodyBytes;
            limits.prefixSize = sizeof kSignature;
            limits.acceptPrefix = [](QByteArrayView prefix) {
                return prefix.size() == sizeof kSignature &&
                       std::memcmp(prefix.data(), kSignature, sizeof kSignature) == 0;
            };
            parsed = lzh::decompressWithLength(body, limits);
        } catch (const std::runtime_error& e) {
            // Partial output of damaged data is not trusted: the body counts as unreadable.
            corruptFound(QString::fromStdString(e.what()));
        }
    }

    // When the decoder throws, parsed is still empty and fails this test too. parseBody is then
    // not called, and the streams held before the load stay in place.
    if (!hasSignature(parsed))
        corruptFound(QStringLiteral("Not an archive, or the key is wrong"));
    else
        parseBody(parsed);

    // The settings follow the file just read, so a later save writes the same form with the same
    // key. An EReadError from parseBody skips these lines.
    key_ = usedKey;
    compressed_ = isCompressed;
    encrypted_ = isEncrypted;
}

void THKStreams::parseBody(const QByteArray& body) {
    entries_.clear();
    BodyReader r(body);
    r.skip(8);
    // The product is taken in 64 bits because a large count times 6 would overflow 32. A count of
    // 3 needs at least 18 more bytes: a 2-byte and a 4-byte length for each entry.
    const int32_t count = int32_t(r.le(4, "the entry count"));
    // Every entry takes at least 6 bytes, so a larger count cannot be sound.
    if (count < 0 || qint64(count) * 6 > r.remaining())
        throw EReadError("Archive is damaged: entry count " + std::to_string(count) +
                         " does not fit the data");
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t nameLen = r.le(2, "a stream name length");
        const QString name = qfCodec::decode(r.bytes(qsizetype(nameLen), "a stream name"));
        // Writers never store an unnamed stream, and it could never be fetched by name.
        if (name.isEmpty())
            throw EReadError("Archive is damaged: a stream without a name");
        const int32_t dataLen = int32_t(r.le(4, "a stream length"));
        QByteArray data = r.bytes(dataLen, "stream data");
        // The file's order is not relied on: each entry is sorted in as it is read. Of two names
        // that differ only in case, the first one read is kept.
        bool found = false;
        const size_t at = find(name, found);
        if (!found)
            entries_.insert(entries_.begin() + qsizetype(at), Entry{name, std::move(data)});
    }
    // The stored lengths account for every byte of the body.
    if (r.remaining() != 0)
        throw EReadError("Archive is damaged: " + std::to_string(r.remaining()) +
                         " bytes follow the last stream");
}
