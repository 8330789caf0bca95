#pragma once
// The project file (".vuo"): the magic "VUO2FILE" with a zero byte, an int32 format version and
// typed, length-prefixed blocks. Block type 0 holds the scene, type 2 (written after it, only when a
// kind of result other than the render type has a colour range of its own) every kind's colour
// range, type 1 (last, only when the project has a sensor-point file) the sensor points; other
// types are skipped.

#include <QString>
#include <cstdint>

class scene;

namespace project_file {

constexpr std::int32_t current_version = 1002;
constexpr std::int32_t oldest_version = 9;

// Loads the file into the scene (may be null: the container is only checked). False when the file
// cannot be opened, is not a project file of a known version, is cut short, or a scene block does
// not parse, or holds a number that is not finite or larger than largest_stored_number; the
// scene then holds what was read up to the failure. `error`, when given, gets the reason.
bool read(const QString& path, scene* target, QString* error = nullptr);

// No coordinate, length or angle of a building comes near this (metres, degrees).
constexpr double largest_stored_number = 1.0e7;

// Writes the container with the scene's block (none for a null scene). The file is replaced
// atomically: on any failure the old file stays as it was and the result is false.
bool write(const QString& path, const scene* source);

// Re-finds the file paths of the imported model's materials after a project was moved.
void resolve_material_paths(const QString& project_path, scene* target);

// Looks for a file that is not where the path says: in the program's "tex" and "bsdf" folders,
// beside the reference file and in its "model" folder. The path is replaced when it is found.
bool locate_file(const QString& reference_path, QString& path);

bool accept_if_exists(const QString& candidate, QString& path);

}  // namespace project_file
