#pragma once

#include "DisplayDots.h"

#include <QByteArray>
#include <QWidget>

// The display panel: the dots, each a square of scale pixels, dark on light green. It is also
// the terminal's keypad: typed and pasted keys leave it as the bytes a terminal sends.
class DisplayView : public QWidget {
    Q_OBJECT

public:
    explicit DisplayView(QWidget* parent = nullptr);

    void setDots(const DisplayDots& dots);
    const DisplayDots& dots() const { return dots_; }
    void setScale(int scale);
    int scale() const { return scale_; }
    QSize sizeHint() const override;

    // The bytes of one key press: Enter CR, Backspace BS (8), Delete DEL (127), other keys
    // their Windows-1252 text; empty for keys a terminal has not.
    static QByteArray KeyBytes(const QKeyEvent& event);

signals:
    void keyBytes(const QByteArray& bytes);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    DisplayDots dots_;
    int scale_ = 4;
};
