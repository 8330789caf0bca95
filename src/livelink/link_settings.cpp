#include "link_settings.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "link_protocol.h"
#include "link_runtime.h"

namespace vorn_link_detail {

namespace {

std::atomic<int> g_wait_ms{kDefaultWaitMs};

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::string setting(const char* key) {
    std::string folder;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        folder = config;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::string(home) + "/.config";
    else
        return {};
    std::ifstream in(folder + "/vantor/live_link.conf");
    std::string line, value;
    while (std::getline(in, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos || trimmed(line.substr(0, equals)) != key) continue;
        value = trimmed(line.substr(equals + 1));
    }
    return value;
}

int daemon_port() {
    const std::string text = setting("daemon port");
    char* end = nullptr;
    const long long port = text.empty() ? 0 : std::strtoll(text.c_str(), &end, 10);
    if (end && *end == '\0' && is_port(port)) return static_cast<int>(port);
    return vorn_link_protocol::kDefaultDaemonPort;
}

int wait_ms() {
    return g_wait_ms.load();
}

void load_settings() {
    const std::string text = setting("time-out");
    int ms = kDefaultWaitMs;
    if (!text.empty()) {
        // Read with a point in any host: strtod would follow the host's locale, and a German host
        // read "1.5" as 1 with text left over.
        double seconds = 0.0;
        const char* const last = text.data() + text.size();
        const std::from_chars_result r = std::from_chars(text.data(), last, seconds);
        if (r.ec == std::errc() && r.ptr == last && std::isfinite(seconds) && seconds >= 0.01 &&
            seconds <= 3600.0)
            ms = static_cast<int>(std::lround(seconds * 1000.0));
        else
            vorn_report_warning(
                "Ignoring the live link's time-out \"%s\": not a number of seconds from 0.01 to 3600\n",
                text.c_str());
    }
    g_wait_ms.store(ms);
}

}  // namespace vorn_link_detail
