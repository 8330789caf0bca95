/*
 * Opens image files with the library of their format and copies sizes, metadata and samples into
 * plain structs that own their data. Failures come back as `ok` false, or as an empty vector for
 * EXR samples: libpng and libjpeg errors arrive by longjmp, OpenEXR ones as exceptions caught
 * here. An EXR is read in two stages: readExr collects the headers, and each part opens the file
 * again for the channel asked of it, so the file must still exist then. The ICC bytes taken from a
 * PNG can go on to readProfile.
 */
#include "image_files.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputPart.h>
#include <ImfMultiPartInputFile.h>
#include <ImfStringAttribute.h>
#include <lcms2.h>
#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib needs stdio first.
#include <jpeglib.h>

#include <exception>

namespace image_files {

namespace {
// Reads from an open file; the caller closes it (no file handle crosses the longjmp).
Png readPngFrom(FILE* f) {
    Png out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, &info, nullptr);
        return out;
    }
    // libpng errors raised further down land here. A new Png is returned so that the caller sees
    // no half-filled fields.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Png{};
    }
    png_init_io(png, f);
    png_read_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    out.channels = png_get_channels(png, info);
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) == PNG_INFO_iCCP) {
        out.has_iccp = true;
        // The profile memory belongs to `info`, so it is copied before the read struct is
        // destroyed.
        out.icc.assign(profile, profile + length);
    }
    int intent = 0;
    out.has_srgb = png_get_sRGB(png, info, &intent) == PNG_INFO_sRGB;
    png_fixed_point gama = 0;
    if (png_get_gAMA_fixed(png, info, &gama) == PNG_INFO_gAMA) {
        out.has_gama = true;
        // The chunk stores the value times 100000: 45455 becomes 0.45455.
        out.gama = gama / 100000.0;
    }
    png_uint_32 rx = 0, ry = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &rx, &ry, &unit) == PNG_INFO_pHYs) {
        out.has_phys = true;
        out.phys_x = rx, out.phys_y = ry, out.phys_unit = unit;
    }
    // Other bit depths or larger sides return with the header fields filled, but without pixels
    // and with `ok` false. The row size counts one byte per sample: 12 pixels of 3 channels take
    // 36 bytes, and 10 such rows 360. No libpng transformation is set, so the bytes are the file's
    // own samples.
    if (png_get_bit_depth(png, info) == 8 && out.width > 0 && out.height > 0 && out.width < 10000 &&
        out.height < 10000) {
        const size_t row = static_cast<size_t>(out.width) * out.channels;
        out.pixels.resize(row * out.height);
        std::vector<png_bytep> rows(static_cast<size_t>(out.height));
        for (int y = 0; y < out.height; ++y) rows[y] = out.pixels.data() + row * y;
        png_read_image(png, rows.data());
        out.ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}
}  // namespace

Png readPng(const std::string& file) {
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return Png{};
    Png out = readPngFrom(f);
    std::fclose(f);
    return out;
}

namespace {
// Reads one channel over the part's whole data window, rows packed without gaps. `type` must
// describe T, because OpenEXR converts the stored samples to it and writes them sizeof(T) apart.
// An exception gives an empty vector, but a channel the part lacks gives zeros, the slice's
// default fill.
template <class T>
std::vector<T> readChannel(const ExrPart& p, const std::string& channel, Imf::PixelType type) {
    std::vector<T> v(static_cast<size_t>(p.data_w) * p.data_h);
    try {
        Imf::MultiPartInputFile file(p.file.c_str());
        Imf::InputPart part(file, p.index);
        Imf::FrameBuffer fb;
        // OpenEXR addresses a slice by absolute pixel coordinates, so the base is moved back until
        // the window's first pixel falls on v[0]. For a window 4 wide starting at (2, 1) with
        // 2-byte samples, that is (1 * 4 + 2) * 2 = 12 bytes, and pixel (2, 1) lies 2 * 2 + 1 * 8
        // = 12 bytes after the base.
        char* base =
            reinterpret_cast<char*>(v.data()) -
            (static_cast<ptrdiff_t>(p.data_y) * p.data_w + p.data_x) * static_cast<ptrdiff_t>(sizeof(T));
        fb.insert(channel, Imf::Slice(type, base, sizeof(T), sizeof(T) * p.data_w));
        part.setFrameBuffer(fb);
        part.readPixels(p.data_y, p.data_y + p.data_h - 1);
    } catch (const std::exception&) {
        v.clear();
    }
    return v;
}
}  // namespace

