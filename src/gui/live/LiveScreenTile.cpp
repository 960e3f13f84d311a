/*
 * Draws one slot's screen and its two text lines, and reports a request to enlarge it. setScreen
 * only stores the new content and schedules a paint; paintEvent later draws from the stored
 * copies. The opened signal carries the slot number, so the receiver needs no pointer to the tile.
 */
#include "gui/live/LiveScreenTile.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int ScreenWidth = 128;
constexpr int ScreenHeight = 64;
constexpr int Margin = 6;

} // namespace

LiveScreenTile::LiveScreenTile(int slot, QWidget* parent) : QFrame(parent), slot_(slot) {
    // The number is padded to two digits: slot 3 is named LiveSlot03.
    setObjectName(QStringLiteral("LiveSlot%1").arg(slot, 2, 10, QLatin1Char('0')));
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LiveScreenTile::setScreen(const QImage& picture, const QString& state, const QString& answer) {
    picture_ = picture;
    state_ = state;
    answer_ = answer;
    ++updates_;
    update();
}

QSize LiveScreenTile::sizeHint() const {
    const int line = fontMetrics().height();
    // The width is 128 * 2 + 12 = 268 and the height 144 plus two text lines. A change to the text
    // positions in paintEvent must still fit in this height.
    return {ScreenWidth * Scale + 2 * Margin, ScreenHeight * Scale + 2 * Margin + 2 * line + 4};
}

void LiveScreenTile::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect screen(Margin, Margin, ScreenWidth * Scale, ScreenHeight * Scale);
    // The picture is null until the first setScreen, and the screen area is then plain white.
    if (picture_.isNull()) {
        painter.fillRect(screen, Qt::white);
    } else {
        // Nearest-neighbour scaling keeps every dot a sharp square, as on the display.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(screen, picture_);
    }
    painter.setPen(palette().color(QPalette::Mid));
    // The outline is moved one pixel up and left so that it runs just outside the picture and
    // covers no dot.
    painter.drawRect(screen.adjusted(-1, -1, 0, 0));
    painter.setPen(palette().color(QPalette::WindowText));
    const int line = fontMetrics().height();
    const QRect first(Margin, screen.bottom() + 3, screen.width(), line);
    painter.drawText(first, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(state_, Qt::ElideRight, first.width()));
    const QRect second = first.translated(0, line);
    painter.drawText(second, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(answer_, Qt::ElideRight, second.width()));
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

void LiveScreenTile::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit opened(slot_);
        return;
    }
    // Other buttons go to the base class, which may pass the event on.
    QFrame::mouseDoubleClickEvent(event);
}

void LiveScreenTile::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit opened(slot_);
        return;
    }
    QFrame::keyPressEvent(event);
}
