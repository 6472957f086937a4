// Reading an element named by a UNC path (\\HOST\SHARE\path) from an SMB share, as a guest.
//
// A UNC name may come from a LAN peer: it is parsed by the shared grammar (platform/base) and
// refused before any network traffic when it is not \\host\share\file.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "mci/ElementReader.h"
#include "platform/base/UncPath.h"

// The URL of `p` on server `host` (a name or an address), escaped as below.
std::string smbUrl(const UncPath& p, const std::string& host);

// \\HOST\SHARE\a\b.mp3 -> smb://HOST/SHARE/a/b.mp3, or empty when unc is refused. libsmbclient
// decodes %xx and cuts options at the last "?", so "%" becomes "%25" and "?" becomes "%3F";
// every other byte (blanks, UTF-8) stays as it is.
std::string uncToSmbUrl(const std::string& unc);

// The address to use for `name` when it does not resolve on this machine, typically the address
// a peer's answer came from (its computer name may be unknown to the local resolver). An empty
// address removes the entry. Names compare without case. Safe to call from any thread.
void setUncHostFallback(const std::string& name, const std::string& address);

struct SmbOpenOptions {
    // Beats the registry of setUncHostFallback when not empty; an IPv4 address.
    std::string fallbackAddress;
    // Resolves a host name to an IPv4 address; empty means the system resolver.
    std::function<std::optional<std::string>(const std::string&)> lookup;
    // The longest a name look-up may hold the caller (a window opening the path, say).
    std::chrono::milliseconds lookupTimeout{2000};
    // Bounds the TCP connection to port 445, and then each request to the server.
    std::chrono::milliseconds connectTimeout{3000};
    std::chrono::milliseconds responseTimeout{4000};
};

// Where to connect for `host`: the host itself when it is an IPv4 address, else the fallback
// (options, then registry: the address a peer answered from, known to reach it), else its first
// IPv4 address from the resolver, else the name as it is, left to libsmbclient's own NetBIOS name
// resolution. Waits at most lookupTimeout for the resolver.
std::string smbConnectHost(const std::string& host, const SmbOpenOptions& options = {});

// Opens a UNC element read-only over libsmbclient as user "guest" with an empty password,
// Kerberos off, on a libsmbclient context of its own. Blocks the calling thread for at most
// about connectTimeout + a few responseTimeouts when the host is known by address. On failure
// returns null and sets error: MCIERR_FILE_NOT_FOUND (refused name, unreachable host, missing
// share or file, access denied, not a regular file) or MCIERR_OUT_OF_MEMORY.
// Threads: any; libsmbclient is not thread-safe here, so the libsmbclient calls of all readers
// (open, read, seek, close) take turns on one process-wide lock, each bounded by responseTimeout.
std::unique_ptr<ElementReader> openSmbElement(const std::string& unc, MCIERROR& error,
                                              const SmbOpenOptions& options = {});
