#include "ngradient.h"

#include <NColorBridge.h>
#include <NSoftAssert.h>

#include <algorithm>

namespace {

float clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
float clampSlope(float v) {
    return v < 0.0f ? 0.0f : (v > 4.0f ? 4.0f : v);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

NGradientStop::NGradientStop(NGradient* parent, float location, const NColor& color, float gain)
    : d(std::make_shared<Impl>()) {
    d->parent = parent;
    d->location = clamp01(location);
    d->slopeIn = d->slopeOut = 1.0f;
    d->color = color;
    d->gain = gain;
    d->kind = 1;
}

NGradientStop::NGradientStop(NGradient* parent, float location, float alpha) : d(std::make_shared<Impl>()) {
    d->parent = parent;
    d->location = clamp01(location);
    d->slopeIn = d->slopeOut = 1.0f;
    d->alpha = alpha;
    d->kind = 0;
}

bool NGradientStop::usable(const char* function) const {
    if (d) return true;
    nSoftAssertionFailed("d != nullptr", function, __FILE__, __LINE__);
    return false;
}

float NGradientStop::location() const {
    return usable(__func__) ? d->location : 0.0f;
}
float NGradientStop::slopeIn() const {
    return usable(__func__) ? d->slopeIn : 1.0f;
}
float NGradientStop::slopeOut() const {
    return usable(__func__) ? d->slopeOut : 1.0f;
}
NColor NGradientStop::color() const {
    return usable(__func__) ? d->color : NColor();
}
float NGradientStop::gain() const {
    return usable(__func__) ? d->gain : 0.0f;
}
float NGradientStop::alpha() const {
    return usable(__func__) ? d->alpha : 0.0f;
}
bool NGradientStop::isAlpha() const {
    return usable(__func__) && d->kind == 0;
}
bool NGradientStop::isColor() const {
    return usable(__func__) && d->kind == 1;
}
NGradient* NGradientStop::parent() const {
    return d ? d->parent.data() : nullptr;
}

bool NGradientStop::isNull() const {
    return !d || d->parent.isNull();
}

bool NGradientStop::operator<(const NGradientStop& other) const {
    const int ka = d ? d->kind : 0, kb = other.d ? other.d->kind : 0;
    if (ka != kb) return ka < kb;
    return (d ? d->location : 0.0f) < (other.d ? other.d->location : 0.0f);
}

void NGradientStop::notifyChange() const {
    if (d && d->parent) emit d->parent->gradientChanged();
}

void NGradientStop::setLocation(float location) {
    if (!usable(__func__)) return;
    if (d->parent) location = clamp01(location);
    if (location == d->location) return;
    d->location = location;
    if (d->parent) d->parent->sortStops();
    notifyChange();
}

void NGradientStop::setSlopeIn(float slope) {
    if (!usable(__func__)) return;
    slope = clampSlope(slope);
    if (slope == d->slopeIn) return;
    d->slopeIn = slope;
    notifyChange();
}

void NGradientStop::setSlopeOut(float slope) {
    if (!usable(__func__)) return;
    slope = clampSlope(slope);
    if (slope == d->slopeOut) return;
    d->slopeOut = slope;
    notifyChange();
}

void NGradientStop::setAlpha(float alpha) {
    if (!usable(__func__)) return;
    alpha = clamp01(alpha);
    if (alpha == d->alpha) return;
    d->alpha = alpha;
    notifyChange();
}

void NGradientStop::setGain(float gain) {
    if (!usable(__func__)) return;
    if (gain < 0.0f) return;
    d->gain = gain;
    notifyChange();
}

void NGradientStop::setColor(const NColor& color) {
    if (!usable(__func__)) return;
    d->color = color;
    notifyChange();
}

void NGradientStop::invalidate() {
    if (d) d->parent = nullptr;
    d.reset();
}

NGradientStop NGradientStop::clone(NGradient* gradient) const {
    if (!usable(__func__) || !N_SOFT_ASSERT(gradient != nullptr)) return NGradientStop();
    if (d->kind == 0 && !gradient->hasAlpha()) return NGradientStop();
    NGradientStop copy;
    copy.d = std::make_shared<Impl>(*d);
    copy.d->parent = gradient;
    gradient->m_stops.append(copy);
    if (d->kind == 0) ++gradient->m_alphaCount;
    gradient->sortStops();
    return copy;
}

// ---------------------------------------------------------------------------------------------

NGradient::NGradient(Features features)
    : m_alphaEnabled(features.testFlag(Alpha)), m_hdrColors(features.testFlag(HdrColors)) {}

NGradient::~NGradient() = default;

NGradientStop NGradient::alphaStop(int i) const {
    if (i < 0 || i >= m_alphaCount) return NGradientStop();
    return m_stops[i];
}

NGradientStop NGradient::colorStop(int i) const {
    if (i < 0 || i >= colorStops()) return NGradientStop();
    return m_stops[m_alphaCount + i];
}

NGradientStop NGradient::before(const NGradientStop& stop) const {
    if (!stop.d) return NGradientStop();
    const int from = stop.d->kind == 1 ? m_alphaCount + 1 : 1;
    for (int i = from; i < m_stops.size(); ++i)
        if (m_stops[i] == stop) return m_stops[i - 1];
    return NGradientStop();
}

NGradientStop NGradient::after(const NGradientStop& stop) const {
    if (!stop.d) return NGradientStop();
    const bool colour = stop.d->kind == 1;
    const int from = colour ? m_alphaCount : 0;
    const int limit = colour ? int(m_stops.size()) : m_alphaCount;
    for (int i = from; i < m_stops.size(); ++i) {
        if (m_stops[i] != stop) continue;
        if (i + 1 < limit) return m_stops[i + 1];
        return NGradientStop();
    }
    return NGradientStop();
}

void NGradient::setSelected(NGradientStop stop) {
    if (stop == m_selected) return;
    m_selected = stop;
    emit selectionChanged(stop);
}

void NGradient::clearSelection() {
    m_selected = NGradientStop();
    emit selectionChanged(NGradientStop());
}

int NGradient::getIndexOfSelected() const {
    if (!m_selected.d) return -1;
    return int(m_stops.indexOf(m_selected));
}

float NGradient::findLargestSpanCenter(const_iterator first, const_iterator last) {
    float gap = -1.0f, result = 0.5f;
    if (first == last) return result;
    for (const_iterator a = first, b = first + 1; b != last; ++a, ++b) {
        const float la = a->d->location, lb = b->d->location;
        if (lb - la > gap) {
            gap = lb - la;
            result = (la + lb) * 0.5f;
        }
    }
    return result;
}

NGradientStop NGradient::addColorStop() {
    float location = 0.0f;
    if (colorStops() >= 2) location = findLargestSpanCenter(m_stops.cbegin() + m_alphaCount, m_stops.cend());
    return addColorStop(location);
}

NGradientStop NGradient::addColorStop(float location) {
    return addColorStop(location, computeColor(location), 1.0f);
}

NGradientStop NGradient::addColorStop(float location, const NColor& color) {
    return addColorStop(location, color, 1.0f);
}

NGradientStop NGradient::addColorStop(float location, const NColor& color, float gain) {
    NGradientStop stop(this, location, color, gain);
    m_stops.append(stop);
    sortStops();
    emit gradientChanged();
    return stop;
}

NGradientStop NGradient::addAlphaStop() {
    if (!m_alphaEnabled) return NGradientStop();
    float location = 0.0f;
    if (m_alphaCount >= 2)
        location = findLargestSpanCenter(m_stops.cbegin(), m_stops.cbegin() + m_alphaCount);
    return addAlphaStop(location);
}

NGradientStop NGradient::addAlphaStop(float location) {
    if (!m_alphaEnabled) return NGradientStop();
    return addAlphaStop(location, computeAlpha(location));
}

NGradientStop NGradient::addAlphaStop(float location, float alpha) {
    if (!m_alphaEnabled) return NGradientStop();
    NGradientStop stop(this, location, alpha);
    m_stops.prepend(stop);
    ++m_alphaCount;
    sortStops();
    emit gradientChanged();
    return stop;
}

void NGradient::removeStop(NGradientStop stop) {
    if (!stop.d || stop.d->parent != this) return;
    const int index = int(m_stops.indexOf(stop));
    if (index < 0) return;
    const bool alpha = stop.d->kind == 0;
    m_stops.removeAt(index);
    if (alpha) --m_alphaCount;
    // Every handle to the record becomes dead, the selection's included.
    stop.invalidate();
    emit gradientChanged();
}

void NGradient::clearStops() {
    m_alphaCount = 0;
    m_selected = NGradientStop();
    emit selectionChanged(NGradientStop());
    for (NGradientStop& stop : m_stops) stop.d->parent = nullptr;
    m_stops.clear();
    emit gradientChanged();
}

void NGradient::reset(const NGradient& other) {
    clearStops();
    m_blendEnabled = other.m_blendEnabled;
    m_alphaEnabled = other.m_alphaEnabled;
    for (const NGradientStop& stop : other.m_stops) stop.clone(this);
    emit gradientChanged();
    emit selectionChanged(NGradientStop());
}

void NGradient::setBlend(bool on) {
    if (m_blendEnabled == on) return;
    m_blendEnabled = on;
    emit gradientChanged();
}

void NGradient::sortStops() {
    std::stable_sort(m_stops.begin(), m_stops.end());
}

int NGradient::findColorIndex(float x) const {
    const int count = colorStops();
    if (count == 0) return -1;
    if (count == 1) return 0;
    if (x < m_stops[m_alphaCount].d->location) return 0;
    for (int i = 1; i < count; ++i)
        if (m_stops[m_alphaCount + i].d->location > x) return i - 1;
    return count - 2;
}

int NGradient::findAlphaIndex(float x) const {
    const int count = m_alphaCount;
    if (count == 0) return -1;
    if (count == 1) return 0;
    if (x < m_stops[0].d->location) return 0;
    for (int i = 1; i < count; ++i)
        if (m_stops[i].d->location > x) return i - 1;
    return count - 2;
}

namespace {

void makeCurve(const NGradientStop& a, const NGradientStop& b, vorn::color::BlendCurve& curve) {
    const float m0 = a.slopeOut(), m1 = b.slopeIn();
    curve.start = a.location();
    curve.end = b.location();
    curve.inverseSpan = 1.0f / (curve.end - curve.start);
    curve.cubic = m0 + m1 - 2.0f;
    curve.quadratic = 3.0f - 2.0f * m0 - m1;
    curve.linear = m0;
}

}  // namespace

bool NGradient::getColorCurve(int i, vorn::color::BlendCurve& curve, NColor& left, NColor& right) const {
    if (i < 0 || i + 1 >= colorStops()) return false;
    const NGradientStop& a = m_stops[m_alphaCount + i];
    const NGradientStop& b = m_stops[m_alphaCount + i + 1];
    makeCurve(a, b, curve);
    left = a.d->color;
    right = b.d->color;
    return true;
}

bool NGradient::getAlphaCurve(int i, vorn::color::BlendCurve& curve, float& left, float& right) const {
    if (i < 0 || i + 1 >= m_alphaCount) return false;
    const NGradientStop& a = m_stops[i];
    const NGradientStop& b = m_stops[i + 1];
    makeCurve(a, b, curve);
    left = a.d->alpha;
    right = b.d->alpha;
    return true;
}

NColor NGradient::blend(float t, const NColor& a, const NColor& b) {
    const NColor::Float3 x = a.rgb(), y = b.rgb();
    return NColor::fromRgb(x[0] + (y[0] - x[0]) * t, x[1] + (y[1] - x[1]) * t, x[2] + (y[2] - x[2]) * t);
}

float NGradient::computeAlpha(float x) const {
    vorn::color::BlendCurve curve;
    float left = 0.0f, right = 0.0f;
    if (!getAlphaCurve(findAlphaIndex(x), curve, left, right)) return 1.0f;
    return left + (right - left) * curve.weight(x);
}

NColor NGradient::computeColor(float x) const {
    vorn::color::BlendCurve curve;
    NColor left, right;
    if (!getColorCurve(findColorIndex(x), curve, left, right)) return NColor();
    return blend(curve.weight(x), left, right);
}

void NGradient::setPixelColor(uint32_t* pixel, const NColor& color, float alpha) {
    QColor c = toGammaCorrectedQColor(color);
    c.setAlphaF(clamp01(alpha));
    *pixel = c.rgba();
}

void NGradient::paintBlended(int width, uint32_t* pixels) const {
    vorn::color::BlendCurve alphaCurve, colorCurve;
    float a0 = 1.0f, a1 = 1.0f;
    int alphaSegment = 0, colorSegment = 0;
    if (!getAlphaCurve(0, alphaCurve, a0, a1)) a0 = a1 = m_alphaCount > 0 ? m_stops[0].d->alpha : 1.0f;
    NColor c0, c1;
    if (!getColorCurve(0, colorCurve, c0, c1))
        c0 = c1 = colorStops() > 0 ? m_stops[m_alphaCount].d->color : NColor();
    NColor::Float3 rgb0 = c0.rgb(), rgb1 = c1.rgb();
    for (int i = 0; i < width; ++i) {
        const float p = float(i) / float(width - 1);
        if (p > alphaCurve.end) {
            vorn::color::BlendCurve next;
            float n0, n1;
            if (getAlphaCurve(alphaSegment + 1, next, n0, n1)) {
                ++alphaSegment;
                alphaCurve = next;
                a0 = n0;
                a1 = n1;
            }
        }
        if (p > colorCurve.end) {
            vorn::color::BlendCurve next;
            NColor n0, n1;
            if (getColorCurve(colorSegment + 1, next, n0, n1)) {
                ++colorSegment;
                colorCurve = next;
                rgb0 = n0.rgb();
                rgb1 = n1.rgb();
            }
        }
        const float alpha = a0 + (a1 - a0) * alphaCurve.weight(p);
        const float w = colorCurve.weight(p);
        setPixelColor(pixels + i,
                      NColor::fromRgb(rgb0[0] + (rgb1[0] - rgb0[0]) * w, rgb0[1] + (rgb1[1] - rgb0[1]) * w,
                                      rgb0[2] + (rgb1[2] - rgb0[2]) * w),
                      alpha);
    }
}

void NGradient::paintSolid(int width, uint32_t* pixels) const {
    float alpha = m_alphaCount > 0 ? m_stops[0].d->alpha : 1.0f;
    NColor colour = colorStops() > 0 ? NColor::fromRgb(m_stops[m_alphaCount].d->color.rgb()) : NColor();
    int nextAlpha = 1, nextColour = 1;
    const int colours = colorStops();
    for (int i = 0; i < width; ++i) {
        const float p = float(i) / float(width - 1);
        if (nextAlpha < m_alphaCount && p > m_stops[nextAlpha].d->location)
            alpha = m_stops[nextAlpha++].d->alpha;
        if (nextColour < colours && p > m_stops[m_alphaCount + nextColour].d->location)
            colour = NColor::fromRgb(m_stops[m_alphaCount + nextColour++].d->color.rgb());
        setPixelColor(pixels + i, colour, alpha);
    }
}

QImage NGradient::paint(int width) const {
    if (width < 2) return QImage();
    QImage image(width, 1, QImage::Format_ARGB32);
    auto* pixels = reinterpret_cast<uint32_t*>(image.scanLine(0));
    if (m_blendEnabled)
        paintBlended(width, pixels);
    else
        paintSolid(width, pixels);
    return image;
}
