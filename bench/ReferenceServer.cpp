// The floor of the table path: a bare epoll server that does what plinvard does for a
// table answer and nothing more. It loads the product table's first fields into a hash
// (code -> line), greets a terminal as plinvard does (clear screen, "AGUARDE...", one
// screen), and answers every code ended by CR with one 1053-byte bitmap command after one
// hash lookup: the line's bytes go into the picture, so the lookup cannot be left out.
// Driven by the same load client; bench/table_reference.sh runs both in turn.
//
//   reference_server --table FILE --port P
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <string_view>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::size_t ScreenBytes = 1053;
constexpr char Header[] = "\x1b[?24v\x1b[25m\x1b[5i\x1b[?24W1024";
constexpr char Trailer[] = "\x1b[4i";
constexpr char Greeting[] = "\x1b[H\x1b[J\x1b[1m\r\n\r\n     AGUARDE...";

struct Connection {
    std::string code;
};

// A frame with the header and trailer in place; the 1024 picture bytes are filled per answer.
std::string emptyFrame() {
    std::string frame(ScreenBytes, '\0');
    std::memcpy(frame.data(), Header, sizeof Header - 1);
    std::memcpy(frame.data() + ScreenBytes - (sizeof Trailer - 1), Trailer, sizeof Trailer - 1);
    return frame;
}

// The table's lines by first field (CR LF lines, the first field before the first ";").
std::unordered_map<std::string_view, std::string_view> loadTable(const std::string& bytes) {
    std::unordered_map<std::string_view, std::string_view> lines;
    lines.reserve(bytes.size() / 40);
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\r', at);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        const std::string_view line(bytes.data() + at, end - at);
        const std::size_t semicolon = line.find(';');
        if (semicolon != std::string_view::npos) {
            lines.emplace(line.substr(0, semicolon), line);
        }
        at = end + 1;
        if (at < bytes.size() && bytes[at] == '\n') {
            ++at;
        }
    }
    return lines;
}

void sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) {
            return; // the load client reads everything: a full buffer does not happen
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string tablePath;
    int port = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--table") == 0) {
            tablePath = argv[i + 1];
        } else if (std::strcmp(argv[i], "--port") == 0) {
            port = std::atoi(argv[i + 1]);
        }
    }
    if (tablePath.empty() || port <= 0) {
        std::fprintf(stderr, "usage: reference_server --table FILE --port P\n");
        return 1;
    }
    std::string bytes;
    {
        const int fd = ::open(tablePath.c_str(), O_RDONLY);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0) {
            std::perror(tablePath.c_str());
            return 1;
        }
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
    const auto table = loadTable(bytes);
    std::fprintf(stderr, "reference_server: %zu codes\n", table.size());

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0) {
        std::perror("listen");
        return 1;
    }
    const int poll = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = listener;
    ::epoll_ctl(poll, EPOLL_CTL_ADD, listener, &event);

    std::unordered_map<int, Connection> connections;
    std::string frame = emptyFrame();
    char* picture = frame.data() + sizeof Header - 1;
    constexpr std::size_t PictureBytes = 1024;
    std::vector<epoll_event> events(64);
    char buffer[4096];
    for (;;) {
        const int n = ::epoll_wait(poll, events.data(), static_cast<int>(events.size()), -1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        for (int i = 0; i < n; ++i) {
            const int fd = events[static_cast<std::size_t>(i)].data.fd;
            if (fd == listener) {
                for (;;) {
                    const int client =
                        ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (client < 0) {
                        break;
                    }
                    epoll_event in{};
                    in.events = EPOLLIN;
                    in.data.fd = client;
                    ::epoll_ctl(poll, EPOLL_CTL_ADD, client, &in);
                    connections[client] = Connection{};
                    sendAll(client, Greeting, sizeof Greeting - 1);
                    std::memset(picture, 0, PictureBytes);
                    sendAll(client, frame.data(), frame.size());
                }
                continue;
            }
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0) {
                if (got < 0 && errno == EAGAIN) {
                    continue;
                }
                ::epoll_ctl(poll, EPOLL_CTL_DEL, fd, nullptr);
                ::close(fd);
                connections.erase(fd);
                continue;
            }
            Connection& connection = connections[fd];
            for (ssize_t k = 0; k < got; ++k) {
                const char key = buffer[k];
                if (key >= '0' && key <= '9' && connection.code.size() < 14) {
                    connection.code.push_back(key);
                    continue;
                }
                if (key != '\r') {
                    continue;
                }
                const auto found = table.find(connection.code);
                const std::string_view line = found != table.end() ? found->second : "";
                const std::size_t used = std::min(line.size(), PictureBytes);
                std::memcpy(picture, line.data(), used);
                std::memset(picture + used, 0, PictureBytes - used);
                sendAll(fd, frame.data(), frame.size());
                connection.code.clear();
            }
        }
    }
}
