/*
 * Answers feature queries by trying a process-wide override map first, then a list parsed afresh
 * from the environment on each query, then the caller's default. Writers change the map and its
 * atomic flag under one mutex, while readers check the flag first and lock only if it is set. The
 * scoped class builds on the same lookup and setter.
 */
#include "release_agent/release_agent.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace release_agent {

namespace {

struct Overrides {
    std::mutex mutex;
    // The transparent comparator lets find() take a string_view without building a std::string.
    std::map<std::string, bool, std::less<>> values;
    // Lets the common case (no override at all) skip the lock.
    std::atomic<bool> any{false};
};

Overrides& overrides() {
    static Overrides o;
    return o;
}

std::optional<bool> overrideFor(std::string_view name) {
    Overrides& o = overrides();
    if (!o.any.load(std::memory_order_acquire)) return std::nullopt;
    std::lock_guard<std::mutex> lock(o.mutex);
    const auto it = o.values.find(name);
    if (it == o.values.end()) return std::nullopt;
    return it->second;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// What the comma-separated list says of the feature: "name" on, "-name" off; the last mention
// counts.
std::optional<bool> listAnswer(std::string_view list, std::string_view name) {
    std::optional<bool> answer;
    while (!list.empty()) {
        const size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        while (!item.empty() && isBlank(item.front())) item.remove_prefix(1);
        while (!item.empty() && isBlank(item.back())) item.remove_suffix(1);
        const bool off = !item.empty() && item.front() == '-';
        if (off) item.remove_prefix(1);
        // No early exit: for "b", the list "-b, b" gives false, then true, and true is returned.
        if (!item.empty() && item == name) answer = !off;
        // Must precede the remove_prefix below: npos + 1 wraps to 0, so the list would never
        // shrink.
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return answer;
}

}  // namespace

bool isFeatureEnabled(std::string_view name, bool defaultValue) {
    // Tests presence, not the value, so an override of false still wins.
    if (const std::optional<bool> value = overrideFor(name)) return *value;
    if (const char* env = std::getenv("RELEASE_AGENT_FEATURES"))
        if (const std::optional<bool> value = listAnswer(env, name)) return *value;
    return defaultValue;
}

void setFeatureOverride(std::string_view name, std::optional<bool> enabled) {
    Overrides& o = overrides();
    std::lock_guard<std::mutex> lock(o.mutex);
    if (enabled) {
        o.values[std::string(name)] = *enabled;
    } else {
        const auto it = o.values.find(name);
        if (it != o.values.end()) o.values.erase(it);
    }
    // Stored while the mutex is held, so the flag cannot fall out of step with the map.
    o.any.store(!o.values.empty(), std::memory_order_release);
}

void clearFeatureOverrides() {
    Overrides& o = overrides();
    std::lock_guard<std::mutex> lock(o.mutex);
    o.values.clear();
    o.any.store(false, std::memory_order_release);
}

ScopedFeatureOverride::ScopedFeatureOverride(std::string_view name, bool enabled)
    : name_(name), previous_(overrideFor(name)) {
    // previous_ is already captured here; nested scopes for one name must end in reverse order to
    // restore correctly.
    setFeatureOverride(name_, enabled);
}

ScopedFeatureOverride::~ScopedFeatureOverride() {
    // An empty previous_ erases the entry, so the environment decides again.
    setFeatureOverride(name_, previous_);
}

}  // namespace release_agent