// The bits are exactly the stored ones only for a half channel; a float channel is rounded to half
// on the way.
std::vector<uint16_t> ExrPart::half_bits(const std::string& channel) const {
    return readChannel<uint16_t>(*this, channel, Imf::HALF);
}
std::vector<float> ExrPart::values(const std::string& channel) const {
    return readChannel<float>(*this, channel, Imf::FLOAT);
}

Exr readExr(const std::string& file) {
    Exr out;
    try {
        Imf::MultiPartInputFile in(file.c_str());
        for (int i = 0; i < in.parts(); ++i) {
            const Imf::Header& h = in.header(i);
            ExrPart p;
            p.file = file;
            p.index = i;
            if (h.hasName()) p.name = h.name();
            const Imath::Box2i dw = h.dataWindow(), disp = h.displayWindow();
            p.data_x = dw.min.x, p.data_y = dw.min.y;
            // Both corners of a window belong to it, hence the + 1: columns 0 to 7 are 8 wide.
            p.data_w = dw.max.x - dw.min.x + 1, p.data_h = dw.max.y - dw.min.y + 1;
            p.display_w = disp.max.x - disp.min.x + 1, p.display_h = disp.max.y - disp.min.y + 1;
            for (auto c = h.channels().begin(); c != h.channels().end(); ++c) {
                p.channels.emplace_back(c.name());
                if (c.channel().type != Imf::HALF) p.all_half = false;
            }
            for (auto a = h.begin(); a != h.end(); ++a) {
                const std::string n = a.name();
                if (n.find("ICC") != std::string::npos || n.find("icc") != std::string::npos)
                    p.has_icc = true;
                if (n == "oiio:ColorSpace")
                    if (auto* s = dynamic_cast<const Imf::StringAttribute*>(&a.attribute()))
                        p.colour_space = s->value();
            }
            out.parts.push_back(p);
        }
        out.ok = true;
    } catch (const std::exception& e) {
        // Parts collected before the exception stay in the result, so `ok` has to be looked at
        // first.
        out.error = e.what();
    }
    return out;
}

// `directories` is filled before the directory is selected, so asking for one that does not exist
// still tells how many there are, with `ok` false.
Tiff readTiff(const std::string& file, int directory) {
    Tiff out;
    // This setting holds for the whole process and is not put back.
    TIFFSetWarningHandler(nullptr);
    TIFF* t = TIFFOpen(file.c_str(), "r");
    if (!t) return out;
    out.directories = TIFFNumberOfDirectories(t);
    if (!TIFFSetDirectory(t, static_cast<tdir_t>(directory))) {
        TIFFClose(t);
        return out;
    }
    uint32_t w = 0, h = 0;
    uint16_t spp = 0, bps = 0, fmt = SAMPLEFORMAT_UINT;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    // These tags may be absent from a valid file; the Defaulted call then supplies the TIFF
    // default, such as 1 sample per pixel.
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &fmt);
    out.width = static_cast<int>(w), out.height = static_cast<int>(h);
    out.samples = spp, out.bits = bps, out.sample_format = fmt;
    const char* description = nullptr;
    if (TIFFGetField(t, TIFFTAG_IMAGEDESCRIPTION, &description) == 1 && description)
        out.description = description;
    uint16_t extras = 0;
    uint16_t* kinds = nullptr;
    if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extras, &kinds) == 1 && extras > 0 && kinds)
        out.extra_sample = kinds[0];
    // The first tile or strip holds the first pixel.
    std::vector<unsigned char> part(static_cast<size_t>(TIFFIsTiled(t) ? TIFFTileSize(t) : TIFFStripSize(t)));
    const tmsize_t got = TIFFIsTiled(t)
                             ? TIFFReadEncodedTile(t, 0, part.data(), static_cast<tmsize_t>(part.size()))
                             : TIFFReadEncodedStrip(t, 0, part.data(), static_cast<tmsize_t>(part.size()));
    // libtiff decodes into the machine's byte order, so a float can be copied as it is. With any
    // other sample layout, or a failed read (`got` is -1), `first` keeps its -1.
    if (got >= 4 && bps == 32 && fmt == SAMPLEFORMAT_IEEEFP)
        std::memcpy(&out.first, part.data(), sizeof out.first);
    else if (got >= 1 && bps == 8)
        out.first = part[0];
    out.ok = true;
    TIFFClose(t);
    return out;
}

