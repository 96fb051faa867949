/*
 * Reduces a picture to 8-bit indexed pixels by one of two routes. ReduceTo256Colours brings the
 * input to RGB32 and tries exactPalette, whose null result sends it on to makePalette and diffuse.
 * makePalette collects a histogram in TMoments, turns it into cumulative sums, splits boxes of
 * colour space with them and refines the resulting means. The box functions vol, bottom, top and
 * variance give right answers only after that cumulative pass. diffuse then picks an entry for
 * each pixel through TNearest and spreads the error to its neighbours.
 */
#include "qfUnits/qfPalette.h"

#include <QList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr int kColours = 256;

// ---- Exact palettes ---------------------------------------------------------------------------------

// The picture with its own colours when it has at most 256 of them; a null picture otherwise.
QImage exactPalette(const QImage& rgb) {
    // Open addressing over the colours met so far; 512 slots hold 256 colours at half load.
    constexpr int kSlots = 512;
    // An index of -1 in slotIndex marks a free slot; key is compared only where the slot is taken.
    std::array<QRgb, kSlots> key{};
    std::array<int, kSlots> slotIndex;
    slotIndex.fill(-1);
    QList<QRgb> table;
    const int w = rgb.width(), h = rgb.height();
    QImage out(w, h, QImage::Format_Indexed8);
    if (out.isNull())
        return {};
    // The last colour and its index are kept so that a run of equal pixels skips the hash look-up.
    QRgb last = 0;
    int lastIndex = -1;
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* line = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // The top byte of an RGB32 pixel carries no colour, so it is set to 0xff; otherwise
            // equal colours could be counted as different ones.
            const QRgb c = in[x] | 0xff000000u;
            if (c == last && lastIndex >= 0) {
                line[x] = uchar(lastIndex);
                continue;
            }
            unsigned slot = (c * 2654435761u) >> 23; // 9 bits
            // Linear probing wraps from slot 511 to 0. It ends because at most 256 of the 512
            // slots are ever filled, so a free one is met sooner or later.
            while (slotIndex[slot] >= 0 && key[slot] != c)
                slot = (slot + 1) & (kSlots - 1);
            if (slotIndex[slot] < 0) {
                // The 257th distinct colour ends the attempt. Until then indices stay within 0 to
                // 255 and fit the uchar pixels.
                if (table.size() == kColours)
                    return {};
                key[slot] = c;
                slotIndex[slot] = int(table.size());
                table << c;
            }
            last = c;
            lastIndex = slotIndex[slot];
            line[x] = uchar(lastIndex);
        }
    }
    out.setColorTable(table);
    return out;
}

// ---- Wu's cuts --------------------------------------------------------------------------------------

// Moments of the histogram on 32 levels a channel, summed up to each cell so that the moments of any
// box come from eight look-ups. Index 0 of each axis is the empty border.
constexpr int kSide = 33;
// Blue varies fastest and red slowest, so cell(1, 1, 1) is (33 + 1) * 33 + 1 = 1123. Arguments
// must lie in 0 to 32.
inline int cell(int r, int g, int b) {
    return (r * kSide + g) * kSide + b;
}

// Per cell: the pixel count w, the channel sums r, g and b, and the sum of squared channel values
// sq. The integer sums keep differences of large totals exact. w must stay the first member,
// because the other vectors take their size from it during construction.
struct TMoments {
    std::vector<std::int64_t> w, r, g, b;
    std::vector<double> sq;
    TMoments() : w(kSide * kSide * kSide), r(w.size()), g(w.size()), b(w.size()), sq(w.size()) {}
};

// A box covers levels r0 + 1 to r1 on red, and likewise on the other axes. Exclusive lower bounds
// let the cumulative sums be subtracted without an offset, and the whole space is 0 to 32. volume
// counts histogram cells, not pixels.
struct TBox {
    int r0 = 0, r1 = 0, g0 = 0, g1 = 0, b0 = 0, b1 = 0; // lower bounds exclusive, upper inclusive
    int volume = 0;
};

// Inclusion and exclusion over the eight corners: the three slabs below the lower bounds are taken
// away, their overlaps added back and the common corner taken away again. The table must already
// be cumulative.
template <typename T> T vol(const TBox& x, const std::vector<T>& m) {
    return m[cell(x.r1, x.g1, x.b1)] - m[cell(x.r1, x.g1, x.b0)] - m[cell(x.r1, x.g0, x.b1)] +
           m[cell(x.r1, x.g0, x.b0)] - m[cell(x.r0, x.g1, x.b1)] + m[cell(x.r0, x.g1, x.b0)] +
           m[cell(x.r0, x.g0, x.b1)] - m[cell(x.r0, x.g0, x.b0)];
}

