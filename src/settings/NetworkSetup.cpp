/*
 * Checks the network settings meant for a terminal, packs them into one framed message and helps
 * to fill them in. ValidateSetupFields should pass before SetupPacket is called, since the packet
 * is built without any check of its own. The address helpers compare networks by the text before
 * the last dot and do not consult the mask. ListLocalAddresses is the one function that asks the
 * system; the others work on their arguments alone.
 */
#include "settings/NetworkSetup.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <algorithm>

namespace netsetup {

std::string NetworkPrefix(const std::string& address) {
    const std::size_t dot = address.rfind('.');
    return dot == std::string::npos ? std::string() : address.substr(0, dot + 1);
}

int CheckAddressText(const std::string& text) {
    const bool digitsAndDots = std::all_of(
        text.begin(), text.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
    if (!digitsAndDots) {
        return 90;
    }
    if (text.empty() || text.back() == '.') {
        return 5;
    }
    if (text.find("..") != std::string::npos) {
        return 90;
    }
    return static_cast<int>(std::count(text.begin(), text.end(), '.'));
}

bool CheckRouting(const SetupFields& f) {
    const std::string terminal = NetworkPrefix(f.edIPLocal);
    return terminal == NetworkPrefix(f.cbIPRemoto) || terminal == NetworkPrefix(f.edGateway);
}

int ValidateSetupFields(const SetupFields& f) {
    if (f.edPortaRemota.empty() || f.edPortaLocal.empty()) {
        return PortsMissing;
    }
    if (f.edMac.size() < 12) {
        return MacTooShort;
    }
    const bool ours = std::any_of(MakerPrefixes.begin(), MakerPrefixes.end(), [&f](const char* p) {
        return f.edMac.find(p) != std::string::npos;
    });
    if (!ours) {
        return MacNotOurs;
    }
    // The first bad address in this order decides the code returned.
    const std::pair<const std::string*, int> addresses[] = {{&f.edIPLocal, BadTerminalAddress},
                                                            {&f.cbIPRemoto, BadComputerAddress},
                                                            {&f.edMask, BadMask},
                                                            {&f.edGateway, BadGateway}};
    for (const auto& [text, entry] : addresses) {
        if (CheckAddressText(*text) != 3) {
            return entry;
        }
    }
    return CheckRouting(f) ? Valid : BadRouting;
}

std::string SetupPacket(const SetupFields& f) {
    std::string packet(1, '\x82');
    // The fields carry no names, so their position alone tells them apart; an empty one still
    // leaves its ";". The last value, edSenha, is closed by the end byte instead.
    for (const std::string* field : {&f.edMac, &f.edIPLocal, &f.edPortaLocal, &f.cbIPRemoto,
                                     &f.edPortaRemota, &f.edMask, &f.edGateway, &f.edSSID}) {
        packet += *field;
        packet += ';';
    }
    packet += f.edSenha;
    packet += '\x83';
    return packet;
}

std::string DefaultMac() {
    // Depends on the order of MakerPrefixes: moving its fourth entry changes the default.
    return std::string(MakerPrefixes[3]) + "00";
}

void ResetSetupFields(SetupFields& f, const std::string& computerAddress,
                      const std::string& terminalPort) {
    f.cbIPRemoto = computerAddress;
    // Only the prefix is filled in. It checks as 5, not 3, so the fields cannot pass validation
    // until the last group is typed. edSSID and edSenha keep their values.
    f.edIPLocal = NetworkPrefix(computerAddress);
    f.edMac = DefaultMac();
    f.edGateway = "0.0.0.0";
    f.edMask = "255.255.255.0";
    f.edPortaLocal = "1001";
    f.edPortaRemota = terminalPort;
}

std::optional<std::string> TerminalAddressForChosen(const SetupFields& f,
                                                    const std::string& computerAddress) {
    const std::string local = NetworkPrefix(f.edIPLocal);
    const std::string remote = NetworkPrefix(computerAddress);
    const std::string gateway = NetworkPrefix(f.edGateway);
    if (local.empty()) {
        return std::nullopt;
    }
    if (f.edGateway != "0.0.0.0" && local == gateway) {
        return std::nullopt;
    }
    if (local == remote) {
        return std::nullopt;
    }
    // A prefix ends with "." and so checks as 5 unless it holds another character.
    if (CheckAddressText(local) + CheckAddressText(remote) != 10) {
        return std::nullopt;
    }
    return remote + f.edIPLocal.substr(local.size(), 3);
}

bool MacBackspaceAllowed(const std::string& mac) {
    // Deleting from seven characters leaves six, and at six it is refused, so the first six stay.
    return mac.size() >= 7;
}

std::string FormatLocalAddresses(const std::vector<std::string>& addresses) {
    const std::size_t count = std::min<std::size_t>(addresses.size(), 4);
    std::string text;
    // Of the first four addresses the last comes first: a, b gives b, then a. Testing before the
    // decrement ends the unsigned countdown at 0.
    for (std::size_t i = count; i-- > 0;) {
        text += addresses[i] + "\r\n";
    }
    return text;
}

std::vector<std::string> AddressLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        // Steps over the line break. The closing one brings start to the end of the text, so no
        // empty last line is added.
        start = end + 2;
    }
    return lines;
}

std::string ListLocalAddresses() {
    std::vector<std::string> found;
    auto take = [&found](const QList<QHostAddress>& addresses) {
        for (const QHostAddress& a : addresses) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
                found.push_back(a.toString().toStdString());
            }
        }
    };
    take(QHostInfo::fromName(QHostInfo::localHostName()).addresses());
    // A host name may resolve to loopback or IPv6 addresses alone, which take leaves out; then the
    // interfaces are asked directly.
    if (found.empty()) {
        take(QNetworkInterface::allAddresses());
    }
    return FormatLocalAddresses(found);
}

} // namespace netsetup
