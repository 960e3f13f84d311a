#pragma once

#include "settings/SetupFields.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// The terminal network setup: the checks of the UDP tab, its defaults and the setup packet.
namespace netsetup {

// Prefixes of the MAC addresses of our terminal boards: three of 9 hexadecimal digits,
// then two of 6. The second digit 2 marks locally administered addresses, which no
// registry hands out, so they name no one else's boards.
inline constexpr std::array<const char*, 5> MakerPrefixes{"02B7E4A51", "02B7E4A52", "02B7E4A53",
                                                          "02C3D9", "02C3DA"};

// MessageBox.Text entries of the UDP tab's status line.
inline constexpr int PortsMissing = 8;
inline constexpr int MacTooShort = 9;
inline constexpr int MacNotOurs = 10;
inline constexpr int BadTerminalAddress = 11;
inline constexpr int BadComputerAddress = 12;
inline constexpr int BadMask = 13;
inline constexpr int BadGateway = 14;
inline constexpr int BadRouting = 15;
inline constexpr int Sent = 16;
inline constexpr int Valid = -1;

// The setup packet goes to the limited broadcast address, to this UDP port.
inline constexpr const char* BroadcastAddress = "255.255.255.255";
inline constexpr int SetupPort = 4444;

// The text of an address up to and including its last "."; empty when it holds none.
std::string NetworkPrefix(const std::string& address);

// 90 when text holds a character other than a digit or "."; else 5 when it is empty or
// ends with "."; else 90 when it holds ".."; else the number of "." in it. Only the
// characters are looked at: 999.1.1.1 and .1.2.3 give 3, which accepts an address.
int CheckAddressText(const std::string& text);

// True when the terminal's network prefix is the computer's or the gateway's.
bool CheckRouting(const SetupFields& fields);

// The MessageBox.Text entry of the first failed check, in the order ports, MAC length,
// maker prefix, terminal address, computer address, mask, gateway, routing; Valid (-1)
// when every check passes. The wireless name and password may be empty.
int ValidateSetupFields(const SetupFields& fields);

// 0x82, the nine fields in packet order joined by ";" (nothing quoted or escaped), 0x83.
std::string SetupPacket(const SetupFields& fields);

// The default of edMac: the first 6-digit maker prefix followed by "00".
std::string DefaultMac();

// The UDP tab's fields reset at an activation: computerAddress is the first listed
// address of this computer, terminalPort the text of the settings tab's edPorta; the
// wireless name and password keep their values.
void ResetSetupFields(SetupFields& fields, const std::string& computerAddress,
                      const std::string& terminalPort);

// The user chose computerAddress in cbIPRemoto: the new text of edIPLocal, the chosen
// network's prefix followed by the terminal's host number (at most 3 characters), or
// nullopt when it stays: the terminal already reaches the computer through a non-default
// gateway of its own network or lies in the computer's network, a prefix is not made of
// digits and dots, or edIPLocal holds no "." and so no host number to carry over.
std::optional<std::string> TerminalAddressForChosen(const SetupFields& fields,
                                                    const std::string& computerAddress);

// Backspace in edMac is ignored while the box holds fewer than 7 characters, so the typed
// MAC never shrinks below the 6 digits of a maker prefix.
bool MacBackspaceAllowed(const std::string& mac);

// At most the first four addresses, last first, each followed by CR LF.
std::string FormatLocalAddresses(const std::vector<std::string>& addresses);
// The lines of a FormatLocalAddresses text.
std::vector<std::string> AddressLines(const std::string& text);

// This computer's IPv4 addresses as FormatLocalAddresses gives them: those that its host
// name resolves to, leaving out loopback addresses; when that leaves none (a host name
// bound to 127.0.1.1, as many systems have it), those of its network interfaces. Empty
// when there are none.
std::string ListLocalAddresses();

} // namespace netsetup
