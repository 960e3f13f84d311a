/*
 * Paints the toolbar, tray and program pictures with QPainter. PrincipalIcon asks PrincipalImage
 * for several sizes; that makes a transparent pixmap, scales the painter to the 24-unit grid and
 * lets draw choose a helper by number, so the helpers work in grid units whatever the size. The
 * helpers change the painter's pen and brush without restoring them, so a shape added to one must
 * set both, or rely knowingly on what the step before left. ProgramPicture prepares its canvas the
 * same way but has no number.
 */
#include "gui/PrincipalImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace images {
namespace {

// Every picture is drawn on a 24 x 24 grid and scaled to the size asked for.
constexpr double Grid = 24.0;

void folder(QPainter& p) {
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(QColor(235, 185, 60));
    p.drawRoundedRect(QRectF(2, 5, 9, 4), 1, 1);
    p.setBrush(QColor(250, 205, 80));
    p.drawRoundedRect(QRectF(2, 7, 20, 13), 1.5, 1.5);
}

void document(QPainter& p) {
    QPolygonF page{{5, 2}, {15, 2}, {20, 7}, {20, 22}, {5, 22}};
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawPolygon(page);
    p.drawPolyline(QPolygonF{{15, 2}, {15, 7}, {20, 7}});
    p.setPen(QPen(QColor(70, 110, 190), 1.2));
    for (double y : {10.0, 13.0, 16.0, 19.0}) {
        p.drawLine(QPointF(8, y), QPointF(17, y));
    }
}

// Draws with the pen the caller has set: 150 degrees counterclockwise on a circle of radius 8
// around (12, 12), then a head in the pen's colour. A start of 20 ends at 170.
void arrowArc(QPainter& p, double startDegrees) {
    QPainterPath arc;
    const QRectF box(4, 4, 16, 16);
    arc.arcMoveTo(box, startDegrees);
    arc.arcTo(box, startDegrees, 150);
    // The head below leaves a solid brush behind, which would fill the arc of a second call.
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    // Arrow head at the end of the arc, pointing along it.
    const double end = (startDegrees + 150) * M_PI / 180.0;
    // Qt's angles run counterclockwise while y grows downwards, hence the minus before the sine.
    // An end at 170 degrees puts the tip near (4.1, 10.6).
    const QPointF tip(12 + 8 * std::cos(end), 12 - 8 * std::sin(end));
    // Both are unit vectors: along is the arc's direction at its end, across points outwards from
    // the centre. The head reaches 3.5 units past the end and is 6 wide at its base.
    const QPointF along(-std::sin(end), -std::cos(end));
    const QPointF across(std::cos(end), -std::sin(end));
    p.setBrush(p.pen().color());
    p.drawPolygon(QPolygonF{tip + along * 3.5, tip + across * 3, tip - across * 3});
}

// The starts lie half a turn apart, so the arcs cover 20 to 170 and 200 to 350 degrees; the two
// 30-degree gaps leave room for the heads.
void refresh(QPainter& p) {
    p.setPen(QPen(QColor(30, 140, 60), 2.4, Qt::SolidLine, Qt::RoundCap));
    arrowArc(p, 20);
    arrowArc(p, 200);
}

// The state shows in the mark, a tick or a cross, as well as in the colour. The glow's centre (10,
// 9) lies up and left of the disc's (12, 12), which places the highlight there.
void lamp(QPainter& p, const QColor& light, bool on) {
    p.setPen(QPen(light.darker(160), 1));
    QRadialGradient glow(QPointF(10, 9), 11);
    glow.setColorAt(0, light.lighter(150));
    glow.setColorAt(1, light);
    p.setBrush(glow);
    p.drawEllipse(QRectF(3, 3, 18, 18));
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (on) {
        p.drawPolyline(QPolygonF{{7.5, 12.5}, {10.5, 15.5}, {16.5, 8.5}});
    } else {
        p.drawLine(QPointF(8.5, 8.5), QPointF(15.5, 15.5));
        p.drawLine(QPointF(15.5, 8.5), QPointF(8.5, 15.5));
    }
}

void gear(QPainter& p) {
    QPainterPath teeth;
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        QPolygonF tooth;
        // Radius and angle offset of a tooth's four corners. The inner ones, at 6, lie inside the
        // 7.5 disc added below, so tooth and disc overlap without a gap.
        for (auto [r, da] : {std::pair{6.0, -0.28}, {10.5, -0.2}, {10.5, 0.2}, {6.0, 0.28}}) {
            tooth << QPointF(12 + r * std::cos(a + da), 12 + r * std::sin(a + da));
        }
        teeth.addPolygon(tooth);
        // addPolygon leaves its subpath open.
        teeth.closeSubpath();
    }
    teeth.addEllipse(QPointF(12, 12), 7.5, 7.5);
    p.setPen(QPen(QColor(70, 75, 85), 1));
    p.setBrush(QColor(140, 150, 165));
    // Merging the overlapping subpaths keeps the pen from tracing the tooth roots across the disc.
    p.drawPath(teeth.simplified());
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 12), 3, 3);
}

