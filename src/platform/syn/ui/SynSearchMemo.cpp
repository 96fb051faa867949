#include "platform/syn/ui/SynSearchMemo.h"

#include "platform/syn/ui/SynMemo.h"
#include "qfUnits/qfHugePages.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QVariant>

#include <algorithm>
#include <vector>

using B = QsciScintillaBase;

qsizetype SynUtf8Length(QStringView text) {
    qsizetype n = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80)
            n += 1;
        else if (c < 0x800)
            n += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            n += 4;
            ++i;
        } else
            n += 3;
    }
    return n;
}

namespace {

// The text with every CR LF as a single LF, and the way back: a pattern's "\n" then matches a whole
// line break, and what is written back gets the editor's CR LF again.
class LineBreaks {
public:
    // Works on `text` in place: a text of many megabytes is not copied once more.
    explicit LineBreaks(QString& text) : m_text(text) {
        // One pass over the characters: such a text has a line break every few dozen.
        const auto* const begin = reinterpret_cast<const char16_t*>(text.constData());
        const char16_t* const end = begin + text.size();
        const auto nextCrLf = [end](const char16_t* p) {
            p = std::find(p, end, u'\r');
            while (p != end && (p + 1 == end || p[1] != u'\n'))
                p = std::find(p + 1, end, u'\r');
            return p;
        };
        const char16_t* p = nextCrLf(begin);
        if (p == end)
            return;
        const qsizetype firstCr = p - begin;
        auto* const data = reinterpret_cast<char16_t*>(text.data()); // the decoded text is not shared
        char16_t* out = data + firstCr;
        const char16_t* from = data + firstCr;
        for (const char16_t* cr = data + firstCr; cr != data + text.size();) {
            // cr is the CR of a CR LF: what comes before it moves up, the CR goes, the LF stays.
            out = std::copy(from, cr, out);
            m_crs.push_back(cr - data); // the CR's place in the original
            from = cr + 1;
            const char16_t* const next = nextCrLf(begin + (from + 1 - data));
            cr = data + (next - begin);
        }
        out = std::copy(from, static_cast<const char16_t*>(data + text.size()), out);
        text.truncate(out - data);
    }
    const QString& text() const { return m_text; }
    // How many CRs the text lost before offset `normal` of text().
    qsizetype crsBefore(qsizetype normal) const {
        // The k-th dropped CR sits at offset m_crs[k] - k of text() (where its LF now is).
        qsizetype lo = 0, hi = qsizetype(m_crs.size());
        while (lo < hi) {
            const qsizetype mid = (lo + hi) / 2;
            if (m_crs[size_t(mid)] - mid < normal)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
    // Original offset -> offset in text(); a place between CR and LF counts as the LF's.
    qsizetype toNormal(qsizetype original) const {
        const auto it = std::lower_bound(m_crs.cbegin(), m_crs.cend(), original);
        return original - (it - m_crs.cbegin());
    }
    // Offset in text() -> original offset; a match starting at a line break starts at its CR.
    qsizetype toOriginal(qsizetype normal) const { return normal + crsBefore(normal); }

private:
    const QString& m_text;
    std::vector<qsizetype> m_crs;
};

// Maps offsets of the searched text (line breaks as one LF) to buffer positions, walking forward
// from the last answer.
class PositionMap {
public:
    explicit PositionMap(const LineBreaks& breaks) : m_breaks(breaks) {}
    long byteOf(qsizetype normal) {
        if (normal < m_u16) {
            m_u16 = 0;
            m_byte = 0;
        }
        m_byte += SynUtf8Length(QStringView(m_breaks.text()).mid(m_u16, normal - m_u16));
        m_u16 = normal;
        // Every CR dropped before it took one byte.
        return static_cast<long>(m_byte + m_breaks.crsBefore(normal));
    }

private:
    const LineBreaks& m_breaks;
    qsizetype m_u16 = 0;
    qsizetype m_byte = 0;
};

// Line breaks of a replacement as the editor writes them.
QString editorBreaks(const QString& s) {
    if (!s.contains(u'\n') && !s.contains(u'\r'))
        return s;
    QString t = s;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    t.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return t;
}

qsizetype utf16Of(const QByteArray& bytes, long pos) {
    pos = std::clamp<long>(pos, 0, static_cast<long>(bytes.size()));
    return QString::fromUtf8(bytes.constData(), pos).size();
}

void replaceBytes(TSynMemo* memo, long start, long end, const QByteArray& bytes) {
    memo->SendScintilla(B::SCI_SETTARGETRANGE, static_cast<unsigned long>(start), end);
    memo->SendScintilla(B::SCI_REPLACETARGET, static_cast<uintptr_t>(bytes.size()), bytes.constData());
}

} // namespace

int SynSearchReplace(TSynMemo* memo, const QString& search, const QString& replace,
                     const TSynSearchRequest& request, QString* error) {
    if (!memo)
        return 0;
    // The text is searched with CR LF as one LF: so is the pattern.
    QString pattern = search;
    pattern.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (request.options.regex)
        pattern.replace(QLatin1String("\\r\\n"), QLatin1String("\\n"));
    SynSearch::TSynSearchEngine engine;
    if (!engine.Prepare(pattern, request.options, error))
        return search.isEmpty() ? 0 : -1;
    // The buffer as Scintilla holds it, without a copy of its own (the pointer lives until the next
    // change, and the text is read before any).
    const long length = memo->SendScintilla(B::SCI_GETLENGTH);
    const char* buffer = reinterpret_cast<const char*>(memo->SendScintilla(B::SCI_GETCHARACTERPOINTER));
    const QByteArray bytes = QByteArray::fromRawData(buffer, length);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoded into a block offered large pages before it is first written (see qfHugePages).
    QString text(decoder.requiredSpace(bytes.size()), Qt::Uninitialized);
    qfHugePages::offer(text.data(), std::size_t(text.size()) * sizeof(QChar));
    text.truncate(decoder.appendToBuffer(text.data(), bytes) - text.constData());
    // Only valid UTF-8 maps each character to its bytes exactly; other bytes come back as U+FFFD.
    const bool exactBytes = !decoder.hasError();
    // Such a text is replaced as text: what lies between the matches is needed as it was.
    const QString original = exactBytes ? QString() : QString(text.constData(), text.size());
    const LineBreaks breaks(text);
    const QString& searched = breaks.text();
    const long selStart = memo->SendScintilla(B::SCI_GETSELECTIONSTART);
    const long selEnd = memo->SendScintilla(B::SCI_GETSELECTIONEND);
    qsizetype rangeFrom = 0, rangeTo = searched.size();
    qsizetype from = 0;
    // Going down the search starts behind the selection, going up before it; a single replacement
    // includes the selection, so the match just found is the one replaced.
    const bool includeSelection = request.replace && !request.replaceAll;
    const qsizetype fromCaret =
        breaks.toNormal(utf16Of(bytes, request.backwards != includeSelection ? selStart : selEnd));
    if (request.selectedOnly && request.rangeStart >= 0 && request.rangeEnd >= request.rangeStart) {
        // A range chosen before: the search goes on in it from the caret.
        rangeFrom = breaks.toNormal(utf16Of(bytes, request.rangeStart));
        rangeTo = breaks.toNormal(utf16Of(bytes, request.rangeEnd));
        from = std::clamp(fromCaret, rangeFrom, rangeTo);
    } else if (request.selectedOnly && selEnd > selStart) {
        rangeFrom = breaks.toNormal(utf16Of(bytes, selStart));
        rangeTo = breaks.toNormal(utf16Of(bytes, selEnd));
        from = request.backwards ? rangeTo : rangeFrom;
    } else {
        from = fromCaret;
    }
    // An empty match where the last search left the caret was found already.
    const QVariant lastEmpty = memo->property("lvEmptyMatchAt");
    const long caretNow = memo->SendScintilla(B::SCI_GETCURRENTPOS);
    const qsizetype skipEmptyAt =
        lastEmpty.isValid() && lastEmpty.toLongLong() == caretNow && selStart == selEnd
            ? breaks.toNormal(utf16Of(bytes, caretNow))
            : -1;
    const QString replaceText = editorBreaks(replace);
    const bool canWrite = !memo->isReadOnly();
    PositionMap map(breaks);
    const auto failed = [&] {
        if (error)
            *error =
                QStringLiteral("Die Suche wurde abgebrochen: der Ausdruck ist für diesen Text zu aufwendig.");
        return -1;
    };
    memo->beginUpdate();
    int count = 0;
    if (request.replaceAll) {
        if (!canWrite) {
            memo->endUpdate();
            return 0;
        }
        const qsizetype scanFrom = request.backwards ? rangeFrom : from;
        const qsizetype scanTo = request.backwards ? from : rangeTo;
        // The new text of the span from the first match to the end of the last one, in the buffer's
        // bytes: what lies between the matches is copied as it stands, only the replacements are
        // encoded.
        QByteArray out;
        long first = -1, last = -1;
        QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        QString outText; // where the buffer is no valid UTF-8: the span as text, encoded at the end
        qsizetype firstText = -1, lastText = -1, firstNormal = -1, lastNormal = -1;
        engine.ForEachMatch(searched, scanFrom, scanTo,
                            [&](const SynSearch::TSynMatch& m, const QRegularExpressionMatch& re) {
                                const QString rep = editorBreaks(engine.Replacement(re, replaceText));
                                if (!exactBytes) {
                                    const qsizetype ms = breaks.toOriginal(m.start);
                                    if (firstText < 0) {
                                        firstText = ms;
                                        firstNormal = m.start;
                                    } else {
                                        outText += QStringView(original).mid(lastText, ms - lastText);
                                    }
                                    outText += rep;
                                    lastText = breaks.toOriginal(m.start + m.length);
                                    lastNormal = m.start + m.length;
                                    ++count;
                                    return true;
                                }
                                const long start = map.byteOf(m.start);
                                if (first < 0) {
                                    first = start;
                                    out.reserve(length - start);
                                    qfHugePages::offer(out.data(), std::size_t(out.capacity()));
                                } else {
                                    out.append(buffer + last, start - last);
                                }
                                // Encoded straight behind the text before it.
                                const qsizetype at = out.size();
                                out.resize(at + rep.size() * 3);
                                out.truncate(encoder.appendToBuffer(out.data() + at, rep) - out.constData());
                                last = map.byteOf(m.start + m.length);
                                ++count;
                                return true;
                            });
        if (engine.Failed()) {
            memo->endUpdate();
            return failed();
        }
        if (count > 0 && !exactBytes) {
            first = map.byteOf(firstNormal);
            last = map.byteOf(lastNormal);
            out = outText.toUtf8();
        }
        if (count > 0) {
            memo->setProperty("lvEmptyMatchAt", QVariant());
            memo->replaceRange(first, last, out);
            const long caret = request.backwards ? first : first + static_cast<long>(out.size());
            memo->SendScintilla(B::SCI_SETSEL, static_cast<unsigned long>(caret), caret);
        }
    } else {
        SynSearch::TSynMatch m;
        QString replacement;
        const bool hit = engine.FindNext(searched, from, request.backwards, rangeFrom, rangeTo, m,
                                         &replacement, replaceText, skipEmptyAt);
        if (engine.Failed()) {
            memo->endUpdate();
            return failed();
        }
        if (hit) {
            count = 1;
            memo->setProperty("lvEmptyMatchAt", QVariant());
            const long start = map.byteOf(m.start);
            const long end = map.byteOf(m.start + m.length);
            long emptyAt = -1;
            if (request.replace && canWrite) {
                const QByteArray newBytes = editorBreaks(replacement).toUtf8();
                memo->SendScintilla(B::SCI_BEGINUNDOACTION);
                replaceBytes(memo, start, end, newBytes);
                memo->SendScintilla(B::SCI_ENDUNDOACTION);
                const long caret = request.backwards ? start : start + static_cast<long>(newBytes.size());
                memo->SendScintilla(B::SCI_SETSEL, static_cast<unsigned long>(caret), caret);
                // Behind the text that replaced an empty match the same place would match again
                // ("$" at a line end): the next search passes it over.
                if (m.length == 0)
                    emptyAt = caret;
            } else if (request.backwards) {
                memo->SendScintilla(B::SCI_SETSEL, static_cast<unsigned long>(end), start);
            } else {
                memo->SendScintilla(B::SCI_SETSEL, static_cast<unsigned long>(start), end);
            }
            if (m.length == 0 && emptyAt < 0)
                emptyAt = start;
            if (emptyAt >= 0)
                memo->setProperty("lvEmptyMatchAt", QVariant::fromValue<qlonglong>(emptyAt));
            memo->SendScintilla(B::SCI_SCROLLCARET);
        }
    }
    memo->endUpdate();
    return count;
}

// ---- Found line ----

namespace {

constexpr int kFoundMarker = 24;    // a marker number the gutter symbols do not use
constexpr int kFoundIndicator = 30; // white text over the marked line

// The status handler while a line is marked: the handler from before runs, then the mark goes.
struct FoundLineHandler {
    TSynMemo::TStatusChangeEvent previous;
    void operator()(TSynMemo* sender, TSynMemo::TSynStatusChanges changes) const {
        const TSynMemo::TStatusChangeEvent before = previous; // SynUnmarkFoundLine replaces *this
        if (before)
            before(sender, changes);
        SynUnmarkFoundLine(sender);
    }
};

} // namespace

int SynMarkedFoundLine(const TSynMemo* memo) {
    return memo ? memo->property("lvFoundLine").toInt() : 0;
}

void SynUnmarkFoundLine(TSynMemo* memo) {
    if (!memo)
        return;
    if (auto* h = memo->OnStatusChange.target<FoundLineHandler>()) {
        TSynMemo::TStatusChangeEvent previous = h->previous;
        memo->OnStatusChange = std::move(previous);
    }
    const int line = SynMarkedFoundLine(memo);
    if (line > 0) {
        memo->SendScintilla(B::SCI_MARKERDELETEALL, kFoundMarker);
        memo->SendScintilla(B::SCI_SETINDICATORCURRENT, kFoundIndicator);
        memo->SendScintilla(B::SCI_INDICATORCLEARRANGE, 0ul, memo->SendScintilla(B::SCI_GETLENGTH));
    }
    memo->setProperty("lvFoundLine", 0);
}

void SynMarkFoundLine(TSynMemo* memo, int line, int column) {
    if (!memo || line < 0)
        return;
    SynUnmarkFoundLine(memo);
    memo->setCaret(line, column);
    if (line < 1 || line > memo->lineCount())
        return;
    // Centred when it was out of view.
    const int top = memo->topLine();
    if (line < top || line >= top + memo->linesInWindow())
        memo->SendScintilla(B::SCI_SETFIRSTVISIBLELINE,
                            static_cast<unsigned long>(std::max(0, line - 1 - memo->linesInWindow() / 2)));
    memo->SendScintilla(B::SCI_MARKERDEFINE, kFoundMarker, B::SC_MARK_BACKGROUND);
    memo->SendScintilla(B::SCI_MARKERSETBACK, kFoundMarker, QColor(Qt::red));
    memo->SendScintilla(B::SCI_MARKERADD, static_cast<unsigned long>(line - 1), kFoundMarker);
    memo->SendScintilla(B::SCI_INDICSETSTYLE, kFoundIndicator, B::INDIC_TEXTFORE);
    memo->SendScintilla(B::SCI_INDICSETFORE, kFoundIndicator, QColor(Qt::white));
    memo->SendScintilla(B::SCI_SETINDICATORCURRENT, kFoundIndicator);
    const long start = memo->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
    const long end = memo->SendScintilla(B::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line - 1));
    memo->SendScintilla(B::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start), end - start);
    memo->setProperty("lvFoundLine", line);
    memo->OnStatusChange = FoundLineHandler{memo->OnStatusChange};
}
