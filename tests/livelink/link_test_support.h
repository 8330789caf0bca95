#pragma once
// A started live-link runtime with its reports captured, for the runtime's own tests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "link_runtime.h"

namespace link_test {

// Collects the texts of every reporter operation (level letter and text).
class CapturingReporter : public vornReporter {
public:
    struct Entry {
        char level;
        std::string text;
    };
    void message(const char* text) override { add('m', text); }
    void warning(const char* text) override { add('w', text); }
    void error(const char* text) override { add('e', text); }
    void info(const char* text) override { add('i', text); }
    void note(const char* text) override { add('n', text); }
    void critical(const char* text) override { add('c', text); }
    void fatal(const char* text) override { add('f', text); }
    void plain(const char* text) override { add('p', text); }
    void status(const char* text) override { add('s', text); }
    void progress(float fraction) override { add('g', std::to_string(fraction)); }

    std::vector<Entry> entries() {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }
    // Whether a report of the level carries exactly the text.
    bool has(char level, const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& e : entries_)
            if (e.level == level && e.text == text) return true;
        return false;
    }
    size_t size() {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_.size();
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.clear();
    }

private:
    void add(char level, const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back({level, text});
    }
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

// Starts the runtime for a test and routes its reports into a capture.
class Runtime : public ::testing::Test {
protected:
    void SetUp() override {
        vorn_runtime_init();
        vorn_report_set_reporter(&reporter);
    }
    void TearDown() override {
        vorn_report_set_reporter(nullptr);
        vorn_runtime_exit();
    }
    CapturingReporter reporter;
};

// A started runtime whose user configuration folder is a private folder of the test: the live
// link's settings file lies in its "vantor" folder.
class SettingsFolder : public Runtime {
protected:
    void SetUp() override {
        Runtime::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "link_settings_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        std::filesystem::create_directories(folder_ / "vantor");
        const char* old = std::getenv("XDG_CONFIG_HOME");
        saved_ = old ? old : "";
        had_ = old != nullptr;
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    }
    void TearDown() override {
        if (had_)
            setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(folder_);
        Runtime::TearDown();
    }
    // Replaces the settings file.
    void write_settings(const std::string& text) {
        std::ofstream(folder_ / "vantor" / "live_link.conf") << text;
    }
    std::filesystem::path folder_;

private:
    std::string saved_;
    bool had_ = false;
};

}  // namespace link_test
