#pragma once
// A German locale (de_DE.UTF-8: a decimal comma) for tests of what a user's locale does. The
// system's own when it has one installed; otherwise compiled once per test program into a private
// folder with localedef from the locales package's sources, which LOCPATH must then name.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

extern char** environ;

namespace test_locale {

inline constexpr const char* german = "de_DE.UTF-8";

// The folder LOCPATH must name for the German locale to load: empty when the system has it;
// nothing when it can be neither found nor made. A compiled one is removed as the program ends.
inline std::optional<std::string> german_locale_folder() {
    struct Removed {
        std::string path;
        ~Removed() {
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
    };
    static Removed compiled;
    static const std::optional<std::string> folder = []() -> std::optional<std::string> {
        const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
        const bool installed = std::setlocale(LC_NUMERIC, german) != nullptr;
        std::setlocale(LC_NUMERIC, saved.c_str());
        if (installed) return std::string();
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/solmere-locale-XXXXXX";
        if (!mkdtemp(pattern.data())) return std::nullopt;
        compiled.path = pattern;
        const std::string target = pattern + "/" + german;
        const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", target.c_str(), nullptr};
        pid_t child = 0;
        if (posix_spawnp(&child, "localedef", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            return std::nullopt;
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return std::nullopt;
        // localedef warns, and exits non-zero, on some locale sources that it still compiles.
        struct stat numeric {};
        if (stat((target + "/LC_NUMERIC").c_str(), &numeric) != 0) return std::nullopt;
        return pattern;
    }();
    return folder;
}

// The German locale in force for the C library's numbers while it lives (LOCPATH pointed at the
// compiled one if need be); usable() is false when there is none.
class GermanNumbers {
public:
    GermanNumbers() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {
        const std::optional<std::string> folder = german_locale_folder();
        if (!folder) return;
        if (!folder->empty()) setenv("LOCPATH", folder->c_str(), 1);
        usable_ = std::setlocale(LC_NUMERIC, german) != nullptr;
    }
    ~GermanNumbers() {
        std::setlocale(LC_NUMERIC, saved_.c_str());
        unsetenv("LOCPATH");
    }
    GermanNumbers(const GermanNumbers&) = delete;
    GermanNumbers& operator=(const GermanNumbers&) = delete;
    bool usable() const { return usable_; }

private:
    std::string saved_;
    bool usable_ = false;
};

}  // namespace test_locale
