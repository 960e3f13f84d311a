#include "support/FreePort.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* ClaimFolder = "/tmp/plinvard-test-ports";
// A claimed port stays another program's for this long: far longer than any test needs
// from choosing a port to listening on it.
constexpr auto ClaimTime = std::chrono::seconds(60);
constexpr int LowestPort = 20000;

// The first port of the system's range for port 0 and outgoing connections.
int EphemeralLow() {
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int low = 0;
    return range >> low ? low : 32768;
}

// Whether a listener could be bound to port on every IPv4 address now.
bool Bindable(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// Claims port for this program unless another claimed it within ClaimTime: the claim is
// the port file's modification time, read and set under an exclusive flock.
bool Claim(int port) {
    const std::string path = std::string(ClaimFolder) + "/" + std::to_string(port);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        // No claims where /tmp cannot hold them: the port is still free and below the
        // system's range, and only programs running side by side could meet on it.
        return true;
    }
    if (::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        return false;
    }
    struct stat status {};
    bool claimed = false;
    if (::fstat(fd, &status) == 0) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        const auto claimedAt = std::chrono::seconds(status.st_mtim.tv_sec);
        const bool fresh = status.st_size > 0 && now - claimedAt < ClaimTime;
        claimed = !fresh && ::ftruncate(fd, 0) == 0 && ::write(fd, "1", 1) == 1 &&
                  ::futimens(fd, nullptr) == 0;
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return claimed;
}

} // namespace

int FreePort() {
    static std::mutex mutex;
    static std::set<int> given;
    static std::mt19937 random(static_cast<unsigned>(::getpid()) ^
                               static_cast<unsigned>(std::random_device{}()));
    const std::lock_guard<std::mutex> lock(mutex);
    ::mkdir(ClaimFolder, 01777);
    const int highest = std::min(EphemeralLow(), 65536) - 1;
    if (highest - LowestPort < 1000) {
        std::fprintf(stderr, "FreePort: no room below the system's port range\n");
        std::abort();
    }
    std::uniform_int_distribution<int> pick(LowestPort, highest);
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const int port = pick(random);
        if (given.count(port) == 0 && Bindable(port) && Claim(port)) {
            given.insert(port);
            return port;
        }
    }
    // Without a port no server under test can start; say why instead of failing later.
    std::fprintf(stderr, "FreePort: no free TCP port between %d and %d\n", LowestPort, highest);
    std::abort();
}

std::string FreePortText() {
    return std::to_string(FreePort());
}
