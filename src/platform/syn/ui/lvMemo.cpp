#include "platform/syn/ui/lvMemo.h"

#include "platform/syn/SynText.h"
#include "qfUnits/AppGlobals.h"
#include "qfUnits/Messages.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfFileNames.h"
#include "qfUnits/qfFormat.h"

#include <QFile>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

TlvMemo::TlvMemo(QWidget* parent) : TSynMemo(parent), m_infoSet(std::make_unique<TDocument>()) {
    // The document's modified flag follows the editor's, so code that walks documents can read it
    // without the widget.
    connect(this, &TSynMemo::statusChange, this, [this](TSynMemo::TSynStatusChanges c) {
        if (c & TSynMemo::scModified)
            m_infoSet->SetModified(isModified());
    });
}

TlvMemo::~TlvMemo() = default;

namespace {

// Files are read in pieces of this size (see loadFilePieces). The buffers for a piece and its
// conversion are new memory at every opening, which the system hands out page by page as it is first
// written; small pieces keep that cost (a good part of opening a small file) and the buffers within
// the processor's cache, and cost the larger files nothing measurable.
constexpr qint64 kPiece = 64 * 1024;

// The form of a file learnt from its bytes piece by piece (what TlvInfoSet::TakeFormatOf learns from
// all of them at once, in one pass instead of five), with the size of its text in the editor.
struct TFormProbe {
    qint64 total = 0;
    bool bom = false;
    bool high = false;
    bool utf8 = true;
    bool nul = false;
    // highBytes: bytes above 127; c1Bytes: those of them from 128 to 159, where Windows-1252 has
    // the characters that take three bytes in UTF-8 (the others above 127 take two).
    qint64 cr = 0, lf = 0, crlf = 0, highBytes = 0, c1Bytes = 0;
    bool lastCr = false;
    QByteArray carry; // an incomplete UTF-8 sequence at the end of the last piece