enum TAxis { Red, Green, Blue };

// The part of a box's moment that lies below its lower bound on `axis` (to be subtracted).
std::int64_t bottom(const TBox& x, TAxis axis, const std::vector<std::int64_t>& m) {
    // These are the four terms of vol that use the lower bound of the axis, signs included. They
    // don't depend on the cut, so bestCut works them out once and adds top for each position; with
    // the cut at the upper bound the sum equals vol.
    switch (axis) {
    case Red:
        return -m[cell(x.r0, x.g1, x.b1)] + m[cell(x.r0, x.g1, x.b0)] + m[cell(x.r0, x.g0, x.b1)] -
               m[cell(x.r0, x.g0, x.b0)];
    case Green:
        return -m[cell(x.r1, x.g0, x.b1)] + m[cell(x.r1, x.g0, x.b0)] + m[cell(x.r0, x.g0, x.b1)] -
               m[cell(x.r0, x.g0, x.b0)];
    default:
        return -m[cell(x.r1, x.g1, x.b0)] + m[cell(x.r1, x.g0, x.b0)] + m[cell(x.r0, x.g1, x.b0)] -
               m[cell(x.r0, x.g0, x.b0)];
    }
}

// The moment of a box cut at `pos` on `axis`, up to the cut.
std::int64_t top(const TBox& x, TAxis axis, int pos, const std::vector<std::int64_t>& m) {
    switch (axis) {
    case Red:
        return m[cell(pos, x.g1, x.b1)] - m[cell(pos, x.g1, x.b0)] - m[cell(pos, x.g0, x.b1)] +
               m[cell(pos, x.g0, x.b0)];
    case Green:
        return m[cell(x.r1, pos, x.b1)] - m[cell(x.r1, pos, x.b0)] - m[cell(x.r0, pos, x.b1)] +
               m[cell(x.r0, pos, x.b0)];
    default:
        return m[cell(x.r1, x.g1, pos)] - m[cell(x.r1, x.g0, pos)] - m[cell(x.r0, x.g1, pos)] +
               m[cell(x.r0, x.g0, pos)];
    }
}

// The sum of squared distances to the mean within a box (times its weight, the weight divided out).
double variance(const TBox& x, const TMoments& m) {
    // Uses the sum of squares minus the squared sum over the count. Two pixels with red 0 and 10
    // and nothing else give 100 - 100 / 2 = 50, which is 25 + 25 around the mean 5. An empty box
    // returns 0 before the division.
    const double w = double(vol(x, m.w));
    if (w <= 0)
        return 0;
    const double r = double(vol(x, m.r)), g = double(vol(x, m.g)), b = double(vol(x, m.b));
    return vol(x, m.sq) - (r * r + g * g + b * b) / w;
}

// The best cut of a box on one axis: the position that leaves the two halves with the least summed
// variance (the most between-part scatter); -1 where no cut leaves both halves non-empty.
double bestCut(const TBox& x, TAxis axis, int first, int last, int& cut, const TMoments& m, std::int64_t wr,
               std::int64_t wg, std::int64_t wb, std::int64_t ww) {
    const std::int64_t br = bottom(x, axis, m.r), bg = bottom(x, axis, m.g), bb = bottom(x, axis, m.b),
                       bw = bottom(x, axis, m.w);
    // The sum of squares of the whole box is the same for every cut, so the least variance is
    // found by maximising squared sum over count for both halves. For red 0 and 10, a cut between
    // them scores 0 + 100, against 50 for the uncut box.
    double best = 0;
    cut = -1;
    // The upper bound itself is left out, since a cut there would leave nothing above it. On an
    // axis one level wide the loop doesn't run and the cut stays -1.
    for (int i = first; i < last; ++i) {
        const std::int64_t hr = br + top(x, axis, i, m.r), hg = bg + top(x, axis, i, m.g),
                           hb = bb + top(x, axis, i, m.b), hw = bw + top(x, axis, i, m.w);
        // A half without pixels would divide by zero below, and would also add a useless box.
        if (hw == 0 || hw == ww)
            continue;
        // One factor is made a double first, so that the squares of large sums can't overflow
        // 64-bit integers.
        const double lo = (double(hr) * hr + double(hg) * hg + double(hb) * hb) / double(hw);
        const double rr = double(wr - hr), rg = double(wg - hg), rb = double(wb - hb);
        const double hi = (rr * rr + rg * rg + rb * rb) / double(ww - hw);
        // The strict comparison keeps the first of equally good positions.
        if (lo + hi > best) {
            best = lo + hi;
            cut = i;
        }
    }
    return best;
}

