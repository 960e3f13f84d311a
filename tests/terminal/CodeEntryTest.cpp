/*
 * Feeds key bytes to the code entry and checks which codes reach the search systems. Recorder
 * stands in for both the searches and the answer display, so a code typed as keys arrives in one
 * of its Pesquisa methods and the answer comes back to its ShowAnswer. The tests on a bare
 * TerminalTable play the part of the connection and send key 0 themselves. The loopback tests run
 * the whole service with only the search replaced, so there the answers travel to the client as
 * screens.
 */
#include "terminal/CodeEntry.h"
#include "support/Loopback.h"
#include "support/TestService.h"
#include "terminal/QueryDispatcher.h"

#include <gtest/gtest.h>

namespace {

// Records what the dispatcher hands to the search systems and the answer display.
struct Recorder : CodeSearch, AnswerDisplay {
    // Codes in order of arrival, one list per search method, so a test can tell which one was
    // chosen.
    std::vector<std::string> texto, rede, html, banco;
    std::vector<std::pair<int, std::string>> shown;
    // The letter before the code marks which search made the answer once it reaches ShowAnswer.
    search::Answer PesquisaTexto(const std::string& code) override {
        texto.push_back(code);
        return search::FoundAnswer(code, "T:" + code, "", "");
    }
    // Accepts the code but gives no answer, so nothing is added to shown for it.
    bool PesquisaRede(int, const std::string& code) override {
        rede.push_back(code);
        return true;
    }
    // Answers before it returns, so a test on a bare table needs no event loop.
    void PesquisaHTML(int, const std::string& code, Answered answered) override {
        html.push_back(code);
        answered(search::FoundAnswer(code, "H:" + code, "", ""));
    }
    void PesquisaBanco(int, const std::string& code, Answered answered) override {
        banco.push_back(code);
        answered(search::FoundAnswer(code, "B:" + code, "", ""));
    }
    void ShowAnswer(int slot, const search::Answer& answer) override {
        // Offline notices are kept apart, so that shown counts answers only.
        if (answer.outcome == search::Outcome::Offline) {
            offline.push_back(slot);
        } else {
            shown.emplace_back(slot, answer.description);
        }
    }
    std::vector<int> offline;
};

struct KeyCase {
    const char* name;
    std::vector<std::string> blocks; // each block is followed by key 0, as after a read
    std::vector<std::string> dispatched;
    // What the entry still holds after the last block, when no code was completed from it.
    std::string leftInEntry;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class KeySequences : public ::testing::TestWithParam<KeyCase> {};

// Default settings send the codes to PesquisaTexto, so texto alone is compared with the expected
// list. Each code must also have been shown once, in the same order and on the same slot.
TEST_P(KeySequences, DispatchTheCodesOfTheMask) {
    const KeyCase& c = GetParam();
    TerminalTable table;
    Settings settings;
    Recorder recorder;
    QueryDispatcher dispatcher(table, settings, recorder, recorder);
    const int slot = 5;
    dispatcher.TerminalKey(slot, 0); // the accept starts the entry
    for (const std::string& block : c.blocks) {
        for (char key : block) {
            dispatcher.TerminalKey(slot, static_cast<unsigned char>(key));
        }
        // Restarts the entry if the block completed a code; an entry still collecting is left as
        // it is.
        dispatcher.TerminalKey(slot, 0);
    }
    EXPECT_EQ(recorder.texto, c.dispatched);
    ASSERT_EQ(recorder.shown.size(), c.dispatched.size());
    for (std::size_t i = 0; i < c.dispatched.size(); ++i) {
        EXPECT_EQ(recorder.shown[i], std::make_pair(slot, "T:" + c.dispatched[i]));
    }
    EXPECT_EQ(table.EntryText[slot], c.leftInEntry);
    EXPECT_EQ(table.EntryState[slot], 1);
    EXPECT_TRUE(table.EntryActive[slot]);
    // The cursor counts from 1 and points at the next free position: with "12" in the entry it is
    // 3.
    EXPECT_EQ(table.EntryCursor[slot], static_cast<int>(c.leftInEntry.size()) + 1);
}

// A code is complete at its fourteenth digit or at a carriage return. After that the entry is in
// state 0, where the next key only starts a new one and is lost: in "123\r456\r" the 4 goes that
// way and the second code is "56". Two literals are written in pieces because an escape would
// otherwise take in the digits after it, as in "\x7f" followed by "34". The one with zero bytes
// also needs its length, since a plain C string would end at the first zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeySequences,
    ::testing::Values(
        KeyCase{"FourteenDigitsWithoutCr", {"12345678901234"}, {"12345678901234"}, ""},
        KeyCase{
            "CrRightAfterFourteenDigitsIsConsumed", {"12345678901234\r"}, {"12345678901234"}, ""},
        KeyCase{"ByteAfterCodeInSameBlockIsLost", {"123\r456\r"}, {"123", "56"}, ""},
        KeyCase{"CrAloneDispatchesEmptyCode", {"\r"}, {""}, ""},
        KeyCase{"DelAloneDispatchesByte127", {"\x7f"}, {"\x7f"}, ""},
        KeyCase{"DelAfterDigitsEmptiesEntry", {"12\x7f"}, {}, ""},
        KeyCase{"DelAfterDigitsThenMore",
                {"12\x7f"
                 "34\r"},
                {"34"},
                ""},
        KeyCase{"BackspaceErasesLast", {"123\b"}, {}, "12"},
        KeyCase{"BackspaceOnNothingDoesNothing", {"\b\b1"}, {}, "1"},
        KeyCase{"LettersAndOthersIgnored", {"12A3 -\xe7\r"}, {"123"}, ""},
        KeyCase{"CodeSplitOverReads", {"78", "9", "1\r"}, {"7891"}, ""},
        KeyCase{"KeyZeroWhileCollectingChangesNothing",
                {std::string("12\0\0"
                             "3",
                             5)},
                {},
                "123"},
        KeyCase{"FifteenthDigitStartsNothing", {"123456789012345"}, {"12345678901234"}, ""},
        KeyCase{"NextBlockStartsFresh", {"1\r", "2\r"}, {"1", "2"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalKey, SearchSystemChoosesTheBackendAndConsultaIsModulo256) {
    // The expected number of calls per search method and the display timer afterwards.
    struct Choice {
        int tipo;
        std::size_t texto, rede, html;
        int timer;
    };
    // Any value other than 0 and 1 tried here, 5 included, goes to the HTML search.
    for (const Choice& c : {Choice{0, 1, 0, 0, 6}, Choice{1, 0, 1, 0, 1}, Choice{2, 0, 0, 1, 6},
                            Choice{5, 0, 0, 1, 6}}) {
        TerminalTable table;
        Settings settings;
        settings.Sistema_Pesquisa = static_cast<std::uint8_t>(c.tipo);
        // 262 modulo 256 is 6, the timer value expected wherever an answer is shown.
        settings.Consulta = 262;
        Recorder recorder;
        QueryDispatcher dispatcher(table, settings, recorder, recorder);
        // A starting value other than 6 shows that the timer is left alone when PesquisaRede
        // brings no answer.
        table.DisplayTimer[0] = 1;
        dispatcher.TerminalKey(0, 0);
        for (char key : std::string("42\r")) {
            dispatcher.TerminalKey(0, static_cast<unsigned char>(key));
        }
        EXPECT_EQ(recorder.texto.size(), c.texto) << "Tipo " << c.tipo;
        EXPECT_EQ(recorder.rede.size(), c.rede) << "Tipo " << c.tipo;
        EXPECT_EQ(recorder.html.size(), c.html) << "Tipo " << c.tipo;
        EXPECT_EQ(recorder.shown.size(), c.rede ? 0u : 1u) << "Tipo " << c.tipo;
        EXPECT_EQ(table.DisplayTimer[0], c.timer) << "Tipo " << c.tipo;
        // No key 0 follows the code in this test, so the entry has not been started again.
        EXPECT_EQ(table.EntryState[0], 0) << "the next call restarts the entry";
    }
}

// A new slot is in state 0, and the first key moves it to state 1 whatever that key is. In state 1
// a key 0 leaves text and cursor alone.
TEST(TerminalKey, KeyZeroStartsAnEntryOnlyInState0) {
    TerminalTable table;
    Settings settings;
    Recorder recorder;
    QueryDispatcher dispatcher(table, settings, recorder, recorder);
    EXPECT_FALSE(table.EntryActive[0]);
    dispatcher.TerminalKey(0, '7'); // state 0: starts the entry, the key itself is dropped
    EXPECT_EQ(table.EntryState[0], 1);
    EXPECT_EQ(table.EntryText[0], "");
    dispatcher.TerminalKey(0, '7');
    dispatcher.TerminalKey(0, 0);
    EXPECT_EQ(table.EntryText[0], "7");
    EXPECT_EQ(table.EntryCursor[0], 2);
}

// EntryKey returns true only for the key that fills the last position of the mask. A refused key
// does not move the cursor, so 'a' and 'Z' are dropped and the next key is tried at the same
// position, which leaves " Q8".
TEST(EntryKey, OtherMaskLetters) {
    TerminalTable table;
    code_entry::StartEntry(table, 0, "XA9");
    EXPECT_FALSE(code_entry::EntryKey(table, 0, ' ')); // X takes any byte
    EXPECT_FALSE(code_entry::EntryKey(table, 0, 'a')); // A refuses small letters
    EXPECT_FALSE(code_entry::EntryKey(table, 0, 'Q'));
    EXPECT_FALSE(code_entry::EntryKey(table, 0, 'Z')); // 9 refuses letters
    EXPECT_TRUE(code_entry::EntryKey(table, 0, '8'));
    EXPECT_EQ(table.EntryText[0], " Q8");
    code_entry::StartEntry(table, 1, "?");
    EXPECT_FALSE(code_entry::EntryKey(table, 1, '1'));
    EXPECT_EQ(table.EntryText[1], "");
}

// Codes typed on a real terminal connection reach the search, split or several per block.
TEST(TerminalKey, OverALoopbackConnection) {
    // The recorder outlives the service, whose closing still reports the disconnects.
    Recorder recorder;
    TestService t("[Sistema_Pesquisa]\r\nTipo=2\r\n[Mensagem]\r\nConsulta=3\r\n");
    t.service->UseSearch(recorder);
    LoopbackClient terminal(QStringLiteral("127.0.0.20"), t.port());
    // Bytes from the service show that it has taken the connection before any key is sent.
    ASSERT_TRUE(terminal.waitFor(29));
    terminal.send("78");
    // Gives the service time to read "78" by itself, so the code is put together from two reads.
    Pump(50);
    terminal.send("91\r");
    ASSERT_TRUE(WaitUntil([&] { return recorder.html.size() == 1; }));
    terminal.send("123\r456\r");
    ASSERT_TRUE(WaitUntil([&] { return recorder.html.size() == 3; }));
    EXPECT_EQ(recorder.html, (std::vector<std::string>{"7891", "123", "56"}));
    // The answers reach the terminal as found screens (after its standby screens, if any).
    ASSERT_TRUE(terminal.waitFor(29 + 3 * 1053));
    // The timer holds the Consulta=3 of the settings above, set when the answers were shown.
    EXPECT_EQ(t.service->table().DisplayTimer[0], 3);
}

} // namespace

namespace {

// A read event takes the pending bytes in blocks; the entry restarts only once all of them
// are used, so the byte right after a completed code is consumed wherever the block ends.
TEST(TerminalKey, CodeCompletingAtTheEdgeOfAReadBlock) {
    // The carriage return that completes "123" is byte 63, 64 or 65 of the data sent, depending on
    // the filler.
    for (const int filler : {59, 60, 61}) {
        Recorder recorder;
        TestService t("[Sistema_Pesquisa]\r\nTipo=2\r\n");
        t.service->UseSearch(recorder);
        LoopbackClient terminal(QStringLiteral("127.0.0.21"), t.port());
        ASSERT_TRUE(terminal.waitFor(29));
        // The mask refuses letters, so the filler shifts the codes along without entering any
        // text.
        terminal.send(std::string(static_cast<std::size_t>(filler), 'A') + "123\r456\r");
        ASSERT_TRUE(WaitUntil([&] { return recorder.html.size() == 2; })) << filler;
        // The 4 is lost for each filler length, just as when both codes lie within one block.
        EXPECT_EQ(recorder.html, (std::vector<std::string>{"123", "56"})) << filler << " letters";
    }
}

} // namespace
