#pragma once
// Implicitly shared colour values of the scene graph: one or several entries (a multi-colour
// value with one active entry), an own name and a cached RGB of the active entry. Mutating
// members write the shared block: detach() first when the block may be shared.

#include <atomic>
#include <string>
#include <vector>

#include "NColor.h"
#include "NsgGlobal.h"
#include "vorn/color.h"
#include "vorn/values.h"

namespace nsg {

struct ColorEntry {
    NColor color;
    float alpha = 1.0f;
};

struct ColorData {
    std::atomic<int32_t> ref{1};
    float r = 0.0f, g = 0.0f, b = 0.0f;
    float alpha = 1.0f;
    bool multi = false;
    std::vector<ColorEntry> entries;
    int32_t active = 0;
    std::string name;
};

class NSG_EXPORT Color {
public:
    enum NameOp { KeepName = 0, UseNewName = 1 };

    Color();
    Color(float r, float g, float b);
    Color(NColor col);
    Color(NColor col, float alpha);
    Color(vornColor col);
    Color(vornColor_rgba col);
    Color(const Color& o);
    Color(Color&& o) noexcept;
    Color& operator=(const Color& o);
    Color& operator=(Color&& o) noexcept;
    ~Color();

    int nColors() const;
    int activeIndex() const;
    bool isMultiColor() const;
    void setMultiColor(bool on);
    NColor getActive() const;
    NColor getColor(int i) const;
    std::string getName(int i) const;
    std::string getColorName() const;
    vornColor_rgba rgba() const;

    void setActiveIndex(int i);
    void setColor(NColor col, int i, NameOp op);
    void setColor(NColor col, NameOp op);
    void setColors(vorn::Span<NColor> colors);
    void appendColor(NColor col, float alpha);
    void appendColor(Color other);
    void deleteColor(int i);
    void clearMultiColors();
    void setColorName(std::string s);
    void setName(std::string s);
    void setName(std::string s, int i);

    void detach();
    Color detachedClone() const;

    bool operator==(const Color& o) const;
    bool operator!=(const Color& o) const { return !(*this == o); }

private:
    void updateActive();
    void release();
    ColorData* d = nullptr;
};

class NSG_EXPORT ColorAlpha : public Color {
public:
    ColorAlpha() = default;
    ColorAlpha(float r, float g, float b, float a);
    ColorAlpha(vornColor col);
    ColorAlpha(vornColor_rgba col);
    ColorAlpha(const Color& o) : Color(o) {}
    ColorAlpha(const ColorAlpha& o) = default;
    ColorAlpha(ColorAlpha&& o) noexcept = default;
    ColorAlpha& operator=(const ColorAlpha& o) = default;
    ColorAlpha& operator=(ColorAlpha&& o) noexcept = default;
};

// Three colour triples; compared component by component as IEEE floats.
class NSG_EXPORT AxaltaColor {
public:
    AxaltaColor();
    AxaltaColor(const double* a, const double* b, const double* c);
    AxaltaColor(vornColor a, vornColor b, vornColor c);
    vornColor getA() const { return a_; }
    vornColor getB() const { return b_; }
    vornColor getC() const { return c_; }
    bool operator==(const AxaltaColor& o) const { return a_ == o.a_ && b_ == o.b_ && c_ == o.c_; }
    bool operator!=(const AxaltaColor& o) const { return !(*this == o); }

private:
    vornColor a_, b_, c_;
};

}  // namespace nsg
