#include "axf_records.h"

#include <initializer_list>

#include "vorn/image.h"
#include "vorn/memory.h"

namespace vorn {

namespace {

void releaseImages(std::initializer_list<vornImage*> images) {
    for (vornImage* image : images) {
        if (!image) continue;
        image->~vornImage();
        vorn_free(image);
    }
}

bool prepareImages(std::initializer_list<vornImage*> images, vornTex_filtering requested) {
    bool result = true;
    int mode = requested;
    for (vornImage* image : images) {
        if (!image) continue;
        if (!image->initFiltering(mode)) {
            result = false;
            mode = VORN_FILTER_NONE;
        }
        if (requested != VORN_FILTER_NONE && !(image->flags & VORN_IMAGE_FLAG_MIPMAP)) result = false;
    }
    return result;
}

}  // namespace

void axfSvbrdf::free_images(vornScene*) {
    releaseImages({diffuseColor, normal, specularColor, specularLobe, fresnelTexture, transmissionColor});
}

bool axfSvbrdf::init_textures(vornTex_filtering mode) {
    return prepareImages(
        {diffuseColor, normal, specularColor, specularLobe, fresnelTexture, transmissionColor}, mode);
}

void axfCoating::free_images(vornScene*) {
    releaseImages({normalTexture, transmissionColorTexture, iorTexture, specularRoughnessTexture,
                   transmissionRoughnessTexture});
}

bool axfCoating::init_textures(vornTex_filtering mode) {
    return prepareImages({normalTexture, transmissionColorTexture, iorTexture, specularRoughnessTexture,
                          transmissionRoughnessTexture},
                         mode);
}

}  // namespace vorn
