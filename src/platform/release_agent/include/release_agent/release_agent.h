#pragma once

#include <optional>
#include <string>
#include <string_view>

// The library is built with hidden visibility; its public functions are exported.
#define RELEASE_AGENT_EXPORT __attribute__((visibility("default")))

namespace release_agent {

// Whether the named feature is switched on. The answer comes from an override set through
// setFeatureOverride, else from the environment variable RELEASE_AGENT_FEATURES (names separated
// by commas, blanks around a name ignored; "name" switches a feature on, "-name" off), else it is
// `defaultValue`. Cheap and allocation-free, so callers may ask at every event; any thread.
RELEASE_AGENT_EXPORT bool isFeatureEnabled(std::string_view name, bool defaultValue);

// Test hook: answers `enabled` for the feature from now on, whatever the environment says;
// std::nullopt removes the override again.
RELEASE_AGENT_EXPORT void setFeatureOverride(std::string_view name, std::optional<bool> enabled);
// Test hook: removes every override.
RELEASE_AGENT_EXPORT void clearFeatureOverrides();

// Sets an override while it lives and restores the previous state of that feature afterwards.
class RELEASE_AGENT_EXPORT ScopedFeatureOverride {
public:
    ScopedFeatureOverride(std::string_view name, bool enabled);
    ~ScopedFeatureOverride();
    ScopedFeatureOverride(const ScopedFeatureOverride&) = delete;
    ScopedFeatureOverride& operator=(const ScopedFeatureOverride&) = delete;

private:
    std::string name_;
    std::optional<bool> previous_;
};

}  // namespace release_agent
