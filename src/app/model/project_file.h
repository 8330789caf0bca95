#pragma once
// The project file (".vuo"): the magic "VUO2FILE" with a zero byte, an int32 format version and
// typed, length-prefixed blocks. Block type 0 holds the scene; type 1 (only when the project has
// sensor points) the sensor points it holds; type 2 (only when a kind of result other than the
// render type has a colour range of its own) every kind's colour range; type 3 (only when some
// have one) the colours the views paint for the imported model's materials; other types are
// skipped. Each known type appears once, and each known block holds nothing after its last record
// (the scene block of versions before 1001, which older programs wrote, is not held to that). The blocks
// beside the scene's are written before it, so that a file cut anywhere lacks its scene block or is cut
// inside a block, and is refused; they are read in either order.

#include <QString>
#include <cstdint>

#include "binary_stream.h"
#include "project_file_search.h"

class scene;

namespace project_file {

constexpr std::int32_t current_version = 1002;
constexpr std::int32_t oldest_version = 9;

// What a read does with the project's weather file: read it (the window, whose tool boxes and
// simulations use it), or keep only its path (command modes that never use the weather).
enum class weather_file { read, keep_path };

// Loads the file into the scene (may be null: the container is only checked). False when the file
// cannot be opened, is not a project file of a known version, is cut short, holds no scene block,
// a block does not parse or holds bytes after its last record, a known block type appears twice,
// a block holds a number that is not finite or larger than largest_stored_number, or holds sensor
// points or colour ranges in a layout this program does not read; the scene then holds what was
// read up to the failure. `error`, when given, gets the reason: the file, and what is damaged or
// where it is cut.
bool read(const QString& path, scene* target, QString* error = nullptr,
          weather_file weather = weather_file::read);

// No coordinate, length or angle of a building comes near this (metres, degrees).
constexpr double largest_stored_number = largest_project_number;
// No surveyed position of a model's origin comes near this, in the model's units (millimetres
// included), nor its scale to the units of its file.
constexpr double largest_model_offset = 1.0e12;

// Writes the container with the scene's block (none for a null scene). The file is replaced
// atomically: on any failure (running short of memory included: nothing is thrown) the old file
// stays as it was and the result is false; `error`, when given, gets the reason (without the
// file's name, which the caller adds).
bool write(const QString& path, const scene* source, QString* error = nullptr);

// What tells that a file on disk is still the one a program read or wrote: its device and inode,
// size and time of last modification (nothing of a missing file).
struct disk_stamp {
    bool exists = false;
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modified_ns = 0;
    bool operator==(const disk_stamp&) const = default;
};
disk_stamp stamp_of(const QString& path);
// The reason a save over a project that another program changed is refused.
QString changed_on_disk();
// The same, with `unchanged` (when not null) the stamp of the file as it was opened or last
// saved: a file on disk that no longer bears it (another program saved it meanwhile) is not
// written over, the result is false and `error` is changed_on_disk().
bool write(const QString& path, const scene* source, QString* error, const disk_stamp* unchanged);

// Re-finds the file paths of the imported model's materials after a project was moved.
void resolve_material_paths(const QString& project_path, scene* target);

}  // namespace project_file
