/*
 * Checks the fields that set up a terminal's network, the packet built from them and the helpers
 * used while they are edited. Addresses are handled as text: two of them count as one network when
 * the parts up to the last dot are equal. Many cases start from one valid set of fields, change
 * what they test and compare the number or address that comes back. Some build a MAC from entries
 * of the maker prefix list and so depend on the order of that list.
 */
#include "settings/NetworkSetup.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using netsetup::CheckAddressText;

// Fields that pass every check; each case changes what it tests.
SetupFields validFields() {
    SetupFields f;
    // This prefix has nine digits, so three more make the twelve characters that the length check
    // wants.
    f.edMac = std::string(netsetup::MakerPrefixes[0]) + "0A1";
    f.edIPLocal = "192.168.0.20";
    f.edPortaLocal = "1001";
    // Shares 192.168.0. with edIPLocal, so the routing check passes without help from the gateway.
    f.cbIPRemoto = "192.168.0.10";
    f.edPortaRemota = "1001";
    f.edMask = "255.255.255.0";
    f.edGateway = "0.0.0.0";
    f.edSSID = "";
    f.edSenha = "";
    return f;
}

struct AddressCase {
    const char* text;
    int expected;
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class AddressText : public ::testing::TestWithParam<AddressCase> {};

// A normal address gives 3. Empty text or a final dot gives 5, and a bad character or two dots in
// a row give 90.
TEST_P(AddressText, CountsDotsOrTellsWhatIsWrong) {
    EXPECT_EQ(CheckAddressText(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressText,
    ::testing::Values(AddressCase{"192.168.0.5", 3}, AddressCase{"", 5},
                      AddressCase{"192.168.0.5.", 5}, AddressCase{"192.168..5", 90},
                      AddressCase{"192.168.0.a", 90}, AddressCase{"192.168.0.5 ", 90},
                      AddressCase{"-1.2.3.4", 90},
                      // Only the characters count: no range or position check.
                      AddressCase{"999.1.1.1", 3}, AddressCase{".1.2.3", 3},
                      AddressCase{"10.0.1", 2}, AddressCase{"1.2.3.4.5", 4}, AddressCase{"7", 0},
                      // A bad character wins over a final dot, a final dot over "..".
                      AddressCase{"1.x.", 90}, AddressCase{"1..2.", 5}, AddressCase{".", 5},
                      AddressCase{"..1", 90}));

// The dot belongs to the prefix, so a host number can be put right behind it. Text without a dot
// has no prefix.
TEST(NetworkPrefix, IsTheTextUpToTheLastDot) {
    EXPECT_EQ(netsetup::NetworkPrefix("192.168.0.15"), "192.168.0.");
    EXPECT_EQ(netsetup::NetworkPrefix("192.168.0."), "192.168.0.");
    EXPECT_EQ(netsetup::NetworkPrefix("localhost"), "");
    EXPECT_EQ(netsetup::NetworkPrefix(""), "");
}

struct RoutingCase {
    const char* name;
    const char* terminal;
    const char* computer;
    const char* gateway;
    bool routed;
};

void PrintTo(const RoutingCase& c, std::ostream* os) {
    *os << c.name;
}

class Routing : public ::testing::TestWithParam<RoutingCase> {};

TEST_P(Routing, NeedsTheComputersOrTheGatewaysPrefix) {
    SetupFields f = validFields();
    f.edIPLocal = GetParam().terminal;
    f.cbIPRemoto = GetParam().computer;
    f.edGateway = GetParam().gateway;
    EXPECT_EQ(netsetup::CheckRouting(f), GetParam().routed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Routing,
    ::testing::Values(RoutingCase{"SameNetwork", "192.168.0.20", "192.168.0.10", "0.0.0.0", true},
                      RoutingCase{"ThroughGateway", "10.0.0.20", "192.168.0.10", "10.0.0.1", true},
                      RoutingCase{"GatewayElsewhere", "10.0.0.20", "192.168.0.10", "10.0.1.1",
                                  false},
                      RoutingCase{"NoRoute", "10.0.0.20", "192.168.0.10", "0.0.0.0", false},
                      // The prefix is the text before the last dot, whatever the mask.
                      RoutingCase{"TextNotMask", "192.168.1.20", "192.168.0.10", "0.0.0.0", false},
                      RoutingCase{"PrefixIsText", "010.0.0.2", "10.0.0.1", "0.0.0.0", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain function pointer can hold the change because the lambdas below capture nothing. The
// entry is -1 when every check passes.
struct ValidationCase {
    const char* name;
    void (*change)(SetupFields&);
    int entry;
};

void PrintTo(const ValidationCase& c, std::ostream* os) {
    *os << c.name;
}

class Validation : public ::testing::TestWithParam<ValidationCase> {};

// The rows expect 8 for either port, 9 for a short MAC, 10 for a MAC without a known prefix, 11 to
// 14 for the terminal, computer, mask and gateway addresses, and 15 when no route is left.
TEST_P(Validation, TheFirstFailedCheckDecides) {
    SetupFields f = validFields();
    GetParam().change(f);
    EXPECT_EQ(netsetup::ValidateSetupFields(f), GetParam().entry);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Validation,
    ::testing::Values(
        ValidationCase{"AllValid", [](SetupFields&) {}, -1},
        ValidationCase{"RemotePortEmptyWinsOverEverything",
                       [](SetupFields& f) {
                           // Leaves the other fields empty as well, so the 8 shows that the ports
                           // are checked before the rest.
                           f = SetupFields{};
                           f.edPortaLocal = "1001";
                       },
                       8},
        ValidationCase{"LocalPortEmpty", [](SetupFields& f) { f.edPortaLocal.clear(); }, 8},
        ValidationCase{"Mac11Characters", [](SetupFields& f) { f.edMac.pop_back(); }, 9},
        ValidationCase{"MacWithoutPrefix", [](SetupFields& f) { f.edMac = "0123456789AB"; }, 10},
        ValidationCase{"PrefixInTheMiddle",
                       [](SetupFields& f) {
                           // Two characters, a prefix of six and four more make twelve: the prefix
                           // may stand anywhere in the MAC, not just at its start.
                           f.edMac = std::string("AB") + netsetup::MakerPrefixes[4] + "CDEF";
                       },
                       -1},
        ValidationCase{
            "NineDigitPrefixAtTheEnd",
            [](SetupFields& f) { f.edMac = std::string("XYZ") + netsetup::MakerPrefixes[2]; }, -1},
        ValidationCase{"MacLongerThan12", [](SetupFields& f) { f.edMac += "FF"; }, -1},
        ValidationCase{
            "MacCharactersNotChecked",
            [](SetupFields& f) { f.edMac = std::string(netsetup::MakerPrefixes[3]) + "zz;!.,"; },
            -1},
        ValidationCase{"TerminalAddressEndsWithDot",
                       [](SetupFields& f) { f.edIPLocal = "192.168.0.5."; }, 11},
        ValidationCase{"ComputerAddressDoubleDot",
                       [](SetupFields& f) { f.cbIPRemoto = "192.168..5"; }, 12},
        ValidationCase{"MaskWithLetter", [](SetupFields& f) { f.edMask = "255.255.255.a"; }, 13},
        ValidationCase{"GatewayEmpty", [](SetupFields& f) { f.edGateway.clear(); }, 14},
        ValidationCase{"BadMaskBeforeBadGateway",
                       [](SetupFields& f) {
                           // One dot is too few for the mask and the gateway is bad too, so 13
                           // instead of 14 shows which is checked first.
                           f.edMask = "255.255";
                           f.edGateway = "x";
                       },
                       13},
        ValidationCase{"ThroughGateway",
                       [](SetupFields& f) {
                           f.edIPLocal = "10.0.0.20";
                           f.edGateway = "10.0.0.1";
                       },
                       -1},
        ValidationCase{"GatewayInAnotherNetwork",
                       [](SetupFields& f) {
                           // Both addresses are well formed, but 10.0.0. matches neither
                           // 192.168.0. nor 10.0.1., so only the routing check fails.
                           f.edIPLocal = "10.0.0.20";
                           f.edGateway = "10.0.1.1";
                       },
                       15},
        ValidationCase{"OddAddressesPass",
                       [](SetupFields& f) {
                           f.edIPLocal = "999.1.1.1";
                           f.cbIPRemoto = "999.1.1.7";
                           f.edMask = ".1.2.3";
                       },
                       -1},
        ValidationCase{"WirelessFieldsFree",
                       [](SetupFields& f) {
                           f.edSSID = "a;b";
                           f.edSenha = "";
                       },
                       -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Cases above add three characters to entries 0 and 2 to reach twelve, and more to entries 3 and
// 4, so moving an entry between the two groups breaks them. The default MAC is entry 3 and two
// zeros, eight characters in all.
TEST(MakerPrefixes, ThreeOfNineThenTwoOfSixHexadecimalDigits) {
    for (std::size_t i = 0; i < netsetup::MakerPrefixes.size(); ++i) {
        const std::string prefix = netsetup::MakerPrefixes[i];
        EXPECT_EQ(prefix.size(), i < 3 ? 9u : 6u) << prefix;
        EXPECT_EQ(prefix.find_first_not_of("0123456789ABCDEF"), std::string::npos) << prefix;
    }
    EXPECT_EQ(netsetup::DefaultMac(), std::string(netsetup::MakerPrefixes[3]) + "00");
}

TEST(SetupPacket, IsTheNineFieldsBetweenTheMarkersAsTyped) {
    SetupFields f;
    f.edMac = "02C3D9000A1B";
    f.edIPLocal = "192.168.0.20";
    f.edPortaLocal = "1001";
    f.cbIPRemoto = "192.168.0.10";
    f.edPortaRemota = "2001";
    f.edMask = "255.255.255.0";
    f.edGateway = "0.0.0.0";
    f.edSSID = "Loja;Caf\xe9"; // Windows-1252, the ";" goes out unchanged
    f.edSenha = "p;w";
    // The opening marker is a literal of its own because a hexadecimal escape takes every hex
    // digit that follows: joined to 02C3D9 it would be read as one longer escape.
    EXPECT_EQ(netsetup::SetupPacket(f),
              "\x82"
              "02C3D9000A1B;192.168.0.20;1001;192.168.0.10;2001;255.255.255.0;0.0.0.0;"
              "Loja;Caf\xe9;p;w"
              "\x83");

    // Empty fields keep their places: nine of them still give eight separators.
    const std::string empty = netsetup::SetupPacket(SetupFields{});
    EXPECT_EQ(empty, std::string("\x82;;;;;;;;\x83"));
}

TEST(SetupDefaults, ResetEverythingButTheWirelessFields) {
    SetupFields f = validFields();
    // Differs from the default, so the value expected below can only come from the reset.
    f.edMac = "X";
    f.edSSID = "rede";
    f.edSenha = "segredo";
    netsetup::ResetSetupFields(f, "10.1.2.3", "2001");
    EXPECT_EQ(f.cbIPRemoto, "10.1.2.3");
    EXPECT_EQ(f.edIPLocal, "10.1.2.");
    EXPECT_EQ(f.edMac, netsetup::DefaultMac());
    EXPECT_EQ(f.edGateway, "0.0.0.0");
    EXPECT_EQ(f.edMask, "255.255.255.0");
    EXPECT_EQ(f.edPortaLocal, "1001");
    EXPECT_EQ(f.edPortaRemota, "2001");
    EXPECT_EQ(f.edSSID, "rede");
    EXPECT_EQ(f.edSenha, "segredo");

    netsetup::ResetSetupFields(f, "", "");
    EXPECT_EQ(f.edIPLocal, "") << "no computer address, no prefix";
}

struct ChosenCase {
    const char* name;
    const char* terminal;
    const char* gateway;
    const char* chosen;
    const char* expected; // nullptr: edIPLocal stays
};

void PrintTo(const ChosenCase& c, std::ostream* os) {
    *os << c.name;
}

class ComputerChosen : public ::testing::TestWithParam<ChosenCase> {};

TEST_P(ComputerChosen, MovesTheTerminalIntoTheChosenNetworkUnlessItIsRouted) {
    const ChosenCase& c = GetParam();
    SetupFields f = validFields();
    f.edIPLocal = c.terminal;
    f.edGateway = c.gateway;
    const auto result = netsetup::TerminalAddressForChosen(f, c.chosen);
    if (c.expected == nullptr) {
        // The message is built only when the expectation fails, which is when result holds a
        // value, so reading it here is valid.
        EXPECT_FALSE(result.has_value()) << *result;
    } else {
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComputerChosen,
    ::testing::Values(
        ChosenCase{"KeepsHostNumber", "10.0.0.20", "0.0.0.0", "192.168.0.10", "192.168.0.20"},
        ChosenCase{"RoutedThroughGateway", "10.0.0.20", "10.0.0.1", "192.168.0.10", nullptr},
        ChosenCase{"GatewayElsewhere", "10.0.0.20", "10.0.1.1", "192.168.0.10", "192.168.0.20"},
        // A terminal in 0.0.0. with the default gateway is not routed by it.
        ChosenCase{"DefaultGatewayNeverRoutes", "0.0.0.7", "0.0.0.0", "10.1.1.1", "10.1.1.7"},
        ChosenCase{"AlreadyInTheNetwork", "192.168.0.20", "0.0.0.0", "192.168.0.99", nullptr},
        ChosenCase{"HostNumberCutToThree", "10.0.0.12345", "0.0.0.0", "172.16.0.1", "172.16.0.123"},
        ChosenCase{"PrefixOnlyTerminal", "10.0.0.", "0.0.0.0", "172.16.0.1", "172.16.0."},
        ChosenCase{"LetterInTerminalPrefix", "10.a.0.20", "0.0.0.0", "192.168.0.10", nullptr},
        ChosenCase{"LetterInChosenPrefix", "10.0.0.20", "0.0.0.0", "pc.local.10", nullptr},
        ChosenCase{"TerminalWithoutDot", "20", "0.0.0.0", "192.168.0.10", nullptr},
        ChosenCase{"GatewayWithoutDot", "10.0.0.20", "", "192.168.0.10", "192.168.0.20"}),
    [](const auto& info) { return std::string(info.param.name); });

// Asked before the deletion: seven characters may lose one, six may not.
TEST(MacBackspace, CannotShortenBelowSixCharacters) {
    EXPECT_FALSE(netsetup::MacBackspaceAllowed(""));
    EXPECT_FALSE(netsetup::MacBackspaceAllowed("02C3D9"));
    EXPECT_TRUE(netsetup::MacBackspaceAllowed("02C3D90"));
    EXPECT_TRUE(netsetup::MacBackspaceAllowed("02C3D9000A1B"));
}

// The first four addresses are kept and written in reverse, each ended by CR LF, so of five the
// fourth comes first and the fifth is dropped. AddressLines splits such text without adding an
// empty last line.
TEST(LocalAddresses, AtMostFourLastFirst) {
    EXPECT_EQ(netsetup::FormatLocalAddresses({}), "");
    EXPECT_EQ(netsetup::FormatLocalAddresses({"A", "B"}), "B\r\nA\r\n");
    EXPECT_EQ(
        netsetup::FormatLocalAddresses({"1.1.1.1", "2.2.2.2", "3.3.3.3", "4.4.4.4", "5.5.5.5"}),
        "4.4.4.4\r\n3.3.3.3\r\n2.2.2.2\r\n1.1.1.1\r\n");
    EXPECT_EQ(netsetup::AddressLines("B\r\nA\r\n"), (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(netsetup::AddressLines("").empty());

    // This machine's own list has the same shape: up to four IPv4 lines.
    const auto lines = netsetup::AddressLines(netsetup::ListLocalAddresses());
    EXPECT_LE(lines.size(), 4u);
    for (const std::string& line : lines) {
        // A machine without addresses passes too, since the loop then has nothing to check.
        EXPECT_EQ(CheckAddressText(line), 3) << line;
    }
}

} // namespace
