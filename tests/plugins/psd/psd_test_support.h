#pragma once
// Helpers of the PSD tests: scratch files, whole-file bytes, big-endian reads, ImageMagick.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace psd_test {

inline std::filesystem::path scratch(const std::string& name) {
    const auto folder = std::filesystem::temp_directory_path() / ("psd_tests_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return folder / name;
}

inline std::string bytes_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline uint32_t be32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
           static_cast<unsigned char>(b[at + 3]);
}
inline uint16_t be16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) << 8 |
                                 static_cast<unsigned char>(b[at + 1]));
}
inline uint64_t be64(const std::string& b, size_t at) {
    return uint64_t{be32(b, at)} << 32 | be32(b, at + 4);
}

// ImageMagick's convert (the real one, whatever else the path holds).
inline int convert(const std::string& arguments) {
    const std::string command = "/usr/bin/convert " + arguments + " > /dev/null 2>&1";
    return std::system(command.c_str());
}

// One line of ImageMagick's text output for the pixel at (x, y) of the file.
inline std::string pixel_text(const std::string& file, int x, int y) {
    const auto out = scratch("pixel.txt");
    convert("'" + file + "' -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) + " -depth 8 txt:'" +
            out.string() + "'");
    std::ifstream in(out);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    return last;
}

}  // namespace psd_test
