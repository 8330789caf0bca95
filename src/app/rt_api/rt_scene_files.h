#pragma once
// Scene-file headers as the session reads them before opening a scene.

#include <string>
#include <vector>

struct vornScene;

namespace rt_scene_files {

// Up to 400 bytes of the file: 0, or 4 (cannot open), 5 (under 16 bytes), 12 (no scene prefix).
// With a scene, a name of an entry of its package reads that entry.
int read_header(const char* path, std::string& bytes, vornScene* scene = nullptr);
// The format version the header's version text selects (1..11), -1 when unknown.
int format_version(const std::string& bytes);
// 0, 5, 11 (newer than this program reads) or 15 (an import file) for a read header.
int header_check(const std::string& bytes, int version);
int header_read(const char* path, unsigned* version, vornScene* scene = nullptr);
int version_get(const char* path, int* major, int* minor, vornScene* scene = nullptr);
// The paths that exist: local ones in order, then network ones ("\\\\...", checked in parallel).
std::vector<std::string> existing_paths(const std::vector<std::string>& paths);

}  // namespace rt_scene_files
