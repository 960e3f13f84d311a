#pragma once

#include <QFrame>
#include <QImage>
#include <QString>

// One slot in the live view: the terminal's screen drawn at 2x (each dot 2x2 pixels, no
// smoothing) and two lines under it, the slot with its address and state, and the last code
// with its answer time. Double-click, Return or Enter asks for the large view.
class LiveScreenTile : public QFrame {
    Q_OBJECT
public:
    static constexpr int Scale = 2;

    explicit LiveScreenTile(int slot, QWidget* parent = nullptr);

    int slot() const { return slot_; }
    // What the tile draws from now on.
    void setScreen(const QImage& picture, const QString& state, const QString& answer);
    const QImage& picture() const { return picture_; }
    const QString& stateText() const { return state_; }
    const QString& answerText() const { return answer_; }
    // How many times setScreen() was called: one per coalesced repaint.
    int screenUpdates() const { return updates_; }

    QSize sizeHint() const override;

signals:
    void opened(int slot);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int slot_;
    QImage picture_;
    QString state_;
    QString answer_;
    int updates_ = 0;
};
