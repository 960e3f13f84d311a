/*
 * Tests which standby screen a terminal gets next, at two levels. The Rotation tests run a service
 * over loopback and call tmTrocaMsgTimer by hand; it counts a slot's DisplayTimer down and sends a
 * bitmap when it runs out. The other tests call standby::NextStep directly with a table, a screen
 * set and a time, so each call is one shown screen. Both rest on one numbering: entries 0 and 1
 * are the answer screens, standby files start at entry 2, and StandbyScreen holds the entry to try
 * next.
 */
#include "terminal/StandbyRotation.h"
#include "support/ExpectedScreens.h"
#include "support/Loopback.h"
#include "support/TestService.h"

#include <gtest/gtest.h>

namespace {

// Bytes of one whole bitmap command as the client receives it.
constexpr int Screen = 1053;

// A standby file whose text tells the screens apart.
std::string standbyFile(const std::string& text) {
    return "[Arquivo Base]\r\nMSG=[00," + text + "];\r\n[Texto0]\r\nX=5\r\nY=5\r\nSize=12\r\n";
}

// A standby file with a schedule: agenda holds the lines of its [Agenda] section.
std::string scheduledFile(const std::string& text, const std::string& agenda) {
    // An empty agenda leaves out the section header too, so the file has no schedule at all and
    // its screen takes part at any time.
    return standbyFile(text) + (agenda.empty() ? "" : "[Agenda]\r\n" + agenda);
}

struct Rotation : ::testing::Test {
    // A service whose folder holds the given standby files before it starts.
    void start(const std::vector<std::string>& standbyNames, const std::string& ini = "") {
        // Standby=2 keeps a shown screen for two ticks, which is why the tests alternate tick and
        // idleTick. The caller's ini text goes in front of these sections.
        t = std::make_unique<TestService>(
            ini + "[Sistema_Pesquisa]\r\nTipo=2\r\n[Mensagem]\r\nStandby=2\r\n",
            [&](TempFolder& folder) {
                for (const std::string& name : standbyNames) {
                    folder.write("Telas/" + name, standbyFile(name));
                }
            });
        ASSERT_TRUE(t->started);
    }
    std::unique_ptr<LoopbackClient> connect(int n) {
        // The address is what ties a terminal to its slot, so the same n comes back to the same
        // slot. The 29 greeting bytes are taken here so that the next read starts at a bitmap.
        auto c = std::make_unique<LoopbackClient>(QStringLiteral("127.0.0.%1").arg(n), t->port());
        EXPECT_EQ(c->take(29).size(), 29u);
        return c;
    }
    // One tick that should show a screen; the bitmap the client got, or "" when none came.
    std::string tick(LoopbackClient& c) {
        // Calling the handler directly lets a test count ticks instead of waiting for the real
        // timer.
        t->service->tmTrocaMsgTimer();
        c.waitFor(Screen, 5000);
        return c.take(Screen, 0);
    }
    // One tick that should show nothing; whatever the client got from it.
    std::string idleTick(LoopbackClient& c) {
        t->service->tmTrocaMsgTimer();
        // There is nothing to wait for when no screen is due, so a fixed pause gives stray bytes
        // time to arrive.
        Pump(100);
        return c.take(Screen, 0);
    }
    // Renders with the entry's own MSG, so it suits standby screens but not the built-in message,
    // whose fields come from StandbyTexts. The service must have been started, as the entry is
    // read from its loaded set.
    std::string expected(int screen) {
        return ExpectedBitmap(t->folder.path(), screen, t->service->screens().entry(screen).MSG);
    }
    std::unique_ptr<TestService> t;
};

TEST_F(Rotation, ThreeScreensResendScreen2EveryStandby) {
    start({"Tela_Grafica_7.cfg"});
    auto c = connect(2);
    ASSERT_EQ(t->service->screens().count(), 3);
    const std::string screen2 = expected(2);
    // The greeting leaves DisplayTimer at 1, so this tick brings it to 0, shows the screen and
    // sets it to 2. The next tick only counts down to 1, and the third shows again.
    EXPECT_EQ(tick(*c), screen2) << "first tick after the greeting";
    EXPECT_EQ(t->service->table().DisplayTimer[0], 2);
    EXPECT_EQ(idleTick(*c), "");
    EXPECT_EQ(tick(*c), screen2);
    EXPECT_TRUE(t->service->standbyActive()) << "the tick switches the timer on again";
}

TEST_F(Rotation, FiveScreensStepInTurnAndRefreshRestarts) {
    start({"Tela_Grafica_2.cfg", "Tela_Grafica_03.cfg", "Tela_Grafica_10.cfg"});
    auto c = connect(3);
    ASSERT_EQ(t->service->screens().count(), 5);
    const std::string s2 = expected(2), s3 = expected(3), s4 = expected(4);
    ASSERT_NE(s2, s3);
    ASSERT_NE(s3, s4);
    EXPECT_EQ(tick(*c), s2);
    EXPECT_EQ(idleTick(*c), "");
    EXPECT_EQ(tick(*c), s3);
    EXPECT_EQ(idleTick(*c), "");
    EXPECT_EQ(tick(*c), s4);
    EXPECT_EQ(idleTick(*c), "");
    EXPECT_EQ(tick(*c), s2);
    EXPECT_EQ(idleTick(*c), "");
    // The position already names the next screen: s2 was sent last, so without the refresh the
    // coming tick would send s3.
    EXPECT_EQ(t->service->table().StandbyScreen[0], 3);
    t->service->Refresh();
    EXPECT_EQ(tick(*c), s2) << "a refresh brings the first standby screen within a tick";
}

TEST_F(Rotation, OnlyAnswerScreensShowTheBuiltInMessage) {
    start({});
    auto c = connect(4);
    StructBase& notFound = t->service->screensForTest().entry(0);
    // Known starting rows, 15 apart, from which the moves below are counted.
    notFound.Linhas[3].Y = 1;
    notFound.Linhas[4].Y = 16;
    const std::string phaseB = tick(*c);
    EXPECT_EQ(phaseB.size(), std::size_t{Screen});
    EXPECT_EQ(t->service->table().StandbyTextIndex, 1) << "Portuguese starts with phase B";
    EXPECT_EQ(notFound.Linhas[3].Y, 11);
    EXPECT_EQ(notFound.Linhas[4].Y, 26);
    EXPECT_TRUE(notFound.Linhas[3].Style.bold);
    EXPECT_TRUE(notFound.Linhas[4].Style.bold);
    // Each showing moves the rows down by 10, and after 31 comes 1 again: 11, 21, 31, 1, 11. The
    // text changes at each showing as well, so after these five in all the index is 1, and the
    // sixth brings it back to 0.
    const int ys[] = {21, 31, 1, 11};
    for (int y : ys) {
        EXPECT_EQ(idleTick(*c), "");
        const std::string next = tick(*c);
        EXPECT_EQ(next.size(), std::size_t{Screen});
        EXPECT_EQ(notFound.Linhas[3].Y, y);
    }
    EXPECT_EQ(notFound.Linhas[4].Y, 26);
    EXPECT_EQ(t->service->table().StandbyTextIndex, 1);
    EXPECT_EQ(idleTick(*c), "");
    const std::string phaseA = tick(*c);
    EXPECT_EQ(t->service->table().StandbyTextIndex, 0);
    EXPECT_NE(phaseA, phaseB);
}

TEST(StandbySteps, LanguagesAndUnknownCodes) {
    TerminalTable table;
    ScreenSet screens;
    TempFolder folder;
    Settings settings;
    screens.LoadScreenSet(folder.path(), settings);
    // Each language alternates between its own two texts, starting from index 0: code 9 goes to 1
    // and back to 0, while 10 and 11 enter their pairs at 2 and 4. An unknown code stays at 0.
    const std::pair<int, std::vector<int>> cases[] = {
        {9, {1, 0, 1}}, {10, {2, 3, 2}}, {11, {4, 5, 4}}, {12, {0, 0, 0}}};
    for (const auto& [code, indexes] : cases) {
        table.StandbyTextIndex = 0;
        for (int index : indexes) {
            const standby::Step step = standby::NextStep(table, screens, 0, code, QDateTime());
            EXPECT_EQ(step.screen, 0);
            EXPECT_EQ(table.StandbyTextIndex, index) << "language " << code;
            EXPECT_EQ(step.fields, standby::StandbyTexts[static_cast<std::size_t>(index)]);
        }
    }
    EXPECT_EQ(standby::StandbyTexts[2], "[03,           READ    ];[04,       PRODUCT];");
    EXPECT_EQ(standby::StandbyTexts[5],
              "[03,******************************];[04,        PLINVARD     ];");
}

TEST_F(Rotation, ConsultaZeroKeepsTheAnswerUntilTheNextCode) {
    start({"Tela_Grafica_1.cfg"}, "[Mensagem]\r\nConsulta=0\r\n");
    auto c = connect(5);
    EXPECT_EQ(tick(*c).size(), std::size_t{Screen});
    c->send("1\r"); // answered by the not-found screen
    EXPECT_EQ(c->take(Screen).size(), std::size_t{Screen});
    // A counter of 0 means that nothing is scheduled, not that a screen is due: the ticks below
    // leave it alone, however many come.
    EXPECT_EQ(t->service->table().DisplayTimer[0], 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(idleTick(*c), "");
    }
}

TEST_F(Rotation, ReconnectedTerminalResumesAtItsSavedScreen) {
    start({"Tela_Grafica_1.cfg", "Tela_Grafica_2.cfg", "Tela_Grafica_3.cfg"});
    const std::string s3 = expected(3);
    {
        auto c = connect(6);
        tick(*c); // screen 2
    }
    // The server must have noticed the close first, so that the next tick finds the terminal
    // offline.
    WaitUntil([&] { return t->service->server().connectionCount() == 0; });
    t->service->tmTrocaMsgTimer(); // an offline terminal's counters stand still
    EXPECT_EQ(t->service->table().StandbyScreen[0], 3);
    auto again = connect(6);
    EXPECT_EQ(tick(*again), s3);
}

TEST_F(Rotation, RefusedConnectionIsSkipped) {
    start({"Tela_Grafica_1.cfg"});
    // Takes every slot, so that the client below finds none. It is made without connect(), which
    // would expect a greeting.
    for (int slot = 0; slot < MaxTerminals; ++slot) {
        t->service->tableForTest().Terminals[slot] = {"10.9.9." + std::to_string(slot),
                                                      static_cast<std::uint8_t>(slot)};
    }
    LoopbackClient refused(QStringLiteral("127.0.0.7"), t->port());
    ASSERT_TRUE(WaitUntil([&] { return t->service->server().connectionCount() == 1; }));
    for (int i = 0; i < 3; ++i) {
        t->service->tmTrocaMsgTimer();
    }
    Pump(100);
    EXPECT_TRUE(refused.received().isEmpty());
}

} // namespace

