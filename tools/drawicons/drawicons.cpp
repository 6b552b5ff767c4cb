// drawicons: draws every icon of Sonvel with QPainter and writes them as PNG files (and the
// application icon also as SVG). The PNGs are committed; run this only after changing a drawing.
//
// Build and run from the repository root:
//   g++ -std=c++17 -O2 -fPIC tools/drawicons/drawicons.cpp -o build/drawicons $(pkg-config --cflags
//   --libs Qt6Gui) && build/drawicons .
// or, in a configured build folder: cmake --build . --target drawicons && ./drawicons <repo root>
//
// It writes resources/Icons/*.png (compiled into the program), and the desktop icon
// packaging/icons/<n>x<n>/apps/sonvel.png plus packaging/icons/scalable/apps/sonvel.svg.
// Everything is drawn from shapes and gradients only, no fonts, on a transparent background.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <QtMath>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The palette every icon shares.
const QColor outlineDark(0x24, 0x2f, 0x3d);
const QColor blueLight(0x5a, 0xa2, 0xf0);
const QColor blueDark(0x1c, 0x4f, 0x9c);
const QColor greenLight(0x7d, 0xd8, 0x5a);
const QColor greenDark(0x2e, 0x8b, 0x2a);
const QColor redLight(0xf2, 0x6d, 0x5b);
const QColor redDark(0xb0, 0x1e, 0x1e);
const QColor white(0xff, 0xff, 0xff);

