#include "import_args.h"

#include <QByteArray>
#include <algorithm>
#include <cstdlib>

namespace ifc_convert {

namespace {

const std::string base64_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string base64_decode(const std::string& in) {
    // "=" and every foreign byte end the text (Qt would skip them and read on); a final group of
    // two or three characters gives one or two bytes, a single one none, as Qt decodes it.
    const std::size_t end = std::min(in.find_first_not_of(base64_alphabet), in.size());
    return QByteArray::fromBase64(QByteArray::fromRawData(in.data(), static_cast<qsizetype>(end)))
        .toStdString();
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
