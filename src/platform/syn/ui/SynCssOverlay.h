#pragma once
#include "platform/syn/SynCssTokenizer.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>

class TSynMemo;
class TSynAttributeScheme;

// Colours the CSS inside the <style> elements of an HTML or PHP document, which the editor's HTML
// lexer leaves as plain text. It draws with indicators (text colour per CSS token kind), not styles,
// so the lexer's own lazy restyling never overwrites it and never reads our marks as its states.
// Indicators carry a colour only, so the CSS scheme's bold/italic/background show in CSS documents
// (their own lexer) but not inside <style>. Kinds without a colour of their own are not drawn at all;
// the token kind at a position comes from the tokenizer, not from the marks.
//
// The overlay follows edits synchronously: on every insertion or deletion it finds the <style>
// elements again (a linear scan for '<') and re-tokenizes those that are new or that the edit
// touched; indicators of untouched elements move with the text by themselves.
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

    const QList<SynCss::TBlock>& blocks() const { return m_blocks; }
    TSynAttributeScheme* scheme() const { return m_scheme; }
    // CSS token kind at a byte position, -1 outside the CSS.
    int kindAt(long pos) const;
    // CSS runs in the byte range [from, to).
    QList<SynCss::TRun> runsIn(long from, long to) const;

private:
    void onModified(int pos, int type, int length);
    void paintBlock(const SynCss::TBlock& b, bool clear = true);
    void clearRange(long from, long to);
    const char* buffer(long* size) const;

    QPointer<TSynMemo> m_memo;
    QPointer<TSynAttributeScheme> m_scheme;
    QList<SynCss::TBlock> m_blocks;
    bool m_busy = false;
    bool m_drawn[SynCss::KindCount] = {};
    mutable qsizetype m_cacheBlock = -1;
    mutable QList<SynCss::TRun> m_cacheRuns;
};
