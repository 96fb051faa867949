#include "platform/syn/ui/SynCssOverlay.h"

#include "platform/syn/SynAttributes.h"
#include "platform/syn/ui/SynMemo.h"

#include <QElapsedTimer>

#include <algorithm>
#include <limits>

namespace {
// Indicator changes notify the editor's watchers one by one; a page with thousands of <style>
// elements would send a million of them. The overlay's own changes need no listener.
class NotificationMute {
public:
    explicit NotificationMute(TSynMemo* m) : m_memo(m) {
        m_mask = m_memo->SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK);
        m_memo->SendScintilla(
            QsciScintillaBase::SCI_SETMODEVENTMASK,
            static_cast<unsigned long>(m_mask & ~long(QsciScintillaBase::SC_MOD_CHANGEINDICATOR)));
    }
    ~NotificationMute() {
        m_memo->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, static_cast<unsigned long>(m_mask));
    }
    NotificationMute(const NotificationMute&) = delete;
    NotificationMute& operator=(const NotificationMute&) = delete;

private:
    TSynMemo* m_memo;
    long m_mask;
};
} // namespace

namespace {
// Distance between the remembered places of the search: an edit searches about this much again.
constexpr qsizetype kCheckpointGap = 32 * 1024;
// Text around the visible lines that is drawn with them, so small documents are drawn at once.
constexpr qsizetype kVisibleMargin = 64 * 1024;
// An idle slice ends after this many milliseconds; the text searched in one step of a slice.
constexpr qint64 kSliceMs = 4;
constexpr qsizetype kScanStep = 128 * 1024;
// Edits larger than this (a new text, a large paste) restart the search behind them instead of
// searching at once.
constexpr qsizetype kLargeEdit = 256 * 1024;
} // namespace

TSynCssOverlay::TSynCssOverlay(TSynMemo* memo, TSynAttributeScheme* css, QObject* parent)
    : QObject(parent), m_memo(memo), m_scheme(css) {
    for (int k = 0; k < SynCss::KindCount; ++k) {
        const unsigned long ind = FirstIndicator + k;
        memo->SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, ind,
                            long(QsciScintillaBase::INDIC_TEXTFORE));
    }
    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    m_idle->setInterval(0);
    connect(m_idle, &QTimer::timeout, this, &TSynCssOverlay::onIdle);
    connect(memo, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int pos, int type, const char*, int length, int, int, int, int, int, int) {
                onModified(pos, type, length);
            });
    // Scrolling brings other elements into view.
    connect(memo, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { paintVisible(); });
    for (int k = 0; k < SynCss::KindCount && k < css->attributeCount(); ++k)
        m_drawn[k] = css->attribute(k).foreground != clNone && css->attribute(k).foreground != clDefault;
    refreshAll();
}

// Not from the destructor: it also runs while the editor itself is being torn down.
TSynCssOverlay::~TSynCssOverlay() = default;

void TSynCssOverlay::clearAll() {
    if (!m_memo)
        return;
    long size = 0;
    buffer(&size);
    clearRange(0, size);
    m_blocks.clear();
    m_painted.clear();
    m_unpainted = 0;
    m_checkpoints = {0};
    m_scannedTo = 0;
    m_scanComplete = true;
    m_cacheBlock = -1;
    m_idle->stop();
}

const char* TSynCssOverlay::buffer(long* size) const {
    *size = m_memo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    return reinterpret_cast<const char*>(m_memo->SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
}

void TSynCssOverlay::applyColours(const QColor& text, const QColor& paper) {
    if (!m_memo || !m_scheme)
        return;
    bool changed = false;
    for (int k = 0; k < SynCss::KindCount && k < m_scheme->attributeCount(); ++k) {
        const TColor fg = m_scheme->attribute(k).foreground;
        const bool own = fg != clNone && fg != clDefault;
        // Kinds without a colour of their own look like the HTML lexer's text anyway: not drawn.
        if (own != m_drawn[k]) {
            m_drawn[k] = own;
            changed = true;
        }
        const QColor c = SynReadableOn(own ? ColorToQColor(fg) : text, paper);
        m_memo->SendScintilla(QsciScintillaBase::SCI_INDICSETFORE,
                              static_cast<unsigned long>(FirstIndicator + k), c);
    }
    if (changed)
        refreshAll();
}

void TSynCssOverlay::clearRange(long from, long to) {
    if (!m_memo || to <= from)
        return;
    for (int k = 0; k < SynCss::KindCount; ++k) {
        m_memo->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT,
                              static_cast<unsigned long>(FirstIndicator + k));
        m_memo->SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(from),
                              to - from);
    }
}

