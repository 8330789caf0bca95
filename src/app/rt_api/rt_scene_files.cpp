// Scene files of a session: reading headers without parsing, opening (replacing the scene) and
// importing (adding to it), and the search paths an opened scene names.

#include "rt_scene_files.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "rt_cameras.h"
#include "rt_session.h"
#include "rt_thread_state.h"
#include "vorn/archive.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/messages.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/threads.h"

namespace rt_scene_files {

namespace {
constexpr char kMagic[] = "//---tarvell:mzl:";
constexpr size_t kMagicLength = sizeof kMagic - 1;

bool ends_with_nocase(const char* path, const char* ending) {
    const size_t n = std::strlen(path), m = std::strlen(ending);
    if (n <= m) return false;
    for (size_t i = 0; i < m; ++i) {
        char a = path[n - m + i], b = ending[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

uint16_t u16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                                 (static_cast<unsigned char>(b[at + 1]) << 8));
}
uint32_t u32(const std::string& b, size_t at) {
    return u16(b, at) | (static_cast<uint32_t>(u16(b, at + 2)) << 16);
}

// The number after the second ":" of the first line, up to the next "-".
long header_number(const std::string& b) {
    const size_t first = b.find(':');
    if (first == std::string::npos) return -1;
    const size_t second = b.find(':', first + 1);
    if (second == std::string::npos) return -1;
    const size_t dash = b.find('-', second + 1);
    const std::string digits =
        b.substr(second + 1, dash == std::string::npos ? std::string::npos : dash - second - 1);
    return std::strtol(digits.c_str(), nullptr, 10);
}

// The line after the first line that starts with "/" (within the first 200 bytes) is checked for
// the import marker.
bool import_marker_within(const std::string& b, size_t limit) {
    const size_t end = std::min(limit, b.size());
    for (size_t i = 0; i + 1 < end; ++i)
        if ((b[i] == '\r' || b[i] == '\n') && b[i + 1] == '/')
            return b.compare(i + 1, 17, "//---import:mzl:1") == 0;
    return false;
}

// The import marker on one of the two lines that follow the first.
bool import_marker_next_lines(const std::string& b) {
    size_t at = 0;
    for (int line = 0; line < 2; ++line) {
        const size_t brk = b.find_first_of("\r\n", at);
        if (brk == std::string::npos) return false;
        at = brk + 1;
        if (b[brk] == '\r' && at < b.size() && b[at] == '\n') ++at;
        if (b.compare(at, 17, "//---import:mzl:1") == 0) return true;
    }
    return false;
}
}  // namespace

int read_header(const char* path, std::string& bytes, vornScene* scene) {
    bytes.clear();
    if (!path) return 4;
    FILE* f = vorn_fopen(scene, path, "rb");
    if (!f) return 4;
    char buffer[400];
    const size_t n = std::fread(buffer, 1, sizeof buffer, f);
    std::fclose(f);
    bytes.assign(buffer, n);
    if (n < 16) return 5;
    if (bytes.compare(0, kMagicLength, kMagic) != 0) return 12;
    return 0;
}

int format_version(const std::string& b) {
    struct Prefix {
        const char* text;
        int version;
    };
    static const Prefix prefixes[] = {
        {"//---tarvell:mzl:1", 1},   {"//---tarvell:mzl:2", 2},    {"//---tarvell:mzl:4", 3},
        {"//---tarvell:mzl:5", 4},   {"//---tarvell:mzl:6", 4},    {"//---tarvell:mzl:7", 5},
        {"//---tarvell:mzl:8", 6},   {"//---tarvell:mzl:9", 7},    {"//---tarvell:mzl:010", 8},
        {"//---tarvell:mzl:011", 9}, {"//---tarvell:mzl:012", 10}, {"//---tarvell:mzl:020", 11}};
    for (const Prefix& p : prefixes)
        if (b.compare(0, std::strlen(p.text), p.text) == 0) return p.version;
    return -1;
}

int header_check(const std::string& b, int version) {
    if (version == 11) {
        if (b.size() < 128) return 5;
        if (u32(b, 24) > 2) return 11;
        if (static_cast<unsigned char>(b[44]) & 0x4) return 15;
        return 0;
    }
    if (header_number(b) > 20) return 11;
    return import_marker_next_lines(b) ? 15 : 0;
}

int header_read(const char* path, unsigned* version, vornScene* scene) {
    std::string b;
    const int s = read_header(path, b, scene);
    if (s) return s;
    if (version) {
        const int v = format_version(b);
        *version = static_cast<unsigned>(v);
        if (v == 11) return 0;
    }
    if (header_number(b) > 20) return 11;
    return import_marker_within(b, 200) ? 15 : 0;
}

int version_get(const char* path, int* major, int* minor, vornScene* scene) {
    std::string b;
    const int s = read_header(path, b, scene);
    if (s) return s;
    const int v = format_version(b);
    if (v < 11) return 1;
    if (b.size() < 128) return 5;
    if (major) *major = u16(b, 40);
    if (minor) *minor = u16(b, 42);
    return 0;
}

std::vector<std::string> existing_paths(const std::vector<std::string>& paths) {
    auto exists = [](const std::string& p) {
        if (p.size() > 32677) return false;
        struct stat st;
        return ::stat(p.c_str(), &st) == 0;
    };
    std::vector<std::string> local;
    std::vector<std::pair<std::string, std::future<bool>>> network;
    // Network paths may take long to answer: all checks start before the first is awaited.
    for (const std::string& p : paths)
        if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\')
            network.emplace_back(p, std::async(std::launch::async, exists, p));
    for (const std::string& p : paths)
        if (!(p.size() >= 2 && p[0] == '\\' && p[1] == '\\') && exists(p)) local.push_back(p);
    for (auto& [p, f] : network)
        if (f.get()) local.push_back(p);
    return local;
}

}  // namespace rt_scene_files

using namespace rt_scene_files;

int rt_session::scene_file_header_read(const char* path, unsigned* version) {
    return header_read(path, version, links_.scene);
}

int rt_session::scene_file_version_get(const char* path, int* major, int* minor) {
    return version_get(path, major, minor, links_.scene);
}

void rt_session::add_path(const char* path, int flag) {
    if (links_.scene && path) vorn_add_path(links_.scene, path, flag);
}

int rt_session::archive_use(const char* archive, const char* text) {
    return vorn_archive_use(links_.scene, archive, text);
}

int rt_session::scene_header_check(const char* path) {
    std::string b;
    const int s = read_header(path, b, links_.scene);
    if (s) return s;
    const int v = format_version(b);
    links_.scene->options.format_version = v < 0 ? 0 : v;
    return header_check(b, v);
}

int rt_session::parse_results(bool ok, int error_before) {
    if (std::strcmp(links_.render->last_error_node(), "Unknown Node type") == 0) last_error_ |= 1u;
    if (std::strcmp(links_.render->last_error(), "Incorrect password") == 0) return 17;
    int code = 0;
    if (links_.render->scene_api()->error_get(&code) && code != error_before) return 10;
    return ok ? 0 : 9;
}

int rt_session::scene_open(const char* path) {
    if (!links_.scene || !links_.render || !path) return 4;
    std::string parse_path = path;
    if (ends_with_nocase(path, ".nsp")) {
        vorn_info("Opening archive file \"%s\"\n", path);
        vornArchive* archive = vorn_get_archive(links_.scene);
        if (!archive) {
            vorn_critical("Cannot open archives: \"%s\"\n", path);
            return 4;
        }
        const int n = vorn_archive_use(links_.scene, path, nullptr);
        if (n <= 0) {
            vorn_critical("Cannot open archive \"%s\"\n", path);
            return 4;
        }
        bool found = false;
        for (int i = 0; i < n && !found; ++i) {
            const char* name = archive->entry_name(i);
            if (!name) continue;
            vorn_warning("[%d] %s\n", i, name);
            if (ends_with_nocase(name, ".mzb")) {
                parse_path = name;
                found = true;
            }
        }
        if (!found) vorn_critical("Not a valid nsp file \"%s\"\n", path);
    }
    vornOptions& so = links_.scene->options;
    if (links_.options && links_.options->meter_scale != 0.0f) so.meter_scale = links_.options->meter_scale;
    const int s = scene_header_check(parse_path.c_str());
    if (so.format_version > 11) {
        so.format_version = version_major_;
        return 11;
    }
    if (s != 0) {
        so.format_version = version_major_;
        return s;
    }
    so.time_stamp = 0;
    if (so.format_version == 11) {
        std::string b;
        if (read_header(parse_path.c_str(), b, links_.scene) == 0 && b.size() >= 128)
            std::memcpy(&so.time_stamp, b.data() + 72, 8);
    }
    if (so.time_stamp == 0)
        so.time_stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    vornScene_api* api = links_.render->scene_api();
    api->writer_options(0x12000);
    int error_before = 0;
    api->error_get(&error_before);
    vorn_info("Begin parsing\n");
    vorn_begin_timing();
    std::free(scene_file_);
    scene_file_ = static_cast<char*>(std::malloc(parse_path.size() + 1));
    if (scene_file_) std::memcpy(scene_file_, parse_path.c_str(), parse_path.size() + 1);
    const bool ok = links_.render->parse(parse_path.c_str(), 0, so.format_version > 10, password_);
    if (ok) api->end_scene();
    so.format_version = version_major_;
    // The saved scene keeps the camera that was current under "last_active": it is current again.
    if (!init_options_.render_directly && ok)
        rt_cameras::initial_camera_activate(links_.environment_cell, links_.ray);
    vorn_end_timing(true);
    vorn_info("End of parsing\n");
    vorn_print_timing("parsing");
    if (links_.options) {
        std::vector<std::string> paths;
        for (uint64_t i = 0; i < links_.options->vorn_paths.count; ++i)
            if (links_.options->vorn_paths.items[i]) paths.emplace_back(links_.options->vorn_paths.items[i]);
        for (const std::string& p : existing_paths(paths)) add_path(p.c_str(), 0);
    }
    return parse_results(ok, error_before);
}

int rt_session::scene_import(const char* path) {
    if (!links_.scene || !links_.render || !path) return 4;
    const bool had_geometry = vorn_scene_has_geometry(links_.scene);
    const int engine = links_.options ? links_.options->render_engine : 0;
    vornOptions& so = links_.scene->options;
    const int s = scene_header_check(path);
    if (so.format_version > 11) {
        so.format_version = version_major_;
        return 11;
    }
    if (s != 0 && s != 15) {
        so.format_version = version_major_;
        return s;
    }
    std::string folder = path;
    size_t cut = folder.rfind('\\');
    if (cut == std::string::npos) cut = folder.rfind('/');
    if (cut != std::string::npos && cut + 1 < folder.size()) {
        folder.resize(cut + 1);
        vorn_add_path(links_.scene, folder.c_str(), 0);
    }
    vornScene_api* api = links_.render->scene_api();
    int error_before = 0;
    api->error_get(&error_before);
    if (s == 15) so.merge = 1;
    const bool ok = links_.render->parse(path, 0, so.format_version > 10, password_);
    if (ok) api->end_scene();
    so.merge = 0;
    so.format_version = version_major_;
    if (links_.options && links_.options->render_engine != engine) {
        if (!had_geometry && links_.state)
            links_.state->set_render_mode(links_.scene, false, -1, -1, false);
        else
            links_.options->render_engine = engine;
    }
    return parse_results(ok, error_before);
}