// Cuts box a on the axis with the highest score: a keeps the lower part and b receives the upper.
// On false a is unchanged, and b must not be used as a box.
bool split(TBox& a, TBox& b, const TMoments& m) {
    const std::int64_t wr = vol(a, m.r), wg = vol(a, m.g), wb = vol(a, m.b), ww = vol(a, m.w);
    int cr = -1, cg = -1, cb = -1;
    const double mr = bestCut(a, Red, a.r0 + 1, a.r1, cr, m, wr, wg, wb, ww);
    const double mg = bestCut(a, Green, a.g0 + 1, a.g1, cg, m, wr, wg, wb, ww);
    const double mb = bestCut(a, Blue, a.b0 + 1, a.b1, cb, m, wr, wg, wb, ww);
    TAxis axis;
    // Ties go to red, then to green. When no axis can be cut all three scores are 0, so this
    // branch is taken and the negative cr reports the failure.
    if (mr >= mg && mr >= mb) {
        axis = Red;
        if (cr < 0)
            return false;
    } else {
        axis = mg >= mb ? Green : Blue;
    }
    b.r1 = a.r1;
    b.g1 = a.g1;
    b.b1 = a.b1;
    switch (axis) {
    case Red:
        // One number serves both boxes, because a includes its upper bound and b excludes its
        // lower one: a cut at 10 turns levels 1 to 32 into 1 to 10 and 11 to 32.
        b.r0 = a.r1 = cr;
        b.g0 = a.g0;
        b.b0 = a.b0;
        break;
    case Green:
        if (cg < 0)
            return false;
        b.g0 = a.g1 = cg;
        b.r0 = a.r0;
        b.b0 = a.b0;
        break;
    case Blue:
        if (cb < 0)
            return false;
        b.b0 = a.b1 = cb;
        b.r0 = a.r0;
        b.g0 = a.g0;
        break;
    }
    a.volume = (a.r1 - a.r0) * (a.g1 - a.g0) * (a.b1 - a.b0);
    b.volume = (b.r1 - b.r0) * (b.g1 - b.g0) * (b.b1 - b.b0);
    return true;
}

// One occupied histogram cell: how many pixels and the sums of their channels.
struct TCell {
    std::int64_t n, r, g, b;
};

// Means stay fractional through the k-means rounds and are rounded only in ReduceTo256Colours.
struct TColour {
    double r, g, b;
};

