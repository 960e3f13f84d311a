/*
 * Connects loopback terminals to the server behind the main window and checks that the terminals
 * page shows each one's state, last screen and last answer. A test usually sends a code, takes the
 * bytes the terminal receives, decodes them and waits until the tile's picture is the same.
 * Repaints are spaced by RepaintIntervalMs, so tests wait for a condition or run the event loop
 * for a few intervals before they count or compare. Two tests leave the network out and put
 * pictures straight into the server's LiveView, which lets them control the timing.
 */
#include "gui/PrincipalWindow.h"
#include "gui/live/LiveScreenDialog.h"
#include "gui/live/LiveScreenTile.h"
#include "gui/live/LiveScreensPanel.h"
#include "screens/BitmapCommand.h"
#include "support/Loopback.h"

#include <QDir>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

const std::string Header = "\x1b[?24v\x1b[25m\x1b[5i\x1b[?24W1024";
const std::string Trailer = "\x1b[4i";
// Length of one whole picture command: 25 bytes of Header, 1024 of data (128 by 64 dots at one bit
// each) and 4 of Trailer make 1053.
constexpr int Screen = 1053;

// A picture whose data bytes are all fill.
std::string Bitmap(char fill) {
    return Header + std::string(1024, fill) + Trailer;
}

// A command that does not decode fails the test but still returns a null image, so the caller's
// comparison goes on without touching an empty optional.
QImage Decoded(const std::string& command) {
    const std::optional<QImage> picture = screens::DecodeBitmap(command);
    EXPECT_TRUE(picture) << "a whole bitmap command";
    return picture.value_or(QImage());
}

// The main window over a product-table service, the standby rotation kept stopped (a
// standby screen arriving in the middle would change what a test looks at).
class LiveScreens : public PrincipalWindow {
protected:
    void SetUp() override {
        PrincipalWindow::SetUp();
        // The table and the ini that names it must be on disk before create() starts the service.
        // 7891 and 7892 are the codes that will be found; any other code gets the not-found
        // screen.
        folder.write("produtos.txt", "7891;ARROZ TIPO 1 5KG;1990;OFERTA\r\n"
                                     "7892;CAFE TORRADO 500G;1549;\r\n");
        writeIni("", "Tipo=0\r\nTabela=" + folder.file("produtos.txt"));
        create();
        service->StopStandby();
        window->HideOnFirstTerminal = false;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        panel = window->LiveScreens;
    }

    // Opens the terminals page with a click on its tab, as a person would.
    void openPage() {
        QTabBar* bar = window->pcPrincipal->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        ASSERT_EQ(window->pcPrincipal->currentWidget(), window->tsTerminais);
        ASSERT_TRUE(panel->isVisible());
    }

    // Takes the greeting off the stream, so that the next take(Screen) starts at the first byte of
    // an answer. It uses EXPECT because the ASSERT macros return without a value and cannot stand
    // in a function that returns one.
    std::unique_ptr<LoopbackClient> connectTerminal(const QString& address) {
        auto terminal = std::make_unique<LoopbackClient>(address, port());
        EXPECT_EQ(terminal->take(29).size(), 29u) << "clear screen and greeting";
        service->StopStandby(); // an accept starts it again
        return terminal;
    }

    // Gives null when the tile does not appear in time, so callers assert on the result before
    // they use it.
    LiveScreenTile* waitTile(int slot) {
        EXPECT_TRUE(WaitUntil([&] { return panel->tile(slot) != nullptr; })) << slot;
        return panel->tile(slot);
    }

    // Owned by the window; valid from SetUp for as long as the window lives.
    LiveScreensPanel* panel = nullptr;
};