void TSynCssOverlay::paintBlock(const SynCss::TBlock& b, bool clear) {
    long size = 0;
    const char* d = buffer(&size);
    const long end = std::min<long>(long(b.end), size);
    if (!d || b.start >= end)
        return;
    if (clear)
        clearRange(long(b.start), end);
    int current = -1;
    for (const SynCss::TRun& r : SynCss::tokenize(d, b.start, end)) {
        if (!m_drawn[r.kind])
            continue;
        if (r.kind != current) {
            current = r.kind;
            m_memo->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT,
                                  static_cast<unsigned long>(FirstIndicator + r.kind));
        }
        m_memo->SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(r.start),
                              long(r.length));
    }
}

void TSynCssOverlay::noteCheckpoint(qsizetype p) {
    if (p >= m_checkpoints.last() + kCheckpointGap)
        m_checkpoints.append(p);
}

// Forgets what the search found from `from` on (a place it stood outside any element); it searches
// there again, in idle slices.
void TSynCssOverlay::reset(qsizetype from) {
    auto first = std::lower_bound(m_blocks.begin(), m_blocks.end(), from,
                                  [](const SynCss::TBlock& b, qsizetype p) { return b.start < p; });
    const qsizetype i = first - m_blocks.begin();
    for (qsizetype k = i; k < m_painted.size(); ++k)
        if (!m_painted[k])
            --m_unpainted;
    m_blocks.resize(i);
    m_painted.resize(i);
    while (m_checkpoints.size() > 1 && m_checkpoints.last() > from)
        m_checkpoints.removeLast();
    m_scannedTo = std::max(from, m_checkpoints.last());
    m_scanComplete = false;
    m_idleCursor = std::min(m_idleCursor, i);
    m_cacheBlock = -1;
}

void TSynCssOverlay::scanTo(qsizetype limit) {
    if (!m_memo || m_scanComplete || m_scannedTo >= limit)
        return;
    long size = 0;
    const char* d = buffer(&size);
    if (!d) {
        m_scanComplete = true;
        return;
    }
    QList<SynCss::TBlock> found;
    const qsizetype stop = SynCss::scanStyleBlocks(d, size, m_scannedTo, found, [&](qsizetype p) {
        if (p >= limit)
            return false;
        noteCheckpoint(p);
        return true;
    });
    for (const auto& b : found) {
        m_blocks.append(b);
        m_painted.append(false);
        ++m_unpainted;
    }
    m_scannedTo = stop;
    m_scanComplete = stop >= size;
    m_cacheBlock = -1;
}

void TSynCssOverlay::paintRange(qsizetype from, qsizetype to) {
    scanTo(to + 1);
    auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), from,
                               [](qsizetype p, const SynCss::TBlock& b) { return p < b.end; });
    bool any = false;
    for (qsizetype i = it - m_blocks.begin(); i < m_blocks.size() && m_blocks[i].start < to; ++i) {
        if (m_painted[i])
            continue;
        if (!any) {
            any = true;
            m_busy = true;
        }
        paintBlock(m_blocks[i], false);
        m_painted[i] = true;
        --m_unpainted;
    }
    m_busy = false;
}

void TSynCssOverlay::paintVisible() {
    if (!m_memo || m_busy || idle())
        return;
    const NotificationMute mute(m_memo);
    using B = QsciScintillaBase;
    const long firstVisible = m_memo->SendScintilla(B::SCI_GETFIRSTVISIBLELINE);
    const long first =
        m_memo->SendScintilla(B::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(firstVisible));
    const long onScreen = std::max(1L, long(m_memo->SendScintilla(B::SCI_LINESONSCREEN)));
    const long last = m_memo->SendScintilla(B::SCI_DOCLINEFROMVISIBLE,
                                            static_cast<unsigned long>(firstVisible + onScreen + 1));
    const long from = m_memo->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(first));
    const long to = m_memo->SendScintilla(B::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(last));
    paintRange(std::max<qsizetype>(0, from - kVisibleMargin), qsizetype(to) + kVisibleMargin);
    if (!idle())
        m_idle->start();
}

void TSynCssOverlay::onIdle() {
    if (!m_memo || m_busy)
        return;
    const NotificationMute mute(m_memo);
    QElapsedTimer slice;
    slice.start();
    while (!idle() && slice.elapsed() < kSliceMs) {
        if (!m_scanComplete) {
            scanTo(m_scannedTo + kScanStep);
            continue;
        }
        while (m_idleCursor < m_blocks.size() && m_painted[m_idleCursor])
            ++m_idleCursor;
        if (m_idleCursor >= m_blocks.size()) {
            // An edit put unpainted elements before the cursor: start over.
            m_idleCursor = 0;
            m_unpainted = std::count(m_painted.cbegin(), m_painted.cend(), false);
            continue;
        }
        m_busy = true;
        paintBlock(m_blocks[m_idleCursor], false);
        m_busy = false;
        m_painted[m_idleCursor] = true;
        --m_unpainted;
    }
    if (!idle())
        m_idle->start();
}

