#pragma once
#include "platform/syn/SynCssTokenizer.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class TSynMemo;
class TSynAttributeScheme;

// Colours the CSS inside the <style> elements of an HTML or PHP document, which the editor's HTML
// lexer leaves as plain text. It draws with indicators (text colour per CSS token kind), not styles,
// so the lexer's own lazy restyling never overwrites it and never reads our marks as its states.
// Indicators carry a colour only, so the CSS scheme's bold/italic/background show in CSS documents
// (their own lexer) but not inside <style>. Kinds without a colour of their own are not drawn at all;
// the token kind at a position comes from the tokenizer, not from the marks.
//
// Colouring works on what is shown first: the elements in and near the visible lines are drawn at
// once, the rest of the document is searched and drawn in short slices while the program is idle, so
// neither opening nor typing waits for a whole-document pass. Edits are followed at once: the search
// restarts at a remembered place before the edit and stops where it meets its earlier results again;
// elements it found new or changed are redrawn. Queries (kindAt, runsIn, blocks) search as far as
// they need first, so their answers hold for text never shown.
//
// Indicator numbers FirstIndicator .. FirstIndicator + SynCss::KindCount - 1 belong to the overlay.
class TSynCssOverlay : public QObject {
    Q_OBJECT
public:
    static constexpr int FirstIndicator = 20;

    TSynCssOverlay(TSynMemo* memo, TSynAttributeScheme* css, QObject* parent);
    ~TSynCssOverlay() override;

    // Removes every mark of the overlay (before the editor changes its highlighter).
    void clearAll();
    // Re-reads every <style> element and redraws all of them.
    void refreshAll();
    // Indicator colours from the CSS scheme, `text` where an attribute has no colour; each made
    // readable on `paper` (SynReadableOn) when one is given.
    void applyColours(const QColor& text, const QColor& paper = QColor());

    // Every element of the text (searches the rest of it first).
    const QList<SynCss::TBlock>& blocks();
    TSynAttributeScheme* scheme() const { return m_scheme; }
    // CSS token kind at a byte position, -1 outside the CSS.
    int kindAt(long pos);
    // CSS runs in the byte range [from, to).
    QList<SynCss::TRun> runsIn(long from, long to);
    // Whether the whole text is searched and every element drawn.
    bool idle() const { return m_scanComplete && m_unpainted == 0; }

private:
    void onModified(int pos, int type, int length);
    void paintBlock(const SynCss::TBlock& b, bool clear = true);
    void clearRange(long from, long to);
    const char* buffer(long* size) const;
    void reset(qsizetype from);
    void scanTo(qsizetype limit);
    void paintRange(qsizetype from, qsizetype to);
    void paintVisible();
    void onIdle();
    void noteCheckpoint(qsizetype p);

    QPointer<TSynMemo> m_memo;
    QPointer<TSynAttributeScheme> m_scheme;
    QList<SynCss::TBlock> m_blocks;
    QList<bool> m_painted; // per element of m_blocks
    qsizetype m_unpainted = 0;
    // Places the search stood outside any element, in text order (the first is 0): edits restart the
    // search at the last one before them.
    QList<qsizetype> m_checkpoints;
    qsizetype m_scannedTo = 0; // the search has covered [0, m_scannedTo)
    bool m_scanComplete = false;
    QTimer* m_idle = nullptr;
    qsizetype m_idleCursor = 0;
    bool m_busy = false;
    bool m_drawn[SynCss::KindCount] = {};
    qsizetype m_cacheBlock = -1;
    QList<SynCss::TRun> m_cacheRuns;
};
