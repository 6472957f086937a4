// The MIME types of the media files the player opens, for MPRIS' SupportedMimeTypes.
//
// Threads: any. The one-argument form reads the desktop's MIME database from disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Each extension's (without the dot, any case) types: a built-in table first, then those
// that globs2Text (the text of a shared-mime-info globs2 file) gives for "*.ext". In order of
// first mention, each once; extensions neither knows give nothing.
std::vector<std::string> mimeTypesForExtensions(const std::vector<std::string>& extensions,
                                                std::string_view globs2Text);

// The same with the globs2 files of the XDG data folders ($XDG_DATA_HOME, $XDG_DATA_DIRS).
std::vector<std::string> mimeTypesForExtensions(const std::vector<std::string>& extensions);
