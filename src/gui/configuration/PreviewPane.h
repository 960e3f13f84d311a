#pragma once

#include <QWidget>

class QImage;
class QLabel;
class QSlider;

// The screen editor's preview: the caption lbVisualizacao above it, the preview picture
// IMG_FULL (400x210, three times the terminal's size) in a frame, and the two trackbars
// that move the current row's text: TrackBar1 across below it (0 to 128) and TrackBar2
// down to its left (0 to 64, growing downwards). The arrow keys on either trackbar move
// them by one; every other key is taken from them.
class PreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPane(QWidget* parent);

    void ShowPicture(const QImage& full);
    void ShowTrackBars(bool on);
    void SetCaption(const QString& text);
    QSlider* Across() const { return TrackBar1; }
    QSlider* Down() const { return TrackBar2; }

signals:
    // Either trackbar moved (by the user or by the program).
    void TrackBarMoved(QSlider* moved);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* lbVisualizacao;
    QLabel* IMG_FULL;
    QSlider* TrackBar1;
    QSlider* TrackBar2;
};
