// Scene packages: a zip file read with zlib's raw inflate. Every count, size and offset read from
// the file is checked against the file before it is used.

#include "vorn/archive.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "scene_impl.h"
#include "scene_text.h"
#include "vorn/messages.h"
#include "vorn/scene.h"

namespace vorn::core {
namespace {

// Ceilings of what a package may claim, checked before anything is allocated: no entry of a real
// package comes near 1 GiB, and the whole package is read into memory.
constexpr uint64_t kMaxEntrySize = uint64_t{1} << 30;
constexpr uint64_t kMaxArchiveSize = uint64_t{1} << 32;
constexpr size_t kMaxEntries = 1 << 20;
// Deflate cannot expand data by more than about 1:1032; a claim beyond it is a lie.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr size_t kInflateChunk = 1 << 16;

uint16_t le16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                                 (static_cast<unsigned char>(b[at + 1]) << 8));
}
uint32_t le32(const std::string& b, size_t at) {
    return le16(b, at) | (static_cast<uint32_t>(le16(b, at + 2)) << 16);
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Entry names that could name something outside the package are refused.
bool safe_name(const std::string& n) {
    if (n.empty() || n[0] == '/' || n[0] == '\\' || (n.size() > 1 && n[1] == ':')) return false;
    size_t at = 0;
    while (at <= n.size()) {
        size_t end = n.find_first_of("/\\", at);
        if (end == std::string::npos) end = n.size();
        if (n.compare(at, end - at, "..") == 0 && end - at == 2) return false;
        at = end + 1;
    }
    return n.find('\0') == std::string::npos;
}

struct Entry {
    std::string name;
    uint16_t method = 0;
    uint64_t packed = 0, size = 0, offset = 0;
};

}  // namespace

class ZipArchive final : public vornArchive {
public:
    int entry_count() override { return static_cast<int>(entries_.size()); }
    bool is_open() override { return open_; }
    void close() override {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.clear();
        bytes_.clear();
        open_ = false;
    }
    bool has_entry(const char* name) override { return name && find(name) != nullptr; }
    const char* entry_name(int index) override {
        return index >= 0 && index < static_cast<int>(entries_.size()) ? entries_[index].name.c_str()
                                                                       : nullptr;
    }
    int64_t entry_size(const char* name) override {
        const Entry* e = name ? find(name) : nullptr;
        return e ? static_cast<int64_t>(e->size) : -1;
    }

    int use(const char* path) {
        close();
        // Only a regular file: a device or a FIFO would never end or block the reader.
        struct stat st {};
        if (!path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
            vorn_critical("Cannot open archive \"%s\": the file cannot be read\n", path ? path : "");
            return -1;
        }
        if (static_cast<uint64_t>(st.st_size) > kMaxArchiveSize) {
            vorn_critical("Cannot open archive \"%s\": file too large\n", path);
            return -1;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            vorn_critical("Cannot open archive \"%s\": the file cannot be read\n", path);
            return -1;
        }
        std::string bytes;
        bytes.reserve(static_cast<size_t>(st.st_size));
        bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() > kMaxArchiveSize) {
            vorn_critical("Cannot open archive \"%s\": file too large\n", path);
            return -1;
        }
        std::string why;
        std::vector<Entry> entries;
        if (!read_directory(bytes, entries, why)) {
            vorn_critical("Cannot open archive \"%s\": %s\n", path, why.c_str());
            return -1;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        bytes_.swap(bytes);
        entries_.swap(entries);
        open_ = true;
        return static_cast<int>(entries_.size());
    }

