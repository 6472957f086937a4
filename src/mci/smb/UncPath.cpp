#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "mci/smb/SmbReader.h"
#include "platform/base/Text.h"

namespace {

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '%')
            out += "%25";
        else if (c == '?')
            out += "%3F";
        else
            out += c;
    }
    return out;
}

bool isIPv4(const std::string& text) {
    in_addr a{};
    return inet_pton(AF_INET, text.c_str(), &a) == 1;
}

std::mutex fallbackMutex;
std::map<std::string, std::string>& fallbacks() {
    static std::map<std::string, std::string> table;
    return table;
}

// Only the first IPv4 result is taken; any failure gives no address.
std::optional<std::string> systemLookup(const std::string& name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;  // libsmbclient's URL has no room for an IPv6 literal
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
    char text[INET_ADDRSTRLEN] = {};
    auto* sin = reinterpret_cast<sockaddr_in*>(found->ai_addr);
    bool ok = inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text) != nullptr;
    freeaddrinfo(found);
    if (!ok) return std::nullopt;
    return std::string(text);
}

}  // namespace

std::string smbUrl(const UncPath& p, const std::string& host) {
    return "smb://" + host + "/" + escape(p.share) + "/" + escape(p.path);
}

std::string uncToSmbUrl(const std::string& unc) {
    auto p = parseUnc(unc);
    return p ? smbUrl(*p, p->host) : std::string();
}

// Names are stored lower-case, so a later call for the same name in any case replaces or removes
// the entry.
void setUncHostFallback(const std::string& name, const std::string& address) {
    std::lock_guard lock(fallbackMutex);
    if (address.empty())
        fallbacks().erase(lowerAscii(name));
    else
        fallbacks()[lowerAscii(name)] = address;
}

namespace {

// The resolver may wait on a DNS server that never answers; the look-up runs on a thread of its
// own, which is left to finish by itself when the caller stops waiting.
std::optional<std::string> boundedLookup(
    const std::function<std::optional<std::string>(const std::string&)>& lookup,
    const std::string& name, std::chrono::milliseconds limit) {
    // Shared with the look-up thread, which may still write here after the caller has given up and
    // returned.
    struct Result {
        std::mutex m;
        std::condition_variable done;
        bool finished = false;
        std::optional<std::string> address;
    };
    auto result = std::make_shared<Result>();
    try {
        std::thread([result, lookup, name] {
            auto found = lookup ? lookup(name) : systemLookup(name);
            std::lock_guard lock(result->m);
            result->address = std::move(found);
            result->finished = true;
            result->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    std::unique_lock lock(result->m);
    // The predicate covers a thread that finished before the wait began; an answer that comes
    // after the limit is dropped.
    if (!result->done.wait_for(lock, limit, [&] { return result->finished; })) return std::nullopt;
    return result->address;
}

}  // namespace

std::string smbConnectHost(const std::string& host, const SmbOpenOptions& options) {
    if (isIPv4(host)) return host;
    // The address the answer came from is known to reach the peer: it goes first.
    if (isIPv4(options.fallbackAddress)) return options.fallbackAddress;
    {
        std::lock_guard lock(fallbackMutex);
        auto it = fallbacks().find(lowerAscii(host));
        // An entry that is not an IPv4 address is passed over, and the look-up is tried instead.
        if (it != fallbacks().end() && isIPv4(it->second)) return it->second;
    }
    auto found = boundedLookup(options.lookup, host, options.lookupTimeout);
    // A custom lookup may return any text; only an IPv4 address is used.
    if (found && isIPv4(*found)) return *found;
    return host;
}
