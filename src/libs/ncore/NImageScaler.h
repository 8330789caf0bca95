#pragma once

#include <QImage>
#include <QSize>

#include "NCoreGlobal.h"

// Turns a renderer picture into a displayable image of another size with a quadratic B-spline
// filter. Weights are normalised, linear float data is shown with gamma 2, and the picture is
// flipped: its first row becomes the bottom row of the image. Buffers are tightly packed rows.
// A size that is not positive gives a null image.
class NCORE_EXPORT NImageScaler {
public:
    NImageScaler() = default;

    QImage scale_greyf(const float* src, const QSize& srcSize, const QSize& dstSize) const;
    QImage scale_rgb(const unsigned char* src, const QSize& srcSize, const QSize& dstSize) const;
    QImage scale_rgbf(const float* src, const QSize& srcSize, const QSize& dstSize) const;
    QImage scale_rgbe(const unsigned char* src, const QSize& srcSize, const QSize& dstSize) const;
    QImage scale_rgba(const unsigned char* src, const QSize& srcSize, const QSize& dstSize) const;
    QImage scale_rgbaf(const float* src, const QSize& srcSize, const QSize& dstSize) const;
};

// Buffer-to-buffer resampling with the same filter, without normalisation, gamma or flip: border
// pixels keep only their in-image weights and come out darker. Sizes must be positive (a call with
// a size that is not does nothing).
extern "C" {
NCORE_EXPORT void vorn_scale_image(const float* src, float* dst, int srcWidth, int srcHeight, int dstWidth,
                                   int dstHeight);
NCORE_EXPORT void vorn_scale_rgb24_image(const unsigned char* src, unsigned char* dst, int srcWidth,
                                         int srcHeight, int dstWidth, int dstHeight);
NCORE_EXPORT void vorn_scale_rgba32_image(const unsigned char* src, unsigned char* dst, int srcWidth,
                                          int srcHeight, int dstWidth, int dstHeight);
// RGBE (Radiance) to RGB floats; an exponent byte 0 is black.
NCORE_EXPORT void vorn_scale_rgbe_image(const unsigned char* src, float* dst, int srcWidth, int srcHeight,
                                        int dstWidth, int dstHeight);
// Centre an RGB or RGBA picture on a larger transparent canvas of B, G, R, A bytes. False (and
// nothing written) when the canvas is smaller than the picture.
NCORE_EXPORT bool vorn_rgb_alpha_pad(const unsigned char* src, unsigned char* dst, int srcWidth,
                                     int srcHeight, int dstWidth, int dstHeight);
NCORE_EXPORT bool vorn_rgba_alpha_pad(const unsigned char* src, unsigned char* dst, int srcWidth,
                                      int srcHeight, int dstWidth, int dstHeight);
}
