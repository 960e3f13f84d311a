/*
 * Builds the preview area of a configuration window and turns mouse and key moves of two sliders
 * into one signal, TrackBarMoved, that carries the slider moved. The constructor lays out caption,
 * framed picture and sliders and hooks each slider to both the signal and the event filter. The
 * picture, the caption and the sliders' visibility are set from outside; nothing here redraws the
 * picture when a slider moves, so the receiver of the signal has to do that.
 */
#include "gui/configuration/PreviewPane.h"

#include "screens/EditorPreview.h"
#include "screens/ScreenSet.h"

#include <QFrame>
#include <QGridLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QSlider>
#include <QVBoxLayout>

namespace {

constexpr int TrackBarThickness = 22;
constexpr int FrameWidth = 1;

} // namespace

PreviewPane::PreviewPane(QWidget* parent)
    : QWidget(parent), lbVisualizacao(new QLabel(this)), IMG_FULL(new QLabel),
      TrackBar1(new QSlider(Qt::Horizontal, this)), TrackBar2(new QSlider(Qt::Vertical, this)) {
    setObjectName(QStringLiteral("pnPreview"));
    lbVisualizacao->setObjectName(QStringLiteral("lbVisualizacao"));
    IMG_FULL->setObjectName(QStringLiteral("IMG_FULL"));
    IMG_FULL->setFixedSize(EditorPreview::Width, EditorPreview::Height);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setLineWidth(FrameWidth);
    auto* inFrame = new QVBoxLayout(frame);
    inFrame->setContentsMargins(FrameWidth, FrameWidth, FrameWidth, FrameWidth);
    inFrame->addWidget(IMG_FULL); // the frame owns the picture from here

    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(0, screens::ScreenWidth);
    // The length is the picture's width less both side margins, which leaves the stretch that the
    // dots fill.
    TrackBar1->setFixedSize(EditorPreview::Width - 2 * EditorPreview::Left, TrackBarThickness);
    TrackBar2->setObjectName(QStringLiteral("TrackBar2"));
    TrackBar2->setRange(0, screens::ScreenHeight);
    TrackBar2->setInvertedAppearance(true); // the position grows downwards, as rows do
    TrackBar2->setFixedSize(TrackBarThickness, EditorPreview::Height - 2 * EditorPreview::Top);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    grid->addWidget(lbVisualizacao, 0, 1);
    // The trackbars run along the screen's dots, inside the preview's white margins.
    auto* downColumn = new QVBoxLayout;
    // The dots start Top below the picture's edge, and the picture itself starts FrameWidth inside
    // the frame, hence the sum.
    downColumn->setContentsMargins(0, EditorPreview::Top + FrameWidth, 0, 0);
    downColumn->addWidget(TrackBar2);
    downColumn->addStretch(1);
    grid->addLayout(downColumn, 1, 0);
    grid->addWidget(frame, 1, 1, Qt::AlignLeft | Qt::AlignTop);
    auto* acrossRow = new QHBoxLayout;
    acrossRow->setContentsMargins(EditorPreview::Left + FrameWidth, 0, 0, 0);
    acrossRow->addWidget(TrackBar1);
    acrossRow->addStretch(1);
    grid->addLayout(acrossRow, 2, 1);
    // Column 2 and row 3 hold nothing; they take up the spare space, so the picture and trackbars
    // stay together at the top left.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 1);
    for (QSlider* bar : {TrackBar1, TrackBar2}) {
        // Hidden, a trackbar keeps its place: nothing else moves when it shows.
        QSizePolicy policy = bar->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        bar->setSizePolicy(policy);
        bar->installEventFilter(this);
        bar->hide();
        connect(bar, &QSlider::valueChanged, this, [this, bar] { emit TrackBarMoved(bar); });
    }
}

void PreviewPane::ShowPicture(const QImage& full) {
    IMG_FULL->setPixmap(QPixmap::fromImage(full));
}

// Hiding keeps the sliders' values, and showing them emits no TrackBarMoved.
void PreviewPane::ShowTrackBars(bool on) {
    TrackBar1->setVisible(on);
    TrackBar2->setVisible(on);
}

void PreviewPane::SetCaption(const QString& text) {
    lbVisualizacao->setText(text);
}

// Runs before the slider sees the event. Left and Right act on TrackBar1 and Up and Down on
// TrackBar2, whichever of the two has the focus.
bool PreviewPane::eventFilter(QObject* watched, QEvent* event) {
    if ((watched != TrackBar1 && watched != TrackBar2) || event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    // Arrow keys move the trackbars by one; every key is taken from the trackbar.
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Right:
        // setValue keeps to the range and signals only a real change: at 128, Right asks for 129,
        // the value stays 128 and TrackBarMoved is not emitted.
        TrackBar1->setValue(TrackBar1->value() + 1);
        break;
    case Qt::Key_Left:
        TrackBar1->setValue(TrackBar1->value() - 1);
        break;
    case Qt::Key_Down:
        TrackBar2->setValue(TrackBar2->value() + 1);
        break;
    case Qt::Key_Up:
        TrackBar2->setValue(TrackBar2->value() - 1);
        break;
    default:
        break;
    }
    // True ends the event here, so the slider's own key steps, such as Page Up or Home, do not run
    // as well.
    return true;
}
