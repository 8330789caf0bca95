#pragma once

#include <NColor.h>

#include <QFlags>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <memory>

#include "nwidgets_export.h"

namespace vorn::color {

// The curve of one segment between two stops: a cubic Hermite weight from 0 at `start` to 1 at
// `end`, w(u) = ((cubic u + quadratic) u + linear) u with u = (x - start) inverseSpan.
struct BlendCurve {
    float start = 0.0f;
    float end = 1.0f;
    float inverseSpan = 1.0f;
    float cubic = 0.0f;
    float quadratic = 0.0f;
    float linear = 0.0f;

    float weight(float x) const {
        if (x <= start) return 0.0f;
        if (x >= end) return 1.0f;
        const float u = (x - start) * inverseSpan;
        const float w = ((cubic * u + quadratic) * u + linear) * u;
        return w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
    }
};

}  // namespace vorn::color

class NGradient;

// A handle to one stop of a gradient; copies share the stop. Empty (no stop), dead (its gradient
// is gone or it was removed) or live.
class NWIDGETS_EXPORT NGradientStop {
public:
    NGradientStop() = default;
    // A colour stop of the gradient (not yet in its list).
    NGradientStop(NGradient* parent, float location, const NColor& color, float gain);
    // An opacity stop of the gradient (not yet in its list).
    NGradientStop(NGradient* parent, float location, float alpha);

    // On an empty handle the readers answer a new record's values and the setters do nothing.
    float location() const;
    float slopeIn() const;
    float slopeOut() const;
    NColor color() const;
    float gain() const;
    float alpha() const;
    bool isAlpha() const;
    bool isColor() const;
    NGradient* parent() const;

    bool isNull() const;
    operator bool() const { return !isNull(); }
    bool operator==(const NGradientStop& other) const { return d == other.d; }
    bool operator!=(const NGradientStop& other) const { return d != other.d; }
    bool operator<(const NGradientStop& other) const;

    void setLocation(float location);
    void setSlopeIn(float slope);
    void setSlopeOut(float slope);
    void setAlpha(float alpha);
    void setGain(float gain);
    void setColor(const NColor& color);

    void invalidate();
    NGradientStop clone(NGradient* gradient) const;

private:
    friend class NGradient;
    struct Impl {
        QPointer<NGradient> parent;
        float location = 0.0f;
        float slopeIn = 0.0f;
        float slopeOut = 0.0f;
        NColor color;
        float gain = 0.0f;
        float alpha = 0.0f;
        int32_t kind = 0;
    };
    bool usable(const char* function) const;
    void notifyChange() const;

    std::shared_ptr<Impl> d;
};

Q_DECLARE_METATYPE(NGradientStop)

// Colour stops and opacity stops on 0..1, blended smoothly or in steps, with one selected stop
// and a strip picture of the whole gradient.
class NWIDGETS_EXPORT NGradient : public QObject {
    Q_OBJECT

public:
    enum Feature { Alpha = 1, HdrColors = 2 };
    Q_DECLARE_FLAGS(Features, Feature)
    using const_iterator = QList<NGradientStop>::const_iterator;

    explicit NGradient(Features features = {});
    ~NGradient() override;

    const QList<NGradientStop>& stops() const { return m_stops; }
    int alphaStops() const { return m_alphaCount; }
    int colorStops() const { return int(m_stops.size()) - m_alphaCount; }
    NGradientStop alphaStop(int i) const;
    NGradientStop colorStop(int i) const;
    const_iterator begin() const { return m_stops.cbegin(); }
    const_iterator cbegin() const { return m_stops.cbegin(); }
    const_iterator end() const { return m_stops.cend(); }
    const_iterator cend() const { return m_stops.cend(); }
    bool hasAlpha() const { return m_alphaEnabled; }
    bool hasHdrColors() const { return m_hdrColors; }
    bool blend() const { return m_blendEnabled; }

    NGradientStop before(const NGradientStop& stop) const;
    NGradientStop after(const NGradientStop& stop) const;

    NGradientStop selected() const { return m_selected; }
    void setSelected(NGradientStop stop);
    void clearSelection();
    int getIndexOfSelected() const;

    NGradientStop addColorStop();
    NGradientStop addColorStop(float location);
    NGradientStop addColorStop(float location, const NColor& color);
    NGradientStop addColorStop(float location, const NColor& color, float gain);
    NGradientStop addAlphaStop();
    NGradientStop addAlphaStop(float location);
    NGradientStop addAlphaStop(float location, float alpha);
    void removeStop(NGradientStop stop);
    void clearStops();
    void reset(const NGradient& other);
    void setBlend(bool on);

    NColor computeColor(float x) const;
    float computeAlpha(float x) const;
    bool getColorCurve(int i, vorn::color::BlendCurve& curve, NColor& left, NColor& right) const;
    bool getAlphaCurve(int i, vorn::color::BlendCurve& curve, float& left, float& right) const;
    QImage paint(int width) const;

signals:
    void gradientChanged();
    void selectionChanged(NGradientStop selected);

private:
    friend class NGradientStop;
    void sortStops();
    int findColorIndex(float x) const;
    int findAlphaIndex(float x) const;
    static float findLargestSpanCenter(const_iterator first, const_iterator last);
    static NColor blend(float t, const NColor& a, const NColor& b);
    void paintBlended(int width, uint32_t* pixels) const;
    void paintSolid(int width, uint32_t* pixels) const;
    static void setPixelColor(uint32_t* pixel, const NColor& color, float alpha);

    bool m_blendEnabled = true;
    bool m_alphaEnabled = false;
    bool m_hdrColors = false;
    QList<NGradientStop> m_stops;
    int32_t m_alphaCount = 0;
    NGradientStop m_selected;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(NGradient::Features)
