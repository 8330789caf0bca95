#pragma once
// A JSON value as the core hands out and takes material meta data. A wrapper either holds its own
// value or stands for a member inside another wrapper's tree (a child got with child()); children
// are cached by key. A copy is always self-contained: it holds a deep copy of the value the source
// stands for, so it never points into a tree it does not own.
//
// A reference returned by child() stays valid until the parent's assign(), set() or remove() of
// that key (or of everything, for assign) drops it, or the parent goes.

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace vorn {

class json_wrapper {
public:
    json_wrapper() = default;
    explicit json_wrapper(const nlohmann::json& value) : value_(value) {}
    explicit json_wrapper(nlohmann::json&& value) : value_(std::move(value)) {}

    json_wrapper(const json_wrapper& other) : value_(other.target()) {}
    json_wrapper& operator=(const json_wrapper& other) {
        if (this != &other) {
            nlohmann::json copy = other.target();  // other may live in our own cache
            children_.clear();
            ref_ = nullptr;
            value_ = std::move(copy);
        }
        return *this;
    }
    // Object members live on the heap, so the children's references survive a move.
    json_wrapper(json_wrapper&& other) noexcept
        : value_(std::move(other.value_)),
          ref_(std::exchange(other.ref_, nullptr)),
          children_(std::move(other.children_)) {}
    // A referencing source is copied (its tree may be ours); other may live in our own cache, so
    // its parts are taken before ours are dropped.
    json_wrapper& operator=(json_wrapper&& other) {
        if (this == &other) return *this;
        if (other.ref_) return *this = static_cast<const json_wrapper&>(other);
        nlohmann::json v = std::move(other.value_);
        std::map<std::string, json_wrapper> kids = std::move(other.children_);
        children_ = std::move(kids);
        ref_ = nullptr;
        value_ = std::move(v);
        return *this;
    }
    ~json_wrapper() = default;

    static json_wrapper makeObject() { return json_wrapper(nlohmann::json::object()); }

    bool isNull() const { return target().is_null() || target().is_discarded(); }

    bool contains(const std::string& key) const {
        return target().is_object() && target().find(key) != target().end();
    }

    // The child for key: linked to the member when the target is an object that has it, else a
    // detached null value.
    json_wrapper& child(const std::string& key) {
        auto it = children_.find(key);
        if (it != children_.end()) return it->second;
        json_wrapper c;
        if (contains(key)) c.ref_ = &target()[key];
        return children_.emplace(key, std::move(c)).first->second;
    }

    // The target becomes a deep copy of other's target; every cached child is dropped.
    void assign(const json_wrapper& other) {
        nlohmann::json copy = other.target();  // other may be one of our children
        children_.clear();
        target() = std::move(copy);
    }

    // Only on an object: member key (added when missing) becomes a copy of value's target.
    void set(const std::string& key, const json_wrapper& value) {
        if (!target().is_object()) return;
        nlohmann::json copy = value.target();
        target()[key] = std::move(copy);
        children_.erase(key);
    }

    // Only on an object: erases member key (nothing when absent).
    void remove(const std::string& key) {
        if (!target().is_object()) return;
        children_.erase(key);
        target().erase(key);
    }

    // Reads a JSON text into the target; false (value unchanged) when it is not JSON.
    bool parse(const char* text) {
        if (!text) return false;
        nlohmann::json v = nlohmann::json::parse(text, nullptr, false);
        if (v.is_discarded()) return false;
        children_.clear();
        target() = std::move(v);
        return true;
    }
    // Invalid UTF-8 in strings is replaced rather than thrown.
    std::string dump() const {
        return target().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    const nlohmann::json& value() const { return target(); }

private:
    nlohmann::json& target() { return ref_ ? *ref_ : value_; }
    const nlohmann::json& target() const { return ref_ ? *ref_ : value_; }

    nlohmann::json value_;
    nlohmann::json* ref_ = nullptr;
    std::map<std::string, json_wrapper> children_;
};

}  // namespace vorn