void TSynCssOverlay::refreshAll() {
    if (!m_memo)
        return;
    m_busy = true;
    {
        const NotificationMute mute(m_memo);
        long size = 0;
        buffer(&size);
        clearRange(0, size);
    }
    m_busy = false;
    m_blocks.clear();
    m_painted.clear();
    m_unpainted = 0;
    m_checkpoints = {0};
    m_scannedTo = 0;
    m_scanComplete = false;
    m_idleCursor = 0;
    m_cacheBlock = -1;
    paintVisible();
}

void TSynCssOverlay::onModified(int pos, int type, int length) {
    if (m_busy || !m_memo)
        return;
    const bool ins = type & QsciScintillaBase::SC_MOD_INSERTTEXT;
    const bool del = type & QsciScintillaBase::SC_MOD_DELETETEXT;
    if (!ins && !del)
        return;
    m_cacheBlock = -1;
    const qsizetype delta = ins ? length : -qsizetype(length);
    const qsizetype oldEditEnd = del ? pos + length : pos; // old coordinates
    const qsizetype newEditEnd = ins ? pos + length : pos; // new coordinates
    if (!m_scanComplete && pos >= m_scannedTo) {
        // Beyond what the search has covered: it gets there in its own time.
        m_idle->start();
        return;
    }
    m_busy = true;
    const NotificationMute mute(m_memo);
    // The last remembered place before the edit: the text before it is as it was.
    auto cp = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), qsizetype(pos));
    const qsizetype s = *(cp - 1);
    const qsizetype cpFrom = cp - m_checkpoints.begin();
    // Elements from s on, where they are now, and which of them the edit touched.
    auto firstIt = std::lower_bound(m_blocks.begin(), m_blocks.end(), s,
                                    [](const SynCss::TBlock& b, qsizetype p) { return b.start < p; });
    const qsizetype i0 = firstIt - m_blocks.begin();
    auto map = [&](qsizetype x) -> qsizetype {
        if (ins)
            return x < pos ? x : x + length;
        return x <= pos ? x : (x >= pos + length ? x - length : pos);
    };
    long size = 0;
    const char* d = buffer(&size);
    if (length > kLargeEdit || !d) {
        // A new text or a large paste: forget what follows the edit and search it again when idle.
        for (qsizetype i = i0; i < m_blocks.size(); ++i)
            clearRange(std::min<long>(long(map(m_blocks[i].start)), size),
                       std::min<long>(long(std::max(map(m_blocks[i].end), newEditEnd)), size));
        reset(s);
        m_busy = false;
        paintVisible();
        return;
    }
    // Search again from s until the search meets an old remembered place behind the edit: from there
    // on it would find what it found before.
    QList<qsizetype> oldCheckpoints;
    for (qsizetype k = cpFrom; k < m_checkpoints.size(); ++k)
        if (m_checkpoints[k] >= oldEditEnd && m_checkpoints[k] > pos)
            oldCheckpoints.append(m_checkpoints[k] + delta);
    const qsizetype oldScannedTo = m_scanComplete ? -1 : map(m_scannedTo);
    m_checkpoints.resize(cpFrom);
    qsizetype next = 0;
    qsizetype syncOld = -1; // the old place (new coordinates) the search met
    QList<SynCss::TBlock> found;
    const qsizetype stop = SynCss::scanStyleBlocks(d, size, s, found, [&](qsizetype p) {
        if (p >= newEditEnd) {
            while (next < oldCheckpoints.size() && oldCheckpoints[next] < p)
                ++next;
            if (next < oldCheckpoints.size() && oldCheckpoints[next] == p) {
                syncOld = p;
                return false;
            }
            if (oldScannedTo >= 0 && p >= oldScannedTo)
                return false;
        }
        noteCheckpoint(p);
        return true;
    });
    // The old elements the search replaced: from s to the place it met again, or all of them when it
    // ran to the end or to where the search had not been before the edit.
    qsizetype i1 = m_blocks.size();
    if (syncOld >= 0)
        i1 = std::lower_bound(m_blocks.begin() + i0, m_blocks.end(), syncOld - delta,
                              [](const SynCss::TBlock& b, qsizetype p) { return b.start < p; }) -
             m_blocks.begin();
    QList<SynCss::TBlock> moved;
    QList<bool> touched, wasPainted;
    for (qsizetype i = i0; i < i1; ++i) {
        const SynCss::TBlock& b = m_blocks[i];
        const bool hit = b.end >= pos && b.start <= oldEditEnd;
        SynCss::TBlock m{map(b.start), map(b.end)};
        if (hit) {
            m.start = std::min<qsizetype>(m.start, pos);
            m.end = std::max<qsizetype>(m.end, newEditEnd);
        }
        moved.append(m);
        touched.append(hit);
        wasPainted.append(m_painted[i]);
    }
    // Both lists are in text order, so membership is a binary search.
    auto contains = [](const QList<SynCss::TBlock>& list, const SynCss::TBlock& b) -> qsizetype {
        auto it = std::lower_bound(list.begin(), list.end(), b.start,
                                   [](const SynCss::TBlock& x, qsizetype st) { return x.start < st; });
        for (; it != list.end() && it->start == b.start; ++it)
            if (it->end == b.end)
                return it - list.begin();
        return -1;
    };
    // Elements that are gone or changed lose their colours; new and changed ones are drawn again.
    for (qsizetype i = 0; i < moved.size(); ++i)
        if (touched[i] || contains(found, moved[i]) < 0)
            clearRange(std::min<long>(long(moved[i].start), size), std::min<long>(long(moved[i].end), size));
    QList<bool> foundPainted;
    for (const auto& b : found) {
        const qsizetype i = contains(moved, b);
        foundPainted.append(!(i < 0 || touched[i] || (b.start <= newEditEnd && b.end >= pos)) &&
                            wasPainted[i]);
    }
    // The elements behind move with the text, as do their colours.
    QList<SynCss::TBlock> blocks = m_blocks.mid(0, i0);
    QList<bool> painted = m_painted.mid(0, i0);
    blocks.append(found);
    painted.append(foundPainted);
    for (qsizetype i = i1; i < m_blocks.size(); ++i) {
        blocks.append({m_blocks[i].start + delta, m_blocks[i].end + delta});
        painted.append(m_painted[i]);
    }
    m_blocks = blocks;
    m_painted = painted;
    m_unpainted = std::count(m_painted.cbegin(), m_painted.cend(), false);
    if (syncOld >= 0) {
        for (qsizetype k = next; k < oldCheckpoints.size(); ++k)
            m_checkpoints.append(oldCheckpoints[k]);
        if (!m_scanComplete)
            m_scannedTo += delta;
    } else {
        m_scannedTo = stop;
        m_scanComplete = stop >= size;
    }
    m_idleCursor = 0;
    m_busy = false;
    paintVisible();
}

