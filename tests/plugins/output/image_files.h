#pragma once
// Readers of the written image files through each format's own library (not OpenImageIO).

#include <cstdint>
#include <string>
#include <vector>

namespace image_files {

struct Png {
    bool ok = false;
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> pixels;  // rows of width x channels bytes
    bool has_iccp = false;
    std::vector<uint8_t> icc;
    bool has_srgb = false;  // an sRGB chunk
    bool has_gama = false;
    double gama = 0.0;  // the gAMA chunk's value: file values = linear^gama
    bool has_phys = false;
    uint32_t phys_x = 0, phys_y = 0;
    int phys_unit = -1;
};
Png readPng(const std::string& file);

struct ExrPart {
    std::string name;
    int data_x = 0, data_y = 0, data_w = 0, data_h = 0;
    int display_w = 0, display_h = 0;
    std::vector<std::string> channels;  // in file order (alphabetical)
    bool all_half = true;
    bool has_icc = false;
    std::string colour_space;  // "oiio:ColorSpace" as stored, if any
    std::vector<uint16_t> half_bits(const std::string& channel) const;
    std::vector<float> values(const std::string& channel) const;
    std::string file;
    int index = 0;
};
struct Exr {
    bool ok = false;
    std::vector<ExrPart> parts;
    std::string error;
};
Exr readExr(const std::string& file);

struct Tiff {
    bool ok = false;
    int width = 0, height = 0, samples = 0, bits = 0, sample_format = 0;
    int extra_sample = -1;    // the first extra sample's meaning (1 associated alpha, 2 unassociated)
    float first = -1.0f;      // the first sample of the first pixel (bytes as they are, floats)
    int directories = 0;      // images in the file
    std::string description;  // the image's ImageDescription tag
};
// The file's image `directory` (from 0).
Tiff readTiff(const std::string& file, int directory = 0);

struct Jpeg {
    bool ok = false;
    int width = 0, height = 0, components = 0;
    int luminance_dc_step = 0;  // the first step of the luminance quantisation table
};
Jpeg readJpeg(const std::string& file);

// The sRGB profile as Little CMS serialises it.
std::vector<uint8_t> lcmsSrgb();

// An embedded ICC profile as Little CMS reads it.
struct Profile {
    bool ok = false;
    bool grey = false;
    std::string description;
    double gamma = 0.0;             // the exponent Little CMS estimates for the first tone curve
    double colorants[3][3] = {};    // XYZ of red, green and blue (RGB profiles)
    std::vector<double> linear_of;  // linear light of each 8-bit file value through the curve
};
Profile readProfile(const std::vector<uint8_t>& icc);

}  // namespace image_files
