/*
 * Edits and compares a gradient's stop list. addColorStop() sorts after each insertion,
 * addColorStopAt() only on request and resizeStops() not at all, so callers of those two look
 * after the order.
 */
#include "NsgGradient.h"

#include <algorithm>

namespace nsg {

void ColorGradient::addColorStop(vornColor_rgba color, float location, float slopeLeft, float slopeRight) {
    stops_.append(ColorGradientStop(color, location, slopeLeft, slopeRight));
    sortStops();
}

bool ColorGradient::addColorStopAt(unsigned index, vornColor_rgba color, float location, float slopeLeft,
                                   float slopeRight, bool sort) {
    // Replaces an existing stop and does not insert, so an index equal to the size is refused too.
    if (index >= unsigned(stops_.size())) return false;
    stops_[qsizetype(index)] = ColorGradientStop(color, location, slopeLeft, slopeRight);
    if (sort) sortStops();
    return true;
}

void ColorGradient::clearStops() {
    stops_.clear();
}

void ColorGradient::reset(const ColorGradient& other) {
    stops_.clear();
    blend_ = other.blend_;
    stops_ = other.stops_;
}

void ColorGradient::resizeStops(unsigned n) {
    // Growing appends default stops, opaque black at location 0, behind the existing ones.
    if (n < unsigned(stops_.size()))
        stops_.resize(qsizetype(n));
    else
        while (unsigned(stops_.size()) < n) stops_.append(ColorGradientStop());
}

void ColorGradient::sortStops() {
    // Stable, so two stops at 0.5 stay in the order they had.
    std::stable_sort(stops_.begin(), stops_.end());
}

bool ColorGradient::operator==(const ColorGradient& o) const {
    if (stops_.size() != o.stops_.size() || blend_ != o.blend_) return false;
    if (stops_.constData() == o.stops_.constData()) return true;
    for (qsizetype i = 0; i < stops_.size(); ++i)
        if (!(stops_[i] == o.stops_[i])) return false;
    return true;
}

}  // namespace nsg
