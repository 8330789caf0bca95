/*
 * Maps strings to caller-supplied pointers through a hash table with a fixed number of buckets.
 * Both find and add pick the bucket with bucket_of and compare the full text inside it, so
 * colliding strings stay distinct.
 */
#include "vorn/string_db.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct vornString_db::table {
    std::vector<std::vector<std::pair<std::string, void*>>> buckets;
};

namespace {
constexpr int kMaxTableSize = 1 << 20;

size_t bucket_of(const vornString_db::table& t, const char* text) {
    return std::hash<std::string_view>{}(std::string_view(text)) % t.buckets.size();
}
}  // namespace

vornString_db::vornString_db(int table_size) : table_(std::make_shared<table>()) {
    // At least one bucket is needed because bucket_of takes the hash modulo the bucket count: 0 or
    // -5 becomes 1.
    if (table_size < 1) table_size = 1;
    if (table_size > kMaxTableSize) table_size = kMaxTableSize;
    table_->buckets.resize(static_cast<size_t>(table_size));
}

vornString_db::~vornString_db() = default;

void* vornString_db::find(const char* text) const {
    if (!text || !table_) return nullptr;
    for (const auto& [stored, pointer] : table_->buckets[bucket_of(*table_, text)])
        if (stored == text) return pointer;
    return nullptr;
}

void vornString_db::add(const char* text, void* pointer) {
    if (!text || !table_) return;
    auto& bucket = table_->buckets[bucket_of(*table_, text)];
    for (auto& [stored, p] : bucket)
        if (stored == text) {
            p = pointer;
            return;
        }
    bucket.emplace_back(text, pointer);
}
