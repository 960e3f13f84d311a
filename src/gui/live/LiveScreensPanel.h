#pragma once

#include <QTimer>
#include <QWidget>
#include <array>
#include <bitset>

class LiveScreenDialog;
class LiveScreenTile;
class LiveView;
class QGridLayout;
class QLabel;
class QScrollArea;

// The main window's page of the terminals' live screens: one tile per slot that a terminal
// has taken, in slot order, each redrawn as the service's live view changes. A slot's
// changes are coalesced: it is redrawn at most once every RepaintIntervalMs, and not at all
// while the page is hidden (the window in the tray costs nothing; the page catches up when
// shown). Double-click (or Return) on a tile opens the large view.
class LiveScreensPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int RepaintIntervalMs = 250;

    explicit LiveScreensPanel(const LiveView& view, QWidget* parent = nullptr);

    // The tile of slot, or nullptr while no terminal has taken it.
    LiveScreenTile* tile(int slot) const { return tiles_[static_cast<std::size_t>(slot)]; }
    // The large view, once opened.
    LiveScreenDialog* largeView() const { return dialog_; }
    // Redraws every slot now (a language applied changes the words of the tiles).
    void RedrawAll();

    // Captions of the page; the tiles' words are taken from the hidden ones, so that a
    // language file gives them as it gives every caption.
    QLabel* lbTerminaisAoVivo;
    QLabel* lbNenhumTerminal;
    QLabel* lbConectado;
    QLabel* lbDesconectado;
    QLabel* lbUltimoCodigo;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void slotChanged(int slot);
    void flush();
    void redraw(int slot);
    void open(int slot);
    void layOut();
    QString stateText(int slot) const;
    QString answerText(int slot) const;

    const LiveView& view_;
    QScrollArea* scroll_;
    QWidget* grid_;
    QGridLayout* layout_;
    std::array<LiveScreenTile*, 32> tiles_{};
    std::bitset<32> dirty_;
    QTimer repaint_;
    int columns_ = 0;
    bool added_ = false; // a tile came or went since the last layout
    LiveScreenDialog* dialog_ = nullptr;
};
