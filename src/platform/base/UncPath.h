// The one grammar of UNC names (\\HOST\SHARE\path) that every layer applies: the exchange to a
// peer's answer, the media layer and the MCI library to an element name, the SMB reader to what
// it opens. A UNC name may come from a LAN peer, so it is read strictly: anything that is not
// \\host\share\file, with plain host and share names and no empty, "." or ".." part, is refused.
// "\" and "/" both separate the parts after the leading "\\", as they do on Windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct UncPath {
    std::string host;
    std::string share;
    std::string path;  // the parts after the share, joined by "/"
};

// Whether name is meant as a UNC name: it begins with "\\". Such a name is opened from a share
// or refused, never taken as a local path (a relative path "\\host/..." would otherwise name a
// folder called "\\host" below the current one).
bool meantAsUnc(std::string_view name);

// Splits a UNC name; nullopt when it is not \\host\share\file as above.
std::optional<UncPath> parseUnc(std::string_view name);

// The last part of the path: the file's own name.
std::string uncFileName(const UncPath& unc);
