#include "support/FreePort.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int BoundPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

} // namespace

int FreePort() {
    static std::mutex mutex;
    static std::set<int> given;
    const std::lock_guard<std::mutex> lock(mutex);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int port = BoundPort();
        if (port != 0 && given.insert(port).second) {
            return port;
        }
    }
    // Without a port no server under test can start; say why instead of failing later.
    std::fprintf(stderr, "FreePort: the system gives no free TCP port\n");
    std::abort();
}

std::string FreePortText() {
    return std::to_string(FreePort());
}
