// Brush descriptions: equality, clones, gradient keys and owner notification.

#include "env_brush.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vorn/env_brush_node.h"
#include "vorn/memory.h"
#include "vorn/scene_api.h"
#include "vorn/sky.h"

namespace vorn::hdri {

// The flags are set before the listener is called, so it sees them up to date. The current item's
// flag is raised just for the item that is current and still alive.
void EnvOwner::itemChanged(const std::shared_ptr<EnvItem>& item) {
    changed = changedSinceSave = true;
    if (!current.expired() && current.lock() == item) currentItemChanged = true;
    if (listener) listener->itemChanged(item);
}

// The item's own flag wins; otherwise the owner's inherited flag decides, and an item without a
// live owner reports false.
bool EnvItem::overrideInEffect() const {
    if (overrideFlag) return true;
    if (auto o = owner.lock()) return o->inherited;
    return false;
}

// Derived comparisons call this first and rely on the matching kind() for their static casts.
bool EnvItem::equals(const EnvItem& other) const {
    return other.stateFlag == stateFlag && other.overrideFlag == overrideFlag && other.kind() == kind();
}

void EnvItem::notifyOwner() {
    if (auto o = owner.lock()) o->itemChanged(shared_from_this());
}

// What counts depends on the role: a background compares blur, tilt and size, a pin fill its blend
// mode. Two pin fills that differ just in blur are therefore equal. The owner and the cached node
// take no part.
bool EnvBrush::equals(const EnvItem& other) const {
    if (!EnvItem::equals(other)) return false;
    const auto* b = dynamic_cast<const EnvBrush*>(&other);
    if (!b || b->isBackground != isBackground) return false;
    if (isBackground) {
        if (!(b->blur_ == blur_ && b->tiltAzimuth_ == tiltAzimuth_ && b->tiltAngle_ == tiltAngle_ &&
              b->size_ == size_))
            return false;
    } else if (b->blendMode_ != blendMode_) {
        return false;
    }
    return b->adjustment_ == adjustment_;
}

// The owner is told of a real change alone; setting the same size again leaves its change flags as
// they were. The result is true in both cases.
bool EnvBrush::setImageSize(const Size& size) {
    if (size != size_) {
        size_ = size;
        notifyOwner();
    }
    return true;
}

// Descriptions that don't override this, such as the sky, image and copy ones, have no node.
vornNode* EnvBrush::makeNode(vornScene*) {
    return nullptr;
}

// The cached node is returned before the scene and owner are looked at, so repeated makeNode()
// calls refresh one node rather than create more. The type matters on creation alone. The node is
// begun and ended empty here, and the callers write its fields afterwards.
vornNode* EnvBrush::openNode(vornScene* scene, const char* type) {
    if (node_) return node_;
    if (!scene || owner.expired()) return nullptr;
    vornScene_api* api = vorn_get_scene_api(*scene);
    if (!api) return nullptr;
    api->node_begin(type, -1, 0);
    node_ = api->node_end();
    return node_;
}

// The cast is unchecked: the node must be non-null and of a type built on the common brush node,
// as those from openNode() are in the callers below.
void EnvBrush::writeCommon(vornNode* node) const {
    auto* n = static_cast<vorn::env::vornEnvBrush_node*>(node);
    n->intensity = adjustment_.intensity;
    n->gamma = adjustment_.gamma;
    n->hue_shift = adjustment_.hueShift;
    n->saturation = adjustment_.saturation;
    for (int k = 0; k < 3; ++k) n->tint[k] = adjustment_.tint[k];
    n->blend_mode = blendMode_;
}

namespace {
// An array of floats grown through vorn_malloc (old contents copied, old block freed) when it is
// too small; a smaller count keeps the block.
void setArray(vornArray_storage& a, const float* values, int64_t count) {
    // The count doubles as the known capacity. After shrinking from 14 floats to 7, growing back
    // to 14 allocates again.
    if (count > a.count) {
        auto* grown = static_cast<float*>(vorn_malloc(size_t(count) * sizeof(float)));
        // On a failed allocation the old values and count stay as they were.
        if (!grown) return;
        if (a.data && a.count > 0) std::memcpy(grown, a.data, size_t(a.count) * sizeof(float));
        vorn_free(a.data);
        a.data = grown;
    }
    if (count > 0) std::memcpy(a.data, values, size_t(count) * sizeof(float));
    a.count = count;
}
}  // namespace

vornNode* EnvColorBrush::makeNode(vornScene* scene) {
    vornNode* node = openNode(scene, "vorn.env.brush.color");
    if (!node) return nullptr;
    writeCommon(node);
    auto* n = static_cast<vorn::env::vornEnvColor_node*>(node);
    for (int k = 0; k < 3; ++k) n->color[k] = color[k];
    return node;
}

vornNode* EnvGradientBrush::makeNode(vornScene* scene) {
    vornNode* node = openNode(scene, "vorn.env.brush.gradient");
    if (!node) return nullptr;
    writeCommon(node);
    auto* n = static_cast<vorn::env::vornEnvGradient_node*>(node);
    n->angle = angle;
    // Keys are flattened to seven floats per colour key and four per opacity key, and the array
    // counts are in floats: three colour keys give 21. setArray() copies the values, so the vector
    // can be reused for the second array.
    std::vector<float> keys;
    for (const GradientKey& k : colorKeys)
        keys.insert(keys.end(), {k.position, k.inSlope, k.outSlope, k.red, k.green, k.blue, k.intensity});
    setArray(n->color_keys, keys.data(), int64_t(keys.size()));
    keys.clear();
    for (const CurveKey& k : opacityKeys)
        keys.insert(keys.end(), {k.position, k.inSlope, k.outSlope, k.value});
    setArray(n->opacity_keys, keys.data(), int64_t(keys.size()));
    return node;
}

// Leaves out the owner and the node, so a clone starts unowned and can't write into the node of
// its source. A new common field must be added here to survive cloning.
void EnvBrush::copyBrush(EnvBrush& to) const {
    to.stateFlag = stateFlag;
    to.overrideFlag = overrideFlag;
    to.size_ = size_;
    to.blendMode_ = blendMode_;
    to.isBackground = isBackground;
    to.adjustment_ = adjustment_;
    to.blur_ = blur_;
    to.tiltAzimuth_ = tiltAzimuth_;
    to.tiltAngle_ = tiltAngle_;
}

bool EnvColorBrush::equals(const EnvItem& other) const {
    if (!EnvBrush::equals(other)) return false;
    const auto& c = static_cast<const EnvColorBrush&>(other);
    return c.color[0] == color[0] && c.color[1] == color[1] && c.color[2] == color[2];
}

std::shared_ptr<EnvBrush> EnvColorBrush::clone() const {
    auto c = std::make_shared<EnvColorBrush>(color[0], color[1], color[2]);
    copyBrush(*c);
    return c;
}

bool EnvGradientBrush::equals(const EnvItem& other) const {
    if (!EnvBrush::equals(other)) return false;
    const auto& g = static_cast<const EnvGradientBrush&>(other);
    // The sizes must match before the loops, which index both key lists by the same i. Keys are
    // compared in order, so the same keys in another order are unequal.
    if (!(g.angle == angle) || g.colorKeys.size() != colorKeys.size() ||
        g.opacityKeys.size() != opacityKeys.size())
        return false;
    for (size_t i = 0; i < colorKeys.size(); ++i) {
        const GradientKey &a = colorKeys[i], &b = g.colorKeys[i];
        if (!(a.position == b.position && a.inSlope == b.inSlope && a.outSlope == b.outSlope &&
              a.red == b.red && a.green == b.green && a.blue == b.blue && a.intensity == b.intensity))
            return false;
    }
    for (size_t i = 0; i < opacityKeys.size(); ++i) {
        const CurveKey &a = opacityKeys[i], &b = g.opacityKeys[i];
        if (!(a.position == b.position && a.inSlope == b.inSlope && a.outSlope == b.outSlope &&
              a.value == b.value))
            return false;
    }
    return true;
}

std::shared_ptr<EnvBrush> EnvGradientBrush::clone() const {
    auto c = std::make_shared<EnvGradientBrush>();
    copyBrush(*c);
    c->colorKeys = colorKeys;
    c->opacityKeys = opacityKeys;
    c->angle = angle;
    return c;
}

float hermiteWeight(float t, float m0, float m1) {
    // The cubic gives 0 at t = 0 and 1 at t = 1 for any slopes. Slopes of 1 and 1 reduce it to t,
    // a linear blend; slopes of 0 and 0 give 3t² - 2t³, so t = 0.25 yields about 0.156. Steep
    // slopes overshoot: m0 = 6, m1 = 0 gives 1.25 at t = 0.5, which is clamped to 1.
    const float h = (m0 + m1 - 2.0f) * t * t * t + (3.0f - 2.0f * m0 - m1) * t * t + m0 * t;
    return std::clamp(h, 0.0f, 1.0f);
}

// Positions outside the keys hold the nearest end key, and no keys at all give white. Intensity is
// multiplied in before mixing, so the blend runs between the scaled colours.
void EnvGradientBrush::colorAt(float x, float out[3]) const {
    auto key = [&](const GradientKey& k) {
        out[0] = k.red * k.intensity, out[1] = k.green * k.intensity, out[2] = k.blue * k.intensity;
    };
    if (colorKeys.empty()) {
        out[0] = out[1] = out[2] = 1.0f;
        return;
    }
    if (colorKeys.size() == 1 || x <= colorKeys.front().position) return key(colorKeys.front());
    if (x >= colorKeys.back().position) return key(colorKeys.back());
    // The early returns leave x strictly between the first and last positions, so the search stops
    // at a key beyond x and the divisor below is positive. Keys that share a position make a hard
    // step: with keys at 0, 0.5, 0.5 and 1, x = 0.5 starts from the second of the pair.
    size_t j = 1;
    while (j < colorKeys.size() && !(colorKeys[j].position > x)) ++j;
    const GradientKey &a = colorKeys[j - 1], &b = colorKeys[j];
    // The segment takes the left key's outgoing slope and the right key's incoming one. Between
    // keys at 0.2 and 0.6, x = 0.3 gives t = 0.25.
    const float h = hermiteWeight((x - a.position) / (b.position - a.position), a.outSlope, b.inSlope);
    out[0] = (1.0f - h) * (a.red * a.intensity) + h * (b.red * b.intensity);
    out[1] = (1.0f - h) * (a.green * a.intensity) + h * (b.green * b.intensity);
    out[2] = (1.0f - h) * (a.blue * a.intensity) + h * (b.blue * b.intensity);
}

// Follows the same search and weight as colorAt(), with full opacity when there are no keys.
float EnvGradientBrush::opacityAt(float x) const {
    if (opacityKeys.empty()) return 1.0f;
    if (opacityKeys.size() == 1 || x <= opacityKeys.front().position) return opacityKeys.front().value;
    if (x >= opacityKeys.back().position) return opacityKeys.back().value;
    size_t j = 1;
    while (j < opacityKeys.size() && !(opacityKeys[j].position > x)) ++j;
    const CurveKey &a = opacityKeys[j - 1], &b = opacityKeys[j];
    const float h = hermiteWeight((x - a.position) / (b.position - a.position), a.outSlope, b.inSlope);
    return (1.0f - h) * a.value + h * b.value;
}

std::shared_ptr<EnvBrush> EnvSkyBrush::clone() const {
    // The copy constructor brings over every value, including the owner and the cached node, so
    // both must be cleared for the clone to stand alone.
    auto c = std::make_shared<EnvSkyBrush>(*this);
    c->owner.reset();
    c->node_ = nullptr;
    return c;
}

void EnvSkyBrush::applyToSky(vornSky* sky) const {
    if (!sky) return;
    // The values move as raw 32-bit words, so a float stored through setFloat() keeps its bits.
    // This depends on the order of the settings' fields.
    int32_t* f = reinterpret_cast<int32_t*>(&sky->settings);  // fields 1 to 13 as words
    f[0] = s[5];                                              // s6 -> field 1
    f[1] = s[6];                                              // s7 -> field 2
    for (int i = 0; i < 4; ++i) f[2 + i] = s[i];              // s1..s4 -> fields 3..6
    f[6] = s[7];                                              // s8 -> field 7
    f[7] = s[4];                                              // s5 -> field 8
    f[8] = s[8];                                              // s9 -> field 9
    // These three are real floats, so their bytes are copied; assigning 2.5 to an integer word
    // would store 2.
    std::memcpy(&f[9], &s10, 4);
    std::memcpy(&f[10], &s11, 4);
    std::memcpy(&f[11], &s12, 4);
    sky->settings.changed = 1;
    // No renderer node mirrors a sky description here, so nothing animates its hours.
    if (sunFromAngles) {
        // The vector points away from the sun, with y up: an elevation of 90 degrees gives (0, -1,
        // 0) up to rounding. At elevation 0, azimuth 0 gives (-1, 0, 0) and azimuth 90 gives (0,
        // 0, 1).
        const double az = double(sunAzimuth) * M_PI / 180.0, el = double(sunElevation) * M_PI / 180.0;
        sky->set_sun_direction(-std::cos(el) * std::cos(az), -std::sin(el), std::cos(el) * std::sin(az));
    } else {
        // Must follow the writes above, since the sun is computed from the date and place just
        // stored.
        sky->update_sun();
    }
}

std::shared_ptr<EnvBrush> EnvImageBrush::clone() const {
    auto c = std::make_shared<EnvImageBrush>();
    // copyBrush() handles the shared fields, so each clone adds its own: here the name, in the
    // copy description the two angles.
    copyBrush(*c);
    c->name = name;
    return c;
}

std::shared_ptr<EnvBrush> EnvCopyBrush::clone() const {
    auto c = std::make_shared<EnvCopyBrush>();
    copyBrush(*c);
    c->angle1 = angle1;
    c->angle2 = angle2;
    return c;
}

std::pair<float, float> EnvCopyBrush::angles() const {
    // Converts degrees to radians, so 90 becomes about 1.5708; the stored angles stay in degrees.
    const float k = 3.14159265358979f / 180.0f;
    return {angle1 * k, angle2 * k};
}

}  // namespace vorn::hdri
