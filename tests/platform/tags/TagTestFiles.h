// Whole files as bytes, for tag fixtures built at test time.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tagtest {

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace tagtest