namespace {

// The start counts as inside and the end as outside: 07:00 shows the screen, 10:00 no longer does.
const char* const Breakfast = "Inicio=07:00\r\nFim=10:00\r\n";
const char* const Weekend = "Dias=6,7\r\n";

struct ScheduleCase {
    const char* name;
    std::vector<std::string> agendas; // of the standby files 1, 2, 3 (screens 2, 3, 4)
    const char* at;
    std::vector<int> screens; // shown by consecutive steps of one terminal; 0 the message
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScheduleCase; without it a failing case would be printed as raw bytes.
void PrintTo(const ScheduleCase& c, std::ostream* os) {
    *os << c.name;
}

class StandbySchedule : public ::testing::TestWithParam<ScheduleCase> {
protected:
    // File i + 1 becomes screen i + 2, so an agenda's place in the list decides its screen number.
    // A failed ASSERT_EQ ends only this function, not the test that called it.
    void load(const std::vector<std::string>& agendas) {
        for (std::size_t i = 0; i < agendas.size(); ++i) {
            const std::string name = "Tela_Grafica_" + std::to_string(i + 1) + ".cfg";
            folder.write("Telas/" + name, scheduledFile(name, agendas[i]));
        }
        Settings settings;
        screens.LoadScreenSet(folder.path(), settings);
        table.StandbyScreen[0] = 2; // as a reset leaves it
        // A file with a broken schedule is counted too: it is loaded and then passed over at each
        // step.
        ASSERT_EQ(screens.count(), 2 + static_cast<int>(agendas.size()));
    }
    // The screens of the next steps of slot 0, 0 for the built-in message.
    std::vector<int> steps(std::size_t n, const QDateTime& now) {
        std::vector<int> shown;
        for (std::size_t i = 0; i < n; ++i) {
            const standby::Step step = standby::NextStep(table, screens, 0, 9, now);
            // NextStep has already moved StandbyTextIndex on, so the index read here is that of
            // the text just returned.
            EXPECT_EQ(step.fields, step.screen == 0
                                       ? std::string(standby::StandbyTexts[table.StandbyTextIndex])
                                       : screens.entry(step.screen).MSG);
            shown.push_back(step.screen);
        }
        return shown;
    }
    TempFolder folder;
    ScreenSet screens;
    TerminalTable table;
};

// 2026-12-05 is a Saturday, 12-04 a Friday.
TEST_P(StandbySchedule, StepsPassOverScreensOutsideTheirSchedule) {
    const ScheduleCase& c = GetParam();
    load(c.agendas);
    const QDateTime at = QDateTime::fromString(QString::fromLatin1(c.at), "yyyy-MM-dd HH:mm");
    ASSERT_TRUE(at.isValid());
    EXPECT_EQ(steps(c.screens.size(), at), c.screens);
}

// On Friday at 11:00 screen 3 with breakfast hours is closed, so screens 2, 3, 4 give 2, 4, 2, 4.
// The lambda turns each name into part of a test name, so names must be unique and without spaces
// or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandbySchedule,
    ::testing::Values(
        ScheduleCase{"NoScheduleStepsInTurn", {"", "", ""}, "2026-12-04 11:00", {2, 3, 4, 2, 3}},
        ScheduleCase{"InItsHours", {"", Breakfast, ""}, "2026-12-04 08:00", {2, 3, 4, 2}},
        ScheduleCase{"OutsideItsHours", {"", Breakfast, ""}, "2026-12-04 11:00", {2, 4, 2, 4}},
        ScheduleCase{"FirstAndLastOutside", {Weekend, "", Weekend}, "2026-12-04 11:00", {3, 3, 3}},
        ScheduleCase{"OnlyOneInItsSchedule",
                     {Weekend, Breakfast, "Dias=feriado\r\n"},
                     "2026-12-05 12:00",
                     {2, 2, 2}},
        ScheduleCase{"BrokenScheduleNeverShown",
                     {"", "Inicio=25:00\r\n", ""},
                     "2026-12-04 08:00",
                     {2, 4, 2, 4}},
        ScheduleCase{"NoneInItsScheduleShowsTheMessage",
                     {Weekend, Breakfast},
                     "2026-12-04 11:00",
                     {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StandbySchedule, NoneInScheduleLeavesThePositionAndAlternatesTheMessage) {
    load({Weekend, Weekend, Weekend});
    table.StandbyScreen[0] = 3;
    const QDateTime friday(QDate(2026, 12, 4), QTime(12, 0));
    const int y = screens.entry(0).Linhas[3].Y;
    // A message step leaves StandbyScreen alone and only moves the text on, here from 0 to 1 and
    // back. Saturday therefore starts at 3, goes to 4 and wraps to 2.
    EXPECT_EQ(steps(2, friday), (std::vector<int>{0, 0}));
    EXPECT_EQ(table.StandbyScreen[0], 3);
    EXPECT_EQ(table.StandbyTextIndex, 0) << "Portuguese: phase B, then phase A again";
    EXPECT_NE(screens.entry(0).Linhas[3].Y, y)
        << "the message moves as it does without standby screens";
    EXPECT_EQ(steps(3, friday.addDays(1)), (std::vector<int>{3, 4, 2}))
        << "on Saturday the rotation goes on from where it stood";
}

// A window that opens or closes while a terminal is idle counts from its next step.
TEST_F(StandbySchedule, WindowOpeningWhileIdleCountsFromTheNextStep) {
    load({"", Breakfast, ""});
    const QDate day(2026, 12, 4);
    EXPECT_EQ(steps(3, QDateTime(day, QTime(6, 59))), (std::vector<int>{2, 4, 2}));
    // Schedules are checked when a step is taken, not when the position is stored. The last step
    // at 06:59 showed 2; had it skipped the closed screen 3 in advance, 4 would come now.
    EXPECT_EQ(steps(1, QDateTime(day, QTime(7, 0))), (std::vector<int>{3}));
    EXPECT_EQ(steps(3, QDateTime(day, QTime(10, 0))), (std::vector<int>{4, 2, 4}));
}

// The timer asks the clock it was given at every tick: a terminal sees the breakfast screen
// only in its hours, then the built-in message when no screen is in its schedule; a broken
// schedule is logged once, not at every tick.
TEST_F(Rotation, TimerHoldsTheSchedulesAgainstItsClock) {
    QDateTime now(QDate(2026, 12, 4), QTime(8, 0)); // a Friday
    // Built here instead of by start(), which takes neither schedules nor a clock. Standby=1 makes
    // every tick show something, and the clock refers to now, so changing it below takes effect at
    // the next tick.
    t = std::make_unique<TestService>(
        "[Sistema_Pesquisa]\r\nTipo=2\r\n[Mensagem]\r\nStandby=1\r\n",
        [&](TempFolder& folder) {
            folder.write("Telas/Tela_Grafica_1.cfg", scheduledFile("A", Breakfast));
            folder.write("Telas/Tela_Grafica_2.cfg", scheduledFile("B", Weekend));
            folder.write("Telas/Tela_Grafica_3.cfg", scheduledFile("C", "Fim=8h60\r\n"));
        },
        [&now] { return now; });
    ASSERT_TRUE(t->started);
    const std::string brokenLine = t->folder.file("Telas/Tela_Grafica_3.cfg") +
                                   ": [Agenda] Fim=8h60 (schedule not understood: the screen "
                                   "is not shown)";
    const auto& log = t->service->connectionLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), brokenLine), 1) << ::testing::PrintToString(log);
    int addedLines = 0;
    // Connected after the start, whose one line was checked above, so only later lines are
    // counted.
    QObject::connect(&t->service->log(), &ConnectionLog::lineAdded, [&](const QString& line) {
        addedLines += line.contains(QLatin1String("[Agenda]")) ? 1 : 0;
    });
    auto c = connect(8);
    const std::string breakfast = expected(2);
    EXPECT_EQ(tick(*c), breakfast);
    EXPECT_EQ(tick(*c), breakfast) << "the weekend and the broken screens are passed over";
    // 08:00 becomes 10:00, the end of the breakfast window; on a Friday the weekend screen is
    // closed as well, and the third is broken, which leaves the message.
    now = now.addSecs(2 * 3600);
    const std::string message = tick(*c);
    EXPECT_EQ(message.size(), std::size_t{Screen});
    EXPECT_NE(message, breakfast);
    EXPECT_EQ(t->service->table().StandbyTextIndex, 1) << "the built-in message, phase B";
    // Saturday at 10:00: breakfast is still over, but the weekend screen, entry 3, is now open.
    now = now.addDays(1);
    EXPECT_EQ(tick(*c), expected(3)) << "Saturday";
    EXPECT_EQ(addedLines, 0) << "no tick logs the broken schedule again";
}

} // namespace
