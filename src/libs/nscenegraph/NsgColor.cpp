/*
 * Implements colour handles that share one reference-counted ColorData block: copying a handle
 * adds to its count, and the last release() deletes it. Setters write straight into the block, so
 * each handle sharing it sees the change unless detach() has first given the caller a block of its
 * own. Members that take an index ignore one outside the entries, or answer with an empty value.
 * updateActive() copies the active entry's RGB and alpha into the cache that rgba() reads. A
 * moved-from handle has no block and must be assigned again before its entries or names are used.
 */
#include "NsgColor.h"

namespace nsg {

Color::Color() : Color(NColor(0.0f, 0.0f, 0.0f), 1.0f) {}
Color::Color(float r, float g, float b) : Color(NColor(r, g, b), 1.0f) {}
Color::Color(NColor col) : Color(std::move(col), 1.0f) {}
Color::Color(vornColor col) : Color(NColor(col.r, col.g, col.b), 1.0f) {}
Color::Color(vornColor_rgba col) : Color(NColor(col.r, col.g, col.b), col.a) {}

// The other constructors of Color that take colour values end here. The name is read from col
// before col is moved into the entry, so these lines must keep their order; the cache is then
// filled from entry 0.
Color::Color(NColor col, float alpha) : d(new ColorData) {
    if (d->name.empty()) d->name = col.name();
    d->entries.push_back({std::move(col), alpha});
    d->active = 0;
    updateActive();
}

Color::Color(const Color& o) : d(o.d) {
    if (d) d->ref.fetch_add(1);
}

// Takes over the block without touching its count and leaves the source without one.
Color::Color(Color&& o) noexcept : d(std::exchange(o.d, nullptr)) {}

Color& Color::operator=(const Color& o) {
    // Comparing blocks instead of handle addresses covers self-assignment and also two handles
    // that already share a block.
    if (d != o.d) {
        if (o.d) o.d->ref.fetch_add(1);
        release();
        d = o.d;
    }
    return *this;
}

Color& Color::operator=(Color&& o) noexcept {
    if (this != &o) {
        release();
        d = std::exchange(o.d, nullptr);
    }
    return *this;
}

Color::~Color() {
    release();
}

void Color::release() {
    // fetch_sub returns the count before the decrement, so 1 means this was the last handle.
    if (d && d->ref.fetch_sub(1) == 1) delete d;
    d = nullptr;
}

int Color::nColors() const {
    return int(d->entries.size());
}
int Color::activeIndex() const {
    return d->active;
}
bool Color::isMultiColor() const {
    return d->multi;
}
void Color::setMultiColor(bool on) {
    d->multi = on;
}

NColor Color::getActive() const {
    // The active index can lie outside the entries after deleting the last one or shrinking.
    if (d->active < 0 || d->active >= nColors()) return NColor();
    return d->entries[size_t(d->active)].color;
}

NColor Color::getColor(int i) const {
    if (i < 0 || i >= nColors()) return NColor();
    return d->entries[size_t(i)].color;
}

std::string Color::getName(int i) const {
    if (i < 0 || i >= nColors()) return {};
    return d->entries[size_t(i)].color.name();
}

std::string Color::getColorName() const {
    return d->name;
}

vornColor_rgba Color::rgba() const {
    return {d->r, d->g, d->b, d->alpha};
}

void Color::updateActive() {
    // With no valid active entry, as after setColors() with an empty list, the cache keeps its
    // previous values.
    if (d->active < 0 || d->active >= nColors()) return;
    const ColorEntry& e = d->entries[size_t(d->active)];
    const NColor::Float3 rgb = e.color.toRgb();
    d->r = rgb[0];
    d->g = rgb[1];
    d->b = rgb[2];
    d->alpha = e.alpha;
}

void Color::setActiveIndex(int i) {
    if (i < 0 || i >= nColors()) return;
    d->active = i;
    updateActive();
}

void Color::setColor(NColor col, int i, NameOp op) {
    if (i < 0 || i >= nColors()) return;
    ColorEntry& e = d->entries[size_t(i)];
    // The old entry name survives with KeepName, and also with UseNewName when the new colour has
    // no name. The entry's alpha is not touched.
    if (op == KeepName || col.name().empty()) col.setName(e.color.name());
    e.color = std::move(col);
    updateActive();
}

void Color::setColor(NColor col, NameOp op) {
    // Has to run before col is moved away below. A single-colour value takes the new colour's name
    // as its own; a multi-colour value keeps its own name.
    if (op == UseNewName && !d->multi && !col.name().empty()) d->name = col.name();
    setColor(std::move(col), d->active, op);
}

// Replaces the whole list with opaque entries but leaves the multi flag and the value's own name
// alone. With active 4 and two new colours, active becomes 1; with none it becomes 0.
void Color::setColors(vorn::Span<NColor> colors) {
    d->entries.resize(colors.size());
    for (size_t k = 0; k < colors.size(); ++k) {
        d->entries[k].color = colors[k];
        d->entries[k].alpha = 1.0f;
    }
    // Keep the active entry inside a shortened list.
    if (d->active >= nColors()) d->active = std::max(0, nColors() - 1);
    updateActive();
}

void Color::appendColor(NColor col, float alpha) {
    d->multi = true;
    d->entries.push_back({std::move(col), alpha});
}

void Color::appendColor(Color other) {
    if (!other.d) return;
    // other may share this block: take the entries it has now.
    const std::vector<ColorEntry> entries = other.d->entries;
    // Appending may reallocate the live list, which would invalidate this loop's references if
    // both handles share the block.
    for (const ColorEntry& e : entries) appendColor(e.color, 1.0f);
}

void Color::deleteColor(int i) {
    if (i < 0 || i >= nColors()) return;
    d->entries.erase(d->entries.begin() + i);
    // Keeps active on the same entry when an earlier one goes: deleting 1 with active 3 gives 2.
    // If the active entry itself was last, its predecessor takes over; deleting the sole entry
    // gives -1.
    if (i < d->active)
        --d->active;
    else if (i == d->active && d->active >= nColors())
        d->active = nColors() - 1;
}

void Color::clearMultiColors() {
    // Each deletion before the active entry shifts it down by one, so it ends at index 0 and the
    // second loop can drop all behind it. With four entries and active 2, this removes 1 and 0,
    // then the next loop removes the one left behind.
    for (int i = d->active - 1; i >= 0; --i) deleteColor(i);
    for (int i = nColors() - 1; i >= 1; --i) deleteColor(i);
    d->multi = false;
    if (nColors() > 0) {
        d->active = 0;
        updateActive();
    }
}

void Color::setColorName(std::string s) {
    // A single-colour value keeps its entry's name in step with its own name. s is copied here
    // because the next line moves it.
    if (!d->multi && d->active >= 0 && d->active < nColors()) d->entries[size_t(d->active)].color.setName(s);
    d->name = std::move(s);
}

// Names the active entry only; unlike setColorName(), it leaves the value's own name as it is.
void Color::setName(std::string s) {
    setName(std::move(s), d->active);
}

void Color::setName(std::string s, int i) {
    if (i < 0 || i >= nColors()) return;
    d->entries[size_t(i)].color.setName(std::move(s));
}

void Color::detach() {
    if (!d || d->ref.load() == 1) return;
    // Copied field by field because the atomic count cannot be copied; the new block starts with a
    // count of 1.
    auto* n = new ColorData;
    n->r = d->r;
    n->g = d->g;
    n->b = d->b;
    n->alpha = d->alpha;
    n->multi = d->multi;
    n->entries = d->entries;
    n->active = d->active;
    n->name = d->name;
    // Must follow the copying, since it clears d and may delete the old block if other handles let
    // go meanwhile.
    release();
    d = n;
}

Color Color::detachedClone() const {
    Color c(*this);
    // c and this handle both count on the block here, so detach() does make a new one.
    c.detach();
    return c;
}

bool Color::operator==(const Color& o) const {
    if (d == o.d) return true;
    if (!d || !o.d) return false;
    if (d->name != o.d->name || d->multi != o.d->multi || d->active != o.d->active ||
        d->entries.size() != o.d->entries.size())
        return false;
    for (size_t i = 0; i < d->entries.size(); ++i) {
        // A NaN alpha makes two separate blocks unequal, while handles on one block were already
        // found equal above.
        if (!(d->entries[i].alpha == o.d->entries[i].alpha)) return false;
        if (d->entries[i].color.isDifferentColor(o.d->entries[i].color)) return false;
    }
    return true;
}

ColorAlpha::ColorAlpha(float r, float g, float b, float a) : Color(NColor(r, g, b), a) {}
ColorAlpha::ColorAlpha(vornColor col) : Color(col) {}
ColorAlpha::ColorAlpha(vornColor_rgba col) : Color(col) {}

AxaltaColor::AxaltaColor()
    : a_(86.38f, 63.44f, 42.45f), b_(19.63f, 19.63f, 19.63f), c_(1.46f, 0.77f, -0.92f) {}

// Each pointer must lead to at least three doubles, which are narrowed to float.
AxaltaColor::AxaltaColor(const double* a, const double* b, const double* c)
    : a_(float(a[0]), float(a[1]), float(a[2])),
      b_(float(b[0]), float(b[1]), float(b[2])),
      c_(float(c[0]), float(c[1]), float(c[2])) {}

AxaltaColor::AxaltaColor(vornColor a, vornColor b, vornColor c) : a_(a), b_(b), c_(c) {}

}  // namespace nsg
