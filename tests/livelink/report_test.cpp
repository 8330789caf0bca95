#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "link_test_support.h"

using link_test::Runtime;

namespace {

using Reports = Runtime;

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Standard output written while f runs.
template <typename F>
std::string stdout_of(F&& f) {
    std::fflush(stdout);
    char name[] = "/tmp/link_stdout_XXXXXX";
    const int file = mkstemp(name);
    const int saved = dup(STDOUT_FILENO);
    dup2(file, STDOUT_FILENO);
    f();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(file);
    std::string text = read_file(name);
    std::remove(name);
    return text;
}

std::string log_base() {
    return (std::filesystem::temp_directory_path() / ("link_log_" + std::to_string(getpid()))).string();
}

TEST_F(Reports, VerbosityGatesTheReporterButNotTheLog) {
    const std::string base = log_base();
    vorn_report_open_log(base.c_str());
    vorn_report_set_verbosity(0);
    vorn_report_warning("low %d\n", 1);
    vorn_report_critical("serious\n");
    vorn_report_message("hidden\n");
    EXPECT_FALSE(reporter.has('w', "Warning: low 1\n"));
    EXPECT_TRUE(reporter.has('c', "serious\n"));
    EXPECT_FALSE(reporter.has('m', "hidden\n"));
    vorn_report_set_verbosity(2);
    vorn_report_close_log();
    const std::string log = read_file(base + ".log");
    std::remove((base + ".log").c_str());
    EXPECT_TRUE(std::regex_search(log, std::regex("^Logfile \"" + base +
                                                  "\" created [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d "
                                                  "\\d\\d:\\d\\d:\\d\\d \\d{4}\n")))
        << log;
    EXPECT_NE(log.find("Warning: low 1\nserious\nhidden\n"), std::string::npos) << log;

    vorn_report_open_log("/nonexistent-folder/x");
    EXPECT_TRUE(reporter.has('w', "Warning: Could not open logfile \"/nonexistent-folder/x.log\"\n"));
}

TEST_F(Reports, LocationPrefixAndFileName) {
    vorn_report_set_file("dir/scene.txt");
    vorn_report_set_line(12);
    vorn_report_warning("x");
    EXPECT_TRUE(reporter.has('w', "Warning: scene.txt:12: x"));
    vorn_report_error("y\n");
    EXPECT_TRUE(reporter.has('e', "Error: scene.txt:12: y\n"));
    vorn_report_set_file("c:\\models\\a.txt");
    EXPECT_STREQ(vorn_report_get_file(), "a.txt");
    vorn_report_set_file(nullptr);
    EXPECT_STREQ(vorn_report_get_file(), "untitled");
    vorn_report_set_line(-1);
    vorn_report_warning("z\n");
    EXPECT_TRUE(reporter.has('w', "Warning: z\n"));

    const std::string longName(300, 'n');
    vorn_report_set_file(longName.c_str());
    EXPECT_EQ(std::string(vorn_report_get_file()), longName.substr(0, 255));
    EXPECT_TRUE(reporter.has('w', "Warning: Filename is 300 bytes (only using first 255 for printing)\n"));

    // A location prefix cuts the file name at 32 characters.
    vorn_report_set_file(std::string(40, 'f').c_str());
    vorn_report_set_line(3);
    vorn_report_warning("w\n");
    EXPECT_TRUE(reporter.has('w', "Warning: " + std::string(32, 'f') + ":3: w\n"));
    vorn_report_set_line(-1);
}

TEST_F(Reports, ErrorHookAndLongMessages) {
    vorn_report_set_error_hook([](const char* text) { return std::string(text) == "Error: bad\n" ? 42 : 1; });
    EXPECT_EQ(vorn_report_error("bad\n"), 42);
    vorn_report_set_error_hook(nullptr);
    EXPECT_EQ(vorn_report_error("bad\n"), 0);

    const std::string huge(5000, 'h');
    vorn_report_plain("%s", huge.c_str());
    EXPECT_EQ(reporter.entries().back().text.size(), 4095u);

    vorn_report_disable_warnings();
    const size_t before = reporter.size();
    vorn_report_warning("gone\n");
    EXPECT_EQ(reporter.size(), before);
}

TEST_F(Reports, SilentReporterStillLogs) {
    const std::string base = log_base() + "_silent";
    vorn_report_open_log(base.c_str());
    const std::string out = stdout_of([] {
        vorn_report_set_silent();
        vorn_report_warning("quiet\n");
        vorn_report_critical("also quiet\n");
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(reporter.size(), 0u);
    vorn_report_close_log();
    const std::string log = read_file(base + ".log");
    std::remove((base + ".log").c_str());
    EXPECT_NE(log.find("Warning: quiet\nalso quiet\n"), std::string::npos);
}

TEST(LinkReports, MachineReadableOutput) {
    vorn_runtime_init();
    const std::string out = stdout_of([] {
        vorn_report_set_verbosity(99);
        vorn_report_warning("a\n");
        vorn_report_progress(0.5f);
        vorn_report_status("state");
        vorn_report_error("b");
        vorn_report_message("not shown\n");
    });
    vorn_runtime_exit();
    EXPECT_EQ(out, "w: Warning: a\n\np: 50.00\nm: state\ne: Error: b\n");
}

TEST(LinkReports, VerbosityKeepsTheLowSixteenBits) {
    vorn_runtime_init();
    vorn_report_set_verbosity(0x10003);
    EXPECT_EQ(vorn_report_get_verbosity(), 3);
    vorn_report_set_verbosity(0xFFFF);
    EXPECT_EQ(vorn_report_get_verbosity(), -1);
    vorn_runtime_exit();
}

TEST(LinkReports, ConsoleReporterWritesPlainTextOffATerminal) {
    vorn_runtime_init();
    const std::string out = stdout_of([] {
        vorn_report_warning("console\n");
        vorn_report_set_verbosity(3);
        vorn_report_note("note\n");
        vorn_report_highlight("bright\n");
    });
    vorn_runtime_exit();
    EXPECT_EQ(out, "Warning: console\nnote\nbright\n");
}

}  // namespace
