#pragma once
// Message functions of the renderer core. Texts are printf-style and end in "\n".
// Levels, most important first; a message is shown when its level is at most the verbosity,
// and critical messages are always shown.

#include <cstdarg>
#include <cstdint>

#include "vorn/types.h"

enum vornMessage_level : int {
    VORN_MSG_CRITICAL = 0,
    VORN_MSG_ERROR = 1,
    VORN_MSG_WARNING = 2,
    VORN_MSG_IMPORTANT = 3,
    VORN_MSG_INFO = 4,
    VORN_MSG_NOTE = 5,
    VORN_MSG_VNOTE = 6,  // verbose note
};

VORN_API void vorn_critical(const char* format, ...) __attribute__((format(printf, 1, 2)));
VORN_API void vorn_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
VORN_API void vorn_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
VORN_API void vorn_important(const char* format, ...) __attribute__((format(printf, 1, 2)));
VORN_API void vorn_info(const char* format, ...) __attribute__((format(printf, 1, 2)));
VORN_API void vorn_note(const char* format, ...) __attribute__((format(printf, 1, 2)));
VORN_API void vorn_vnote(const char* format, ...) __attribute__((format(printf, 1, 2)));
VORN_API void vorn_message(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
VORN_API void vorn_vmessage(int level, const char* format, va_list args);

// The name vorn_info is also a query (two overloads, told apart by their first argument):
//  - vorn_info(scene, 3): the low 32 bits are the renderer's thread count.
//  - vorn_info(ray, 512, out): the scene bounds as six doubles (minimum xyz, maximum xyz).
//  - vorn_info(ray, 1, out): the camera's pixel matrix (a vornMatrix, vorn_camera_pixel_matrix).
//  - vorn_info(scene, 1, out): the same matrix for code that has no ray (a GPU back end, say).
// Unknown queries return 0.
enum : int { VORN_INFO_CAMERA_MATRIX = 1, VORN_INFO_THREADS = 3, VORN_INFO_BOUNDS = 512 };
VORN_API uint64_t vorn_info(vornScene* scene, int query);
VORN_API int vorn_info(vornRay* ray, int query, void* out);
VORN_API int vorn_info(vornScene* scene, int query, void* out);

// Process-wide verbosity (default VORN_MSG_INFO).
VORN_API void vorn_set_verbosity(int16_t level);
VORN_API int16_t vorn_get_verbosity();

// A hook receives every message that passes the verbosity (text without level prefix) instead of
// the standard error stream. Null restores the stream. Used by tests and the program's own log.
using vornMessage_hook = void (*)(int level, const char* text, void* user);
VORN_API void vorn_set_message_hook(vornMessage_hook hook, void* user);

// Copies shown messages into a log file as well ("vantor.log" when the session asks for it);
// null closes it. Returns false when the file cannot be opened.
VORN_API bool vorn_log_file_set(const char* path);

// Application mode text ("Setup", "Rendering", ...), shown as a note and kept for queries.
VORN_API void vorn_mode_set(vornScene* scene, const char* text);