    static int sequenceLength(unsigned char lead) {
        return (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    }

    void feed(const QByteArray& piece) {
        const char* d = piece.constData();
        const qsizetype n = piece.size();
        if (total == 0 && n >= 3 && std::memcmp(d, qfCodec::utf8Bom().constData(), 3) == 0)
            bom = true;
        total += n;
        // Whether the byte before the one looked at is a CR (the last piece's last byte at first).
        bool afterCr = lastCr;
        const auto byte = [&](qsizetype i) {
            const char c = d[i];
            if (c == '\r') {
                ++cr;
            } else if (c == '\n') {
                ++lf;
                if (afterCr)
                    ++crlf;
            } else if (c == 0) {
                nul = true;
            } else if (static_cast<unsigned char>(c) >= 0x80) {
                ++highBytes;
                if ((static_cast<unsigned char>(c) & 0xE0) == 0x80)
                    ++c1Bytes;
            }
            afterCr = c == '\r';
        };
        qsizetype i = 0;
#if defined(__SSE2__)
        // Sixteen bytes at a time, counted in byte-wide lanes: a compare gives -1 in each lane that
        // matches, and subtracting it adds one there. The lanes are summed before they can overflow.
        // An LF ends a CR LF when the byte before it (the same sixteen loaded one byte earlier) is a
        // CR; the first byte, whose predecessor ended the last piece, is looked at on its own.
        if (n > 0)
            byte(i++);
        const __m128i crs = _mm_set1_epi8('\r'), lfs = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
        const __m128i top3 = _mm_set1_epi8(char(0xE0)), c1 = _mm_set1_epi8(char(0x80));
        __m128i highs = zero, c1At = zero, crAt = zero, lfAt = zero, crlfAt = zero, nulAt = zero;
        const auto sum = [&zero](__m128i lanes) {
            const __m128i s = _mm_sad_epu8(lanes, zero);
            return qint64(_mm_cvtsi128_si64(s)) + qint64(_mm_cvtsi128_si64(_mm_unpackhi_epi64(s, s)));
        };
        const auto flush = [&] {
            highBytes += sum(highs);
            c1Bytes += sum(c1At);
            cr += sum(crAt);
            lf += sum(lfAt);
            crlf += sum(crlfAt);
            highs = c1At = crAt = lfAt = crlfAt = zero;
        };
        for (int blocks = 0; n - i >= 16; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i - 1));
            const __m128i isLf = _mm_cmpeq_epi8(v, lfs);
            highs = _mm_sub_epi8(highs, _mm_cmplt_epi8(v, zero)); // bytes above 127, signed below 0
            c1At = _mm_sub_epi8(c1At, _mm_cmpeq_epi8(_mm_and_si128(v, top3), c1));
            crAt = _mm_sub_epi8(crAt, _mm_cmpeq_epi8(v, crs));
            lfAt = _mm_sub_epi8(lfAt, isLf);
            crlfAt = _mm_sub_epi8(crlfAt, _mm_and_si128(isLf, _mm_cmpeq_epi8(before, crs)));
            nulAt = _mm_or_si128(nulAt, _mm_cmpeq_epi8(v, zero));
            if (++blocks == 255) {
                flush();
                blocks = 0;
            }
        }
        flush();
        nul = nul || _mm_movemask_epi8(nulAt) != 0;
        if (i > 0)
            afterCr = d[i - 1] == '\r';
#else
        // Text is mostly plain ASCII without breaks: eight bytes that hold no CR, LF, NUL or byte
        // above 127 are passed over at once (the test may flag a word that holds none; such a word is
        // then looked at byte by byte, which counts the same).
        constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
        const auto zeroByte = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
        while (n - i >= 8) {
            std::uint64_t w;
            std::memcpy(&w, d + i, 8);
            if (((w & highs) | zeroByte(w) | zeroByte(w ^ (ones * '\r')) | zeroByte(w ^ (ones * '\n'))) ==
                0) {
                i += 8;
                afterCr = false;
                continue;
            }
            for (const qsizetype end = i + 8; i < end; ++i)
                byte(i);
        }
#endif
        for (; i < n; ++i)
            byte(i);
        if (n > 0)
            lastCr = d[n - 1] == '\r';
        high = high || highBytes > 0;
        if (!utf8 || !high)
            return;
        // A sequence the last piece cut off is completed from the start of this one.
        qsizetype from = 0;
        if (!carry.isEmpty()) {
            const int need = sequenceLength(static_cast<unsigned char>(carry[0])) - int(carry.size());
            const QByteArray sequence = carry + piece.left(need);
            from = qMin<qsizetype>(need, n);
            if (sequence.size() < carry.size() + need) {
                carry = sequence; // a piece shorter than the rest of the sequence
                return;
            }
            carry.clear();
            utf8 = qfCodec::isValidUtf8(sequence.constData(), sequence.size());
            if (!utf8)
                return;
        }
        // Validate up to the start of a sequence the piece cuts off; that rest goes with the next one.
        qsizetype cut = n;
        for (int k = 1; k <= 3 && n - k >= from; ++k) {
            const auto b = static_cast<unsigned char>(d[n - k]);
            if ((b & 0xC0) == 0x80)
                continue;
            if (k < sequenceLength(b))
                cut = n - k;
            break;
        }
        utf8 = qfCodec::isValidUtf8(d + from, cut - from);
        carry = piece.mid(cut);
    }
    qfCodec::TTextEncoding encoding() const {
        if (bom)
            return qfCodec::TTextEncoding::Utf8Bom;
        return !high || (utf8 && carry.isEmpty()) ? qfCodec::TTextEncoding::Utf8
                                                  : qfCodec::TTextEncoding::Windows1252;
    }
    qfCodec::TLineBreaks lineBreaks() const {
        if (cr > crlf || (crlf > 0 && lf > crlf))
            return qfCodec::TLineBreaks::Mixed;
        return lf > 0 ? (crlf > 0 ? qfCodec::TLineBreaks::CrLf : qfCodec::TLineBreaks::Lf)
                      : qfCodec::TLineBreaks::None;
    }
    // The editor's text: every lone CR or LF becomes CR LF; Windows-1252 bytes above 127 take two
    // bytes, those from 128 to 159 up to three; the byte-order mark none. The editor fills all the
    // room it is given, for the text and again for its styles, so this is the size itself wherever
    // the file holds no code from 128 to 159 that stands for no sign, and never less.
    qint64 editorSize() const {
        qint64 size = total + (cr - crlf) + (lf - crlf);
        if (encoding() == qfCodec::TTextEncoding::Windows1252)
            size += highBytes + c1Bytes;
        if (bom)
            size -= 3;
        return size;
    }
};

} // namespace

