/*
 * Shows one terminal's screen enlarged, with its state and last answer below; each setScreen call
 * replaces title, picture and text together.
 */
#include "gui/live/LiveScreenDialog.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int ScreenWidth = 128;
constexpr int ScreenHeight = 64;

} // namespace

LiveScreenDialog::LiveScreenDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmTela"));
    auto* layout = new QVBoxLayout(this);
    imTela = new QLabel(this);
    imTela->setObjectName(QStringLiteral("imTela"));
    // The 2 extra pixels hold the one-pixel frame on both sides: 128 * 5 + 2 = 642 wide and 64 * 5
    // + 2 = 322 high.
    imTela->setFixedSize(ScreenWidth * Scale + 2, ScreenHeight * Scale + 2);
    imTela->setFrameStyle(QFrame::Box | QFrame::Plain);
    layout->addWidget(imTela);
    // Data (the slot's address, its last code), not captions: no object name.
    state_ = new QLabel(this);
    layout->addWidget(state_);
    // The window follows its contents and cannot be resized by hand, so an answer's second line
    // makes it taller.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void LiveScreenDialog::setScreen(const QImage& picture, const QString& title, const QString& state,
                                 const QString& answer) {
    setWindowTitle(title);
    imTela->setPixmap(QPixmap::fromImage(picture.scaled(
        ScreenWidth * Scale, ScreenHeight * Scale, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    state_->setText(answer.isEmpty() ? state : state + QStringLiteral("\n") + answer);
}

QImage LiveScreenDialog::shownPicture() const {
    return imTela->pixmap().toImage();
}