void exitDoor(QPainter& p) {
    p.setPen(QPen(QColor(90, 60, 30), 1));
    p.setBrush(QColor(160, 110, 60));
    p.drawRect(QRectF(4, 2, 11, 20));
    p.setBrush(QColor(240, 210, 90));
    p.drawEllipse(QPointF(12.5, 12.5), 1, 1);
    p.setPen(QPen(QColor(200, 30, 30), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(12, 12), QPointF(21, 12));
    p.drawPolyline(QPolygonF{{17.5, 8.5}, {21, 12}, {17.5, 15.5}});
}

void window(QPainter& p) {
    p.setPen(QPen(QColor(40, 60, 110), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2, 4, 20, 16));
    p.setBrush(QColor(50, 90, 180));
    p.drawRect(QRectF(2, 4, 20, 4));
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.drawLine(QPointF(5, 12), QPointF(17, 12));
    p.drawLine(QPointF(5, 15), QPointF(14, 15));
}

// The flags fill a 3:2 field in the middle of the grid.
const QRectF FlagField(1, 5, 22, 14);

void portugueseFlag(QPainter& p) {
    p.fillRect(FlagField, QColor(0, 150, 60));
    // Without this the diamond and the disc would get an outline.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 210, 0));
    p.drawPolygon(QPolygonF{{12, 6.5}, {21.5, 12}, {12, 17.5}, {2.5, 12}});
    p.setBrush(QColor(20, 40, 130));
    p.drawEllipse(QPointF(12, 12), 3.6, 3.6);
}

void englishFlag(QPainter& p) {
    // Stripes with a blue canton.
    for (int i = 0; i < 7; ++i) {
        // 14 / 7 gives stripes 2 units high; the canton's height of 8 covers the upper four.
        const double h = FlagField.height() / 7;
        p.fillRect(QRectF(FlagField.left(), FlagField.top() + i * h, FlagField.width(), h),
                   i % 2 == 0 ? QColor(190, 20, 40) : Qt::white);
    }
    p.fillRect(QRectF(FlagField.left(), FlagField.top(), 10, 8), QColor(20, 40, 110));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            p.drawEllipse(
                QPointF(FlagField.left() + 2 + col * 3, FlagField.top() + 1.6 + row * 2.4), 0.6,
                0.6);
        }
    }
}

void spanishFlag(QPainter& p) {
    // A quarter is 3.5 units, so the yellow band runs from y 8.5 to 15.5, half the field.
    const double quarter = FlagField.height() / 4;
    p.fillRect(FlagField, QColor(200, 20, 30));
    p.fillRect(QRectF(FlagField.left(), FlagField.top() + quarter, FlagField.width(), 2 * quarter),
               QColor(255, 196, 0));
}

// Runs after the flag so that the fills do not cover the line. The brush must be cleared, or the
// white one left by englishFlag would paint over the whole flag.
void flagFrame(QPainter& p) {
    p.setPen(QPen(QColor(60, 60, 60), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(FlagField);
}

// Returns false, with nothing drawn, for a number without a picture, such as 6; PrincipalImage
// then returns its canvas still transparent.
bool draw(QPainter& p, int index) {
    switch (index) {
    case 0:
        folder(p);
        return true;
    case 1:
        document(p);
        return true;
    case 2:
        refresh(p);
        return true;
    case 3:
        lamp(p, QColor(40, 170, 70), true);
        return true;
    case 4:
        lamp(p, QColor(210, 40, 40), false);
        return true;
    case 5:
        gear(p);
        return true;
    case 7:
        exitDoor(p);
        return true;
    case 8:
        window(p);
        return true;
    case 9:
        portugueseFlag(p);
        flagFrame(p);
        return true;
    case 10:
        englishFlag(p);
        flagFrame(p);
        return true;
    case 11:
        spanishFlag(p);
        flagFrame(p);
        return true;
    default:
        return false;
    }
}

QPixmap canvas(int size) {
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined until it is filled.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QPixmap PrincipalImage(int index, int size) {
    QPixmap pixmap = canvas(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Pen widths scale too: at size 48 the factor is 2 and a pen of 1 draws 2 pixels wide.
    p.scale(size / Grid, size / Grid);
    draw(p, index);
    return pixmap;
}

QIcon PrincipalIcon(int index) {
    QIcon icon;
    // Each size is drawn afresh rather than stretched from another, which keeps the edges sharp.
    for (int size : {16, 24, 32, 48}) {
        icon.addPixmap(PrincipalImage(index, size));
    }
    return icon;
}

QPixmap ProgramPicture(int size) {
    QPixmap pixmap = canvas(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / Grid, size / Grid);
    // The terminal's body, its screen and a code reader's red line.
    p.setPen(QPen(QColor(30, 30, 40), 1));
    p.setBrush(QColor(60, 65, 80));
    p.drawRoundedRect(QRectF(2, 3, 20, 18), 3, 3);
    p.setBrush(QColor(120, 220, 140));
    p.drawRect(QRectF(5, 6, 14, 8));
    p.setPen(QPen(QColor(20, 70, 30), 1.3));
    p.drawLine(QPointF(7, 8.5), QPointF(15, 8.5));
    p.drawLine(QPointF(7, 11.5), QPointF(12, 11.5));
    p.setPen(QPen(QColor(240, 50, 50), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 17.5), QPointF(18, 17.5));
    return pixmap;
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        icon.addPixmap(ProgramPicture(size));
    }
    return icon;
}

} // namespace images
