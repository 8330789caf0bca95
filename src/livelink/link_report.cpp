// Reporting of the live link: printf-style reports at ten levels, handed to the current
// reporter, gated by the verbosity and copied into an optional log file.

#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <ctime>

#include "link_runtime.h"

namespace {

constexpr size_t kBuffer = 4096;
constexpr size_t kFileName = 256;
constexpr int kMachineVerbosity = 99;

int g_verbosity = 2;
char g_file[kFileName] = "";
int g_line = -1;
FILE* g_log = nullptr;
bool g_warnings = true;
vornErrorHook g_error_hook = nullptr;
vornLock* g_report_lock = nullptr;
vornReporter* g_current = nullptr;
vornReporter* g_default = nullptr;
// A silent reporter the layer made itself (released when replaced by another).
vornReporter* g_own_silent = nullptr;

struct ReportGuard {
    ReportGuard() { vorn_lock_enter(g_report_lock); }
    ~ReportGuard() { vorn_lock_leave(g_report_lock); }
    ReportGuard(const ReportGuard&) = delete;
    ReportGuard& operator=(const ReportGuard&) = delete;
};

// Console colours of the reports where standard output is a terminal.
enum class Colour { magenta, red, blue, green };

void write_coloured(Colour colour, const char* text) {
    static const bool terminal = isatty(STDOUT_FILENO) != 0;
    if (!terminal) {
        std::fputs(text, stdout);
        return;
    }
    const char* code = "";
    switch (colour) {
        case Colour::magenta:
            code = "\033[95m";
            break;
        case Colour::red:
            code = "\033[91m";
            break;
        case Colour::blue:
            code = "\033[94m";
            break;
        case Colour::green:
            code = "\033[32m";
            break;
    }
    std::fputs(code, stdout);
    std::fputs(text, stdout);
    std::fputs("\033[0m", stdout);
}

void format(char (&out)[kBuffer], const char* format, va_list arguments) {
    std::vsnprintf(out, kBuffer, format, arguments);
}

void log_copy(const char* text) {
    if (g_log) std::fprintf(g_log, "%s", text);
}

bool located() {
    return g_line >= 0;
}

// "Warning: %s" or "Warning: %.32s:%d: %s" (likewise for errors; info has no word). Texts are
// cut at the buffer by design.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
void with_location(char (&out)[kBuffer], const char* word, const char* message) {
    if (located())
        std::snprintf(out, kBuffer, "%s%.32s:%d: %s", word, g_file, g_line, message);
    else
        std::snprintf(out, kBuffer, "%s%s", word, message);
}
#pragma GCC diagnostic pop

void release_own_silent_unless(vornReporter* keep) {
    if (g_own_silent && g_own_silent != keep && g_own_silent != g_default) {
        delete g_own_silent;
    }
    if (g_own_silent != keep) g_own_silent = nullptr;
}

}  // namespace

#define VORN_FORMAT_MESSAGE(buffer)             \
    char buffer[kBuffer];                       \
    do {                                        \
        va_list arguments;                      \
        va_start(arguments, format_text);       \
        format(buffer, format_text, arguments); \
        va_end(arguments);                      \
    } while (0)

// ---- reporters ----

void vornConsoleReporter::message(const char* text) {
    std::fputs(text, stdout);
}
void vornConsoleReporter::warning(const char* text) {
    write_coloured(Colour::magenta, text);
}
void vornConsoleReporter::error(const char* text) {
    write_coloured(Colour::red, text);
}
void vornConsoleReporter::info(const char* text) {
    std::fputs(text, stdout);
}
void vornConsoleReporter::note(const char* text) {
    write_coloured(Colour::blue, text);
}
void vornConsoleReporter::critical(const char* text) {
    write_coloured(Colour::red, text);
}
void vornConsoleReporter::fatal(const char* text) {
    write_coloured(Colour::red, text);
}
void vornConsoleReporter::plain(const char* text) {
    std::fputs(text, stdout);
}

namespace {
void machine_line(const char* prefix, const char* text) {
    std::fprintf(stdout, "%s%s\n", prefix, text);
    std::fflush(stdout);
}
}  // namespace

void vornMachineReporter::warning(const char* text) {
    machine_line("w: ", text);
}
void vornMachineReporter::error(const char* text) {
    machine_line("e: ", text);
}
void vornMachineReporter::critical(const char* text) {
    machine_line("e: ", text);
}
void vornMachineReporter::fatal(const char* text) {
    machine_line("e: ", text);
}
void vornMachineReporter::status(const char* text) {
    machine_line("m: ", text);
}
void vornMachineReporter::progress(float fraction) {
    std::fprintf(stdout, "p: %.2f\n", static_cast<double>(fraction) * 100.0);
    std::fflush(stdout);
}

// ---- start and stop ----

void vorn_report_start() {
    g_verbosity = 2;
    g_report_lock = vorn_lock_new();
    g_log = nullptr;
    g_warnings = true;
    g_default = new vornConsoleReporter;
    g_current = g_default;
}

void vorn_report_stop() {
    g_log = nullptr;
    vorn_lock_delete(g_report_lock);
    g_report_lock = nullptr;
    release_own_silent_unless(nullptr);
    delete g_default;
    g_default = nullptr;
    g_current = nullptr;
}

void vorn_link_detail::report_lock_reset() {
    if (g_report_lock) vorn_lock_reset(g_report_lock);
}

// ---- reports ----

void vorn_report_message(const char* format_text, ...) {
    if (g_verbosity < 1 && !g_log) return;
    VORN_FORMAT_MESSAGE(text);
    ReportGuard guard;
    if (g_verbosity >= 1 && g_current) g_current->message(text);
    log_copy(text);
}