TEST_F(LiveScreens, EachTerminalsScreenFollowsWhatItIsSent) {
    openPage();
    EXPECT_TRUE(panel->lbNenhumTerminal->isVisible());
    auto terminal = connectTerminal(QStringLiteral("127.0.0.50"));
    LiveScreenTile* tile = waitTile(0);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return tile->stateText() == "00  127.0.0.50  Conectado"; }))
        << tile->stateText().toStdString();
    EXPECT_FALSE(panel->lbNenhumTerminal->isVisible());
    // Before any picture arrives, the tile draws the text the terminal was sent.
    EXPECT_EQ(tile->picture(), live::TextPicture("\x1b[1m\r\n\r\n     AGUARDE..."));

    terminal->send("7891\r");
    const std::string found = terminal->take(Screen);
    EXPECT_TRUE(WaitUntil([&] { return tile->picture() == Decoded(found); }));
    // The literal is split before "digo" because a hex escape takes every hex digit that follows:
    // the d would otherwise become part of \xb3.
    EXPECT_TRUE(tile->answerText().startsWith("\xc3\x9altimo c\xc3\xb3"
                                              "digo: 7891  "))
        << tile->answerText().toStdString();
    EXPECT_TRUE(tile->answerText().contains(" ms  ")) << tile->answerText().toStdString();

    terminal->send("4242\r");
    const std::string notFound = terminal->take(Screen);
    EXPECT_TRUE(WaitUntil([&] { return tile->picture() == Decoded(notFound); }));
    // The two pictures must differ, or the wait above could have been met by the earlier screen
    // still on the tile.
    EXPECT_NE(found, notFound);

    auto second = connectTerminal(QStringLiteral("127.0.0.51"));
    ASSERT_NE(waitTile(1), nullptr);
    // The + 1 turns "less than" into "at most": a first tile that ends at 100 allows the second to
    // start at 100, but not at 99.
    EXPECT_LT(panel->tile(0)->y() + panel->tile(0)->height(), panel->tile(1)->y() + 1)
        << "the narrow window stacks the tiles";

    // Dropping the client closes its connection. The tile outlives it, so the same pointer is used
    // for the checks that follow.
    terminal.reset();
    EXPECT_TRUE(WaitUntil([&] { return tile->stateText() == "00  127.0.0.50  Desconectado"; }))
        << tile->stateText().toStdString();
    EXPECT_EQ(tile->picture(), Decoded(notFound)) << "the last screen stays";
}

// A burst of changes to one slot is drawn at most once per interval, and ends on the last.
TEST_F(LiveScreens, ABurstOfChangesIsCoalesced) {
    openPage();
    auto terminal = connectTerminal(QStringLiteral("127.0.0.52"));
    LiveScreenTile* tile = waitTile(0);
    ASSERT_NE(tile, nullptr);
    // Lets the repaints caused by the connection finish, so that they are not counted as part of
    // the burst.
    Pump(LiveScreensPanel::RepaintIntervalMs * 2);
    LiveView& view = service->serverForTest().liveView();
    const int before = tile->screenUpdates();
    // The loop does not return to the event loop, so no repaint timer can fire between the calls.
    // One immediate draw and one delayed draw give the upper limit of 2 checked at the end.
    for (int i = 1; i <= 100; ++i) {
        view.Sent(0, Bitmap(static_cast<char>(i)));
    }
    EXPECT_LE(tile->screenUpdates() - before, 1) << "the first change at most is drawn at once";
    EXPECT_TRUE(WaitUntil([&] { return tile->picture() == Decoded(Bitmap(100)); }));
    EXPECT_LE(tile->screenUpdates() - before, 2);
}

// While the page is hidden nothing is drawn; shown again, it shows the latest screen.
TEST_F(LiveScreens, AHiddenPageCatchesUpWhenShown) {
    openPage();
    auto terminal = connectTerminal(QStringLiteral("127.0.0.53"));
    LiveScreenTile* tile = waitTile(0);
    ASSERT_NE(tile, nullptr);
    Pump(LiveScreensPanel::RepaintIntervalMs * 2);
    QTabBar* bar = window->pcPrincipal->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    ASSERT_FALSE(panel->isVisible());
    const int before = tile->screenUpdates();
    LiveView& view = service->serverForTest().liveView();
    view.Sent(0, Bitmap('\x3c'));
    // Three intervals are more than a delayed repaint needs, so an unchanged count means that the
    // hidden page skipped it.
    Pump(LiveScreensPanel::RepaintIntervalMs * 3);
    EXPECT_EQ(tile->screenUpdates(), before);
    // The arrow key on the tabs goes to the next page.
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Right);
    ASSERT_EQ(window->pcPrincipal->currentWidget(), window->tsTerminais);
    // Compared without waiting: the tile must already be up to date when the page has just been
    // shown.
    EXPECT_EQ(tile->picture(), Decoded(Bitmap('\x3c')));
}