// Coordinates are in icon units, not relative to the shape, so callers pass roughly the top and
// bottom of what they fill. Beyond y0 and y1 the end colours simply continue, which is Qt's
// default spread.
QLinearGradient vertical(qreal y0, qreal y1, const QColor& top, const QColor& bottom) {
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// Round joins keep the sharp corners of arrows and cog teeth from growing mitre spikes. The pen is
// centred on the edge, so half of the width falls outside the shape and needs room on the canvas.
QPen outline(const QColor& c, qreal width = 1.0) {
    QPen pen(c, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// The colour is taken by value, so shared constants such as white stay unchanged. The range of a
// is 0 (invisible) to 255 (opaque).
QColor alpha(QColor c, int a) {
    c.setAlpha(a);
    return c;
}

// ---------------------------------------------------------------------------------------------
// Application icon: a level meter of five bars over a blue rounded square. Small sizes get
// fewer, pixel-aligned bars so they stay crisp.

struct MeterLayout {
    // Widths and gaps are in pixels of the final image; the row is bars * barWidth + (bars - 1) *
    // gap wide.
    int bars;
    qreal barWidth;
    qreal gap;
};

// Up to 64 pixels every width and gap is a whole number, so the bar edges can fall on pixel
// borders. The row is 11 pixels wide at size 16, 14 at 24 and 24 at 32.
MeterLayout meterLayout(int size) {
    if (size <= 16)
        return {4, 2, 1};
    if (size <= 24)
        return {5, 2, 1};
    if (size <= 32)
        return {5, 4, 1};
    // At 48 the bar width 4.5 rounds to 5 and the gap 2.25 to 2, giving a row of 33 pixels. At 64
    // the values are exactly 6 and 3.
    if (size <= 64)
        return {5, qreal(qRound(size * 6.0 / 64)), qreal(qRound(size * 3.0 / 64))};
    // Larger icons keep the exact proportions, for example bars of 12 and gaps of 6 at size 128.
    return {5, size * 6.0 / 64, size * 3.0 / 64};
}

// Relative heights of the bars, a little uneven like a real meter; the outer bars are short.
std::vector<qreal> meterHeights(int bars) {
    // The callers index the result by bar number, so it must hold at least as many values as
    // meterLayout has bars. Any count other than 4 gets the five-value list; a layout with more
    // bars needs a longer list here.
    if (bars == 4)
        return {0.55, 0.9, 1.0, 0.7};
    return {0.45, 0.8, 1.0, 0.7, 0.5};
}

// The gradient runs upwards, from green at the floor to red at the top. Both ends belong to the
// whole meter rather than to one bar, so a short bar ends in the lower colours and only a full one
// reaches red.
QLinearGradient meterGradient(qreal bottom, qreal top) {
    QLinearGradient g(0, bottom, 0, top);
    g.setColorAt(0.0, QColor(0x5c, 0xe0, 0x6a));
    g.setColorAt(0.55, QColor(0xc8, 0xf0, 0x4a));
    g.setColorAt(0.8, QColor(0xff, 0xc8, 0x3a));
    g.setColorAt(1.0, QColor(0xff, 0x6a, 0x3c));
    return g;
}

// Expects a painter whose origin is the top left corner of a size by size image. The layers go
// from back to front: tile, gloss, bars, target line. Size 64 is also described by appIconSvg, so
// a change of shape or colour has to be made there too.
void drawAppIcon(QPainter& p, int size) {
    const qreal s = size;
    // With a margin of 0.5 the one pixel wide outline of the small icons is centred in the
    // outermost pixel row and fills exactly that row. From 32 upwards the margin scales, for
    // example 2 at size 64.
    const qreal margin = size <= 24 ? 0.5 : s / 32;
    const QRectF square(margin, margin, s - 2 * margin, s - 2 * margin);
    const qreal radius = s * 0.22;

    // The tile with a soft top light.
    p.setPen(outline(QColor(0x10, 0x25, 0x4a), size <= 24 ? 1.0 : s / 48));
    p.setBrush(vertical(0, s, QColor(0x3d, 0x7f, 0xd8), QColor(0x16, 0x32, 0x6e)));
    p.drawRoundedRect(square, radius, radius);
    if (size > 16) {
        // The gloss fades to nothing at 55% of the height, just before its rectangle ends, so no
        // lower edge shows. At size 64 the fade ends at 35.2 and the rectangle at 36.
        QLinearGradient gloss(0, 0, 0, s * 0.55);
        gloss.setColorAt(0, alpha(white, 70));
        gloss.setColorAt(1, alpha(white, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(gloss);
        const qreal in = margin + s / 32;
        p.drawRoundedRect(QRectF(in, in, s - 2 * in, s * 0.5), radius * 0.8, radius * 0.8);
    }

    // The bars stand on a floor line at 78% of the height and reach up to 22%.
    const MeterLayout m = meterLayout(size);
    const std::vector<qreal> heights = meterHeights(m.bars);
    // There is one gap fewer than there are bars.
    const qreal total = m.bars * m.barWidth + (m.bars - 1) * m.gap;
    // Doubling before rounding and halving afterwards centres the row to the nearest half pixel.
    // This value remains in use only above size 64; at 128 the row is 84 wide and starts at 22.
    qreal x = qRound((s - total) / 2 * 2) / 2.0;
    // Small icons need a whole pixel as start, or every bar would be blurred. At size 16 the free
    // space is 16 - 11 = 5, half of it is 2.5, and the row starts at 3.
    if (size <= 64)
        x = qFloor((s - total) / 2 + 0.5);
    qreal floor = s * 0.78;
    qreal top = s * 0.2;
    // Floor and top are rounded before the range is taken, so the range is whole as well. At size
    // 64 they become 50 and 13, which leaves 37 pixels for the tallest bar.
    if (size <= 64) {
        floor = qRound(floor);
        top = qRound(top);
    }
    const qreal range = floor - top;
    // Corners of a bar only two pixels wide would turn into grey smudges, so the small sizes keep
    // them square.
    const qreal barRadius = size <= 24 ? 0 : m.barWidth * 0.25;
    for (int i = 0; i < m.bars; ++i) {
        qreal h = range * heights[i];
        // Since the floor is already whole, a whole height also puts the upper edge on a pixel
        // border. At size 64 the first bar is 0.45 * 37 = 16.65, so 17 pixels high.
        if (size <= 64)
            h = qRound(h);
        // y grows downwards, so a bar starts its height above the floor line.
        const QRectF bar(x, floor - h, m.barWidth, h);
        p.setPen(Qt::NoPen);
        p.setBrush(meterGradient(floor, top));
        p.drawRoundedRect(bar, barRadius, barRadius);
        x += m.barWidth + m.gap;
    }

    // The target level: one light line across the meter.
    if (size >= 32) {
        const qreal width = size <= 32 ? 1.0 : s / 40;
        // The extra half puts the line in the middle of a pixel row. At size 32, 12.16 rounds to
        // 12 and the line at 12.5, one pixel wide, fills row 12 alone.
        const qreal y = size <= 64 ? qRound(s * 0.38) + 0.5 : s * 0.38;
        QPen line(alpha(white, 190), width);
        line.setCapStyle(Qt::RoundCap);
        p.setPen(line);
        p.drawLine(QPointF(s * 0.16, y), QPointF(s * 0.84, y));
    }
}

// The same picture at 64 units as SVG, for desktops that scale icons themselves.
QString appIconSvg() {
    // The bars come from the same layout and height tables as the PNGs, while the tile, gloss and
    // line below are written out as numbers worked out from drawAppIcon at size 64.
    const MeterLayout m = meterLayout(64);
    const std::vector<qreal> heights = meterHeights(m.bars);
    const qreal total = m.bars * m.barWidth + (m.bars - 1) * m.gap;
    // Nothing is rounded here because a vector image has no pixel grid. The row is 42 wide and
    // starts at 11; the first bar is 0.45 * 37.12 = 16.704 high.
    qreal x = (64 - total) / 2;
    const qreal floor = 64 * 0.78;
    const qreal top = 64 * 0.2;
    QString bars;
    for (int i = 0; i < m.bars; ++i) {
        const qreal h = (floor - top) * heights[i];
        // Each arg call fills the lowest numbered placeholder left, so the calls must stay in the
        // order x, y, width, height. Numbers are written with a decimal point whatever the locale,
        // as SVG requires.
        bars += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"1.5\" "
                               "fill=\"url(#meter)\"/>\n")
                    .arg(x)
                    .arg(floor - h)
                    .arg(m.barWidth)
                    .arg(h);
        x += m.barWidth + m.gap;
    }
    // Fixed values follow the painter code: the corner radius 14.08 is 64 * 0.22, the gloss radius
    // 11.26 is 0.8 of that, and the opacities 0.27 and 0.75 stand for alpha 70 and 190 of 255.
    // Placeholders 1 and 2 are the floor and top of the meter gradient, and 3 takes the finished
    // bar elements.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" "
               "viewBox=\"0 0 64 64\">\n"
               "  <defs>\n"
               "    <linearGradient id=\"tile\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"64\" "
               "gradientUnits=\"userSpaceOnUse\">\n"
               "      <stop offset=\"0\" stop-color=\"#3d7fd8\"/>\n"
               "      <stop offset=\"1\" stop-color=\"#16326e\"/>\n"
               "    </linearGradient>\n"
               "    <linearGradient id=\"gloss\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"35.2\" "
               "gradientUnits=\"userSpaceOnUse\">\n"
               "      <stop offset=\"0\" stop-color=\"#ffffff\" stop-opacity=\"0.27\"/>\n"
               "      <stop offset=\"1\" stop-color=\"#ffffff\" stop-opacity=\"0\"/>\n"
               "    </linearGradient>\n"
               "    <linearGradient id=\"meter\" x1=\"0\" y1=\"%1\" x2=\"0\" y2=\"%2\" "
               "gradientUnits=\"userSpaceOnUse\">\n"
               "      <stop offset=\"0\" stop-color=\"#5ce06a\"/>\n"
               "      <stop offset=\"0.55\" stop-color=\"#c8f04a\"/>\n"
               "      <stop offset=\"0.8\" stop-color=\"#ffc83a\"/>\n"
               "      <stop offset=\"1\" stop-color=\"#ff6a3c\"/>\n"
               "    </linearGradient>\n"
               "  </defs>\n"
               "  <rect x=\"2\" y=\"2\" width=\"60\" height=\"60\" rx=\"14.08\" "
               "fill=\"url(#tile)\" "
               "stroke=\"#10254a\" stroke-width=\"1.333\"/>\n"
               "  <rect x=\"4\" y=\"4\" width=\"56\" height=\"32\" rx=\"11.26\" "
               "fill=\"url(#gloss)\"/>\n"
               "%3"
               "  <line x1=\"10.24\" y1=\"24.32\" x2=\"53.76\" y2=\"24.32\" stroke=\"#ffffff\" "
               "stroke-opacity=\"0.75\" stroke-width=\"1.6\" stroke-linecap=\"round\"/>\n"
               "</svg>\n")
        .arg(floor)
        .arg(top)
        .arg(bars);
}

// ---------------------------------------------------------------------------------------------
// Actions of the context menu, 32 pixels.

void drawStop(QPainter& p) {
    // A red octagon with a white square, the usual "stop" sign.
    QPolygonF octagon;
    // Centre of the 32 pixel canvas. A corner radius of 14.8 leaves room for the outline.
    const QPointF c(16, 16);
    const qreal r = 14.8;
    for (int i = 0; i < 8; ++i) {
        // Starting at 22.5 degrees puts flat sides at the top and bottom instead of corners. They
        // lie 14.8 * cos(22.5) = 13.67 from the centre, at about y 2.3 and 29.7, which the
        // gradient from 2 to 30 covers.
        const qreal a = qDegreesToRadians(22.5 + 45.0 * i);
        octagon << c + QPointF(r * qCos(a), r * qSin(a));
    }
    p.setPen(outline(QColor(0x7a, 0x10, 0x10), 1.2));
    p.setBrush(vertical(2, 30, redLight, redDark));
    p.drawPolygon(octagon);
    QPolygonF inner;
    for (int i = 0; i < 8; ++i) {
        const qreal a = qDegreesToRadians(22.5 + 45.0 * i);
        // The same angles with a radius 2 shorter give a parallel outline, drawn as a faint light
        // rim inside the edge.
        inner << c + QPointF((r - 2) * qCos(a), (r - 2) * qSin(a));
    }
    p.setPen(QPen(alpha(white, 110), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(inner);
    p.setPen(Qt::NoPen);
    p.setBrush(white);
    p.drawRoundedRect(QRectF(10.5, 10.5, 11, 11), 1.5, 1.5);
}

// Walks once round the circle and adds four points for each tooth and one for the gap after it,
// then cuts the hole. Angles start at the right-hand side, where the first tooth is centred. teeth
// must be above zero because the step is divided by it.
QPainterPath cogPath(const QPointF& c, qreal outer, qreal inner, int teeth, qreal hole) {
    QPainterPath path;
    const qreal step = 360.0 / teeth;
    for (int i = 0; i < teeth; ++i) {
        const qreal a = i * step;
        // Each tooth: a flat top a little narrower than its root.
        const qreal angles[4] = {a - step * 0.30, a - step * 0.18, a + step * 0.18,
                                 a + step * 0.30};
        const qreal radii[4] = {inner, outer, outer, inner};
        for (int k = 0; k < 4; ++k) {
            const qreal t = qDegreesToRadians(angles[k]);
            const QPointF pt = c + QPointF(radii[k] * qCos(t), radii[k] * qSin(t));
            // Only the very first point starts the outline; another moveTo would break the rim
            // into separate pieces.
            if (i == 0 && k == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        // An extra point halfway through the gap, at the inner radius, makes the valley follow the
        // circle instead of cutting straight across.
        const qreal t = qDegreesToRadians(a + step * 0.5);
        path.lineTo(c + QPointF(inner * qCos(t), inner * qSin(t)));
    }
    path.closeSubpath();
    path.addEllipse(c, hole, hole);
    // The ellipse lies inside the rim, so the odd-even rule leaves it unfilled whichever way the
    // two outlines run.
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

void drawPreferences(QPainter& p) {
    // A steel cog, 32 x 27.
    const QPointF c(16, 13.5);
    QLinearGradient steel(0, 1, 0, 26);
    steel.setColorAt(0, QColor(0xe4, 0xe8, 0xee));
    steel.setColorAt(0.5, QColor(0xa8, 0xb2, 0xbf));
    steel.setColorAt(1, QColor(0x6b, 0x76, 0x85));
    p.setPen(outline(outlineDark, 1.1));
    p.setBrush(steel);
    // The tooth radius 12.6 plus half the pen stays within 13.5, the distance from the centre to
    // the upper and lower edge of the 27 pixel high canvas.
    p.drawPath(cogPath(c, 12.6, 9.6, 9, 4.0));
    // A shaded hub ring round the hole.
    QLinearGradient hub(0, 7, 0, 20);
    hub.setColorAt(0, QColor(0x6b, 0x76, 0x85));
    hub.setColorAt(1, QColor(0xf0, 0xf2, 0xf5));
    // The gradient colours the pen, not a fill. The ring covers radius 4.8 to 6.4, just outside
    // the hole of 4, and runs from dark to light, against the shading of the cog, so the hub looks
    // sunken.
    p.setPen(QPen(hub, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 5.6, 5.6);
}

QPainterPath heartPath(const QRectF& r) {
    const qreal x = r.x(), y = r.y(), w = r.width(), h = r.height();
    QPainterPath path;
    path.moveTo(x + w / 2, y + h);
    path.cubicTo(x + w * 0.38, y + h * 0.82, x, y + h * 0.62, x, y + h * 0.3);
    path.cubicTo(x, y + h * 0.08, x + w * 0.16, y, x + w * 0.28, y);
    path.cubicTo(x + w * 0.4, y, x + w * 0.48, y + h * 0.08, x + w / 2, y + h * 0.2);
    path.cubicTo(x + w * 0.52, y + h * 0.08, x + w * 0.6, y, x + w * 0.72, y);
    path.cubicTo(x + w * 0.84, y, x + w, y + h * 0.08, x + w, y + h * 0.3);
    path.cubicTo(x + w, y + h * 0.62, x + w * 0.62, y + h * 0.82, x + w / 2, y + h);
    path.closeSubpath();
    return path;
}

// r must be greater than 2, because the inner rim is drawn at r - 2.
void drawCoin(QPainter& p, const QPointF& c, qreal r) {
    // The bright spot sits up and to the left of the centre. The farthest edge of the coin is
    // about 1.57 r away from it, so a gradient radius of 1.6 r shades the whole coin.
    QRadialGradient gold(c - QPointF(r * 0.4, r * 0.4), r * 1.6);
    gold.setColorAt(0, QColor(0xff, 0xf1, 0x9a));
    gold.setColorAt(0.6, QColor(0xf2, 0xbc, 0x2a));
    gold.setColorAt(1, QColor(0xb8, 0x80, 0x10));
    p.setPen(outline(QColor(0x7a, 0x52, 0x08), 1.0));
    p.setBrush(gold);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(QColor(0xfb, 0xe0, 0x6a), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r - 2, r - 2);
}

void drawDonate(QPainter& p) {
    // A red heart with a gold coin in front of it.
    const QPainterPath heart = heartPath(QRectF(2.5, 3.5, 24, 22));
    p.setPen(outline(QColor(0x80, 0x10, 0x22), 1.2));
    p.setBrush(vertical(3, 26, QColor(0xff, 0x6b, 0x7f), QColor(0xc4, 0x16, 0x36)));
    p.drawPath(heart);
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(white, 120));
    p.drawEllipse(QRectF(6.5, 7, 5.5, 4));
    // Drawn last so that it covers the lower right of the heart. With radius 7.2 around 23 it ends
    // at 30.2, inside the 32 pixel canvas even with its outline.
    drawCoin(p, QPointF(23, 23), 7.2);
}

void drawExit(QPainter& p) {
    // An open door with an arrow leaving through it.
    // Frame.
    p.setPen(outline(outlineDark, 1.0));
    p.setBrush(QColor(0x55, 0x60, 0x6e));
    p.drawRect(QRectF(4.5, 3.5, 15, 26));
    p.setBrush(QColor(0x2a, 0x33, 0x40));
    p.drawRect(QRectF(6.5, 5.5, 11, 22));
    // The door, swung open towards the viewer.
    QPolygonF door;
    // The left edge coincides with the edge of the dark opening and acts as the hinge. The free
    // edge is 27.5 high against 22 at the hinge, which gives the perspective.
    door << QPointF(6.5, 5.5) << QPointF(14.5, 3.0) << QPointF(14.5, 30.5) << QPointF(6.5, 27.5);
    QLinearGradient wood(6, 0, 15, 0);
    wood.setColorAt(0, QColor(0xd9, 0x9a, 0x55));
    wood.setColorAt(1, QColor(0x9a, 0x5c, 0x22));
    p.setPen(outline(QColor(0x5a, 0x33, 0x10), 1.0));
    p.setBrush(wood);
    p.drawPolygon(door);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xe0, 0x7a));
    p.drawEllipse(QPointF(12.6, 17), 1.1, 1.1);
    // Arrow to the right.
    QPolygonF arrow;
    // The arrow is symmetric about y 16.5 and starts just right of the door's free edge, so it
    // overlaps the frame but not the door.
    arrow << QPointF(15, 13.5) << QPointF(22, 13.5) << QPointF(22, 9) << QPointF(30.5, 16.5)
          << QPointF(22, 24) << QPointF(22, 19.5) << QPointF(15, 19.5);
    p.setPen(outline(QColor(0x1d, 0x5e, 0x1a), 1.1));
    p.setBrush(vertical(9, 24, greenLight, greenDark));
    p.drawPolygon(arrow);
}

void drawDownload(QPainter& p) {
    // A bold downward arrow over a tray.
    QPainterPath tray;
    tray.moveTo(3.5, 20.5);
    tray.lineTo(3.5, 28.5);
    tray.lineTo(28.5, 28.5);
    tray.lineTo(28.5, 20.5);
    // The tray is an open line stroked twice: 4.6 wide in dark, then 2.6 wide in grey, which
    // leaves a dark border of 1 on both sides. The brush has to be off, since drawPath would
    // otherwise fill the open shape.
    p.setPen(QPen(outlineDark, 4.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tray);
    p.setPen(QPen(QColor(0x9a, 0xa6, 0xb4), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tray);

    QPolygonF arrow;
    // Drawn after the tray so that the tip at y 24.5 stands in front of it. The points mirror each
    // other about x 16.
    arrow << QPointF(11.5, 2.5) << QPointF(20.5, 2.5) << QPointF(20.5, 12.5) << QPointF(27, 12.5)
          << QPointF(16, 24.5) << QPointF(5, 12.5) << QPointF(11.5, 12.5);
    p.setPen(outline(QColor(0x10, 0x35, 0x70), 1.3));
    p.setBrush(vertical(2, 25, blueLight, blueDark));
    p.drawPolygon(arrow);
    p.setPen(QPen(alpha(white, 110), 1.0));
    p.drawLine(QPointF(13, 4.5), QPointF(13, 13));
}

// ---------------------------------------------------------------------------------------------
// Status panel.

void drawFolder(QPainter& p) {
    // 19 x 17: a yellow folder with a tab.
    QPainterPath back;
    back.moveTo(1.5, 14.5);
    back.lineTo(1.5, 3);
    back.quadTo(1.5, 2.5, 2, 2.5);
    back.lineTo(6.5, 2.5);
    back.lineTo(8.5, 4.5);
    back.lineTo(16.5, 4.5);
    back.quadTo(17.5, 4.5, 17.5, 5.5);
    back.lineTo(17.5, 14.5);
    back.closeSubpath();
    p.setPen(outline(QColor(0x8a, 0x62, 0x0c), 1.0));
    p.setBrush(vertical(2, 15, QColor(0xe8, 0xb8, 0x40), QColor(0xc0, 0x88, 0x18)));
    p.drawPath(back);
    // The front flap.
    QPainterPath front;
    front.moveTo(1.5, 15.5);
    front.lineTo(2.8, 7.5);
    front.lineTo(18.2, 7.5);
    front.lineTo(17.5, 15.5);
    front.closeSubpath();
    // Only the brush changes; the flap keeps the brown outline pen set for the back.
    p.setBrush(vertical(7, 16, QColor(0xff, 0xe0, 0x7a), QColor(0xf0, 0xb0, 0x2a)));
    p.drawPath(front);
    p.setPen(QPen(alpha(white, 150), 1.0));
    p.drawLine(QPointF(3.8, 8.6), QPointF(16.8, 8.6));
}

QPainterPath notePath(qreal x, qreal y, qreal scale) {
    // An eighth note in a 10 x 14 box (before scaling): head at the bottom left, stem on its
    // right, a flag to the right at the top.
    QPainterPath path;
    // Qt applies the step added last first, so points are scaled in the note's own box and then
    // moved to x, y.
    QTransform t;
    t.translate(x, y);
    t.scale(scale, scale);
    QPainterPath head;
    head.addEllipse(QPointF(3.3, 11.3), 3.3, 2.5);
    QTransform tilt;
    // Moves the head's middle to the origin, turns it and moves it back, so it tilts in place. As
    // y grows downwards, -20 degrees raises the right-hand side, where the stem is.
    tilt.translate(3.2, 11.2);
    tilt.rotate(-20);
    tilt.translate(-3.2, -11.2);
    path.addPath(tilt.map(head));
    path.addRect(QRectF(5.0, 1.0, 1.6, 10.2));
    QPainterPath flag;
    flag.moveTo(5.0, 0.6);
    flag.cubicTo(6.5, 3.0, 10.5, 3.8, 9.2, 8.4);
    flag.cubicTo(9.0, 5.8, 7.6, 4.8, 6.5, 4.8);
    flag.lineTo(6.5, 0.6);
    flag.closeSubpath();
    path.addPath(flag);
    // Head, stem and flag overlap, and the default odd-even rule would leave holes there.
    // simplified then merges them into one outline, so a pen, as in drawAudio, draws no lines
    // inside the note.
    path.setFillRule(Qt::WindingFill);
    return t.map(path.simplified());
}

void drawAudio(QPainter& p) {
    // 14 x 16: the note alone, dark blue.
    const QPainterPath note = notePath(1.5, 0.8, 1.05);
    p.setPen(outline(QColor(0x0e, 0x26, 0x52), 0.8));
    p.setBrush(vertical(0, 16, QColor(0x4a, 0x82, 0xd6), QColor(0x1a, 0x3e, 0x84)));
    p.drawPath(note);
}

// Format marks, 16 x 16: a coloured round-cornered badge with a white note and a small
// pixel letter in its lower right corner.
void drawBadge(QPainter& p, const QColor& light, const QColor& dark, const char* letter) {
    // darker(150) divides the brightness by 1.5, so the outline follows the colour of each badge.
    p.setPen(outline(dark.darker(150), 1.0));
    p.setBrush(vertical(0, 16, light, dark));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3.5, 3.5);
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(white, 60));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 6), 2.5, 2.5);

    // The pen is still off from the highlight, so the note is a plain white fill.
    p.setBrush(white);
    p.drawPath(notePath(1.6, 1.2, 0.82));

    // The letter: 3 x 5 pixels, each string row is one line of the glyph.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    // Top left pixel of the glyph, which then covers x 11 to 13 and y 9 to 13, inside the badge.
    const int ox = 11, oy = 9;
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
            if (letter[row * 3 + col] == '#') {
                p.fillRect(QRect(ox + col, oy + row, 1, 1), white);
            }
    // The painter arrives with antialiasing on, so it is handed back that way.
    p.setRenderHint(QPainter::Antialiasing, true);
}

// Glyphs of the four format marks, 3 x 5 pixels, read row by row: "3" for MP3, "4" for M4A,
// "O" for Ogg and "F" for FLAC.
const char glyph3[] = "###"
                      "..#"
                      ".##"
                      "..#"
                      "###";
const char glyph4[] = "#.#"
                      "#.#"
                      "###"
                      "..#"
                      "..#";
const char glyphO[] = "###"
                      "#.#"
                      "#.#"
                      "#.#"
                      "###";
const char glyphF[] = "###"
                      "#.."
                      "##."
                      "#.."
                      "#..";

void drawMp3(QPainter& p) {
    drawBadge(p, QColor(0x5a, 0x9c, 0xf0), QColor(0x1e, 0x56, 0xb0), glyph3);
}
void drawM4a(QPainter& p) {
    drawBadge(p, QColor(0xb4, 0x7c, 0xe8), QColor(0x66, 0x2e, 0xa8), glyph4);
}
void drawOgg(QPainter& p) {
    drawBadge(p, QColor(0xff, 0xa8, 0x4a), QColor(0xd0, 0x5a, 0x0a), glyphO);
}
void drawFlac(QPainter& p) {
    drawBadge(p, QColor(0x6c, 0xd0, 0x60), QColor(0x24, 0x88, 0x2c), glyphF);
}

// ---------------------------------------------------------------------------------------------
// Preferences dialog marks, 16 x 16.

void drawRoundMark(QPainter& p, const QColor& light, const QColor& dark) {
    // Shared base of the two marks. It leaves the pen off and a translucent white brush set, so
    // the callers choose their own pen before drawing the symbol.
    p.setPen(outline(dark.darker(140), 1.0));
    p.setBrush(vertical(0, 16, light, dark));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(white, 60));
    p.drawEllipse(QRectF(3, 1.5, 10, 5.5));
}

void drawAvailable(QPainter& p) {
    drawRoundMark(p, greenLight, greenDark);
    QPainterPath tick;
    tick.moveTo(4.2, 8.2);
    tick.lineTo(7.0, 11.0);
    tick.lineTo(11.8, 5.0);
    p.setPen(QPen(white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Without this the open tick would be filled with the translucent white left over from the
    // highlight.
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

void drawUnavailable(QPainter& p) {
    drawRoundMark(p, redLight, redDark);
    p.setPen(QPen(white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5.2, 5.2), QPointF(10.8, 10.8));
    p.drawLine(QPointF(10.8, 5.2), QPointF(5.2, 10.8));
}

void drawReset(QPainter& p) {
    // A blue arrow three quarters round, from the top anticlockwise to the right-hand side,
    // where its head points up.
    const QPointF c(7.5, 8.5);
    const qreal r = 4.8;
    const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
    QPainterPath arc;
    arc.arcMoveTo(circle, 90);
    // Qt counts angles anticlockwise from the right-hand side, so 90 is the top and a sweep of 270
    // ends at the right, at (12.3, 8.5).
    arc.arcTo(circle, 90, 270);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x0e, 0x2e, 0x66), 3.6, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(arc);
    QPolygonF head;
    // The head is centred on the end of the arc: its base is at y 9.1, its tip at 3.9 and its
    // right corner at x 15.7.
    head << QPointF(c.x() + r - 3.4, c.y() + 0.6) << QPointF(c.x() + r, c.y() - 4.6)
         << QPointF(c.x() + r + 3.4, c.y() + 0.6);
    p.setPen(outline(QColor(0x0e, 0x2e, 0x66), 1.0));
    p.setBrush(QColor(0x3a, 0x86, 0xe0));
    p.drawPolygon(head);
    p.setPen(QPen(QColor(0x3a, 0x86, 0xe0), 1.7, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath inner;
    inner.arcMoveTo(circle, 90);
    // The light stroke is 1.7 wide over the dark 3.6, which leaves a dark border. It comes after
    // the head and stops 8 degrees early, so its round end just covers the dark base line and
    // joins shaft and head.
    inner.arcTo(circle, 90, 262);
    p.drawPath(inner);
}

// ---------------------------------------------------------------------------------------------

bool writeIcon(const QString& path, int width, int height,
               const std::function<void(QPainter&)>& draw) {
    // Premultiplied alpha suits QPainter's blending; the image is converted to plain ARGB for
    // saving.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before drawing.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is converted and saved.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        draw(p);
    }
    // Creates missing folders on the way; if that does not work, the save below fails and reports
    // the path.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s %dx%d\n", qPrintable(path), width, height);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // The platform is read when QGuiApplication is created, so it must be set before that. The
    // offscreen default lets the tool run without a display, and a value already in the
    // environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The list includes the program name, so two entries mean exactly one argument.
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: drawicons <repository root>\n");
        return 2;
    }
    const QDir root(args.at(1));
    const QString icons = root.filePath(QStringLiteral("resources/Icons/"));

    // Width and height set only the canvas. Apart from drawAppIcon, the drawings use fixed
    // coordinates, so another size here would crop them or leave empty space instead of scaling.
    struct Icon {
        const char* name;
        int width;
        int height;
        std::function<void(QPainter&)> draw;
    };
    const std::vector<Icon> list = {
        {"zeruvu.png", 64, 64, [](QPainter& p) { drawAppIcon(p, 64); }},
        {"Stop.png", 32, 32, drawStop},
        {"Preferences.png", 32, 27, drawPreferences},
        {"Donate.png", 32, 32, drawDonate},
        {"Exit.png", 32, 32, drawExit},
        {"folder.png", 19, 17, drawFolder},
        {"Download.png", 32, 32, drawDownload},
        {"audio.png", 14, 16, drawAudio},
        {"mp3.png", 16, 16, drawMp3},
        {"m4a.png", 16, 16, drawM4a},
        {"ogg.png", 16, 16, drawOgg},
        {"flac.png", 16, 16, drawFlac},
        {"available.png", 16, 16, drawAvailable},
        {"unavailable.png", 16, 16, drawUnavailable},
        {"reset.png", 16, 16, drawReset},
    };
    // writeIcon stands to the left of && in both loops, so it still runs after an earlier failure:
    // one bad file is remembered in ok but does not stop the others.
    bool ok = true;
    for (const Icon& icon : list)
        ok = writeIcon(icons + QLatin1String(icon.name), icon.width, icon.height, icon.draw) && ok;

    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // A single arg call replaces both places of the same number, giving 48x48 for size 48.
        const QString path =
            root.filePath(QStringLiteral("packaging/icons/%1x%1/apps/sonvel.png").arg(size));
        ok = writeIcon(path, size, size, [size](QPainter& p) { drawAppIcon(p, size); }) && ok;
    }

    const QString svgPath =
        root.filePath(QStringLiteral("packaging/icons/scalable/apps/sonvel.svg"));
    QDir().mkpath(QFileInfo(svgPath).absolutePath());
    QFile svg(svgPath);
    if (svg.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        svg.write(appIconSvg().toUtf8());
        std::printf("%s\n", qPrintable(svgPath));
    } else {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(svgPath));
        ok = false;
    }
    // Exit code 1 means that some file was reported as not written, while 2 above stands for wrong
    // usage.
    return ok ? 0 : 1;
}