bool TlvMemo::loadFromFile(const QString& path, QString* error, QByteArray* editorText) {
    QFile f;
    if (!qfFileNames::openForRead(f, path, error))
        return false;
    if (!f.isSequential())
        return loadFilePieces(f, error, editorText);
    try {
        // A pipe or device can be read only once: whole, and then taken over as bytes. A read error
        // leaves the memo and the info set as they were.
        qfCodec::TFileStamp stamp = qfCodec::stampOfOpenFile(f.handle());
        const QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError) {
            if (error)
                *error = f.errorString();
            return false;
        }
        if (!loadFromBytes(bytes, error, editorText))
            return false;
        qfCodec::TakeHash(stamp, bytes);
        m_infoSet->SetDiskStamp(stamp);
        return true;
    } catch (const std::bad_alloc&) {
        // A file larger than the memory can hold: report it instead of ending the program.
        if (error)
            *error = QStringLiteral("Nicht genügend Arbeitsspeicher, um die Datei zu laden.");
        return false;
    }
}

bool TlvMemo::loadFromBytes(const QByteArray& bytes, QString* error, QByteArray* editorText) {
    try {
        TFormProbe form;
        form.feed(bytes);
        const QByteArray utf8 = SynText::fileToEditorUtf8(bytes, form.encoding());
        loadEditorUtf8(utf8);
        if (editorText)
            *editorText = utf8;
        m_infoSet->SetEncoding(form.encoding());
        m_infoSet->SetLineBreaks(form.lineBreaks());
        m_infoSet->SetHasNulBytes(form.nul);
        m_infoSet->SetAsciiOnly(!form.high);
        m_infoSet->SetRewriteConfirmed(false);
        m_infoSet->SetDiskStamp({}); // bytes from no file (loadFromFile sets the file's own)
    } catch (const std::bad_alloc&) {
        if (error)
            *error = QStringLiteral("Nicht genügend Arbeitsspeicher, um die Datei zu laden.");
        return false;
    }
    return true;
}

bool TlvMemo::loadFilePieces(QFile& f, QString* error, QByteArray* editorText) {
    const auto failed = [&] {
        if (error)
            *error = f.errorString();
        return false;
    };
    try {
        qfCodec::TFileStamp stamp = qfCodec::stampOfOpenFile(f.handle());
        qfCodec::TContentHash hash;
        TFormProbe probe;
        // One buffer for every piece of both passes, no larger than the file.
        QByteArray piece(qBound(qint64(4096), f.size() + 1, kPiece), Qt::Uninitialized);
        const qint64 room = piece.size();
        bool readError = false;
        // The next piece of the file into `piece`; false at the end and on a read error.
        const auto readPiece = [&] {
            piece.resize(room);
            const qint64 got = f.read(piece.data(), room);
            if (got < 0)
                readError = true;
            piece.resize(qMax<qint64>(got, 0));
            return got > 0;
        };
        while (readPiece()) {
            probe.feed(piece);
            if (stamp.valid && stamp.racy)
                hash.add(piece.constData(), piece.size());
        }
        if (readError || !f.seek(0))
            return failed();
        const qfCodec::TTextEncoding encoding = probe.encoding();
        const bool ansi = encoding == qfCodec::TTextEncoding::Windows1252;
        bool pendingCr = false, first = true;
        // The next piece of the file, converted and appended to `out`.
        const auto convertNext = [&](QByteArray& out) {
            if (!readPiece())
                return false;
            if (ansi) {
                const qsizetype used = out.size();
                out.resize(used + 3 * piece.size() + 4);
                out.resize(used + SynText::ansiToEditorUtf8(piece.constData(), piece.size(),
                                                            out.data() + used, pendingCr));
            } else {
                const qsizetype from = first && encoding == qfCodec::TTextEncoding::Utf8Bom ? 3 : 0;
                SynText::appendFileUtf8ToEditor(piece.constData() + qMin(from, piece.size()),
                                                piece.constData() + piece.size(), out, pendingCr);
            }
            first = false;
            return true;
        };
        // A new, empty editor takes the text piece by piece: besides its own buffers only a piece
        // is held, and a read error leaves it empty as it was. Where the text must stay as it was on
        // an error (a reload), or the caller keeps the text (the PHP scanner reads it in its own
        // thread), it is put together outside the editor first, converted in place at its end, and
        // the editor takes it in one piece.
        const bool untouched = SendScintilla(SCI_GETLENGTH) == 0 && !isUndoAvailable() && !isRedoAvailable();
        if (editorText || !untouched) {
            QByteArray text;
            text.reserve(qsizetype(probe.editorSize()) + 3 * room + 4);
            while (convertNext(text)) {
            }
            if (readError)
                return failed();
            loadEditorUtf8(text);
            if (editorText)
                *editorText = std::move(text);
        } else {
            QByteArray out;
            loadEditorPieces(probe.editorSize(), [&](QByteArray& next) {
                out.resize(0); // the buffer stays for the next piece
                if (!convertNext(out))
                    return false;
                next.swap(out);
                return true;
            });
            if (readError) {
                loadEditorUtf8({}); // empty as it was, with no undo step to the part read
                return failed();
            }
        }
        m_infoSet->SetEncoding(encoding);
        m_infoSet->SetLineBreaks(probe.lineBreaks());
        m_infoSet->SetHasNulBytes(probe.nul);
        m_infoSet->SetAsciiOnly(!probe.high);
        m_infoSet->SetRewriteConfirmed(false);
        if (stamp.valid && stamp.racy)
            stamp.hash = hash.result();
        m_infoSet->SetDiskStamp(stamp);
    } catch (const std::bad_alloc&) {
        if (error)
            *error = QStringLiteral("Nicht genügend Arbeitsspeicher, um die Datei zu laden.");
        return false;
    }
    return true;
}