void vorn_report_warning(const char* format_text, ...) {
    if (!g_warnings) return;
    VORN_FORMAT_MESSAGE(message);
    ReportGuard guard;
    char text[kBuffer];
    with_location(text, "Warning: ", message);
    if (g_verbosity >= 1 && g_current) g_current->warning(text);
    log_copy(text);
}

int vorn_report_error(const char* format_text, ...) {
    VORN_FORMAT_MESSAGE(message);
    char text[kBuffer];
    {
        ReportGuard guard;
        with_location(text, "Error: ", message);
        if (g_current) g_current->error(text);
        log_copy(text);
    }
    return g_error_hook ? g_error_hook(text) : 0;
}

void vorn_report_info(const char* format_text, ...) {
    if (!g_log) return;
    VORN_FORMAT_MESSAGE(message);
    ReportGuard guard;
    char text[kBuffer];
    with_location(text, "", message);
    if (g_verbosity >= 3 && g_current) g_current->info(text);
    log_copy(text);
}

void vorn_report_debug(const char* format_text, ...) {
    if (g_verbosity < 2) return;
    VORN_FORMAT_MESSAGE(text);
    {
        ReportGuard guard;
        if (g_current) g_current->info(text);
    }
    if (g_verbosity >= 4) log_copy(text);
}

void vorn_report_note(const char* format_text, ...) {
    if (g_verbosity < 3) return;
    VORN_FORMAT_MESSAGE(text);
    ReportGuard guard;
    if (g_current)
        g_current->note(text);
    else
        write_coloured(Colour::blue, text);
    if (g_verbosity >= 4) log_copy(text);
}

void vorn_report_critical(const char* format_text, ...) {
    VORN_FORMAT_MESSAGE(text);
    ReportGuard guard;
    if (g_current) g_current->critical(text);
    log_copy(text);
}

void vorn_report_fatal(const char* format_text, ...) {
    VORN_FORMAT_MESSAGE(text);
    ReportGuard guard;
    if (g_current) g_current->fatal(text);
    log_copy(text);
}

void vorn_report_plain(const char* format_text, ...) {
    VORN_FORMAT_MESSAGE(text);
    ReportGuard guard;
    if (g_current) g_current->plain(text);
    log_copy(text);
}

void vorn_report_highlight(const char* format_text, ...) {
    VORN_FORMAT_MESSAGE(text);
    {
        ReportGuard guard;
        if (g_verbosity >= 2 && g_verbosity != kMachineVerbosity) write_coloured(Colour::green, text);
    }
    if (g_verbosity >= 4) log_copy(text);
}

void vorn_report_status(const char* text) {
    if (g_current) g_current->status(text ? text : "");
}

void vorn_report_progress(float fraction) {
    if (g_current) g_current->progress(fraction);
}

void vorn_report_separator() {
    vorn_report_debug("%s", "----------------------------------------------------------------------\n");
}

// ---- settings and log ----

void vorn_report_set_verbosity(int value) {
    g_verbosity = static_cast<int16_t>(value & 0xFFFF);
    if (g_verbosity == kMachineVerbosity) {
        ReportGuard guard;
        const bool current_was_default = g_current == g_default;
        delete g_default;
        g_default = new vornMachineReporter;
        if (current_was_default || g_current == nullptr || g_current == g_own_silent) {
            release_own_silent_unless(nullptr);
        }
        g_current = g_default;
    }
}

int vorn_report_get_verbosity() {
    return g_verbosity;
}

vornReporter* vorn_report_set_reporter(vornReporter* reporter) {
    ReportGuard guard;
    vornReporter* previous = g_current;
    g_current = reporter ? reporter : g_default;
    return previous;
}

void vorn_report_set_silent() {
    ReportGuard guard;
    auto* silent = new vornSilentReporter;
    release_own_silent_unless(nullptr);
    g_own_silent = silent;
    g_current = silent;
}

void vorn_report_disable_warnings() {
    g_warnings = false;
}

void vorn_report_set_error_hook(vornErrorHook hook) {
    g_error_hook = hook;
}

void vorn_report_set_file(const char* name) {
    if (!name) {
        std::strcpy(g_file, "untitled");
        return;
    }
    const char* base = std::strrchr(name, '/');
    if (!base) base = std::strrchr(name, '\\');
    base = base ? base + 1 : name;
    const size_t length = std::strlen(base);
    if (length >= kFileName)
        vorn_report_warning("Filename is %d bytes (only using first 255 for printing)\n",
                            static_cast<int>(length));
    std::snprintf(g_file, kFileName, "%.255s", base);
}

void vorn_report_set_line(int line) {
    g_line = line;
}
int vorn_report_get_line() {
    return g_line;
}
const char* vorn_report_get_file() {
    return g_file;
}

void vorn_report_open_log(const char* name) {
    if (!name) return;
    char path[kBuffer];
    std::snprintf(path, sizeof path, "%s.log", name);
    FILE* file = std::fopen(path, "w+");
    if (!file) {
        vorn_report_warning("Could not open logfile \"%s\"\n", path);
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    asctime_r(&local, stamp);
    std::fprintf(file, "Logfile \"%s\" created %.24s\n", name, stamp);
    ReportGuard guard;
    g_log = file;
}

void vorn_report_close_log() {
    ReportGuard guard;
    if (g_log) std::fclose(g_log);
    g_log = nullptr;
}

void vorn_report_flush_log() {
    ReportGuard guard;
    if (g_log) std::fflush(g_log);
}
