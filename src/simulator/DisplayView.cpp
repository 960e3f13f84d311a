/*
 * Paints the dots at the current scale and turns key presses and pasted text into terminal bytes,
 * emitted through keyBytes(). A change of dots or scale requests a repaint, and the widget's fixed
 * size follows the scale.
 */
#include "DisplayView.h"

#include "DotsPicture.h"
#include "Win1252Text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>

DisplayView::DisplayView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

void DisplayView::setDots(const DisplayDots& dots) {
    dots_ = dots;
    update();
}

void DisplayView::setScale(int scale) {
    scale_ = scale;
    setFixedSize(sizeHint());
    update();
}

QSize DisplayView::sizeHint() const {
    return {DisplayDots::Width * scale_, DisplayDots::Height * scale_};
}

QByteArray DisplayView::KeyBytes(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QByteArray(1, '\r');
    case Qt::Key_Backspace:
        return QByteArray(1, '\b');
    case Qt::Key_Delete:
        return QByteArray(1, '\x7f');
    default:
        break;
    }
    const QString text = event.text();
    // Control characters, such as the 0x03 of Ctrl+C, are dropped here; the keys that do send a
    // control byte were handled above.
    if (text.isEmpty() || (text.size() == 1 && text[0].unicode() < 0x20)) {
        return {};
    }
    return win1252::ToBytes(text);
}

void DisplayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, dotspicture::ToImage(dots_, scale_));
}

void DisplayView::keyPressEvent(QKeyEvent* event) {
    // Paste is tested before KeyBytes(), which would drop the control character of Ctrl+V.
    if (event->matches(QKeySequence::Paste)) {
        emit keyBytes(win1252::ToBytes(QGuiApplication::clipboard()->text()));
        return;
    }
    const QByteArray bytes = KeyBytes(*event);
    if (bytes.isEmpty()) {
        // The base class ignores keys it has no use for, so they can reach the parent widget.
        QWidget::keyPressEvent(event);
        return;
    }
    emit keyBytes(bytes);
}