    bool read(const char* name, std::string& out) {
        std::lock_guard<std::mutex> lock(mutex_);
        const Entry* e = find(name);
        if (!e) return false;
        // Local header: signature, then name and extra lengths at 26 and 28.
        if (e->offset + 30 > bytes_.size() || le32(bytes_, e->offset) != 0x04034b50) return false;
        const uint64_t data = e->offset + 30 + le16(bytes_, e->offset + 26) + le16(bytes_, e->offset + 28);
        if (data > bytes_.size() || e->packed > bytes_.size() - data) return false;
        if (e->method == 0) {
            if (e->packed != e->size) return false;
            out.assign(bytes_, data, e->packed);
            return true;
        }
        if (e->method != 8) return false;
        // The output grows with the data that really comes out, never past the declared size: an
        // entry that inflates beyond its claim is damaged.
        out.clear();
        z_stream z{};
        if (inflateInit2(&z, -15) != Z_OK) return false;
        z.next_in = reinterpret_cast<Bytef*>(bytes_.data() + data);
        z.avail_in = static_cast<uInt>(e->packed);
        std::vector<char> chunk(kInflateChunk);
        int r = Z_OK;
        bool ok = true;
        while (r != Z_STREAM_END) {
            z.next_out = reinterpret_cast<Bytef*>(chunk.data());
            z.avail_out = static_cast<uInt>(chunk.size());
            r = inflate(&z, Z_NO_FLUSH);
            const size_t produced = chunk.size() - z.avail_out;
            if ((r != Z_OK && r != Z_STREAM_END) || out.size() + produced > e->size ||
                (r == Z_OK && produced == 0 && z.avail_in == 0)) {
                ok = false;
                break;
            }
            out.append(chunk.data(), produced);
        }
        ok = ok && out.size() == e->size;
        inflateEnd(&z);
        if (!ok) {
            out.clear();
            out.shrink_to_fit();
            vorn_error("Archive entry \"%s\" is damaged\n", e->name.c_str());
        }
        return ok;
    }

private:
    const Entry* find(const char* name) const {
        for (const Entry& e : entries_)
            if (e.name == name) return &e;
        const std::string l = lower(name);
        for (const Entry& e : entries_)
            if (lower(e.name) == l) return &e;
        return nullptr;
    }

    static bool read_directory(const std::string& b, std::vector<Entry>& out, std::string& why) {
        // The end record lies in the last 65,557 bytes.
        if (b.size() < 22) {
            why = "not a zip file";
            return false;
        }
        size_t end = std::string::npos;
        const size_t low = b.size() > 65557 ? b.size() - 65557 : 0;
        for (size_t at = b.size() - 22 + 1; at-- > low;)
            if (le32(b, at) == 0x06054b50) {
                end = at;
                break;
            }
        if (end == std::string::npos) {
            why = "not a zip file";
            return false;
        }
        const size_t count = le16(b, end + 10);
        const uint64_t dir_size = le32(b, end + 12), dir_at = le32(b, end + 16);
        if (count > kMaxEntries || dir_at > end || dir_size > end - dir_at) {
            why = "damaged directory";
            return false;
        }
        size_t at = dir_at;
        for (size_t i = 0; i < count; ++i) {
            if (at + 46 > end || le32(b, at) != 0x02014b50) {
                why = "damaged directory";
                return false;
            }
            Entry e;
            e.method = le16(b, at + 10);
            e.packed = le32(b, at + 20);
            e.size = le32(b, at + 24);
            const size_t name_length = le16(b, at + 28), extra = le16(b, at + 30), comment = le16(b, at + 32);
            e.offset = le32(b, at + 42);
            const uint32_t external = le32(b, at + 38);
            if (at + 46 + name_length + extra + comment > end) {
                why = "damaged directory";
                return false;
            }
            e.name = b.substr(at + 46, name_length);
            at += 46 + name_length + extra + comment;
            if (e.size > kMaxEntrySize) {
                why = "file too large (entry \"" + e.name + "\")";
                return false;
            }
            if (e.offset >= b.size() || e.packed > b.size() || (e.method == 0 && e.packed != e.size) ||
                (e.method == 8 && e.size > e.packed * kMaxDeflateRatio + 1024)) {
                why = "damaged entry \"" + e.name + "\"";
                return false;
            }
            if (!e.name.empty() && e.name.back() == '/') continue;  // folders
            // A symbolic link (Unix file type in the high half of the external attributes) names
            // something outside the package: its target is never read as data.
            if (((external >> 16) & 0xF000u) == 0xA000u) {
                vorn_warning("Archive entry \"%s\" is ignored (it is a symbolic link)\n", e.name.c_str());
                continue;
            }
            if (!safe_name(e.name)) {
                vorn_warning("Archive entry \"%s\" is ignored (its name leaves the package)\n",
                             e.name.c_str());
                continue;
            }
            out.push_back(std::move(e));
        }
        return true;
    }

    std::mutex mutex_;
    std::vector<Entry> entries_;
    std::string bytes_;
    bool open_ = false;
};

