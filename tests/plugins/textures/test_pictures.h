#pragma once
// Test pictures made by oiiotool and maketx in a private folder, once per test program: a 2 x 2
// picture of four colours (red, green on the top row; blue, yellow below) as PNG, EXR and ".tx",
// and a 64 x 64 grey ramp from black on the left to white on the right.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace vorn_test {

// Runs a program with its arguments (no shell); true when it exits with 0.
inline bool run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Pictures {
    std::filesystem::path dir;
    bool made = false;
    Pictures() {
        dir =
            std::filesystem::temp_directory_path() / ("vorn_texture_pictures_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const std::string exr = path("quarters.exr");
        made = run({"oiiotool",
                    "--pattern",
                    "constant:color=1,0,0",
                    "1x1",
                    "3",
                    "--pattern",
                    "constant:color=0,1,0",
                    "1x1",
                    "3",
                    "--pattern",
                    "constant:color=0,0,1",
                    "1x1",
                    "3",
                    "--pattern",
                    "constant:color=1,1,0",
                    "1x1",
                    "3",
                    "--mosaic",
                    "2x2",
                    "-d",
                    "float",
                    "-o",
                    exr}) &&
               run({"oiiotool", exr, "-d", "uint8", "-o", path("quarters.png")}) &&
               run({"maketx", exr, "-o", path("quarters.tx")}) &&
               run({"oiiotool", "--pattern", "fill:left=0,0,0:right=1,1,1", "64x64", "3", "-d", "float", "-o",
                    path("ramp.exr")});
    }
    ~Pictures() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string path(const char* name) const { return (dir / name).string(); }
};

inline const Pictures& pictures() {
    static Pictures p;
    return p;
}

}  // namespace vorn_test
