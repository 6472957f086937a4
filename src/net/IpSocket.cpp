#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "net/Sockets.h"

void TIpSocket::ChangeText(std::string& field, const std::string& value) {
    if (field == value) return;
    if (!Loading()) Close();
    field = value;
}

void TIpSocket::SetLocalHost(const std::string& value) { ChangeText(localHost_, value); }
void TIpSocket::SetLocalPort(const std::string& value) { ChangeText(localPort_, value); }
void TIpSocket::SetRemoteHost(const std::string& value) { ChangeText(remoteHost_, value); }
void TIpSocket::SetRemotePort(const std::string& value) { ChangeText(remotePort_, value); }

namespace {

// The name's first IPv4 address as dotted text, or "" if it has none.
std::string lookUpName(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return {};
    const auto* bytes = reinterpret_cast<const unsigned char*>(
        &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr);
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    freeaddrinfo(found);
    return text;
}

// A look-up that the caller stops waiting for: the thread that asks finishes it on its own.
struct LookUp {
    std::mutex m;
    std::condition_variable done;
    bool finished = false;
    std::string address;
};

}  // namespace

std::string TIpSocket::ResolveHost(const std::string& host) {
    return ResolveHostBefore(host, std::chrono::steady_clock::time_point::max());
}

std::string TIpSocket::ResolveHostBefore(const std::string& host,
                                         std::chrono::steady_clock::time_point deadline) {
    if (host.empty()) return "0.0.0.0";
    if (std::isdigit(static_cast<unsigned char>(host[0]))) {
        in_addr address{};
        return inet_aton(host.c_str(), &address) ? host : std::string();
    }
    if (deadline == std::chrono::steady_clock::time_point::max()) return lookUpName(host);
    // The resolver has no time limit of its own: a name server that never answers holds it for
    // its retries (20 s and more). The look-up runs on a thread of its own, left to finish.
    auto lookUp = std::make_shared<LookUp>();
    try {
        std::thread([lookUp, host] {
            std::string address = lookUpName(host);
            std::lock_guard lock(lookUp->m);
            lookUp->address = std::move(address);
            lookUp->finished = true;
            lookUp->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        errno = EAGAIN;
        return {};
    }
    std::unique_lock lock(lookUp->m);
    if (!lookUp->done.wait_until(lock, deadline, [&] { return lookUp->finished; })) {
        errno = ETIMEDOUT;
        return {};
    }
    return lookUp->address;
}

int TIpSocket::ResolvePort(const std::string& port) {
    if (port.empty()) return 0;
    servent entry{};
    servent* found = nullptr;
    char scratch[1024];
    if (getservbyname_r(port.c_str(), nullptr, &entry, scratch, sizeof scratch, &found) == 0 &&
        found)
        return ntohs(static_cast<uint16_t>(found->s_port));
    // A port number wraps silently in 16 bits; a wrong port is worse than a clear error.
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(port.c_str(), &end, 10);
    if (end == port.c_str() || *end != '\0' || errno == ERANGE || number < 0 || number > 65535)
        throw ESocketError("'" + port + "' is not a valid port");
    return static_cast<int>(number);
}

bool TIpSocket::MakeAddress(const std::string& host, const std::string& port, sockaddr_in& address,
                            std::chrono::steady_clock::time_point deadline) {
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(ResolvePort(port)));
    const std::string dotted = ResolveHostBefore(host, deadline);
    return !dotted.empty() && inet_aton(dotted.c_str(), &address.sin_addr) != 0;
}
