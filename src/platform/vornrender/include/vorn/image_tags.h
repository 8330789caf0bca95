#pragma once
// What an image file says about its values, set on the OpenImageIO spec it is written with:
// integer files say the gamma their values were written with (PNG a gAMA chunk and no sRGB
// chunk; the other formats an ICC profile of that tone curve and Exif's "uncalibrated", so that
// no reader takes them as sRGB), half and float files that they are linear; JPEG keeps every
// pixel's colour (no chroma subsampling). The output drivers and the core's image saving tag
// their files alike; for code that links OpenImageIO.

#include <OpenImageIO/imageio.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "vorn/gamma_profile.h"

namespace vorn::out {

// writer: OpenImageIO's format name of the file's writer; gamma: the exponent from the integer
// values of the file to linear light (1: the values are linear). The spec's format and channel
// count are the file's.
inline void tagPixels(OIIO::ImageSpec& spec, const std::string& writer, float gamma) {
    if (writer == "jpeg") spec.attribute("jpeg:subsampling", "4:4:4");
    if (spec.format.is_floating_point()) {
        spec.attribute("oiio:ColorSpace", "Linear");
        return;
    }
    char name[48];
    std::snprintf(name, sizeof name, "GammaCorrected%.4g", gamma);
    spec.attribute("oiio:ColorSpace", gamma == 1.0f ? "Linear" : name);
    if (writer == "png") return;
    spec.attribute("Exif:ColorSpace", 0xffff);
    const std::vector<uint8_t> icc = gammaProfile(gamma, spec.nchannels);
    if (!icc.empty())
        spec.attribute("ICCProfile", OIIO::TypeDesc(OIIO::TypeDesc::UINT8, static_cast<int>(icc.size())),
                       icc.data());
}

}  // namespace vorn::out