QByteArray TlvMemo::documentBytes(bool* lossless) const {
    const long len = SendScintilla(SCI_GETLENGTH);
    const char* p = len > 0 ? static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER)) : "";
    return SynText::editorUtf8ToFile(p, len > 0 ? len : 0, m_infoSet->Encoding(), m_infoSet->WritesLf(),
                                     lossless);
}

bool TlvMemo::saveToFile(const QString& path, QString* error) const {
    qfCodec::TWriteReport report;
    const bool ok = saveToFile(path, report);
    if (!ok && error)
        *error = report.error;
    return ok;
}

namespace {

// The file bytes of a document made from the editor's buffer a segment at a time, a few segments
// converted ahead on worker threads while the one before is written, handed out in order. Segments end
// where no conversion step spans the cut (not inside a character, not between the CR and LF of a line
// break), so each converts alone to the bytes the whole text would give there; a segment that spans
// the buffer's gap is converted from its two parts.
class TSaveSegments {
public:
    TSaveSegments(const char* front, qsizetype frontSize, const char* back, qsizetype backSize,
                  qfCodec::TTextEncoding encoding, bool lf)
        : m_front(front), m_frontSize(frontSize), m_back(back), m_size(frontSize + backSize),
          m_encoding(encoding), m_lf(lf),
          m_segment(std::clamp<qsizetype>(m_size / 8, kMinSegment, kMaxSegment)) {}
    ~TSaveSegments() {
        // A write that broke off leaves segments running on the buffer and their own results.
        for (QFuture<TPiece>& f : m_running)
            f.waitForFinished();
    }
    TSaveSegments(const TSaveSegments&) = delete;
    TSaveSegments& operator=(const TSaveSegments&) = delete;

    // The next bytes of the file, valid up to the next call; empty at the end.
    QByteArrayView next() {
        for (;;) {
            if (m_size <= kMinSegment) {
                // A small document: converting on a worker would cost more than it saves.
                if (m_started)
                    return {};
                m_started = true;
                m_current = convert(take());
            } else {
                while (m_running.size() < kAhead && (!m_started || m_at < m_size)) {
                    m_started = true;
                    m_running.push_back(QtConcurrent::run(&pool(), convert, take()));
                }
                if (m_running.empty())
                    return {};
                m_current = m_running.front().result();
                m_running.pop_front();
            }
            if (m_current.failed)
                throw std::bad_alloc();
            if (!m_current.bytes.isEmpty())
                return m_current.bytes;
        }
    }

private:
    static constexpr qsizetype kMinSegment = qsizetype(1) << 16;
    static constexpr qsizetype kMaxSegment = qsizetype(1) << 20;
    static constexpr qsizetype kAhead = 4;

    struct TSegment {
        const char* a = nullptr;
        qsizetype aSize = 0;
        const char* b = nullptr;
        qsizetype bSize = 0;
        qfCodec::TTextEncoding encoding = qfCodec::TTextEncoding::Utf8;
        bool lf = false;
    };
    struct TPiece {
        QByteArray own;       // converted bytes (empty where the segment is its own file bytes)
        QByteArrayView bytes; // the piece: `own`, or the segment in the buffer
        bool failed = false;  // out of memory
    };

