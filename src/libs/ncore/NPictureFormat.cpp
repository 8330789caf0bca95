#include "NPictureFormat.h"

#include <QStringList>
#include <cstring>
#include <iterator>

namespace {

// clang-format off
const NPictureFormat kFormats[] = {
    // name, output type, driver, output extension, extensions,
    //   picture type, filter, Qt writer, floats, alpha, first filter, without extension
    {"JPEG", 0, "jpeg", "jpg", {"jpg", "jpeg", nullptr},
     0, "JPEG Image (*.jpg)", "JPG", false, false, false, false},
    {"PNG", 5, "png", "png", {"png", nullptr, nullptr},
     1, "PNG Image (*.png)", "PNG", false, true, true, false},
    {"OpenEXR", 2, "exr", "exr", {"exr", nullptr, nullptr},
     2, "OpenEXR Image (*.exr)", nullptr, true, true, false, true},
    {"TIFF 8", 1, "tiff8", "tif", {"tif", "tiff", nullptr},
     -1, nullptr, nullptr, false, true, false, false},
    {"TIFF", 3, "tiff", "tif", {"tif", "tiff", nullptr},
     -1, nullptr, nullptr, true, true, false, false},
    {"PSD 8", 6, "psd8", "psd8", {"psd", nullptr, nullptr},
     -1, nullptr, nullptr, false, true, false, false},
    {"PSD", 7, "psd", "psd", {"psd", nullptr, nullptr},
     -1, nullptr, nullptr, true, true, false, false},
    {"PSD 16", 8, "psd16", "psd16", {"psd", nullptr, nullptr},
     -1, nullptr, nullptr, false, true, false, false},
};
// clang-format on

}  // namespace

namespace NPictureFormats {

const NPictureFormat* begin() {
    return std::begin(kFormats);
}

const NPictureFormat* end() {
    return std::end(kFormats);
}

const NPictureFormat* fromOutputType(int outputType) {
    if (outputType < 0) return nullptr;
    for (const NPictureFormat& f : kFormats)
        if (f.outputType == outputType) return &f;
    return nullptr;
}

const NPictureFormat* fromPictureType(int pictureType) {
    if (pictureType < 0) return nullptr;
    for (const NPictureFormat& f : kFormats)
        if (f.pictureType == pictureType) return &f;
    return nullptr;
}

const NPictureFormat* fromExtension(const char* extension) {
    if (!extension) return nullptr;
    for (const NPictureFormat& f : kFormats)
        for (const char* e : f.extensions)
            if (e && std::strcmp(e, extension) == 0) return &f;
    return nullptr;
}

QString saveFilter() {
    QStringList filters;
    for (const NPictureFormat& f : kFormats) {
        if (f.pictureType < 0) continue;
        if (f.firstFilter)
            filters.prepend(QLatin1String(f.filter));
        else
            filters.append(QLatin1String(f.filter));
    }
    return filters.join(QStringLiteral(";; "));
}

}  // namespace NPictureFormats
