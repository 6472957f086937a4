#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/base/Text.h"
#include "platform/system/ComputerName.h"
#include "share/RunProgram.h"
#include "share/ShareService.h"

namespace {

// Everyone: the guest a peer connects as is one of them.
constexpr const char* kEveryone = "S-1-1-0";

bool empty(const char* text) { return text == nullptr || *text == '\0'; }

// The characters net refuses in a usershare name, the brackets that its look-up would read as a
// wildcard (Windows refuses them in share names too), the level-50 length limit, and control
// characters, which could start a new line in the usershare file that net writes.
bool validShareName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxShareNameLength && !hasControlCharacters(name) &&
           name.find_first_of("%<>*?|/\\+=;:\",[]") == std::string_view::npos;
}

bool isDirectory(const char* path) {
    struct stat st {};
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool isThisComputer(const char* server) {
    if (empty(server)) return true;
    std::string_view name(server);
    if (name.substr(0, 2) == "\\\\") name.remove_prefix(2);
    const std::string self = computerName();
    return !self.empty() && sameTextIgnoringCase(name, self);
}

UsershareService::UsershareService(std::chrono::milliseconds limit) : limit_(limit) {}

uint32_t UsershareService::usershare(const std::vector<std::string>& args, std::string* out) {
    std::vector<std::string> argv{"net"};
    if (const char* conf = std::getenv("VURO_SMB_CONF"); !empty(conf)) {
        argv.insert(argv.end(), {"-s", conf});
    }
    argv.push_back("usershare");
    argv.insert(argv.end(), args.begin(), args.end());

    ProgramResult r = runProgram(argv, limit_);
    if (out) *out = r.out;
    if (r.ok()) return NERR_Success;
    lastMessage_ = r.err.empty() ? r.out : r.err;
    if (!r.started) return NERR_ServerNotStarted;
    if (r.timedOut) return ERROR_TIMEOUT;
    // Our own checks have passed by now: what is left is net refusing this user (not in the
    // usershare group, usershares disabled, a share that belongs to someone else).
    return ERROR_ACCESS_DENIED;
}

uint32_t UsershareService::exists(const std::string& netName, bool& present) {
    std::string out;
    // "--" ends net's options: a name must never be read as one.
    uint32_t status = usershare({"info", "--long", "--", netName}, &out);
    present = status == NERR_Success && !out.empty();
    return status;
}

uint32_t UsershareService::AddShare(const char* server, const char* path, const char* netName,
                                    const char* remark, uint8_t type, uint16_t flags,
                                    const char* rwPassword, const char* roPassword) {
    if (!isThisComputer(server)) return ERROR_BAD_NETPATH;
    if (empty(netName) || !validShareName(netName)) return ERROR_INVALID_PARAMETER;
    if (empty(path) || path[0] != '/' || hasControlCharacters(path)) return ERROR_INVALID_PARAMETER;
    const char* comment = remark ? remark : "";
    if (hasControlCharacters(comment)) return ERROR_INVALID_PARAMETER;
    if (type != STYPE_DISKTREE) return ERROR_NOT_SUPPORTED;
    if (!empty(rwPassword) || !empty(roPassword)) return ERROR_NOT_SUPPORTED;

    const char* access = nullptr;
    switch (flags & SHI50F_ACCESSMASK) {
        case SHI50F_RDONLY:
            access = ":R";
            break;
        case SHI50F_FULL:
            access = ":F";
            break;
        default:
            return ERROR_INVALID_PARAMETER;  // no access, or access chosen by password
    }
    if (!isDirectory(path)) return NERR_UnknownDevDir;

    // net would replace a share of the same name; the interface this mirrors refuses instead.
    bool present = false;
    if (uint32_t status = exists(netName, present); status != NERR_Success) return status;
    if (present) return NERR_DuplicateShare;

    return usershare(
        {"add", "--", netName, path, comment, std::string(kEveryone) + access, "guest_ok=y"});
}

uint32_t UsershareService::DelShare(const char* server, const char* netName) {
    if (!isThisComputer(server)) return ERROR_BAD_NETPATH;
    if (empty(netName) || !validShareName(netName)) return ERROR_INVALID_PARAMETER;

    bool present = false;
    if (uint32_t status = exists(netName, present); status != NERR_Success) return status;
    if (!present) return NERR_NetNameNotFound;
    return usershare({"delete", "--", netName});
}

uint32_t UsershareService::GetShareRemark(const char* netName, std::string& remark) {
    if (empty(netName) || !validShareName(netName)) return ERROR_INVALID_PARAMETER;
    std::string out;
    if (uint32_t status = usershare({"info", "--long", "--", netName}, &out);
        status != NERR_Success)
        return status;
    if (out.empty()) return NERR_NetNameNotFound;
    // net writes one "key=value" line per setting under the share's "[name]" line.
    constexpr std::string_view kComment = "comment=";
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string_view line(out.data() + start, end - start);
        if (line.substr(0, kComment.size()) == kComment) {
            remark = std::string(line.substr(kComment.size()));
            return NERR_Success;
        }
        start = end + 1;
    }
    remark.clear();
    return NERR_Success;
}

uint32_t ShareService::GetShareRemark(const char*, std::string&) { return ERROR_NOT_SUPPORTED; }

bool removeShareMarked(ShareService& service, const char* netName, const char* remark) {
    std::string found;
    if (service.GetShareRemark(netName, found) != NERR_Success || found != remark) return false;
    return service.DelShare(nullptr, netName) == NERR_Success;
}
