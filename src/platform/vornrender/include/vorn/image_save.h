#pragma once
// Saving a float buffer of interleaved records as an image file: one channel group of `components`
// floats at `offset` in records of `stride` floats, `width` x `height` records row by row, row 0
// the top of the image. "exr" is written with the OpenEXR library (one component as channel "Y",
// three as "R", "G", "B", four with "A"; others "0", "1", ...); every other extension through
// OpenImageIO, in the pixels its writer stores of the bits asked for. Values are written as they
// are, linear: integer files hold them times their full scale and say so (PNG a gAMA chunk of
// gamma 1 and no sRGB chunk, the others a linear ICC profile; JPEG without chroma subsampling),
// float and half files are linear. What a file cannot hold is replaced, with one warning naming
// the file: not-a-number by 0, infinities by the largest float (half files: 65504), values
// beyond the half range of half files by 65504, negative values of integer and half files by 0
// (unless the options say they mean something), values above 1 of integer files by 1. Either
// way the file is written aside into a checked file (vorn/atomic_file.h) and renamed onto its name
// once the disk holds all of it: a failed save reports the file and the reason, leaves no partial
// image and keeps an older file of that name.

#include <cstdint>

#include "vorn/types.h"

// Options of a save; a default record gives the format's usual form.
struct vornSave_options {
    int32_t version = 1;
    // Bits per component of formats that offer a choice: 32 float (default), 16 half float (EXR)
    // or 16-bit integers (TIFF, PNG), 8 integers; formats without such pixels take their own
    // (PNG and JPEG 8-bit integers for 32).
    int32_t bits = 32;
    // Non-zero: the format's lossless compression is not used (EXR: none instead of ZIP).
    int32_t uncompressed = 0;
    // Non-zero: negative values mean something (directions, derivatives) and half files keep
    // them; integer files, which hold none, write them as 0 without a warning.
    int32_t signed_values = 0;
};
static_assert(sizeof(vornSave_options) == 16, "vornSave_options layout");

// The options a null options pointer stands for.
VORN_API const vornSave_options* vorn_default_save_options();

// True when the file was written whole. The extension chooses the format (without its dot; a
// leading dot is ignored); the file name is used as it is given.
VORN_API bool vorn_save_image(vornScene* scene, const char* file_name, const char* extension,
                              const float* buffer, int64_t width, int64_t height, int64_t offset,
                              int64_t components, int64_t stride, const vornSave_options* options);