bool archive_read(vornScene* scene, const char* name, std::string& bytes) {
    if (!scene || !scene->impl || !scene->impl->archive || !name) return false;
    return static_cast<ZipArchive*>(scene->impl->archive.get())->read(name, bytes);
}

void archive_delete(vornArchive* archive) {
    delete static_cast<ZipArchive*>(archive);
}

}  // namespace vorn::core

int vornArchive::entry_count() {
    return 0;
}
bool vornArchive::is_open() {
    return false;
}
void vornArchive::close() {}
bool vornArchive::has_entry(const char*) {
    return false;
}
const char* vornArchive::entry_name(int) {
    return nullptr;
}
int64_t vornArchive::entry_size(const char*) {
    return -1;
}

vornArchive* vorn_get_archive(vornScene* scene) {
    if (!scene || !scene->impl) return nullptr;
    auto& slot = scene->impl->archive;
    if (!slot) slot.reset(new vorn::core::ZipArchive);
    return slot.get();
}

int vorn_archive_use(vornScene* scene, const char* archive, const char*) {
    vornArchive* a = vorn_get_archive(scene);
    if (!a || !archive) return -1;
    return static_cast<vorn::core::ZipArchive*>(a)->use(archive);
}

FILE* vorn_fopen(vornScene* scene, const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    if (std::strchr(mode, 'r') && !std::strchr(mode, '+')) {
        std::string bytes;
        if (vorn::core::archive_read(scene, path, bytes)) {
            FILE* f = ::fmemopen(nullptr, bytes.size() + 1, "w+");
            if (!f) return nullptr;
            if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
                std::fclose(f);
                return nullptr;
            }
            std::rewind(f);
            return f;
        }
    }
    return std::fopen(path, mode);
}

FILE* vorn_fopen_path(const char* path, const char* mode) {
    if (!path || !*path || !mode || !*mode) return nullptr;
    return std::fopen(path, mode);
}

FILE* vorn_fopen(const vornScene& scene, const char* path, const char* mode) {
    // Reading the package does not change the scene; the pointer form takes it as non-const.
    return vorn_fopen(const_cast<vornScene*>(&scene), path, mode);
}

void vorn_fclose(const vornScene&, FILE* file) {
    if (file) std::fclose(file);
}

namespace {

struct SystemPaths {
    std::mutex mutex;
    std::vector<std::string> folders;
    std::vector<const char*> list;  // null-ended views of folders
};

SystemPaths& system_paths() {
    static SystemPaths paths;
    return paths;
}

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int fill(char* buffer, int size, const std::string& path) {
    if (path.size() + 1 > static_cast<size_t>(size)) return 0;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return 1;
}

}  // namespace

int vorn_fpath(const vornScene& scene, const char* name, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    std::memset(buffer, 0, static_cast<size_t>(size));
    if (!name || !*name) return 0;
    vornScene* s = const_cast<vornScene*>(&scene);
    if (is_regular_file(name)) return fill(buffer, size, name);
    if (vornArchive* archive = vorn_get_archive(s); archive && archive->is_open() && archive->has_entry(name))
        return fill(buffer, size, name);
    if (name[0] != '/') {
        for (int i = 0, n = vorn_get_path_count(s); i < n; ++i) {
            const char* dir = vorn_get_path(s, i);
            if (!dir || !*dir) continue;
            std::string candidate = dir;
            if (candidate.back() != '/') candidate += '/';
            candidate += name;
            if (is_regular_file(candidate)) return fill(buffer, size, candidate);
        }
    }
    SystemPaths& paths = system_paths();
    std::lock_guard<std::mutex> lock(paths.mutex);
    return paths.folders.empty() ? 0 : 2;
}

const char* const* vorn_get_system_paths(const vornScene&) {
    SystemPaths& paths = system_paths();
    std::lock_guard<std::mutex> lock(paths.mutex);
    return paths.folders.empty() ? nullptr : paths.list.data();
}

void vorn_set_system_paths(const char* const* folders, int count) {
    SystemPaths& paths = system_paths();
    std::lock_guard<std::mutex> lock(paths.mutex);
    paths.folders.clear();
    paths.list.clear();
    for (int i = 0; folders && i < count; ++i)
        if (folders[i] && *folders[i]) paths.folders.emplace_back(folders[i]);
    for (const auto& f : paths.folders) paths.list.push_back(f.c_str());
    paths.list.push_back(nullptr);
}
