// Files of the host written and read whole, byte for byte, by the tests of
// the systems' file layers.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace dudi::test {

inline void put(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string contentOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace dudi::test
