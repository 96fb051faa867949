#include "platform/syn/ui/SynExportMemo.h"

#include "platform/syn/ui/SynHighlighters.h"
#include "platform/syn/ui/SynMemo.h"
#include "qfUnits/qfColor.h"

namespace {

QColor resolve(TColor c, const QColor& fallback) {
    if (c == clNone)
        return fallback;
    const QColor q = ColorToQColor(c);
    return q.isValid() && q.alpha() != 0 ? q : fallback;
}

} // namespace

bool SynHasHighlighter(TSynMemo* memo) {
    return memo && SynHighlighterBindingOf(memo) != nullptr;
}

TSynExportSource SynExportSource(TSynMemo* memo) {
    if (!memo)
        return {};
    // Exports go on paper: the highlighters' own (light) colours on white, whatever the theme shows
    // on the screen, each readable against its background.
    const QColor text(Qt::black);
    const QColor paper(Qt::white);
    const TSynHighlighterBinding* b = SynHighlighterBindingOf(memo);
    QFont font = b ? b->baseFont() : memo->font();
    TSynExportSource s;
    if (!b) {
        s = TSynExportSource::fromPlainText(memo->text());
        for (auto& line : s.lines)
            for (auto& t : line) {
                t.fg = text;
                t.bg = paper;
            }
    } else {
        const QByteArray buf = memo->utf8Text();
        const QList<TSynStyleRun> runs = SynStyleRuns(memo, 0, -1);
        s.lines.append(QList<TSynExportToken>());
        auto addText = [&](long from, long to, const QColor& fg, const QColor& bg, int style) -> long {
            // Split at line ends: a token never holds a break; CR LF, LF and CR each end a line.
            long p = from;
            while (p < to) {
                long e = p;
                while (e < to && buf[qsizetype(e)] != '\r' && buf[qsizetype(e)] != '\n')
                    ++e;
                if (e > p)
                    s.lines.last().append({QString::fromUtf8(buf.constData() + p, e - p), fg, bg, style});
                if (e < to) {
                    if (buf[qsizetype(e)] == '\r' && e + 1 < long(buf.size()) &&
                        buf[qsizetype(e + 1)] == '\n')
                        ++e; // a CR LF split across two runs ends the line once, at its CR
                    s.lines.append(QList<TSynExportToken>());
                    p = e + 1;
                } else {
                    p = e; // the run ends inside the line: the next run goes on from here
                }
            }
            return std::max(p, to);
        };
        long pos = 0;
        for (const TSynStyleRun& r : runs) {
            if (r.start > pos)
                pos = addText(pos, r.start, text, paper, 0);
            const TSynHighlighterAttribute& a = r.attr.attribute;
            const long end = r.start + r.length;
            if (end > pos) {
                const QColor bg = resolve(a.background, paper);
                pos = addText(std::max(pos, r.start), end, SynPrintableOn(resolve(a.foreground, text), bg),
                              bg, a.style);
            }
        }
        if (pos < long(buf.size()))
            addText(pos, long(buf.size()), text, paper, 0);
    }
    s.foreground = text;
    s.background = paper;
    s.fontFamily = font.family();
    s.fontSize = font.pointSize() > 0 ? font.pointSize() : 10;
    return s;
}