    static QThreadPool& pool() {
        static QThreadPool threads;
        threads.setMaxThreadCount(int(kAhead));
        return threads;
    }

    unsigned char at(qsizetype i) const {
        return static_cast<unsigned char>(i < m_frontSize ? m_front[i] : m_back[i - m_frontSize]);
    }

    // The next segment: from where the last ended to a cut at or after its nominal end.
    TSegment take() {
        const qsizetype from = m_at;
        // The first segments are short, so that writing starts early; then they grow to their size.
        const qsizetype size = std::min(m_segment, kMinSegment << std::min(m_taken++, 8));
        qsizetype to = std::min(m_size, from + size);
        while (to < m_size && ((at(to) & 0xC0) == 0x80 || (at(to - 1) == '\r' && at(to) == '\n')))
            ++to;
        m_at = to;
        TSegment s;
        // Only the file's first bytes get the byte-order mark.
        s.encoding = from > 0 && m_encoding == qfCodec::TTextEncoding::Utf8Bom ? qfCodec::TTextEncoding::Utf8
                                                                               : m_encoding;
        s.lf = m_lf;
        if (from < m_frontSize) {
            s.a = m_front + from;
            s.aSize = std::min(to, m_frontSize) - from;
        }
        if (to > m_frontSize) {
            const qsizetype start = std::max(from, m_frontSize);
            (s.a ? s.b : s.a) = m_back + (start - m_frontSize);
            (s.aSize ? s.bSize : s.aSize) = to - start;
        }
        return s;
    }

    static TPiece convert(TSegment s) {
        TPiece p;
        try {
            SynText::TFileEncoder encoder(s.encoding, s.lf);
            const QByteArrayView first = encoder.feed(s.a, s.aSize);
            if (s.bSize == 0 && first.data() == s.a) {
                const QByteArrayView tail = encoder.finish();
                if (tail.isEmpty()) {
                    p.bytes = first; // unchanged: written straight from the buffer
                    return p;
                }
                p.own.reserve(first.size() + tail.size());
                p.own.append(first.data(), first.size());
                p.own.append(tail.data(), tail.size());
            } else if (s.bSize == 0) {
                p.own = encoder.finishAfter(first); // the converted bytes as they are, no copy
            } else {
                // Across the buffer's gap: the first part's bytes are kept before the second is fed.
                p.own.reserve(s.aSize + s.bSize + 8);
                p.own.append(first.data(), first.size());
                p.own.append(encoder.finishAfter(encoder.feed(s.b, s.bSize)));
            }
            p.bytes = p.own;
        } catch (const std::bad_alloc&) {
            p = TPiece();
            p.failed = true;
        }
        return p;
    }

    const char* m_front;
    qsizetype m_frontSize;
    const char* m_back;
    qsizetype m_size;
    qfCodec::TTextEncoding m_encoding;
    bool m_lf;
    qsizetype m_segment;
    qsizetype m_at = 0;
    int m_taken = 0;
    bool m_started = false;
    std::deque<QFuture<TPiece>> m_running;
    TPiece m_current;
};

} // namespace

bool TlvMemo::saveToFile(const QString& path, qfCodec::TWriteReport& report) const {
    // The text goes out converted a segment at a time while the segments before are written: no copy
    // of the whole file is made. The buffer is read on either side of its gap, so that the editor's
    // text is not moved to make it one block first.
    const qsizetype len = std::max(0L, long(SendScintilla(SCI_GETLENGTH)));
    const qsizetype gap = std::clamp<qsizetype>(long(SendScintilla(SCI_GETGAPPOSITION)), 0, len);
    const auto range = [this](qsizetype from, qsizetype size) {
        return size > 0 ? reinterpret_cast<const char*>(SendScintilla(
                              SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), long(size)))
                        : "";
    };
    TSaveSegments segments(range(0, gap), gap, range(gap, len - gap), len - gap, m_infoSet->Encoding(),
                           m_infoSet->WritesLf());
    return qfCodec::writeFileStream(
        path, [&segments] { return segments.next(); }, report);
}