const QList<SynCss::TBlock>& TSynCssOverlay::blocks() {
    scanTo(std::numeric_limits<qsizetype>::max());
    return m_blocks;
}

int TSynCssOverlay::kindAt(long pos) {
    if (!m_memo)
        return -1;
    scanTo(qsizetype(pos) + 1);
    auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), qsizetype(pos),
                               [](qsizetype p, const SynCss::TBlock& b) { return p < b.start; });
    if (it == m_blocks.begin() || pos >= (it - 1)->end)
        return -1;
    const qsizetype block = (it - 1) - m_blocks.begin();
    // Queries come word by word (spell checking, brackets): keep the runs of the last block asked.
    if (m_cacheBlock != block) {
        long size = 0;
        const char* d = buffer(&size);
        m_cacheRuns =
            SynCss::tokenize(d, m_blocks[block].start, std::min<long>(long(m_blocks[block].end), size));
        m_cacheBlock = block;
    }
    auto r = std::upper_bound(m_cacheRuns.cbegin(), m_cacheRuns.cend(), qsizetype(pos),
                              [](qsizetype p, const SynCss::TRun& x) { return p < x.start; });
    if (r == m_cacheRuns.cbegin() || pos >= (r - 1)->start + (r - 1)->length)
        return -1; // embedded PHP
    return (r - 1)->kind;
}

QList<SynCss::TRun> TSynCssOverlay::runsIn(long from, long to) {
    QList<SynCss::TRun> out;
    if (!m_memo)
        return out;
    scanTo(qsizetype(to) + 1);
    long size = 0;
    const char* d = buffer(&size);
    to = std::min(to, size);
    for (const auto& b : m_blocks) {
        if (b.end <= from || b.start >= to)
            continue;
        for (const SynCss::TRun& r : SynCss::tokenize(d, b.start, std::min<long>(long(b.end), size))) {
            const qsizetype s = std::max<qsizetype>(r.start, from);
            const qsizetype e = std::min<qsizetype>(r.start + r.length, to);
            if (s < e)
                out.append({s, e - s, r.kind});
        }
    }
    return out;
}
