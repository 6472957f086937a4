#include "mci/smb/SmbReader.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libsmbclient.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>

#include "mci/LibraryLoader.h"

namespace {

constexpr uint16_t kSmbPort = 445;

// libsmbclient brings some hundred Samba libraries with it; loading and linking them cost every
// start of the player about 60 ms before its first sound, and only a UNC element needs them. So
// the library is loaded when the first one is opened.
constexpr const char* kLibrary = "libsmbclient.so.0";

// clang-format off
#define VURO_SMBC_FUNCTIONS(X)                                                          \
    X(new_context) X(free_context) X(init_context) X(setDebug) X(setOptionDebugToStderr) \
    X(setFunctionAuthDataWithContext) X(setOptionUseKerberos)                           \
    X(setOptionFallbackAfterKerberos) X(setOptionUseCCache) X(setTimeout) X(setPort)     \
    X(getFunctionOpen) X(getFunctionRead) X(getFunctionLseek) X(getFunctionFstat)       \
    X(getFunctionClose)
// clang-format on

struct SmbApi {
#define VURO_SMBC_POINTER(name) decltype(&smbc_##name) name = nullptr;
    VURO_SMBC_FUNCTIONS(VURO_SMBC_POINTER)
#undef VURO_SMBC_POINTER
};

// The library's functions, or null when it cannot be loaded. Any thread.
const SmbApi* smbApi() { return VURO_LIBRARY_API(SmbApi, kLibrary, "smbc_", VURO_SMBC_FUNCTIONS); }

// Even on separate contexts libsmbclient is not safe from two threads at once: without its
// thread hooks (not exported by Debian's build) its talloc stack frames are process-wide, and
// two threads interleaving them abort the process. So every call goes through this one lock.
std::mutex& libraryMutex() {
    static std::mutex m;
    return m;
}

void guestCredentials(SMBCCTX*, const char*, const char*, char*, int, char* user, int userLen,
                      char* password, int passwordLen) {
    if (userLen > 0) std::snprintf(user, static_cast<size_t>(userLen), "%s", "guest");
    if (passwordLen > 0) password[0] = '\0';
}

// libsmbclient waits up to 20 s for a TCP connection of its own; a host that is down or drops
// packets must fail sooner, so the port is tried here first, within our own bound.
bool reachable(const std::string& address, std::chrono::milliseconds limit) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kSmbPort);
    if (inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return false;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    if (!ok && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int n;
        do {
            n = poll(&p, 1, static_cast<int>(limit.count()));
        } while (n < 0 && errno == EINTR);
        int soError = 0;
        socklen_t len = sizeof soError;
        ok = n == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0;
    }
    close(fd);
    return ok;
}

class SmbReader : public ElementReader {
  public:
    SmbReader(const SmbApi& smb, SMBCCTX* context, SMBCFILE* file, int64_t size)
        : smb_(smb), context_(context), file_(file), size_(size) {}

    ~SmbReader() override {
        std::lock_guard lock(libraryMutex());
        smb_.getFunctionClose(context_)(context_, file_);
        smb_.free_context(context_, 1);
    }

    int64_t read(char* buffer, uint64_t size) override {
        std::lock_guard lock(libraryMutex());
        size_t count = static_cast<size_t>(std::min<uint64_t>(size, INT_MAX));
        ssize_t got = smb_.getFunctionRead(context_)(context_, file_, buffer, count);
        return got < 0 ? -1 : got;
    }

    int64_t seek(int64_t offset) override {
        if (offset < 0) return -1;
        std::lock_guard lock(libraryMutex());
        off_t at = smb_.getFunctionLseek(context_)(context_, file_, offset, SEEK_SET);
        return at < 0 ? -1 : at;
    }

    int64_t size() override { return size_; }

  private:
    const SmbApi& smb_;
    SMBCCTX* context_;
    SMBCFILE* file_;
    int64_t size_;
};

// Called with the library lock held.
SMBCCTX* newGuestContext(const SmbApi& smb, const SmbOpenOptions& options) {
    SMBCCTX* context = smb.new_context();
    if (!context) return nullptr;
    smb.setDebug(context, 0);
    smb.setOptionDebugToStderr(context, 1);
    smb.setFunctionAuthDataWithContext(context, guestCredentials);
    smb.setOptionUseKerberos(context, 0);
    smb.setOptionFallbackAfterKerberos(context, 0);
    smb.setOptionUseCCache(context, 0);
    smb.setTimeout(context, static_cast<int>(options.responseTimeout.count()));
    if (!smb.init_context(context)) {
        smb.free_context(context, 0);
        return nullptr;
    }
    return context;
}

}  // namespace

std::unique_ptr<ElementReader> openSmbElement(const std::string& unc, MCIERROR& error,
                                              const SmbOpenOptions& options) {
    error = MCIERR_FILE_NOT_FOUND;
    auto path = parseUnc(unc);
    if (!path) return nullptr;

    std::string host = smbConnectHost(path->host, options);
    in_addr address{};
    bool byAddress = inet_pton(AF_INET, host.c_str(), &address) == 1;
    if (byAddress && !reachable(host, options.connectTimeout)) return nullptr;

    const SmbApi* smb = smbApi();
    if (!smb) return nullptr;
    std::lock_guard lock(libraryMutex());
    SMBCCTX* context = newGuestContext(*smb, options);
    if (!context) {
        if (errno == ENOMEM) error = MCIERR_OUT_OF_MEMORY;
        return nullptr;
    }
    // An address found here was just probed on 445; libsmbclient would also try 139.
    if (byAddress) smb->setPort(context, kSmbPort);

    std::string url = smbUrl(*path, host);
    SMBCFILE* file = smb->getFunctionOpen(context)(context, url.c_str(), O_RDONLY, 0);
    struct stat st {};
    bool regular =
        file && smb->getFunctionFstat(context)(context, file, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular) {
        if (file) smb->getFunctionClose(context)(context, file);
        smb->free_context(context, 1);
        return nullptr;
    }
    error = 0;
    return std::make_unique<SmbReader>(*smb, context, file, static_cast<int64_t>(st.st_size));
}
