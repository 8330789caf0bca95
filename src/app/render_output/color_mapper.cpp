/*
 * Turns pixels of a result into display colours through small steps linked from inner to outer,
 * each working on what the step inside it returned. Masked steps hand on a pixel outside their
 * mask unchanged. Grey, false-colour and gamma steps need only the colour passed in, while the
 * contour step compares neighbouring values and so reads them from the source picture.
 */
#include "color_mapper.h"

#include <algorithm>
#include <cmath>

namespace render_output {

// Deleting the head of a chain frees all of it, since each mapper deletes the one it holds.
ColorMapper::~ColorMapper() {
    delete inner_;
}

void ColorMapper::setInner(ColorMapper* inner) {
    // Without this check, setting the mapper already held would delete it and keep a dangling
    // pointer.
    if (inner == inner_) return;
    delete inner_;
    inner_ = inner;
}

ColorMapper* composeColorMappers(ColorMapper* chain, ColorMapper* outer) {
    if (!outer) return chain;
    outer->setInner(chain);
    return outer;
}

Rgb AverageColorMapper::apply(const Rgb& in, int x, int y) const {
    if (!mapsPixel(x, y)) return in;
    const float grey = (in[0] + in[1] + in[2]) / 3.0f;
    return {grey, grey, grey};
}

Rgb DovuvudaFactorColorMapper::apply(const Rgb& in, int x, int y) const {
    if (!mapsPixel(x, y)) return in;
    const float grey = (wr_ * in[0] + wg_ * in[1] + wb_ * in[2]) / 3.0f;
    return {grey, grey, grey};
}

Rgb FalseColorMapper::apply(const Rgb& in, int x, int y) const {
    if (!mapsPixel(x, y)) return in;
    const FalseColorMap& map = map_ ? *map_ : *predefinedFalseColorMaps().data();
    const float range = maximum_ - minimum_;
    const float value = pixelValue(in);
    // An empty range is a threshold: above it lies the scale's top, as for any range, the rest
    // at its start.
    if (!(range != 0.0f)) return map.colorAt(value > maximum_ ? 1.0f : 0.0f);
    float t = (value - minimum_) / range;
    if (t > 1.0f)
        t = 1.0f;
    else if (t < 0.0f)
        t = 0.0f;
    // NaN fails both comparisons above, so it is caught here and takes the start colour.
    if (std::isnan(t)) t = 0.0f;
    return map.colorAt(t);
}

GammaCorrectionColorMapper::GammaCorrectionColorMapper(float exposure, float gamma,
                                                       const std::vector<bool>* mask, int width, int height)
    : MaskedColorMapper(mask, width, height), exposure_(exposure) {
    const float inv = 1.0f / gamma;
    for (int i = 0; i < 1024; ++i) table_[std::size_t(i)] = std::pow(float(i) / 1023.0f, inv);
}

float GammaCorrectionColorMapper::correct(float v) const {
    const float e = exposure_ * v * 1024.0f;
    if (!(e >= 0.0f)) return 0.0f;
    // Stopping at 1023 keeps k at 1022 or less, so entry k + 1 exists. Exposure 1 and v = 0.3 give
    // e = 307.2, which mixes 0.8 of entry 307 with 0.2 of entry 308.
    if (e >= 1023.0f) return 1.0f;
    const int k = int(e);
    const float f = e - float(k);
    if (k < 0 || f < 0.0f) return 0.0f;
    return (1.0f - f) * table_[std::size_t(k)] + f * table_[std::size_t(k) + 1];
}

Rgb GammaCorrectionColorMapper::apply(const Rgb& in, int x, int y) const {
    if (!mapsPixel(x, y)) return in;
    return {correct(in[0]), correct(in[1]), correct(in[2])};
}

IsoContourColorMapper::IsoContourColorMapper(const FalseColorMap* map, float minimum, float maximum,
                                             int lineHalfWidth, const std::vector<Rgb>* source,
                                             const std::vector<bool>* mask, int width, int height)
    : MaskedColorMapper(mask, width, height),
      minimum_(minimum),
      maximum_(maximum),
      halfWidth_(lineHalfWidth),
      source_(source) {
    const FalseColorMap& m = map ? *map : *predefinedFalseColorMaps().data();
    // Maps that give no usable count of bands (0, 1 or any other negative) get the default eight.
    int count = m.numLabels();
    if (count < 2) count = 8;
    colors_.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) colors_.push_back(m.colorAt(float(i) / float(count - 1)));
    const bool zeroStart = double(minimum) < 1e-6;
    // Both cases end with count + 1 levels. For 8 bands, 0 to 100 has step 12.5 and levels 6.25,
    // 18.75 up to 106.25; 10 to 80 has step 10 and, with the extra one in front, 5, 15 up to 85.
    const int n = zeroStart ? count + 1 : count;
    const double step = (double(maximum) - double(minimum)) / double(n - 1);
    halfStep_ = float(step * 0.5);
    if (!zeroStart) levels_.push_back(float(double(minimum) - double(halfStep_)));
    for (int i = 0; i < n; ++i) levels_.push_back(float(double(minimum) + (i + 0.5) * step));
}

int IsoContourColorMapper::band(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const std::int64_t i = pixelIndex(x, y, width_);
    if (!source_ || i < 0 || std::uint64_t(i) >= source_->size()) return -1;
    const float v = pixelValue((*source_)[std::size_t(i)]);
    const int last = int(levels_.size()) - 1;
    if (v > levels_.back()) return last;
    if (v < levels_.front()) return 0;
    // Levels are band centres, and a value on a shared edge goes to the lower band: 12.5 between
    // centres 6.25 and 18.75 is band 0. NaN matches none.
    for (int k = 0; k <= last; ++k)
        if (std::fabs(v - levels_[std::size_t(k)]) <= halfStep_) return k;
    return -1;
}

int IsoContourColorMapper::contourLevel(int x, int y) const {
    const int r = halfWidth_;
    const int pairs[4][4] = {{x + r, y, x - r, y},
                             {x, y + r, x, y - r},
                             {x + r, y + 1, x + r, y - 1},
                             {x - r, y + 1, x - r, y - 1}};
    for (const auto& p : pairs) {
        const int a = band(p[0], p[1]);
        const int b = band(p[2], p[3]);
        if (a >= 0 && b >= 0 && a != b) return std::min(a, b);
    }
    return -1;
}

Rgb IsoContourColorMapper::apply(const Rgb& in, int x, int y) const {
    if (!mapsPixel(x, y)) return in;
    // Bands come from the source picture, so inner mappers cannot shift the lines; where no line
    // passes, their colour shows.
    const int level = contourLevel(x, y);
    if (level < 0) return in;
    // The lowest band sits under the last line colour at most.
    return colors_[std::size_t(std::min(level, int(colors_.size()) - 1))];
}

}  // namespace render_output
