#pragma once
// Runs a program to its end with its standard output and error caught in files.

#include <map>
#include <string>
#include <vector>

struct ProcessResult {
    int exit_code = -1;  // -1: did not run or ended by a signal
    std::string out, err;
};

ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& working_folder,
                          const std::map<std::string, std::string>& environment = {});

// A private temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::vector<std::string> entries() const;

private:
    std::string path_;
};

// Programs built with AddressSanitizer reserve terabytes of shadow memory as they start and so
// cannot run under an address-space limit: their runs leave the limit out.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool address_sanitizer = true;
#else
inline constexpr bool address_sanitizer = false;
#endif

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);