namespace {
// `mgr` must stay the first member: libjpeg hands back a pointer to it, which jpegFail casts to
// the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};
// Replaces libjpeg's default handler, which ends the process. An error_exit handler must not
// return, so it jumps back into readJpeg.
void jpegFail(j_common_ptr c) {
    std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
}
}  // namespace

Jpeg readJpeg(const std::string& file) {
    Jpeg out;
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return out;
    jpeg_decompress_struct d;
    JpegError err;
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        std::fclose(f);
        return Jpeg{};
    }
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, f);
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    std::vector<JSAMPLE> row(static_cast<size_t>(d.output_width) * d.output_components);
    // The pixels are dropped, but every row has to be read: jpeg_finish_decompress raises an error
    // when rows are left over.
    while (d.output_scanline < d.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&d, &r, 1);
    }
    out.width = static_cast<int>(d.output_width), out.height = static_cast<int>(d.output_height);
    out.components = d.output_components;
    // The tables belong to `d`, so the step is copied before jpeg_destroy_decompress frees them.
    if (d.quant_tbl_ptrs[0]) out.luminance_dc_step = d.quant_tbl_ptrs[0]->quantval[0];
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
    out.ok = true;
    return out;
}

std::vector<uint8_t> lcmsSrgb() {
    std::vector<uint8_t> bytes;
    cmsHPROFILE p = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    // Without a buffer, the call only reports the size needed; the second call writes the bytes.
    cmsSaveProfileToMem(p, nullptr, &size);
    bytes.resize(size);
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    return bytes;
}

// `ok` means that a tone curve was found: a profile without one still returns its description and
// colour model. Empty input is not passed to Little CMS.
Profile readProfile(const std::vector<uint8_t>& icc) {
    Profile out;
    cmsHPROFILE p =
        icc.empty() ? nullptr : cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
    if (!p) return out;
    out.grey = cmsGetColorSpace(p) == cmsSigGrayData;
    char text[256] = {};
    cmsGetProfileInfoASCII(p, cmsInfoDescription, "en", "US", text, sizeof text);
    out.description = text;
    // What cmsReadTag returns belongs to the profile, so everything is copied out before
    // cmsCloseProfile.
    const auto* curve =
        static_cast<const cmsToneCurve*>(cmsReadTag(p, out.grey ? cmsSigGrayTRCTag : cmsSigRedTRCTag));
    if (curve) {
        // Little CMS returns -1 here when no single exponent fits the curve within the given
        // precision.
        out.gamma = cmsEstimateGamma(curve, 1e-3);
        for (int v = 0; v < 256; ++v) out.linear_of.push_back(cmsEvalToneCurveFloat(curve, v / 255.0f));
    }
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    // Grey profiles skip this, and a missing colorant tag leaves its row at zero.
    for (int i = 0; i < 3 && !out.grey; ++i)
        if (const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(p, tags[i]))) {
            out.colorants[i][0] = xyz->X;
            out.colorants[i][1] = xyz->Y;
            out.colorants[i][2] = xyz->Z;
        }
    out.ok = curve != nullptr;
    cmsCloseProfile(p);
    return out;
}

}  // namespace image_files
