// Edits of a mimeapps.list file (the freedesktop MIME applications associations) that leave
// everything else in it as the user or other programs wrote it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

using MimeDefault = std::pair<std::string, std::string>;  // MIME type, desktop file id

// Sets each MIME type's default application in the [Default Applications] group of the file's
// text. A type that the group holds already is replaced on its own line; the others are added,
// in the order given, after the group's last entry; the group is added at the end when missing.
// Every other line (other groups, comments, other keys, blank lines) stays exactly as it was.
std::string setDefaultApplications(std::string_view text, const std::vector<MimeDefault>& defaults);