bool TlvMemo::canSaveLossless() const {
    if (m_infoSet->Encoding() != qfCodec::TTextEncoding::Windows1252)
        return true;
    const long len = SendScintilla(SCI_GETLENGTH);
    if (len <= 0)
        return true;
    const char* p = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return SynText::editorUtf8FitsWindows1252(p, len);
}

bool ConfirmLosslessEncoding(TlvMemo* memo, const QString& name) {
    if (!memo || memo->canSaveLossless())
        return true;
    const QString q = LangMessage(
        QStringLiteral("DocumentSaving"), QStringLiteral("confirm_lossy_save_new"),
        QStringLiteral("Das Dokument \"%s\" enthält Zeichen, die im Zeichensatz Windows-1252 nicht "
                       "gespeichert werden können.%n%nJa: als UTF-8 speichern%nNein: als Windows-1252 "
                       "speichern, die Zeichen werden durch \"?\" ersetzt%nAbbrechen: nicht speichern"));
    switch (ShowMessageBox(qfFormat(q, name), AppName, mb::YESNOCANCEL | mb::ICONWARNING)) {
    case IDYES:
        memo->InfoSet().SetEncoding(qfCodec::TTextEncoding::Utf8);
        return true;
    case IDNO:
        return true;
    default:
        return false;
    }
}

bool MemoTextIsAscii(const TSynMemo* editor) {
    if (!editor)
        return true;
    const long len = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (len <= 0)
        return true;
    const auto* s = static_cast<const unsigned char*>(
        editor->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    return std::none_of(s, s + len, [](unsigned char c) { return c >= 0x80; });
}

bool MemoTextNotBlank(const TSynMemo* editor) {
    if (!editor)
        return false;
    const long len = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (len <= 0)
        return false;
    const auto* s = static_cast<const unsigned char*>(
        editor->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    const auto* end = s + len;
    while (s < end) {
        const unsigned char c = *s;
        if (c < 0x80) {
            if (c != ' ' && (c < '\t' || c > '\r'))
                return true;
            ++s;
            continue;
        }
        // One UTF-8 sequence: white space beyond ASCII (no-break space, ideographic space, ...).
        const int n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        if (end - s < n)
            return true;
        const QString ch = QString::fromUtf8(reinterpret_cast<const char*>(s), n);
        if (ch.isEmpty() || !ch.at(0).isSpace())
            return true;
        s += n;
    }
    return false;
}

void RepaintVisibleLines(TSynMemo* editor) {
    if (!editor)
        return;
    // Every visible line lies inside the viewport; one update covers top line .. top + lines in window.
    editor->viewport()->update();
}

bool SelectEditorLine(TSynMemo* editor, int line) {
    if (!editor || line < 1 || line > editor->lineCount())
        return false;
    const unsigned long l = static_cast<unsigned long>(line - 1);
    const long start = editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, l);
    const long end = editor->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, l);
    editor->beginUpdate();
    editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(start), end);
    editor->endUpdate();
    return true;
}

void FocusEditor(TSynMemo* editor) {
    if (editor)
        editor->setFocus(Qt::OtherFocusReason);
}

long LongestLineCharacters(TSynMemo* editor, long atLeast) {
    if (!editor)
        return 0;
    const long len = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const auto* d = reinterpret_cast<const char*>(
        editor->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    if (!d || len <= 0 || atLeast < 0)
        return 0;
    // A line of more than `atLeast` characters has more than `atLeast` bytes. Every line that ends
    // within the next `atLeast` + 1 bytes is shorter: the walk jumps to the last line break there
    // (found from the window's end, a few bytes back in a text of usual lines) and measures only a
    // line that runs through a whole window.
    long longest = 0;
    long start = 0;
    while (len - start > atLeast) { // what is left is no longer than `atLeast` bytes
        const long window = atLeast + 1;
        if (const void* last = memrchr(d + start, '\n', size_t(window))) {
            start = long(static_cast<const char*>(last) - d) + 1;
            continue;
        }
        const void* nl = std::memchr(d + start + window, '\n', size_t(len - start - window));
        const long end = nl ? long(static_cast<const char*>(nl) - d) : len;
        long stop = end;
        if (stop > start && d[stop - 1] == '\r')
            --stop;
        if (stop - start > atLeast)
            longest = std::max(longest, long(editor->SendScintilla(QsciScintillaBase::SCI_COUNTCHARACTERS,
                                                                   static_cast<unsigned long>(start), stop)));
        start = end + 1;
    }
    return longest > atLeast ? longest : 0;
}
