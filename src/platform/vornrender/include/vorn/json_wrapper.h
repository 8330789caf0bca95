#pragma once
// A JSON value as the core takes meta data: the callers build it, the core keeps its text.

#include <nlohmann/json.hpp>
#include <string>

namespace vorn {

class json_wrapper {
public:
    json_wrapper() = default;
    explicit json_wrapper(nlohmann::json value) : value_(std::move(value)) {}

    // Reads a JSON text; false (value unchanged) when it is not JSON.
    bool parse(const char* text) {
        if (!text) return false;
        nlohmann::json v = nlohmann::json::parse(text, nullptr, false);
        if (v.is_discarded()) return false;
        value_ = std::move(v);
        return true;
    }
    std::string dump() const { return value_.dump(); }
    nlohmann::json& value() { return value_; }
    const nlohmann::json& value() const { return value_; }

private:
    nlohmann::json value_;
};

}  // namespace vorn
