// The bytes of an element (a media file) as the engines read them. libmpv never sees a path:
// it reads through a stream callback backed by one of these, so that a name from elsewhere can
// only ever reach a local regular file or an SMB share.
//
// Threads: a reader is used by one engine thread at a time; different readers are independent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mci/mci.h"

class ElementReader {
  public:
    virtual ~ElementReader() = default;
    // Reads up to size bytes; returns the count, 0 at the end, -1 on error.
    virtual int64_t read(char* buffer, uint64_t size) = 0;
    // Moves to an absolute offset; returns the new offset or a negative value on error.
    virtual int64_t seek(int64_t offset) = 0;
    // Total size in bytes, or a negative value when unknown.
    virtual int64_t size() = 0;
};

// A UNC name (\\HOST\SHARE\path) opened over SMB as a guest. On failure returns null and sets
// error to an MCIERR_ code.
std::unique_ptr<ElementReader> openUncElement(const std::string& unc, MCIERROR& error);

// The host of UNC name `unc` is reached through `address` (the address the name came from) when
// its name cannot be looked up; an empty address forgets it. Anything but a UNC name is ignored.
void setUncElementSource(const std::string& unc, const std::string& address);