// The palette of a picture with more than 256 colours.
std::vector<TColour> makePalette(const QImage& rgb) {
    TMoments m;
    const int w = rgb.width(), h = rgb.height();
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const int r = qRed(in[x]), g = qGreen(in[x]), b = qBlue(in[x]);
            // Eight neighbouring values share a level, and the added 1 keeps index 0 free as the
            // zero border: value 0 goes to level 1 and value 255 to level 32. The sums below still
            // use the full 8-bit values, so the means lose nothing.
            const int i = cell((r >> 3) + 1, (g >> 3) + 1, (b >> 3) + 1);
            ++m.w[i];
            m.r[i] += r;
            m.g[i] += g;
            m.b[i] += b;
            m.sq[i] += double(r * r + g * g + b * b);
        }
    }
    // The occupied cells must be copied out now, because the next pass overwrites the per-cell
    // values with cumulative ones and the k-means rounds need the originals.
    std::vector<TCell> cells;
    for (std::size_t i = 0; i < m.w.size(); ++i)
        if (m.w[i] > 0)
            cells.push_back({m.w[i], m.r[i], m.g[i], m.b[i]});
    // Sums up to each cell.
    for (int r = 1; r < kSide; ++r) {
        // These arrays hold, for the current red level, the sums over the green rows so far up to
        // each blue level. They start from zero for each red level; the levels below come in
        // through the cell at r - 1.
        std::array<std::int64_t, kSide> aw{}, ar{}, ag{}, ab{};
        std::array<double, kSide> aq{};
        for (int g = 1; g < kSide; ++g) {
            // The sum along the current row of blue levels. Row, then plane, then the finished
            // cell below: each value is added once per cell, so the pass takes linear time.
            std::int64_t lw = 0, lr = 0, lg = 0, lb = 0;
            double lq = 0;
            for (int b = 1; b < kSide; ++b) {
                const int i = cell(r, g, b), below = cell(r - 1, g, b);
                lw += m.w[i];
                lr += m.r[i];
                lg += m.g[i];
                lb += m.b[i];
                lq += m.sq[i];
                aw[b] += lw;
                ar[b] += lr;
                ag[b] += lg;
                ab[b] += lb;
                aq[b] += lq;
                m.w[i] = m.w[below] + aw[b];
                m.r[i] = m.r[below] + ar[b];
                m.g[i] = m.g[below] + ag[b];
                m.b[i] = m.b[below] + ab[b];
                m.sq[i] = m.sq[below] + aq[b];
            }
        }
    }

    std::vector<TBox> boxes(kColours);
    std::vector<double> spread(kColours, 0);
    // The first box spans every level, so it holds all pixels.
    boxes[0].r1 = boxes[0].g1 = boxes[0].b1 = kSide - 1;
    int count = kColours, next = 0;
    // Each turn splits the box chosen as next and stores the upper part in slot i. A box of a
    // single cell gets spread 0, as it can't be divided further.
    for (int i = 1; i < kColours; ++i) {
        if (split(boxes[next], boxes[i], m)) {
            spread[next] = boxes[next].volume > 1 ? variance(boxes[next], m) : 0;
            spread[i] = boxes[i].volume > 1 ? variance(boxes[i], m) : 0;
        } else {
            // A box that can't be cut is given spread 0 so that it isn't chosen again, and i steps
            // back so that the unused slot is filled by the next split.
            spread[next] = 0;
            --i;
        }
        next = 0;
        double most = spread[0];
        for (int k = 1; k <= i; ++k)
            if (spread[k] > most) {
                most = spread[k];
                next = k;
            }
        // No box is left worth splitting. Slots 0 to i are in use, so the palette has i + 1
        // colours, which may be fewer than 256.
        if (most <= 0) {
            count = i + 1;
            break;
        }
    }
    std::vector<TColour> palette;
    for (int k = 0; k < count; ++k) {
        const double n = double(vol(boxes[k], m.w));
        if (n > 0)
            palette.push_back({vol(boxes[k], m.r) / n, vol(boxes[k], m.g) / n, vol(boxes[k], m.b) / n});
    }

    // k-means rounds over the occupied cells: each cell's mean goes to its nearest colour, and each
    // colour moves to the mean of what it was given.
    for (int round = 0; round < 3; ++round) {
        // The new sums are gathered separately, so all cells of a round are compared with the same
        // palette.
        std::vector<TCell> sums(palette.size(), TCell{0, 0, 0, 0});
        for (const TCell& c : cells) {
            const double r = double(c.r) / c.n, g = double(c.g) / c.n, b = double(c.b) / c.n;
            std::size_t best = 0;
            double bestD = std::numeric_limits<double>::max();
            for (std::size_t k = 0; k < palette.size(); ++k) {
                const double dr = r - palette[k].r, dg = g - palette[k].g, db = b - palette[k].b;
                const double d = dr * dr + dg * dg + db * db;
                if (d < bestD) {
                    bestD = d;
                    best = k;
                }
            }
            // The cell's pixel count and original sums are added, not its mean, so a cell with
            // many pixels pulls its colour accordingly.
            sums[best].n += c.n;
            sums[best].r += c.r;
            sums[best].g += c.g;
            sums[best].b += c.b;
        }
        // A colour that received no cell stays where it is; its mean would be a division by zero.
        for (std::size_t k = 0; k < palette.size(); ++k)
            if (sums[k].n > 0)
                palette[k] = {double(sums[k].r) / sums[k].n, double(sums[k].g) / sums[k].n,
                              double(sums[k].b) / sums[k].n};
    }
    return palette;
}

// ---- Mapping ----------------------------------------------------------------------------------------

