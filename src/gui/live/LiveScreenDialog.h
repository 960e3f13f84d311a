#pragma once

#include <QDialog>
#include <QImage>

class QLabel;

// The large view of one terminal's screen (each dot 5x5 pixels), kept up to date while it is
// open; Escape or the close button closes it.
class LiveScreenDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int Scale = 5;

    explicit LiveScreenDialog(QWidget* parent = nullptr);

    int slot() const { return slot_; }
    void setSlot(int slot) { slot_ = slot; }
    void setScreen(const QImage& picture, const QString& title, const QString& state,
                   const QString& answer);
    // The picture shown, at its scale.
    QImage shownPicture() const;

private:
    int slot_ = -1;
    QLabel* imTela;
    QLabel* state_;
};
