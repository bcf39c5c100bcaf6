#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// A file's bytes exactly as they lie on the disk; empty for a file that cannot be read.
inline std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Writes bytes as they are, over whatever stood at path.
inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
