// Share management over Samba usershares; the calls mirror the level-50 share interface.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Status values, the published NERR_ / ERROR_ numbers.
constexpr uint32_t NERR_Success = 0;
constexpr uint32_t ERROR_ACCESS_DENIED = 5;
constexpr uint32_t ERROR_NOT_SUPPORTED = 50;
constexpr uint32_t ERROR_BAD_NETPATH = 53;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_TIMEOUT = 1460;
constexpr uint32_t NERR_ServerNotStarted = 2114;
constexpr uint32_t NERR_UnknownDevDir = 2116;
constexpr uint32_t NERR_DuplicateShare = 2118;
constexpr uint32_t NERR_NetNameNotFound = 2310;

// Level-50 share type and flags.
constexpr uint8_t STYPE_DISKTREE = 0;
constexpr uint16_t SHI50F_RDONLY = 0x0001;
constexpr uint16_t SHI50F_FULL = 0x0002;
constexpr uint16_t SHI50F_ACCESSMASK = 0x0003;
constexpr uint16_t SHI50F_PERSIST = 0x0100;
constexpr uint16_t SHI50F_SYSTEM = 0x0200;

// Longest share name a level-50 record holds (13 bytes with the terminating zero).
constexpr size_t kMaxShareNameLength = 12;

class ShareService {
  public:
    virtual ~ShareService() = default;
    // Shares folder `path` of this computer as `netName`. server: null, empty or this computer's
    // name (with or without leading backslashes). Returns NERR_Success or an error status.
    virtual uint32_t AddShare(const char* server, const char* path, const char* netName,
                              const char* remark, uint8_t type, uint16_t flags,
                              const char* rwPassword, const char* roPassword) = 0;
    // Removes share `netName`. Returns NERR_Success, NERR_NetNameNotFound or an error status.
    virtual uint32_t DelShare(const char* server, const char* netName) = 0;
    // The remark of share `netName` of this computer: NERR_Success, NERR_NetNameNotFound or an
    // error status (ERROR_NOT_SUPPORTED where shares cannot be looked at).
    virtual uint32_t GetShareRemark(const char* netName, std::string& remark);
};

// Removes share `netName` when it is there with remark `remark`, the mark of a share this program
// made; a share of that name that someone else made, with a remark of their own, stays. Returns
// true when it removed one.
bool removeShareMarked(ShareService& service, const char* netName, const char* remark);

// Shares through `net usershare` of the running smbd, which serves a new share at once.
//
// A usershare has no passwords: access is an ACL for Everyone (read-only with SHI50F_RDONLY,
// full with SHI50F_FULL) and guests are let in. So a non-empty password, a type other than a
// disk tree or an access mask of neither kind is refused, not silently weakened. The folder is
// passed as it is (Linux paths are case-sensitive) and must be an existing directory.
// SHI50F_PERSIST and SHI50F_SYSTEM need nothing: usershares outlive the program and a name
// ending in "$" stays out of browse lists.
//
// Environment: VURO_SMB_CONF, when set, names the smb.conf of the server to manage (`net -s`).
// Each call runs `net` and blocks the calling thread for at most `limit` per run (typically
// well under 0.1 s). Not for concurrent use of one object; separate objects are independent.
class UsershareService : public ShareService {
  public:
    explicit UsershareService(std::chrono::milliseconds limit = std::chrono::seconds(10));

    uint32_t AddShare(const char* server, const char* path, const char* netName, const char* remark,
                      uint8_t type, uint16_t flags, const char* rwPassword,
                      const char* roPassword) override;
    uint32_t DelShare(const char* server, const char* netName) override;
    uint32_t GetShareRemark(const char* netName, std::string& remark) override;

    // What `net` said on its error output the last time a call failed in it; for diagnostics.
    const std::string& lastMessage() const { return lastMessage_; }

  private:
    // Runs `net [-s conf] usershare <args>`; returns NERR_Success or the status of its failure.
    uint32_t usershare(const std::vector<std::string>& args, std::string* out = nullptr);
    // NERR_Success and whether share `netName` exists, or the status of the failed look-up.
    uint32_t exists(const std::string& netName, bool& present);

    std::chrono::milliseconds limit_;
    std::string lastMessage_;
};

// True when `server` names this computer: null, empty, or the computer name (the host name up
// to its first dot), compared without case and with or without leading backslashes.
bool isThisComputer(const char* server);
