/*
 * Keeps a grid of tiles in step with the slots of a LiveView. A changed slot is marked in dirty_,
 * and flush redraws the marked slots when the page or the large view is visible. redraw creates,
 * updates or deletes the tile and refreshes the large view if it shows that slot, while layOut
 * places the tiles in slot order. The repaint_ timer spaces the drawing out.
 */
#include "gui/live/LiveScreensPanel.h"

#include "gui/WidgetText.h"
#include "gui/live/LiveScreenDialog.h"
#include "gui/live/LiveScreenTile.h"
#include "platform/Win1252.h"
#include "terminal/LiveView.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

using gui::design;

LiveScreensPanel::LiveScreensPanel(const LiveView& view, QWidget* parent)
    : QWidget(parent), view_(view) {
    setObjectName(QStringLiteral("LiveScreens"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    lbTerminaisAoVivo = new QLabel(
        design("A tela de cada terminal, ao vivo. Clique duas vezes para ampliar."), this);
    lbTerminaisAoVivo->setObjectName(QStringLiteral("lbTerminaisAoVivo"));
    lbTerminaisAoVivo->setWordWrap(true);
    layout->addWidget(lbTerminaisAoVivo);
    lbNenhumTerminal = new QLabel(design("Nenhum terminal conectou-se ainda."), this);
    lbNenhumTerminal->setObjectName(QStringLiteral("lbNenhumTerminal"));
    layout->addWidget(lbNenhumTerminal);
    // These labels are never shown on the page; they hold the words that stateText and answerText
    // read at each redraw. After a caption changes, the tiles keep the old word until their slots
    // are redrawn.
    const auto word = [this](const char* name, const char* text) {
        auto* label = new QLabel(design(text), this);
        label->setObjectName(QLatin1String(name));
        label->hide();
        return label;
    };
    lbConectado = word("lbConectado", "Conectado");
    lbDesconectado = word("lbDesconectado", "Desconectado");
    lbUltimoCodigo = word("lbUltimoCodigo", "\xdaltimo c\xf3"
                                            "digo");

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("sbTerminais"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    grid_ = new QWidget(scroll_);
    layout_ = new QGridLayout(grid_);
    layout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout_->setSpacing(6);
    scroll_->setWidget(grid_);
    layout->addWidget(scroll_, 1);

    repaint_.setSingleShot(true);
    repaint_.setInterval(RepaintIntervalMs);
    connect(&repaint_, &QTimer::timeout, this, &LiveScreensPanel::flush);
    connect(&view_, &LiveView::slotChanged, this, &LiveScreensPanel::slotChanged);
    // Slots taken before this page existed send no signal for it, so they are marked here. The
    // marks stay until a flush finds something visible.
    for (int slot = 0; slot < 32; ++slot) {
        if (!view_.slot(slot).address.empty()) {
            dirty_.set(static_cast<std::size_t>(slot));
        }
    }
    flush();
}

void LiveScreensPanel::slotChanged(int slot) {
    if (slot < 0 || slot >= 32) {
        return;
    }
    dirty_.set(static_cast<std::size_t>(slot));
    // The first change draws at once; the ones within the interval wait for its end.
    if (!repaint_.isActive()) {
        // With the page hidden only the timer starts, and flush decides at its end whether the
        // large view needs the drawing.
        if (isVisible()) {
            flush();
        }
        repaint_.start();
    }
}

void LiveScreensPanel::flush() {
    if (!isVisible() && (dialog_ == nullptr || !dialog_->isVisible())) {
        return; // drawn when the page is shown
    }
    // Returning without a restart lets the timer rest once nothing changes, so the next change is
    // drawn at once. For example, a change at 0 ms is drawn immediately, and those at 100 and 200
    // ms are drawn together at about 250 ms.
    if (dirty_.none()) {
        return;
    }
    for (int slot = 0; slot < 32; ++slot) {
        if (dirty_.test(static_cast<std::size_t>(slot))) {
            redraw(slot);
        }
    }
    dirty_.reset();
    // Changes during the drawing are drawn after the next interval.
    repaint_.start();
}

void LiveScreensPanel::RedrawAll() {
    dirty_.set();
    flush();
}

void LiveScreensPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Draws whatever was marked while the page was hidden.
    flush();
}

void LiveScreensPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

QString LiveScreensPanel::stateText(int slot) const {
    const live::SlotView& s = view_.slot(slot);
    return QStringLiteral("%1  %2  %3")
        .arg(slot, 2, 10, QLatin1Char('0'))
        .arg(QString::fromStdString(s.address))
        .arg((s.connected ? lbConectado : lbDesconectado)->text());
}

QString LiveScreensPanel::answerText(int slot) const {
    const live::SlotView& s = view_.slot(slot);
    if (s.code.empty()) {
        return {};
    }
    QString text = lbUltimoCodigo->text() + QStringLiteral(": ") + win1252::toUnicode(s.code);
    // A negative answerMs means there is no time to show, and that part is left out; 0 is shown as
    // 0 ms.
    if (s.answerMs >= 0) {
        text += QStringLiteral("  %1 ms").arg(s.answerMs);
    }
    text += QStringLiteral("  ") +
            QDateTime::fromMSecsSinceEpoch(s.answeredAt).toString(QStringLiteral("HH:mm:ss"));
    return text;
}

void LiveScreensPanel::redraw(int slot) {
    const live::SlotView& s = view_.slot(slot);
    // A reference to the array entry, so that creating or deleting the tile below also updates
    // tiles_.
    LiveScreenTile*& tile = tiles_[static_cast<std::size_t>(slot)];
    if (s.address.empty()) {
        if (tile != nullptr) {
            delete tile;
            // The entry must be null before layOut runs, because layOut uses every non-null
            // pointer in tiles_.
            tile = nullptr;
            // Set for a removal too: with an unchanged column count layOut would otherwise return
            // early and leave a gap.
            added_ = true;
            layOut();
        }
    } else {
        if (tile == nullptr) {
            tile = new LiveScreenTile(slot, grid_);
            connect(tile, &LiveScreenTile::opened, this, &LiveScreensPanel::open);
            added_ = true;
            layOut();
        }
        tile->setScreen(live::Picture(s), stateText(slot), answerText(slot));
    }
    // The large view takes its content from the tile, so this follows the tile's update. When the
    // tile is gone, an open large view keeps its last content.
    if (dialog_ != nullptr && dialog_->slot() == slot && tile != nullptr) {
        const QString title = QStringLiteral("%1 - %2")
                                  .arg(slot, 2, 10, QLatin1Char('0'))
                                  .arg(QString::fromStdString(s.address));
        dialog_->setScreen(tile->picture(), title, tile->stateText(), tile->answerText());
    }
    bool any = false;
    for (const LiveScreenTile* t : tiles_) {
        any = any || t != nullptr;
    }
    lbNenhumTerminal->setVisible(!any);
}

void LiveScreensPanel::layOut() {
    const auto first = std::find_if(tiles_.begin(), tiles_.end(),
                                    [](const LiveScreenTile* t) { return t != nullptr; });
    if (first == tiles_.end()) {
        return;
    }
    const int tileWidth = (*first)->sizeHint().width() + layout_->spacing();
    const int width = scroll_->viewport()->width() - layout_->contentsMargins().left() -
                      layout_->contentsMargins().right();
    // A tile takes 268 + 6 = 274 pixels with its spacing, so 860 usable pixels give 3 columns, and
    // the tile at position 3 goes to row 1, column 0. A narrower page still gets one column.
    const int columns = std::max(1, width / tileWidth);
    if (columns == columns_ && !added_) {
        return;
    }
    columns_ = columns;
    added_ = false;
    int position = 0;
    for (LiveScreenTile* tile : tiles_) {
        if (tile != nullptr) {
            layout_->removeWidget(tile);
            layout_->addWidget(tile, position / columns, position % columns);
            // A child created after its parent was shown stays hidden until it is shown
            // explicitly.
            tile->setVisible(true);
            ++position;
        }
    }
}

void LiveScreensPanel::open(int slot) {
    if (dialog_ == nullptr) {
        dialog_ = new LiveScreenDialog(this);
    }
    // The slot is set before redraw, which fills the dialog only when the slot numbers match. The
    // dialog is created once and reused for every slot.
    dialog_->setSlot(slot);
    redraw(slot);
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}
