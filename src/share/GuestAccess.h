// Whether the guest a LAN peer connects as can read what a share offers. Samba serves a guest as
// an unprivileged account ("nobody"), to which only the "other" permission bits apply: a folder
// under a home folder of mode 0700 (the Debian default) is shared, but every read is refused.
#pragma once

#include <optional>
#include <string>

struct GuestAccessProblem {
    std::string path;  // the first folder or file in the way
    std::string need;  // the permission it lacks, in chmod's words: "o+x", "o+rx" or "o+r"
};

// Checks, from the root down, for the path as given and again for the path its symbolic links
// lead to, that every folder above `folder` lets others pass (o+x), that
// `folder` lets others list and enter it (o+rx), and, when `file` is not empty, that the file in
// it lets others read it (o+r). A path that does not exist is a problem too (need empty).
// Mode bits only: what an ACL might add is not counted, so the answer errs on the safe side.
std::optional<GuestAccessProblem> guestAccessProblem(const std::string& folder,
                                                     const std::string& file = "");
