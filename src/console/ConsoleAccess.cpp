/*
 * Holds the separate checks that decide whether a request may read the console: the peer's address
 * against a parsed list, the Host header, and a token taken from the request and compared with the
 * expected one. The functions keep no state and do not call each other; combining their answers is
 * left to the caller.
 */
#include "console/ConsoleAccess.h"

namespace console {

std::vector<QHostAddress> ParseAllowed(const std::string& list, std::vector<std::string>* leftOut) {
    std::vector<QHostAddress> allowed;
    std::size_t start = 0;
    // A last word has no comma, so end becomes the list's size and start then passes it, which
    // ends the loop. "a,,b" yields three words, the middle one empty and skipped; an empty list
    // yields one empty word and no address.
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        QHostAddress address;
        const QString word = QString::fromLatin1(list.substr(start, end - start)).trimmed();
        if (address.setAddress(word)) {
            allowed.push_back(address);
        } else if (leftOut != nullptr && !word.isEmpty()) {
            leftOut->push_back(word.toLatin1().toStdString());
        }
        start = end + 1;
    }
    return allowed;
}

bool IsAllowed(const QHostAddress& address, const std::vector<QHostAddress>& allowed) {
    for (const QHostAddress& a : allowed) {
        if (a.isEqual(address, QHostAddress::TolerantConversion)) {
            return true;
        }
    }
    return false;
}

bool TokensEqual(std::string_view expected, std::string_view given) {
    if (expected.empty()) {
        return false;
    }
    // Every byte of given is compared, against the expected token repeated; the lengths
    // take part in the result, not in the path taken.
    unsigned difference = expected.size() == given.size() ? 0u : 1u;
    for (std::size_t i = 0; i < given.size(); ++i) {
        difference |= static_cast<unsigned char>(given[i]) ^
                      static_cast<unsigned char>(expected[i % expected.size()]);
    }
    return difference == 0 && !given.empty();
}

bool NamesThisMachine(const QByteArray& host, const QString& hostName) {
    QString name = QString::fromLatin1(host).trimmed().toLower();
    if (name.startsWith(QLatin1Char('['))) {
        const qsizetype close = name.indexOf(QLatin1Char(']'));
        if (close < 0) {
            return false;
        }
        // After the bracket only a port may follow; any other text makes the whole header invalid.
        const QString rest = name.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':'))) {
            return false;
        }
        QHostAddress address;
        return address.setAddress(name.mid(1, close - 1)) &&
               address.protocol() == QAbstractSocket::IPv6Protocol;
    }
    // Without brackets the first colon starts the port: "localhost:8080" becomes "localhost".
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        name.truncate(colon);
    }
    if (name.isEmpty()) {
        return false;
    }
    QHostAddress address;
    // Any IPv4 address passes, not just one of this machine, because the check is aimed at foreign
    // names and an address is not a name.
    if (address.setAddress(name) && address.protocol() == QAbstractSocket::IPv4Protocol) {
        return true;
    }
    return name == QLatin1String("localhost") ||
           (!hostName.isEmpty() && name == hostName.toLower());
}

std::string PresentedToken(const QByteArray& authorization, const QString& queryToken) {
    static const QByteArray bearer = "Bearer ";
    // A Bearer header decides alone: if its token is wrong or blank, the query's token is not
    // tried instead.
    if (authorization.startsWith(bearer)) {
        return authorization.mid(bearer.size()).trimmed().toStdString();
    }
    return queryToken.toStdString();
}

} // namespace console
