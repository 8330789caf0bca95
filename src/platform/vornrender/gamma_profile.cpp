#include "vorn/gamma_profile.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdio>

namespace vorn::out {

std::vector<uint8_t> gammaProfile(float gamma, int channels) {
    std::vector<uint8_t> bytes;
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    if (!curve) return bytes;
    const bool grey = channels < 3;
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile =
        grey ? cmsCreateGrayProfile(&white, curve) : cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    if (!profile) return bytes;
    char text[64];
    if (gamma == 1.0f)
        std::snprintf(text, sizeof text, "%s", grey ? "Linear grey" : "Linear RGB");
    else
        std::snprintf(text, sizeof text, "%s, gamma %.4g", grey ? "Grey" : "RGB", gamma);
    if (cmsMLU* description = cmsMLUalloc(nullptr, 1)) {
        cmsMLUsetASCII(description, "en", "US", text);
        cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
        cmsMLUfree(description);
    }
    cmsUInt32Number size = 0;
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(size);
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
    }
    // The header's creation time (bytes 24-35, six big-endian numbers) is the clock's when the
    // profile is made: files of one picture written a second apart differed in it. A fixed date,
    // 2000-01-01 00:00:00, keeps the same picture the same bytes.
    if (bytes.size() >= 36) {
        static constexpr uint8_t kCreated[12] = {0x07, 0xd0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
        std::copy(kCreated, kCreated + 12, bytes.begin() + 24);
    }
    cmsCloseProfile(profile);
    return bytes;
}

}  // namespace vorn::out
