// Paths as URIs and back, for MPRIS (xesam:url, OpenUri) and for handing a file to a running
// player: local paths as file:// URIs, \\host\share\path as smb://host/share/path.
// Byte-exact: every byte outside the unreserved set is percent-encoded, so file names that are
// not UTF-8 survive the trip.
#pragma once

#include <optional>
#include <string>

// The URI of an absolute local path or of a \\host\share\... path.
std::string uriForPath(const std::string& absoluteOrUncPath);

// The local path of a file:// URI (host empty or "localhost"), or the \\host\share\path of an
// smb:// URI that names at least a share; nothing for any other URI.
std::optional<std::string> pathForUri(const std::string& uri);

// Whether path is a \\host\share\... path.
bool isUncPath(const std::string& path);
