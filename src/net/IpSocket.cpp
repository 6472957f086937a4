#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

std::string TIpSocket::ResolveHost(const std::string& host) {
    if (host.empty()) return "0.0.0.0";
    if (std::isdigit(static_cast<unsigned char>(host[0]))) {
        in_addr address{};
        return inet_aton(host.c_str(), &address) ? host : std::string();
    }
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

bool TIpSocket::MakeAddress(const std::string& host, const std::string& port,
                            sockaddr_in& address) {
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(ResolvePort(port)));
    const std::string dotted = ResolveHost(host);
    return !dotted.empty() && inet_aton(dotted.c_str(), &address.sin_addr) != 0;
}
