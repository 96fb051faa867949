// Draws the shipped assistant characters and writes their actor files (data/Agents/*.paf).
// Built and run by scripts/make-agents.sh; the results are kept in the repository, so the build
// does not need this program.
//
// Each character is drawn from a pose (eyes, gaze, arms, bounce, extras) with QPainter; an
// animation is a list of poses with their times. Category numbers: 1 greet, 2 think, 3 write,
// 4 explain, 32 fall asleep, 64 wake up; appearing and leaving are the categories "Show" and "Hide".
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <functional>

namespace {

// Draws two characters frame by frame and packs each into one text file that holds a picture sheet
// and the list of its animations. animations() gives the same poses for both; writeActor numbers
// them as cells, has the character's draw function paint each cell, joins the cells into a PNG and
// writes it as Base64 beside the frame lists. A frame refers to its picture by cell number alone,
// so numbering and painting must follow the same order. W and H are the size of one cell in
// pixels, Columns the cells in a row.
constexpr int W = 120;
constexpr int H = 112;
constexpr int Columns = 8;

// One picture of a character. The defaults are the resting picture, so an animation sets only what
// differs from it. The drawing functions do not have to use each value: the owl ignores smile.
struct Pose {
    double eyes = 1.0;           // 1 open, 0 shut
    double lookX = 0, lookY = 0; // -1..1
    double armL = 0, armR = 0;   // degrees, raised when positive
    double bob = 0;              // pixels up
    double scale = 1.0;          // for appearing and leaving
    int thought = 0;             // thought bubbles 0..3
    bool question = false;
    int zzz = 0;        // 0..3
    double pencil = -1; // -1 none, else 0..1 along the line written
    int written = 0;    // lines already on the paper
    bool smile = true;
    bool mouthOpen = false;
};

// Takes one scale for both directions: 100 leaves the colour as it is, 115 becomes lighter(115),
// and 70 becomes darker(130).
QColor shade(const QColor& c, int f) {
    return f > 100 ? c.lighter(f) : c.darker(200 - f);
}

// A figure stands on the ground line, bobbing and scaled about its feet; gives its middle.
double standOnGround(QPainter& p, const Pose& s) {
    // Qt applies the last transform first: the foot point (60, 106) moves to the origin, the
    // figure is scaled there, then it is put back, raised by bob. So the feet stay on the ground
    // at any scale; at 0.5 a point at y 56 lands at 81.
    p.translate(W / 2.0, H - 6 - s.bob);
    p.scale(s.scale, s.scale);
    p.translate(-W / 2.0, -(H - 6));
    return W / 2.0;
}

// Draws up to three bubbles, growing away from the head. The question mark is centred on the
// third, so a pose with question set should have thought at 3 or the mark hangs in the air.
void drawThought(QPainter& p, const Pose& s, QPointF head) {
    p.setPen(QPen(QColor(90, 90, 110), 1.2));
    p.setBrush(QColor(255, 255, 255, 235));
    const QPointF steps[] = {head + QPointF(10, -2), head + QPointF(17, -9), head + QPointF(26, -18)};
    const double radii[] = {2.5, 4, 8.5};
    for (int i = 0; i < s.thought && i < 3; ++i)
        p.drawEllipse(steps[i], radii[i] * 1.2, radii[i]);
    if (s.question) {
        p.setPen(QPen(QColor(60, 60, 160), 2.4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const QPointF c = steps[2];
        QPainterPath q;
        q.moveTo(c + QPointF(-3, -3));
        q.cubicTo(c + QPointF(-3, -8), c + QPointF(4, -8), c + QPointF(3, -3));
        q.cubicTo(c + QPointF(2, -1), c + QPointF(0, 0), c + QPointF(0, 2));
        p.drawPath(q);
        p.drawPoint(c + QPointF(0, 5));
    }
}

void drawZzz(QPainter& p, const Pose& s, QPointF at) {
    p.setPen(QPen(QColor(70, 90, 170), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Each further Z is 2 pixels larger and sits 6 to the right and 9 higher: sizes 4, 6 and 8.
    // One polyline makes the letter: top edge, diagonal, bottom edge.
    for (int i = 0; i < s.zzz && i < 3; ++i) {
        const double k = 4 + 2 * i;
        const QPointF o = at + QPointF(6 * i, -9 * i);
        QPolygonF z;
        z << o << o + QPointF(k, 0) << o + QPointF(0, k) << o + QPointF(k, k);
        p.drawPolyline(z);
    }
}

void drawPaper(QPainter& p, const Pose& s, QPointF topLeft) {
    // A negative pencil means that the character is not writing, and then neither paper nor pencil
    // is drawn.
    if (s.pencil < 0)
        return;
    p.setPen(QPen(QColor(150, 150, 150), 1));
    p.setBrush(QColor(255, 255, 250));
    p.drawRect(QRectF(topLeft, QSizeF(30, 20)));
    p.setPen(QPen(QColor(40, 60, 140), 1.2));
    for (int i = 0; i < s.written && i < 4; ++i)
        p.drawLine(topLeft + QPointF(4, 5 + 4 * i), topLeft + QPointF(26, 5 + 4 * i));
    const double x = 4 + 22 * s.pencil;
    // Row 3 is the last that fits, so a larger count keeps writing there. With written 2 and
    // pencil 0.5, full lines stand at y 5 and 9, and the current one runs at y 13 from x 4 to 15.
    const int row = std::min(s.written, 3);
    p.drawLine(topLeft + QPointF(4, 5 + 4 * row), topLeft + QPointF(x, 5 + 4 * row));
    // The pencil.
    const QPointF tip = topLeft + QPointF(x, 5 + 4 * row);
    p.setPen(QPen(QColor(120, 80, 20), 1));
    p.setBrush(QColor(250, 200, 40));
    QPolygonF pen;
    pen << tip << tip + QPointF(4, -6) << tip + QPointF(14, -20) << tip + QPointF(10, -23)
        << tip + QPointF(0, -9);
    p.drawPolygon(pen);
}

// ---- Lotte, an owl ----

void drawOwl(QPainter& p, const Pose& s) {
    const QColor body(196, 132, 70), belly(242, 214, 168), wing(160, 100, 52);
    const double cx = standOnGround(p, s);
    // Feet.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 150, 40));
    p.drawEllipse(QPointF(cx - 10, H - 8), 6, 3.5);
    p.drawEllipse(QPointF(cx + 10, H - 8), 6, 3.5);
    // Wings, behind the body.
    auto wingAt = [&](double side, double angle) {
        // Save and restore keep the shift and turn of one wing from reaching the other wing and
        // the body.
        p.save();
        p.translate(cx + side * 26, 64);
        // Positive angles turn clockwise in Qt because y points down. The factor -side makes both
        // wings swing outwards and up for a positive angle, the left one clockwise and the right
        // one counter-clockwise.
        p.rotate(-side * angle);
        p.setPen(QPen(shade(wing, 80), 1));
        p.setBrush(wing);
        // The two offsets mirror the wing about its joint: x runs from -6 to 10 on the right and
        // from -10 to 6 on the left.
        p.drawEllipse(QRectF(side > 0 ? -6 : -10, -4, 16, 34));
        p.restore();
    };
    wingAt(-1, s.armL);
    wingAt(1, s.armR);
    // Body and belly.
    QLinearGradient g(0, 30, 0, H);
    g.setColorAt(0, shade(body, 115));
    g.setColorAt(1, shade(body, 85));
    p.setPen(QPen(shade(body, 70), 1.2));
    p.setBrush(g);
    p.drawEllipse(QRectF(cx - 30, 30, 60, H - 38));
    p.setPen(Qt::NoPen);
    p.setBrush(belly);
    p.drawEllipse(QRectF(cx - 18, 58, 36, H - 70));
    // Ear tufts.
    p.setBrush(body);
    p.setPen(QPen(shade(body, 70), 1.2));
    QPolygonF tl, tr;
    tl << QPointF(cx - 26, 40) << QPointF(cx - 22, 22) << QPointF(cx - 12, 34);
    tr << QPointF(cx + 26, 40) << QPointF(cx + 22, 22) << QPointF(cx + 12, 34);
    p.drawPolygon(tl);
    p.drawPolygon(tr);
    // Eyes.
    for (int side : {-1, 1}) {
        const QPointF e(cx + side * 12, 48);
        p.setPen(QPen(shade(body, 60), 1.2));
        p.setBrush(Qt::white);
        // Below this limit the open eye would be a thin sliver, so a curved lid line is drawn
        // instead. The robot uses the same limit for its eyes and its antenna light.
        if (s.eyes > 0.15) {
            p.drawEllipse(e, 10, 10 * s.eyes);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(30, 30, 40));
            // The vertical gaze shrinks with the opening, so the pupil stays within a half-shut
            // eye: at eyes 0.5 and lookY 1 it reaches 1.75 + 2.25 = 4 pixels down, and the eye
            // ends at 5.
            p.drawEllipse(e + QPointF(3.5 * s.lookX, 3.5 * s.lookY * s.eyes), 4.5, 4.5 * s.eyes);
            p.setBrush(Qt::white);
            p.drawEllipse(e + QPointF(3.5 * s.lookX + 1.5, 3.5 * s.lookY * s.eyes - 1.5), 1.3, 1.3);
        } else {
            p.setPen(QPen(QColor(60, 40, 30), 2, Qt::SolidLine, Qt::RoundCap));
            // Angles are in sixteenths of a degree, counter-clockwise from the right: from 200
            // over 140 to 340 degrees, the lower part of the ellipse.
            p.drawArc(QRectF(e.x() - 8, e.y() - 4, 16, 8), 200 * 16, 140 * 16);
        }
    }
    // Beak.
    p.setPen(QPen(QColor(170, 100, 20), 1));
    p.setBrush(QColor(250, 170, 40));
    QPolygonF beak;
    beak << QPointF(cx - 5, 56) << QPointF(cx + 5, 56) << QPointF(cx, s.mouthOpen ? 66 : 63);
    p.drawPolygon(beak);
    // Paper, bubbles and Z letters are drawn in plain cell coordinates, so they are not scaled
    // with the figure. Since the reset also drops the bob, it is subtracted by hand below to keep
    // them level with the body.
    p.resetTransform();
    drawPaper(p, s, QPointF(cx + 6, 82 - s.bob));
    drawThought(p, s, QPointF(cx + 16, 34 - s.bob));
    drawZzz(p, s, QPointF(cx + 22, 30 - s.bob));
}

// ---- Bruno, a robot ----

void drawRobot(QPainter& p, const Pose& s) {
    const QColor metal(120, 170, 200), dark(60, 90, 120), screen(30, 50, 60);
    const double cx = standOnGround(p, s);
    // Wheels.
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(70, 70, 80));
    p.drawEllipse(QPointF(cx - 14, H - 10), 7, 7);
    p.drawEllipse(QPointF(cx + 14, H - 10), 7, 7);
    // Arms.
    auto armAt = [&](double side, double angle) {
        p.save();
        p.translate(cx + side * 24, 70);
        // Same sign rule as for the owl's wings: a positive angle lifts either arm outwards.
        p.rotate(-side * angle);
        p.setPen(QPen(dark, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, 0), QPointF(side * 8, 18));
        p.setPen(QPen(dark, 1));
        p.setBrush(QColor(240, 180, 60));
        p.drawEllipse(QPointF(side * 8, 20), 4.5, 4.5);
        p.restore();
    };
    armAt(-1, s.armL);
    armAt(1, s.armR);
    // Body.
    QLinearGradient g(0, 58, 0, H);
    g.setColorAt(0, shade(metal, 115));
    g.setColorAt(1, shade(metal, 85));
    p.setPen(QPen(dark, 1.4));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(cx - 24, 60, 48, 40), 8, 8);
    p.setBrush(QColor(230, 90, 80));
    p.drawEllipse(QPointF(cx - 8, 78), 3, 3);
    p.setBrush(QColor(90, 200, 110));
    p.drawEllipse(QPointF(cx + 2, 78), 3, 3);
    p.setBrush(QColor(250, 210, 70));
    p.drawEllipse(QPointF(cx + 12, 78), 3, 3);
    // Neck and head.
    p.setBrush(dark);
    p.drawRect(QRectF(cx - 5, 52, 10, 9));
    // The gradient starts at y 58, below the head, and Qt extends its first colour upwards, so the
    // head gets the light tone without a gradient.
    p.setBrush(g);
    p.drawRoundedRect(QRectF(cx - 28, 18, 56, 38), 10, 10);
    // Antenna with its light.
    p.setPen(QPen(dark, 2));
    p.drawLine(QPointF(cx, 18), QPointF(cx, 8));
    p.setPen(QPen(dark, 1));
    p.setBrush(s.eyes > 0.15 ? QColor(255, 90, 80) : QColor(120, 60, 60));
    p.drawEllipse(QPointF(cx, 7), 4, 4);
    // Face screen.
    p.setBrush(screen);
    p.drawRoundedRect(QRectF(cx - 22, 24, 44, 26), 6, 6);
    const QColor glow(120, 240, 220);
    for (int side : {-1, 1}) {
        // The gaze moves the whole eye, as the robot has no pupils: at most 3 pixels sideways and
        // 2 up or down.
        const QPointF e(cx + side * 10 + 3 * s.lookX, 33 + 2 * s.lookY);
        if (s.eyes > 0.15) {
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawRoundedRect(QRectF(e.x() - 4, e.y() - 4 * s.eyes, 8, 8 * s.eyes), 2, 2);
        } else {
            p.setPen(QPen(glow, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(e + QPointF(-4, 1), e + QPointF(4, 1));
        }
    }
    p.setPen(QPen(glow, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // An open mouth wins over smile; the straight line is left for poses with neither.
    if (s.mouthOpen)
        p.drawEllipse(QPointF(cx, 44), 3, 2.5);
    else if (s.smile)
        p.drawArc(QRectF(cx - 7, 38, 14, 8), 200 * 16, 140 * 16);
    else
        p.drawLine(QPointF(cx - 5, 44), QPointF(cx + 5, 44));
    p.resetTransform();
    drawPaper(p, s, QPointF(cx + 6, 84 - s.bob));
    drawThought(p, s, QPointF(cx + 16, 28 - s.bob));
    drawZzz(p, s, QPointF(cx + 22, 22 - s.bob));
}

struct Animation {
    QString name;
    QString category; // empty: none
    bool idle = false;
    // Each pose is paired with the time it is shown; the list order is the playing order.
    QList<QPair<Pose, int>> frames;
};

QList<Animation> animations() {
    QList<Animation> list;
    const Pose rest;
    auto anim = [&](const QString& name, const QString& category, bool idle) {
        list.append(Animation{name, category, idle, {}});
        // The pointer refers to an element inside the list and may dangle once another animation
        // is appended. So each animation gets all its frames before the next call of anim.
        return &list.last();
    };
    Animation* a = anim(QStringLiteral("Erscheinen"), QStringLiteral("Show"), false);
    // Grows past full size to 1.08 and settles at 1.0, which matches the resting picture and
    // avoids a jump at the end.
    for (double k : {0.2, 0.45, 0.7, 0.95, 1.08, 1.0}) {
        Pose s;
        s.scale = k;
        a->frames.append({s, 60});
    }
    a = anim(QStringLiteral("Verschwinden"), QStringLiteral("Hide"), false);
    for (double k : {1.05, 0.85, 0.6, 0.35, 0.12}) {
        Pose s;
        s.scale = k;
        s.eyes = 0.6;
        a->frames.append({s, 60});
    }
    a = anim(QStringLiteral("Begrüßen"), QStringLiteral("1"), false);
    // The arm swings between 120 and 150 degrees with the mouth open on the upper position. The
    // first and last frames have no bob, so the wave starts and ends on the ground.
    for (int i = 0; i < 7; ++i) {
        Pose s;
        s.armR = (i % 2 == 0) ? 120 : 150;
        s.bob = (i == 0 || i == 6) ? 0 : 2;
        s.mouthOpen = i % 2 == 1;
        a->frames.append({s, 140});
    }
    a = anim(QStringLiteral("Nachdenken"), QStringLiteral("2"), false);
    for (int i = 0; i < 8; ++i) {
        Pose s;
        s.lookX = 0.6;
        s.lookY = -0.8;
        s.armL = 35;
        s.smile = false;
        // Bubbles come one per frame: 1, 2, 3, then stay at 3. The question mark follows from the
        // fourth frame, when its bubble is already there.
        s.thought = std::min(3, i + 1);
        s.question = i >= 3;
        a->frames.append({s, i < 3 ? 220 : 300});
    }
    a = anim(QStringLiteral("Schreiben"), QStringLiteral("3"), false);
    // Three lines of five pencil positions, 0 to 1 in quarters, make 15 frames. written rises only
    // with the next line, so the finished line stays on the paper while the pencil returns to the
    // left.
    for (int line = 0; line < 3; ++line)
        for (int i = 0; i <= 4; ++i) {
            Pose s;
            s.lookX = 0.5;
            s.lookY = 0.9;
            s.pencil = i / 4.0;
            s.written = line;
            s.armR = 20;
            a->frames.append({s, 110});
        }
    a = anim(QStringLiteral("Erklären"), QStringLiteral("4"), false);
    for (int i = 0; i < 6; ++i) {
        Pose s;
        s.armL = (i % 2) ? 45 : 25;
        s.armR = (i % 2) ? 25 : 45;
        s.mouthOpen = i % 2 == 0;
        s.lookX = (i < 3) ? -0.5 : 0.5;
        a->frames.append({s, 200});
    }
    a = anim(QStringLiteral("Blinzeln"), QString(), true);
    // The value 0.1 lies under the drawing limit of 0.15 and gives the one fully shut frame.
    for (double e : {0.5, 0.1, 0.5, 1.0}) {
        Pose s;
        s.eyes = e;
        a->frames.append({s, 70});
    }
    a = anim(QStringLiteral("Umschauen"), QString(), true);
    // Repeated values hold the glance: each far look lasts two frames, 520 in all.
    for (double x : {-0.4, -0.9, -0.9, 0.0, 0.9, 0.9, 0.3}) {
        Pose s;
        s.lookX = x;
        a->frames.append({s, 260});
    }
    a = anim(QStringLiteral("Einschlafen"), QStringLiteral("32"), false);
    for (int i = 0; i < 7; ++i) {
        Pose s;
        // The openings run 1.0, 0.65, 0.3 and then 0, where the limit stops them from going
        // negative. The figure sinks by up to 3 pixels meanwhile, and the first Z comes one frame
        // after the eyes shut.
        s.eyes = std::max(0.0, 1.0 - 0.35 * i);
        s.bob = -std::min(i, 3);
        s.smile = false;
        s.zzz = i < 3 ? 0 : i - 3;
        a->frames.append({s, 240});
    }
    a = anim(QStringLiteral("Aufwachen"), QStringLiteral("64"), false);
    for (int i = 0; i < 6; ++i) {
        Pose s;
        // Starts at 0.2, just above the shut limit, and reaches 1.0 in the fourth frame, where 1.1
        // is cut off. The stretch with both arms up covers the third to fifth frames, with a hop
        // in the middle one.
        s.eyes = std::min(1.0, 0.2 + 0.3 * i);
        s.armL = s.armR = i >= 2 && i <= 4 ? 140 : 0;
        s.bob = i == 3 ? 4 : 0;
        s.mouthOpen = i == 2 || i == 3;
        a->frames.append({s, 180});
    }
    (void)rest;
    return list;
}

// Returns an empty string on success, else the message for the user. The folder must exist, since
// opening a QFile does not create it.
QString writeActor(const QString& file, const QString& name, const QString& comments,
                   const std::function<void(QPainter&, const Pose&)>& draw) {
    QList<Animation> anims = animations();
    QList<Pose> cells;
    cells.append(Pose()); // the resting picture
    QList<QStringList> frameTexts;
    for (const Animation& a : anims) {
        QStringList frames;
        for (const auto& f : a.frames) {
            // The size before the append is the number this pose will get. Cell 0 is the resting
            // picture, so the first animation starts "1:60,2:60" and the second begins at cell 7.
            frames << QStringLiteral("%1:%2").arg(cells.size()).arg(f.second);
            cells.append(f.first);
        }
        frameTexts.append(frames);
    }
    // Rounds up so that a partly filled last row still gets its space. The present 72 cells give
    // (72 + 7) / 8 = 9 rows, a sheet of 960 by 1008 pixels.
    const int rows = int((cells.size() + Columns - 1) / Columns);
    QImage sheet(W * Columns, H * rows, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    for (int i = 0; i < cells.size(); ++i) {
        // Each pose gets an image of its own. Anything drawn past the edge is cut off there, and
        // resetTransform in the drawing functions goes back to the corner of the cell; on the
        // sheet itself it would lose the cell's position.
        QImage cell(W, H, QImage::Format_ARGB32_Premultiplied);
        cell.fill(Qt::transparent);
        {
            // The inner block ends this painter before the finished cell is copied to the sheet.
            QPainter p(&cell);
            p.setRenderHint(QPainter::Antialiasing);
            draw(p, cells[i]);
        }
        QPainter s(&sheet);
        s.drawImage((i % Columns) * W, (i / Columns) * H, cell);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    sheet.save(&buffer, "PNG", 9);

    QString text;
    QTextStream out(&text);
    out << "[Actor]\r\n"
        << "Name=" << name << "\r\n"
        << "Width=" << W << "\r\n"
        << "Height=" << H << "\r\n"
        << "Language=Deutsch\r\n"
        << "Comments=" << comments << "\r\n"
        << "Sheet=" << QString::fromLatin1(png.toBase64()) << "\r\n";
    // Sections count from 1 while the lists count from 0. frameTexts was filled in the order of
    // anims, so one index serves both.
    for (int i = 0; i < anims.size(); ++i) {
        out << "\r\n[Animation" << (i + 1) << "]\r\n"
            << "Name=" << anims[i].name << "\r\n";
        // Idle animations have no category, and the key is then left out instead of being written
        // empty.
        if (!anims[i].category.isEmpty())
            out << "Category=" << anims[i].category << "\r\n";
        out << "Frames=" << frameTexts[i].join(QLatin1Char(',')) << "\r\n"
            << "Idle=" << (anims[i].idle ? 1 : 0) << "\r\n";
    }
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write ") + file;
    // Actor files are Windows-1252 text like the program's other INI files.
    f.write(text.toLatin1());
    return QString();
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("data/Agents");
    // Both files are attempted before any result is looked at, so a failure with the first does
    // not stop the second.
    const QString errors[] = {
        writeActor(folder + QStringLiteral("/Lotte.paf"), QStringLiteral("Lotte"),
                   QStringLiteral("Eine kluge kleine Eule, die gern mitliest und mitdenkt."), drawOwl),
        writeActor(folder + QStringLiteral("/Bruno.paf"), QStringLiteral("Bruno"),
                   QStringLiteral("Ein freundlicher kleiner Roboter, der beim Schreiben hilft."), drawRobot),
    };
    // The first message found is printed and the program ends with 1.
    for (const QString& e : errors)
        if (!e.isEmpty()) {
            QTextStream(stderr) << e << "\n";
            return 1;
        }
    return 0;
}