// The nearest palette entry of a colour, remembered per colour on 6 bits a channel.
class TNearest {
public:
    // The cache has 64 * 64 * 64 = 262144 entries, with -1 for not yet searched. The palette is
    // held by reference and must outlive this object.
    explicit TNearest(const std::vector<QRgb>& palette) : m_palette(palette), m_cache(1 << 18, -1) {}
    int operator()(int r, int g, int b) {
        // Channels must lie in 0 to 255, or the key leaves the cache; diffuse clamps them first.
        const int key = ((r >> 2) << 12) | ((g >> 2) << 6) | (b >> 2);
        short& found = m_cache[std::size_t(key)];
        // The search uses the middle of the group of four values instead of the colour asked for,
        // so the answer doesn't depend on which member came first: 200 to 203 are all searched as
        // 202.
        if (found < 0)
            found = short(search((r & ~3) | 2, (g & ~3) | 2, (b & ~3) | 2));
        return found;
    }

private:
    // Compares every entry by squared distance; of equally near ones the lowest index wins. The
    // distance is at most 3 * 255 * 255 = 195075, well within an int.
    int search(int r, int g, int b) const {
        int best = 0, bestD = std::numeric_limits<int>::max();
        for (std::size_t k = 0; k < m_palette.size(); ++k) {
            const int dr = r - qRed(m_palette[k]), dg = g - qGreen(m_palette[k]),
                      db = b - qBlue(m_palette[k]);
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestD) {
                bestD = d;
                best = int(k);
            }
        }
        return best;
    }
    const std::vector<QRgb>& m_palette;
    std::vector<short> m_cache;
};

QImage diffuse(const QImage& rgb, const std::vector<QRgb>& palette) {
    const int w = rgb.width(), h = rgb.height();
    QImage out(w, h, QImage::Format_Indexed8);
    if (out.isNull())
        return {};
    TNearest nearest(palette);
    // The error carried to the current and the next line, per channel, in sixteenths; one cell of
    // room on each side.
    std::vector<int> cur(std::size_t(w + 2) * 3, 0), nxt(cur.size(), 0);
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* line = out.scanLine(y);
        const bool forward = (y % 2) == 0;
        const int step = forward ? 1 : -1;
        // After the swap this buffer still holds the errors of the line just finished, which must
        // not be added a second time.
        std::fill(nxt.begin(), nxt.end(), 0);
        for (int i = 0; i < w; ++i) {
            const int x = forward ? i : w - 1 - i;
            int* e = &cur[std::size_t(x + 1) * 3];
            // Adding 8 before the shift rounds the sixteenths to the nearest whole: an error of 70
            // gives 78 >> 4 = 4.
            const int want[3] = {qRed(in[x]) + ((e[0] + 8) >> 4), qGreen(in[x]) + ((e[1] + 8) >> 4),
                                 qBlue(in[x]) + ((e[2] + 8) >> 4)};
            // The error is later measured from the clamped value, so an excess beyond black or
            // white is dropped instead of building up along the line.
            const int c[3] = {std::clamp(want[0], 0, 255), std::clamp(want[1], 0, 255),
                              std::clamp(want[2], 0, 255)};
            const int k = nearest(c[0], c[1], c[2]);
            line[x] = uchar(k);
            const int got[3] = {qRed(palette[std::size_t(k)]), qGreen(palette[std::size_t(k)]),
                                qBlue(palette[std::size_t(k)])};
            // The neighbours follow the direction of travel, so on odd lines ahead is to the left.
            // At the picture's edges these pointers land in the spare cells, which are written but
            // never read as pixels.
            int* ahead = &cur[std::size_t(x + 1 + step) * 3];
            int* below = &nxt[std::size_t(x + 1) * 3];
            int* belowAhead = &nxt[std::size_t(x + 1 + step) * 3];
            int* belowBehind = &nxt[std::size_t(x + 1 - step) * 3];
            for (int ch = 0; ch < 3; ++ch) {
                const int err = c[ch] - got[ch];
                // The weights 7, 3, 5 and 1 add up to 16, so the whole error is passed on in
                // sixteenths without any division here.
                ahead[ch] += err * 7;
                belowBehind[ch] += err * 3;
                below[ch] += err * 5;
                belowAhead[ch] += err;
            }
        }
        std::swap(cur, nxt);
    }
    QList<QRgb> table(palette.begin(), palette.end());
    out.setColorTable(table);
    return out;
}

} // namespace

QImage ReduceTo256Colours(const QImage& picture) {
    if (picture.isNull())
        return {};
    const QImage rgb =
        picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull())
        return {};
    // A null picture here usually means too many colours, but also covers a failed allocation;
    // both go on to the reduced palette.
    QImage exact = exactPalette(rgb);
    if (!exact.isNull())
        return exact;
    std::vector<QRgb> palette;
    // Adding 0.5 before the cast rounds to the nearest value, so a mean of 127.6 becomes 128.
    for (const TColour& c : makePalette(rgb))
        palette.push_back(qRgb(std::clamp(int(c.r + 0.5), 0, 255), std::clamp(int(c.g + 0.5), 0, 255),
                               std::clamp(int(c.b + 0.5), 0, 255)));
    return diffuse(rgb, palette);
}
