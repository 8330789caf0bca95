#pragma once
// One AxF material file turned into render-ready records: the file's default material, its best
// representation among the profiles the renderer shades, and from that an SVBRDF, car-paint or
// volumetric record with an optional coating, the sample size, the alpha texture and the metadata.

#include <cstdint>
#include <string>

#include "axf_decoder.h"
#include "axf_records.h"
#include "axf_sdk/axf_decoding.h"
#include "core_memory.h"
#include "vorn/types.h"

namespace vorn {

class axfReader {
public:
    enum Status : int32_t { Ok = 0, FileError = 1, Unsupported = 2, DecoderError = 3 };

    // Opens and prepares the file; failures show in status() and validFile(). A name that is not
    // valid UTF-8 throws std::range_error before anything is opened.
    axfReader(const std::string& fileName, const vornScene* scene);
    ~axfReader();
    axfReader(const axfReader&) = delete;
    axfReader& operator=(const axfReader&) = delete;

    bool validFile() const;
    // Fills the records and the sample size; callers check validFile() first.
    void decode();
    Status status() const { return state; }
    const std::string& filename() const { return path; }
    float sampleWidthMM() const { return widthMM; }
    float sampleHeightMM() const { return heightMM; }

    const axfSvbrdf* getSvBrdf() const { return svbrdf.get(); }
    const axfCarPaint2* getCarPaint2() const { return carPaint2.get(); }
    const axfVolumetric* getVolumetric() const { return volumetric.get(); }
    const axfCoating* getClearCoat() const { return clearCoat.get(); }
    VornPtr<axfSvbrdf> takeSvBrdf() { return std::move(svbrdf); }
    VornPtr<axfCarPaint2> takeCarPaint2() { return std::move(carPaint2); }
    VornPtr<axfVolumetric> takeVolumetric() { return std::move(volumetric); }
    VornPtr<axfCoating> takeClearCoat() { return std::move(clearCoat); }

    axfDecoder* decoder() { return textureDecoder.get(); }
    std::string materialName();
    // The alpha texture (the caller owns it), or null.
    const vornImage* loadAlpha();
    std::string getMetaData() const { return metadata; }
    // A CPU decoder of the chosen representation; the caller owns it.
    axf::decoding::CPUDecoder* createCpuDecoder();

private:
    VornPtr<axfSvbrdf> decodeSvbrdf(axfDecoder& decoder, bool skipVariant, axfProfile profile);
    VornPtr<axfCoating> decodeSvbrdfClearCoat(axfDecoder& decoder);
    VornPtr<axfCarPaint2> decodeCarpaint2(axfDecoder& decoder);
    VornPtr<axfCoating> decodeCpa2ClearCoat(axfDecoder& decoder);
    VornPtr<axfCoating> decodeSvbsdf(axfDecoder& decoder, axfProfile profile);
    VornPtr<axfVolumetric> decodeVolumetric(axfDecoder& decoder);
    void decoderLayered(axfDecoder& decoder);

    axf::decoding::AxFFileHandle file = nullptr;
    axf::decoding::AxFMaterialHandle material = nullptr;
    axf::decoding::AxFRepresentationHandle representation = nullptr;
    VornPtr<axfDecoder> textureDecoder;
    const vornScene* scene = nullptr;
    std::string path;
    Status state = Ok;
    float widthMM = 0.0f, heightMM = 0.0f;
    VornPtr<axfCarPaint2> carPaint2;
    VornPtr<axfSvbrdf> svbrdf;
    VornPtr<axfVolumetric> volumetric;
    VornPtr<axfCoating> clearCoat;
    std::string metadata;
};

}  // namespace vorn
