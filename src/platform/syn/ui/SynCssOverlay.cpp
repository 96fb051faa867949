#include "platform/syn/ui/SynCssOverlay.h"

#include "platform/syn/SynAttributes.h"
#include "platform/syn/ui/SynMemo.h"

#include <algorithm>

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

TSynCssOverlay::TSynCssOverlay(TSynMemo* memo, TSynAttributeScheme* css, QObject* parent)
    : QObject(parent), m_memo(memo), m_scheme(css) {
    for (int k = 0; k < SynCss::KindCount; ++k) {
        const unsigned long ind = FirstIndicator + k;
        memo->SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, ind,
                            long(QsciScintillaBase::INDIC_TEXTFORE));
    }
    connect(memo, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int pos, int type, const char*, int length, int, int, int, int, int, int) {
                onModified(pos, type, length);
            });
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
    m_cacheBlock = -1;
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

void TSynCssOverlay::refreshAll() {
    if (!m_memo)
        return;
    m_busy = true;
    const NotificationMute mute(m_memo);
    long size = 0;
    const char* d = buffer(&size);
    clearRange(0, size);
    m_blocks = d ? SynCss::findStyleBlocks(d, size) : QList<SynCss::TBlock>();
    m_cacheBlock = -1;
    for (const auto& b : m_blocks)
        paintBlock(b, false);
    m_busy = false;
}

void TSynCssOverlay::onModified(int pos, int type, int length) {
    if (m_busy || !m_memo)
        return;
    const bool ins = type & QsciScintillaBase::SC_MOD_INSERTTEXT;
    const bool del = type & QsciScintillaBase::SC_MOD_DELETETEXT;
    if (!ins && !del)
        return;
    m_busy = true;
    const NotificationMute mute(m_memo);
    // Where the old elements are now, and which of them the edit touched.
    const qsizetype editEnd = ins ? pos + length : pos;
    auto map = [&](qsizetype x) -> qsizetype {
        if (ins)
            return x < pos ? x : x + length;
        return x <= pos ? x : (x >= pos + length ? x - length : pos);
    };
    QList<SynCss::TBlock> moved;
    QList<bool> touched;
    for (const auto& b : m_blocks) {
        const bool hit = b.end >= pos && b.start <= (ins ? pos : pos + length);
        SynCss::TBlock m{map(b.start), map(b.end)};
        if (hit) {
            m.start = std::min<qsizetype>(m.start, pos);
            m.end = std::max<qsizetype>(m.end, editEnd);
        }
        moved.append(m);
        touched.append(hit);
    }
    long size = 0;
    const char* d = buffer(&size);
    const QList<SynCss::TBlock> now = d ? SynCss::findStyleBlocks(d, size) : QList<SynCss::TBlock>();
    // Elements that are gone or changed lose their colours first; then new and changed ones get theirs.
    // Both lists are in text order, so membership is a binary search.
    auto contains = [](const QList<SynCss::TBlock>& list, const SynCss::TBlock& b) -> qsizetype {
        auto it = std::lower_bound(list.begin(), list.end(), b.start,
                                   [](const SynCss::TBlock& x, qsizetype s) { return x.start < s; });
        for (; it != list.end() && it->start == b.start; ++it)
            if (it->end == b.end)
                return it - list.begin();
        return -1;
    };
    for (int i = 0; i < moved.size(); ++i)
        if (touched[i] || contains(now, moved[i]) < 0)
            clearRange(std::min<long>(long(moved[i].start), size), std::min<long>(long(moved[i].end), size));
    for (const auto& b : now) {
        const qsizetype i = contains(moved, b);
        if (i < 0 || touched[i] || (b.start <= editEnd && b.end >= pos))
            paintBlock(b);
    }
    m_blocks = now;
    m_cacheBlock = -1;
    m_busy = false;
}

int TSynCssOverlay::kindAt(long pos) const {
    if (!m_memo)
        return -1;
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

QList<SynCss::TRun> TSynCssOverlay::runsIn(long from, long to) const {
    QList<SynCss::TRun> out;
    if (!m_memo)
        return out;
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
