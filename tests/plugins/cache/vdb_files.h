/*
 * Gives the cache tests a folder that lives as long as its object, whole-file reading and writing,
 * a zip archive built in memory and a filter over captured messages. A typical path writes a
 * volume into a TempDir, reads it back with readAll, wraps the bytes with storedZip and writes the
 * package into the same folder.
 */
#pragma once
// Small helpers of the cache tests: a private folder, a scene package of stored entries and the
// text of messages at one level.

#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "vorn_test_support.h"

namespace cache_test {

// Owns its folder and deletes it with its contents at the end; copying is forbidden because two
// owners would remove the same folder.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorncache_test_XXXXXX").string();
        // mkdtemp replaces the X's in place, so the pattern holds the real path afterwards; on
        // failure path_ stays empty and the destructor removes nothing.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before its path is returned.
        std::ofstream(file(name), std::ios::binary) << bytes;
        return file(name);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A zip file of stored (uncompressed) entries.
inline std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    auto le16 = [](uint16_t v) { return std::string{char(v & 0xff), char(v >> 8)}; };
    auto le32 = [](uint32_t v) {
        return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
    };
    std::string body, directory;
    for (const auto& [name, data] : entries) {
        // Taken before the entry is appended: the directory must point at the start of the local
        // header.
        const uint32_t offset = uint32_t(body.size());
        const uint32_t crc =
            uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
        const uint32_t size = uint32_t(data.size());
        // The size appears twice, as compressed and as plain size, which are equal for a stored
        // entry.
        body += le32(0x04034b50) + le16(20) + le16(0) + le16(0) + le32(0) + le32(crc) + le32(size) +
                le32(size) + le16(uint16_t(name.size())) + le16(0) + name + data;
        directory += le32(0x02014b50) + le16(0x031e) + le16(20) + le16(0) + le16(0) + le32(0) + le32(crc) +
                     le32(size) + le32(size) + le16(uint16_t(name.size())) + le16(0) + le16(0) + le16(0) +
                     le16(0) + le32(0x81A4u << 16) + le32(offset) + name;
    }
    return body + directory + le32(0x06054b50) + le16(0) + le16(0) + le16(uint16_t(entries.size())) +
           le16(uint16_t(entries.size())) + le32(uint32_t(directory.size())) + le32(uint32_t(body.size())) +
           le16(0);
}

// Messages of one level, in order.
inline std::vector<std::string> at(vorn_test::MessageCapture& capture, int level) {
    std::vector<std::string> out;
    for (const auto& [l, text] : capture.messages())
        if (l == level) out.push_back(text);
    return out;
}

}  // namespace cache_test
