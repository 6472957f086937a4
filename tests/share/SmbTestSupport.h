// Folders, files and an independent SMB client (smbclient) for tests against the private smbd.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "share/RunProgram.h"

namespace smbtest {

namespace fs = std::filesystem;

inline std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// A fresh folder that the server's guest account may read: guests map to "nobody".
inline fs::path freshFolder(const std::string& name) {
    std::string root = env("VURO_TEST_RUNTIME");
    fs::path dir = fs::path(root.empty() ? fs::temp_directory_path().string() : root) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    chmod(dir.c_str(), 0755);
    return dir;
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    chmod(path.parent_path().c_str(), 0755);
    std::ofstream(path, std::ios::binary) << bytes;
    chmod(path.c_str(), 0644);
}

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bytes that differ at every position, so a misplaced block cannot go unnoticed.
inline std::string pattern(size_t size, unsigned seed) {
    std::string s(size, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// smbclient as a guest on the loopback server; commands go in -c, never through a shell.
inline ProgramResult smbclient(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"smbclient", "-N"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, std::chrono::seconds(20));
}

// Fetches `file` from //127.0.0.1/<share> into `to`; true when smbclient succeeded.
inline bool fetch(const std::string& share, const std::string& file, const fs::path& to) {
    fs::remove(to);
    auto r =
        smbclient({"//127.0.0.1/" + share, "-c", "get \"" + file + "\" \"" + to.string() + "\""});
    return r.ok() && fs::exists(to);
}

// The share list as smbclient prints it for scripts: "Disk|NAME|remark" lines.
inline std::string shareList() { return smbclient({"-L", "//127.0.0.1", "-g"}).out; }

}  // namespace smbtest
