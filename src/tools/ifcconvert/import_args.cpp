#include "import_args.h"

#include <array>
#include <cstdlib>

namespace ifc_convert {

namespace {

const std::string base64_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Alphabet position of every byte, -1 for bytes outside it.
const std::array<int, 256> base64_values = [] {
    std::array<int, 256> v{};
    v.fill(-1);
    for (std::size_t i = 0; i < base64_alphabet.size(); ++i)
        v[static_cast<unsigned char>(base64_alphabet[i])] = static_cast<int>(i);
    return v;
}();

int base64_value(unsigned char c) {
    return base64_values[c];
}

void append_group(std::string& out, const int v[4], int bytes) {
    const unsigned char b[3] = {static_cast<unsigned char>((v[0] << 2) | (v[1] >> 4)),
                                static_cast<unsigned char>(((v[1] & 15) << 4) | (v[2] >> 2)),
                                static_cast<unsigned char>(((v[2] & 3) << 6) | v[3])};
    out.append(reinterpret_cast<const char*>(b), static_cast<std::size_t>(bytes));
}

}  // namespace

std::string base64_decode(const std::string& in) {
    std::string out;
    out.reserve(in.size() / 4 * 3 + 2);
    int group[4] = {0, 0, 0, 0};
    int filled = 0;
    for (const char ch : in) {
        const int v = base64_value(static_cast<unsigned char>(ch));
        if (v < 0) break;  // "=" and every foreign byte end the walk
        group[filled++] = v;
        if (filled == 4) {
            append_group(out, group, 3);
            filled = 0;
        }
    }
    if (filled > 1) {
        for (int i = filled; i < 4; ++i) group[i] = 0;
        append_group(out, group, filled - 1);
    }
    return out;
}

ImportArgs::ImportArgs(int argc, char** argv) {
    if (argc < 2 || !argv) return;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        std::string item(argv[i]);
        if (!item.empty() && item.front() == '"') {
            item.erase(0, 1);
            if (!item.empty()) item.pop_back();
        }
        const std::string decoded = base64_decode(item);
        const std::size_t blank = decoded.find(' ');
        const std::string key_text = blank == std::string::npos ? decoded : decoded.substr(0, blank);
        const std::string value = blank == std::string::npos ? decoded : decoded.substr(blank + 1);
        // atoi's reading (white space, sign, digits); it stops at a zero byte too.
        values_[static_cast<int>(std::strtol(key_text.c_str(), nullptr, 10))] = value;
    }
}

bool ImportArgs::hasKey(int key) const {
    return values_.find(key) != values_.end();
}

void ImportArgs::setString(int key, const std::string& value) {
    values_[key] = value;
}

std::string ImportArgs::getString(int key, std::string def) const {
    const auto it = values_.find(key);
    return it == values_.end() ? def : it->second;
}

}  // namespace ifc_convert
