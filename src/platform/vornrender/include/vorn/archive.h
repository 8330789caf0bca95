#pragma once
// Scene packages (".nsp"): a zip archive whose entries the scene reads by name. Entries are read
// into memory; nothing is unpacked onto the disk.

#include <cstdio>

#include "vorn/types.h"

// The archive of a scene. Slot 0 is an operation, so there is no virtual destructor: the scene
// owns its archive.
class VORN_API vornArchive {
public:
    virtual int entry_count();                     // 0
    virtual bool is_open();                        // 1
    virtual void close();                          // 2
    virtual bool has_entry(const char* name);      // 3: exact name, or the same without regard to case
    virtual const char* entry_name(int index);     // 4: null past the end
    virtual int64_t entry_size(const char* name);  // 5: -1 when there is no such entry
};

// The scene's archive object (made on first use), or null without a scene.
VORN_API vornArchive* vorn_get_archive(vornScene* scene);
// Opens the zip file as the scene's archive: the number of entries, 0 or less on failure (with a
// message naming the file and the reason). text is kept for callers.
VORN_API int vorn_archive_use(vornScene* scene, const char* archive, const char* text);
// Opens a file for reading or writing; in reading modes a name that is an entry of the scene's
// archive opens that entry (a read-only copy in memory). Null when neither exists.
VORN_API FILE* vorn_fopen(vornScene* scene, const char* path, const char* mode);
// Opens a file of the file system (no package entry) with the standard modes; null when the
// path is empty or the file cannot be opened.
VORN_API FILE* vorn_fopen_path(const char* path, const char* mode);

// The same for callers that hold the scene by reference (a read-only use of the scene).
VORN_API FILE* vorn_fopen(const vornScene& scene, const char* path, const char* mode);
// Closes a file of vorn_fopen (package entries included); null is ignored.
VORN_API void vorn_fclose(const vornScene& scene, FILE* file);

// Resolves a file name into buffer (size bytes, zeroed first): 1 when the name exists as given,
// as an entry of the scene's package or in one of the scene's search paths (the path is then in
// the buffer); 2 when it was not found there and only the system paths may hold it (the buffer
// is empty); 0 when it cannot be found or does not fit.
VORN_API int vorn_fpath(const vornScene& scene, const char* name, char* buffer, int size);
// The system folders (a core setting, none by default) as a null-ended list, or null when none
// are set. The list stays valid until the next vorn_set_system_paths.
VORN_API const char* const* vorn_get_system_paths(const vornScene& scene);
// Sets the system folders (count texts; 0 clears them).
VORN_API void vorn_set_system_paths(const char* const* folders, int count);
