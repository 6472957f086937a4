// Reading the small per-user and desktop files the player looks at (mimeapps.list, desktop
// entries, the MIME globs). Anyone may put a FIFO, a device or a huge sparse file at such a path:
// reading one must neither wait for a writer that never comes nor take memory without end.
#pragma once

#include <cstddef>
#include <string>

enum class SmallFileStatus {
    Read,        // contents holds the whole file
    Missing,     // no file there (contents empty)
    NotRegular,  // a FIFO, a device, a socket or a folder: not opened for reading
    TooLarge,    // larger than the bound: nothing read
    Failed,      // the system refused (error says why)
};

struct SmallFileRead {
    SmallFileStatus status;
    int error = 0;  // the errno value for Failed (EISDIR, EFBIG... for the others)
};

// Reads the regular file at path whole into contents when it holds at most maxBytes bytes.
// Opening never blocks, whatever the path names.
SmallFileRead readSmallFile(const std::string& path, std::size_t maxBytes, std::string& contents);
