/*
 * Starts a child program with posix_spawn and waits for it to end, its output going to files
 * rather than pipes, so a child that prints a lot cannot block on a full pipe meanwhile. Those
 * files sit in a TempFolder of their own, so a listing of the working folder does not show them.
 * The remaining helpers read, write and probe files around such runs.
 */
#include "process.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& working_folder,
                          const std::map<std::string, std::string>& environment) {
    ProcessResult result;
    TempFolder capture;
    const std::string out = capture.file("out"), err = capture.file("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!working_folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());

    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // Points into the strings of args, which must not grow or change from here until the spawn.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        // Splits at the first '=': "A=b=c" gives the name A and the value "b=c".
        if (eq) env[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
    }
    // Replaces inherited values of the same name, so each name reaches the child once.
    for (const auto& [k, v] : environment) env[k] = v;
    std::vector<std::string> env_lines;
    for (const auto& [k, v] : env) env_lines.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& l : env_lines) envp.push_back(l.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return result;
    int status = 0;
    // A signal handled here can interrupt the wait; trying again ensures the child has ended
    // before its files are read.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    result.out = read_file(out);
    result.err = read_file(err);
    return result;
}

TempFolder::TempFolder() {
    // mkdtemp overwrites the X's in place; on failure path_ stays empty, which the destructor
    // checks.
    std::string pattern = (std::filesystem::temp_directory_path() / "ifcconvert_test.XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

// A folder that cannot be opened gives an empty list.
std::vector<std::string> TempFolder::entries() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(path_, ec))
        names.push_back(e.path().filename().string());
    return names;
}

// A file that cannot be opened reads as empty.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

bool file_exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling link counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}
