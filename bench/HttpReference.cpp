// The reference for the web search's cost: a plain HTTP/1.1 client that keeps N connections
// alive to a web server and sends one GET after another on each (the next once the answer
// before it has arrived whole), with the request line and headers plinvard sends. It does
// nothing with an answer but find its end (Content-Length). Prints the requests answered
// per second and its own CPU time (user + system) per request over the measured seconds,
// after a warm-up of 3 s, as load_client measures plinvard.
//
//   http_reference --port P [--host 127.0.0.1] [--connections 32] [--seconds 7]
//                  [--codes FILE] [--path /consulta.php?codigo=]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int WarmupSeconds = 3;

// Port 0 stands for "not given", which parse() refuses; the other defaults are usable as they are.
struct Options {
    std::string host = "127.0.0.1";
    int port = 0;
    int connections = 32;
    int seconds = 7;
    std::string codes;
    std::string path = "/consulta.php?codigo=";
};

// One connection with at most one request under way. in gathers the bytes read until
// answerLength() finds a whole answer at its front, as an answer may arrive in several reads.
struct Connection {
    int fd = -1;
    std::string in;
    std::size_t next = 0; // the next code
};

// User and system time of the whole process so far, so only the difference of two calls is of use.
// Seconds and microseconds are summed apart: 2 s + 1 s and 300000 us + 400000 us give 3.7.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Opens one blocking IPv4 connection. A failure ends the process, so the caller gets a connected
// descriptor and need not check it.
int connectTo(const Options& o) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(o.port));
    inet_pton(AF_INET, o.host.c_str(), &address.sin_addr);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("http_reference: connect");
        std::exit(1);
    }
    // Without TCP_NODELAY the kernel may hold back a small request while earlier data is
    // unacknowledged, which would slow the turn from answer to next request.
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// The length of the whole answer at the front of in, or 0 while it is not all there.
std::size_t answerLength(const std::string& in) {
    const std::size_t end = in.find("\r\n\r\n");
    if (end == std::string::npos) {
        return 0;
    }
    std::size_t length = 0;
    // Each step stands on the line feed before a header line, the first being the one that ends
    // the status line. The name is compared without regard to case, and its 15 characters put the
    // value at at + 16.
    for (std::size_t at = in.find('\n'); at < end; at = in.find('\n', at + 1)) {
        if (strncasecmp(in.c_str() + at + 1, "content-length:", 15) == 0) {
            length = std::strtoul(in.c_str() + at + 16, nullptr, 10);
        }
    }
    // The 4 is the blank line's CR LF CR LF. With end at 100 and a Content-Length of 50, the
    // answer is whole from 154 bytes on. Without that header the length stays 0 and the answer
    // ends with its headers.
    return in.size() >= end + 4 + length ? end + 4 + length : 0;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--host") {
            o.host = value;
        } else if (key == "--port") {
            o.port = std::atoi(value);
        } else if (key == "--connections") {
            o.connections = std::max(1, std::atoi(value));
        } else if (key == "--seconds") {
            o.seconds = std::max(1, std::atoi(value));
        } else if (key == "--codes") {
            o.codes = value;
        } else if (key == "--path") {
            o.path = value;
        } else {
            return false;
        }
    }
    // Names and values come in pairs after the program name, so argc is odd. The loop skips a last
    // name that has no value, and the parity test then refuses the command line.
    return o.port > 0 && argc % 2 == 1;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: http_reference --port P [--host H] [--connections N] "
                             "[--seconds S] [--codes FILE] [--path /consulta.php?codigo=]\n");
        return 2;
    }
    std::vector<std::string> codes;
    if (!options.codes.empty()) {
        std::ifstream file(options.codes);
        for (std::string line; std::getline(file, line);) {
            if (!line.empty()) {
                codes.push_back(line);
            }
        }
    }
    // Without a code file, or with one that yields no lines, a single fixed code is asked for. The
    // list must not be empty, because request() takes a remainder by its size.
    if (codes.empty()) {
        codes.push_back("7891000100001");
    }
    const std::string host = "Host: " + options.host + ":" + std::to_string(options.port) + "\r\n";
    // Builds the GET for a running code number, which wraps around the list: with 3 codes, number
    // 4 asks for codes[1]. The path is joined to the code as it is, with no escaping.
    const auto request = [&](std::size_t code) {
        return "GET " + options.path + codes[code % codes.size()] + " HTTP/1.1\r\n" + host +
               "Accept: text/html, */*\r\nUser-Agent: Mozilla/3.0 (compatible; Indy "
               "Library)\r\n\r\n";
    };

    std::vector<Connection> connections(static_cast<std::size_t>(options.connections));
    std::vector<pollfd> polls;
    // connections and polls are filled in step, so index i means the same connection in both.
    // Connection i starts at code i to spread the codes, and its first request goes out here
    // because later ones are sent only in reply to an answer.
    for (std::size_t i = 0; i < connections.size(); ++i) {
        connections[i].fd = connectTo(options);
        connections[i].next = i;
        polls.push_back({connections[i].fd, POLLIN, 0});
        const std::string first = request(connections[i].next++);
        if (write(connections[i].fd, first.data(), first.size()) < 0) {
            std::perror("http_reference: write");
            return 1;
        }
    }

    const auto start = Clock::now();
    const auto measureFrom = start + std::chrono::seconds(WarmupSeconds);
    const auto end = measureFrom + std::chrono::seconds(options.seconds);
    bool measuring = false;
    double cpuFrom = 0;
    Clock::time_point from;
    long answered = 0;
    char buffer[65536];
    for (;;) {
        const auto now = Clock::now();
        // Runs once, at the first turn after the warm-up. The count, the CPU time and the clock
        // restart together, so that the figures at the end cover the same span.
        if (!measuring && now >= measureFrom) {
            measuring = true;
            answered = 0;
            cpuFrom = cpuSeconds();
            from = now;
        }
        if (now >= end) {
            break;
        }
        // The 100 ms limit brings the loop back to its clock checks even when no answer comes.
        if (poll(polls.data(), polls.size(), 100) < 0 && errno != EINTR) {
            std::perror("http_reference: poll");
            return 1;
        }
        for (std::size_t i = 0; i < polls.size(); ++i) {
            // poll() reports POLLHUP and POLLERR without being asked for them. They go on to
            // read(), whose result of 0 or less then ends the run.
            if ((polls[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            Connection& c = connections[i];
            const ssize_t got = read(c.fd, buffer, sizeof buffer);
            if (got <= 0) {
                std::fprintf(stderr, "http_reference: the server closed a connection\n");
                return 1;
            }
            c.in.append(buffer, static_cast<std::size_t>(got));
            // Takes whole answers off the front until answerLength() returns 0; bytes of an
            // unfinished answer stay in c.in for the next read. Each answer releases one new
            // request, which keeps one under way per connection.
            while (const std::size_t length = answerLength(c.in)) {
                c.in.erase(0, length);
                ++answered;
                const std::string next = request(c.next++);
                if (write(c.fd, next.data(), next.size()) < 0) {
                    std::perror("http_reference: write");
                    return 1;
                }
            }
        }
    }
    // The time is taken from the actual start of measuring, not from the seconds asked for, since
    // a turn of the loop can overrun either limit.
    const double cpu = cpuSeconds() - cpuFrom;
    const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
    std::printf("reference: %d keep-alive connections, %.1f s measured\n", options.connections,
                seconds);
    std::printf("reference: answered %ld (%.0f per second), CPU %.2f us per request\n", answered,
                static_cast<double>(answered) / seconds,
                answered > 0 ? cpu * 1e6 / static_cast<double>(answered) : 0.0);
    for (const Connection& c : connections) {
        close(c.fd);
    }
    return 0;
}