TEST_F(LiveScreens, DoubleClickOrEnterShowsTheScreenLargeAndLive) {
    openPage();
    auto terminal = connectTerminal(QStringLiteral("127.0.0.54"));
    LiveScreenTile* tile = waitTile(0);
    ASSERT_NE(tile, nullptr);
    QTest::mouseDClick(tile, Qt::LeftButton, {}, tile->rect().center());
    LiveScreenDialog* large = panel->largeView();
    ASSERT_NE(large, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(large));
    EXPECT_EQ(large->windowTitle(), "00 - 127.0.0.54");
    const QSize big(128 * LiveScreenDialog::Scale, 64 * LiveScreenDialog::Scale);
    // QImage treats pictures of different formats as unequal, so the shown one is brought to RGB32
    // first. The default scaling smooths nothing and repeats each dot as a block.
    EXPECT_EQ(large->shownPicture().convertToFormat(QImage::Format_RGB32),
              tile->picture().scaled(big));

    terminal->send("7892\r");
    const std::string found = terminal->take(Screen);
    EXPECT_TRUE(WaitUntil([&] {
        return large->shownPicture().convertToFormat(QImage::Format_RGB32) ==
               Decoded(found).scaled(big);
    })) << "the large view follows the terminal";

    QTest::keyClick(large, Qt::Key_Escape);
    EXPECT_FALSE(large->isVisible());
    tile->setFocus();
    QTest::keyClick(tile, Qt::Key_Return);
    // The dialog is hidden by Escape and not destroyed: Return on the tile shows the same object
    // again, so the pointer taken earlier still serves.
    EXPECT_TRUE(large->isVisible());
    large->close();
}

// The page at 1024x768 in the three languages: tiles side by side, the words of the
// language in force. With PLINVARD_SCREENSHOTS set, each is saved there for a look.
TEST_F(LiveScreens, FillsA1024x768WindowInEveryLanguage) {
    const QString shots = qEnvironmentVariable("PLINVARD_SCREENSHOTS");
    window->resize(1024, 768);
    openPage();
    std::vector<std::unique_ptr<LoopbackClient>> terminals;
    // Each connection waits for its greeting before the next one starts, so addresses 60 to 64
    // take slots 0 to 4 in order. Slots 0 and 2 then get a found screen, 1 a not-found screen, 3
    // keeps the greeting and 4 is disconnected.
    for (int n = 60; n < 65; ++n) {
        terminals.push_back(connectTerminal(QStringLiteral("127.0.0.%1").arg(n)));
    }
    ASSERT_NE(waitTile(4), nullptr);
    terminals[0]->send("7891\r");
    terminals[0]->take(Screen);
    terminals[1]->send("4242\r");
    terminals[1]->take(Screen);
    terminals[2]->send("7892\r");
    terminals[2]->take(Screen);
    terminals[4].reset();
    ASSERT_TRUE(WaitUntil([&] { return !service->liveView().slot(4).connected; }));
    const struct {
        int code;
        const char* name;
        const char* connected;
        const char* disconnected;
    } languages[] = {{9, "pt", "Conectado", "Desconectado"},
                     {10, "en", "Connected", "Disconnected"},
                     {11, "es", "Conectado", "Desconectado"}};
    for (const auto& language : languages) {
        if (language.code != 9) {
            window->LanguageSwitch(language.code);
        }
        Pump(LiveScreensPanel::RepaintIntervalMs * 2);
        // The comparison minds case, so the two words cannot be confused: "Disconnected" ends in
        // "connected" with a small c, not in "Connected".
        EXPECT_TRUE(panel->tile(0)->stateText().endsWith(language.connected)) << language.name;
        EXPECT_TRUE(panel->tile(4)->stateText().endsWith(language.disconnected)) << language.name;
        EXPECT_EQ(panel->tile(1)->y(), panel->tile(0)->y()) << "side by side";
        EXPECT_GT(panel->tile(1)->x(), panel->tile(0)->x());
        EXPECT_LE(panel->tile(2)->geometry().right(), panel->width()) << "within the page";
        if (!shots.isEmpty()) {
            EXPECT_TRUE(window->grab().save(
                QDir(shots).filePath(QStringLiteral("live-%1.png").arg(language.name))));
        }
    }
    if (!shots.isEmpty()) {
        // Taken after the loop, so the large view is saved with Spanish, the last language
        // applied, in force.
        QTest::mouseDClick(panel->tile(0), Qt::LeftButton, {}, panel->tile(0)->rect().center());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->largeView()));
        EXPECT_TRUE(panel->largeView()->grab().save(QDir(shots).filePath("live-large.png")));
        panel->largeView()->close();
    }
}

} // namespace
