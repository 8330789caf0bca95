/*
 * Evaluates three shaders from the scene's animation time and describes them to the core through
 * parameter tables and installers. The colour shader turns time into progress and looks that up
 * between stops, while the number shaders write a single float into the colour result. Evaluation
 * also stores its value in `last`, which info() answers with, so info() is only as current as the
 * latest evaluation. At set-up the float installer defines a curve shader in place of its own,
 * with keys built by float_curve_keys().
 */
#include "animation_shaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "easing.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"

namespace vornanim {

namespace {

// These eight records follow the field order of AnimationShader, so a shader's own parameters
// start at index 8. A field added to the base needs a record at the same position here, and every
// later index moves with it.
#define VORNANIM_SHADER_HEAD                                                                               \
    {VORN_TYPE_STRING, "folder", ""}, {VORN_TYPE_STRING, "name", ""}, {VORN_TYPE_FLOAT, "start_time", ""}, \
        {VORN_TYPE_FLOAT, "duration", ""}, {VORN_TYPE_INT, "ease_mode", ""}, {VORN_TYPE_INT, "index", ""}, \
        {VORN_TYPE_BOOL, "enabled", ""}, {                                                                 \
        VORN_TYPE_INT, "_pad", "-hide-"                                                                    \
    }

// Only a pointer to the table is handed out, without a length, so the empty last record has to
// stay at the end.
constexpr vornParameter_info kColorTable[] = {
    VORNANIM_SHADER_HEAD,
    {VORN_TYPE_ARRAY | VORN_TYPE_COLOR_ALPHA, "stop_colors", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "stop_location", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "stop_slope_left", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "stop_slope_right", ""},
    {VORN_TYPE_BOOL, "blend", ""},
    {},
};
constexpr vornParameter_info kFloatTable[] = {
    VORNANIM_SHADER_HEAD,
    {VORN_TYPE_FLOAT, "from", ":"},
    {VORN_TYPE_FLOAT, "to", ":"},
    {},
};
constexpr vornParameter_info kCurveTable[] = {
    VORNANIM_SHADER_HEAD,
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "keys_p", ":"},
    {VORN_TYPE_STRING, "keys_t", ":"},
    {},
};
// Ties table positions to class members at build time, so that reordering one side alone is caught
// at the checked positions.
VORN_STATIC_ASSERT_PARAMETER(kColorTable, 0, AnimationColor, folder)
VORN_STATIC_ASSERT_PARAMETER(kColorTable, 6, AnimationColor, enabled)
VORN_STATIC_ASSERT_PARAMETER(kColorTable, 7, AnimationColor, _pad)
VORN_STATIC_ASSERT_PARAMETER(kColorTable, 8, AnimationColor, stop_colors)
VORN_STATIC_ASSERT_PARAMETER(kColorTable, 11, AnimationColor, stop_slope_right)
VORN_STATIC_ASSERT_PARAMETER(kColorTable, 12, AnimationColor, blend)
VORN_STATIC_ASSERT_PARAMETER(kFloatTable, 8, AnimationFloat, from)
VORN_STATIC_ASSERT_PARAMETER(kFloatTable, 9, AnimationFloat, to)
VORN_STATIC_ASSERT_PARAMETER(kCurveTable, 8, AnimationCurveShader, keys_p)
VORN_STATIC_ASSERT_PARAMETER(kCurveTable, 9, AnimationCurveShader, keys_t)

float frame_time(const vornRay& ray) {
    // A ray without a scene is evaluated as if at time 0.
    return ray.scene ? static_cast<float>(ray.scene->options.animation_time) : 0.0f;
}

// Only the bytes of one float at the start of out are written; the rest of the colour keeps what
// it held.
void write_float(vornColor& out, float v) {
    std::memcpy(static_cast<void*>(&out), &v, sizeof v);
}

// The last value three times, for info kind 0.
bool answer_float(int query, void* answer, float v) {
    if (query != 0 || !answer) return false;
    const float three[3] = {v, v, v};
    std::memcpy(answer, three, sizeof three);
    return true;
}

// One installer class serves all three shaders; what differs between them is passed in as data.
// The table must describe T, because the instance is built as a T in memory of instance_size()
// bytes.
template <class T>
class ShaderInstaller : public vornInstaller {
public:
    ShaderInstaller(const vornParameter_info* table, int return_type, unsigned flags, int availability)
        : table_(table), return_type_(return_type), flags_(flags), availability_(availability) {}
    int return_type() const override { return return_type_; }
    size_t instance_size() const override { return sizeof(T); }
    void* construct(vornScene*, void* memory) const override {
        // The cast matters because the pointer leaves as void*: update() below turns it back
        // through vornShader*, so it has to be the address of that base.
        return static_cast<vornShader*>(new (memory) T());
    }
    const vornParameter_info* parameter_info() const override { return table_; }
    unsigned flags() const override { return flags_; }
    int availability() const override { return availability_; }

private:
    const vornParameter_info* table_;
    int return_type_;
    unsigned flags_;
    int availability_;
};

}  // namespace

// Expresses each ease mode as cubic Bezier keys over x from 0 to 1. Handles sit at thirds of a
// segment, which makes x run evenly, so y alone carries the easing. From 0 to 10, EASE_IN has the
// heights 0, 0, 3.33 and 10, which is 10 * x * x: 2.5 at x = 0.5. EASE_OUT mirrors it and gives
// 7.5 there.
void float_curve_keys(int ease_mode, float a, float b, std::vector<float>& keys_p, std::string& keys_t) {
    const float third = 1.0f / 3.0f, d = b - a;
    keys_p.clear();
    // Stored order of a key: in-handle, key, out-handle.
    auto key = [&](float x, float y, float in_x, float in_y, float out_x, float out_y) {
        keys_p.insert(keys_p.end(), {in_x, in_y, x, y, out_x, out_y});
    };
    switch (ease_mode) {
        case EASE_IN:
            key(0, a, 0, a, third, a);
            key(1, b, 2 * third, a + d / 3, 1, b);
            keys_t = "UU";
            break;
        case EASE_OUT:
            key(0, a, 0, a, third, a + 2 * d / 3);
            key(1, b, 2 * third, b, 1, b);
            keys_t = "UU";
            break;
        case EASE_IN_OUT: {
            // Two quadratic halves meet at the midpoint. From 0 to 10, the handles around (0.5, 5)
            // are (0.33, 1.67) and (0.67, 8.33); they lie on one line through the key, so the
            // slope does not jump.
            const float m = (a + b) / 2;
            key(0, a, 0, a, 1.0f / 6, a);
            key(0.5f, m, third, a + (m - a) / 3, 2 * third, m + 2 * (b - m) / 3);
            key(1, b, 5.0f / 6, b, 1, b);
            keys_t = "UTU";
            break;
        }
        // Any other mode becomes a straight line, with both handles on it.
        default:
            key(0, a, 0, a, third, a + d / 3);
            key(1, b, 2 * third, a + 2 * d / 3, 1, b);
            keys_t = "UU";
            break;
    }
}

// ---- animation_color ------------------------------------------------------------------------

bool AnimationColor::color_at(float g, vornColor& out) const {
    // A stop needs an entry in all four arrays, so the shortest array sets the number of stops.
    // Locations must ascend for the binary search to work.
    const int64_t count =
        std::min({stop_colors.count, stop_location.count, stop_slope_left.count, stop_slope_right.count});
    if (count < 2 || !stop_colors.data || !stop_location.data || !stop_slope_left.data ||
        !stop_slope_right.data)
        return false;
    const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(count, INT32_MAX));
    const float* loc = static_cast<const float*>(stop_location.data);
    const auto* colors = static_cast<const vornColor_rgba*>(stop_colors.data);
    const float* slope_left = static_cast<const float*>(stop_slope_left.data);
    const float* slope_right = static_cast<const float*>(stop_slope_right.data);
    // The first stop at or beyond g among the first n - 1.
    const uint32_t lo = static_cast<uint32_t>(std::lower_bound(loc, loc + (n - 1), g) - loc);
    // Searching only the first n - 1 stops keeps h + 1 a valid index even when g lies past the
    // end. With stops at 0, 0.5 and 1, g = 0.7 gives lo = 2 and h = 1, the segment from 0.5 to 1.
    const uint32_t h = lo > 0 ? lo - 1 : 0;
    const vornColor_rgba& a = colors[h];
    const vornColor_rgba& b = colors[h + 1];
    if (blend) {
        const float span = loc[h + 1] - loc[h];
        // Two stops at one location have no span; the factor 1 avoids dividing by zero.
        const float s = span > 0.0f ? 1.0f / span : 1.0f;
        const float t = (g - loc[h]) * s;
        const float third = static_cast<float>(1.0 / 3.0);
        // The weight is a cubic from 0 to 1 whose end slopes are measured with the segment scaled
        // to unit length, evaluated by repeated interpolation. Slopes of 1 give w = t; slopes of 0
        // give a soft start and stop, such as 0.156 at t = 0.25.
        const float c0 = 0.0f, c1 = slope_right[h] * third, c2 = 1.0f - slope_left[h + 1] * third, c3 = 1.0f;
        const float a0 = c0 + (c1 - c0) * t, a1 = c1 + (c2 - c1) * t, a2 = c2 + (c3 - c2) * t;
        const float b0 = a0 + (a1 - a0) * t, b1 = a1 + (a2 - a1) * t;
        const float w = b0 + (b1 - b0) * t;
        // Steep slopes can push w outside 0..1, so it is held to the end colours. The negated test
        // also sends a NaN to the first one.
        if (!(w > 0.0f))
            out = {a.r, a.g, a.b};
        else if (w >= 1.0f)
            out = {b.r, b.g, b.b};
        else
            out = {a.r + (b.r - a.r) * w, a.g + (b.g - a.g) * w, a.b + (b.b - a.b) * w};
    } else {
        // Without blending, the segment's first colour holds up to and including the next stop's
        // location. The last stop never starts a segment, so its colour needs this test.
        const vornColor_rgba& c = g >= loc[n - 1] ? b : a;
        out = {c.r, c.g, c.b};
    }
    return true;
}

// When disabled, the first stop's colour is used, and the other three arrays are not needed. A
// return of 0 leaves out and `last` untouched.
int AnimationColor::evaluate(vornColor& out, vornRay& ray) {
    if (!enabled) {
        if (stop_colors.count < 1 || !stop_colors.data) return 0;
        const vornColor_rgba& c = *static_cast<const vornColor_rgba*>(stop_colors.data);
        last = {c.r, c.g, c.b};
        out = last;
        return 1;
    }
    const float g = shader_progress(frame_time(ray), start_time, duration, ease_mode);
    vornColor c;
    if (!color_at(g, c)) {
        vorn_critical("Color animation needs at least two colors\n");
        return 0;
    }
    last = c;
    out = c;
    return 1;
}

bool AnimationColor::info(vornRay*, int query, void* answer) {
    if (query != 0 || !answer) return false;
    const float c[3] = {last.r, last.g, last.b};
    std::memcpy(answer, c, sizeof c);
    return true;
}

// ---- animation_float and animation_curve ----------------------------------------------------

int AnimationFloat::evaluate(vornColor& out, vornRay& ray) {
    // Disabled, nothing is written to out, yet info() answers with the start value.
    if (!enabled) {
        last = from;
        return 0;
    }
    // With from = 2, to = 6 and a progress of 0.25 the value is 3.
    last = from + (to - from) * shader_progress(frame_time(ray), start_time, duration, ease_mode);
    write_float(out, last);
    return 1;
}

bool AnimationFloat::info(vornRay*, int query, void* answer) {
    return answer_float(query, answer, last);
}

int AnimationCurveShader::evaluate(vornColor& out, vornRay& ray) {
    if (!enabled || keys_p.count <= 0 || !keys_p.data || !keys_t) return 0;
    // ease_mode plays no part here, since the keys hold the shape. A zero duration acts as a step:
    // infinity clamps to 1 after the start, and the NaN at the start itself fails the comparison
    // and becomes 0.
    const float t = (frame_time(ray) - start_time) / duration;
    const float c = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
    // An invalid curve gives 0, after its warning.
    AnimationCurve curve;
    // The keys are parsed again on every evaluation, so no parsed curve has to be kept in step
    // with the parameters.
    last = curve.parse(static_cast<const float*>(keys_p.data), static_cast<size_t>(keys_p.count), keys_t)
               ? curve.evaluate(c)
               : 0.0f;
    write_float(out, last);
    return 1;
}

bool AnimationCurveShader::info(vornRay*, int query, void* answer) {
    return answer_float(query, answer, last);
}

// The function-local static is built on the first call, and the same installer is returned from
// then on.
const vornInstaller* animation_color_installer() {
    static const ShaderInstaller<AnimationColor> installer(kColorTable, VORN_TYPE_COLOR, 0x8000, 1536);
    return &installer;
}
namespace {

// A float animation is never shaded in a finished scene: at each set-up it is defined again as
// the equivalent curve, and the core points its references at the curve.
class FloatInstaller final : public ShaderInstaller<AnimationFloat> {
public:
    FloatInstaller() : ShaderInstaller<AnimationFloat>(kFloatTable, VORN_TYPE_FLOAT, 0x18000, 1536) {}
    // Returns the id of the curve shader that takes over, or 0 when there is no instance, no scene
    // interface or no shader under the new id.
    int update(vornScene& scene, void* instance) const override {
        const auto* f = static_cast<const AnimationFloat*>(static_cast<vornShader*>(instance));
        vornRender* render = f ? vorn_get_scene_render(&scene) : nullptr;
        vornScene_api* api = render ? render->scene_api() : nullptr;
        if (!api) return 0;
        std::vector<float> keys;
        std::string letters;
        float_curve_keys(f->ease_mode, f->from, f->to, keys, letters);
        const int id = api->shader_new("animation_curve");
        // Strings are passed as the address of the char pointer, not the pointer itself. Null ones
        // are left out, so the new shader keeps its own default.
        if (f->folder) api->parameter("folder", VORN_TYPE_STRING, &f->folder);
        if (f->name) api->parameter("name", VORN_TYPE_STRING, &f->name);
        // The bool is widened because the parameter is handed over by address as a 32-bit value.
        // ease_mode is set to 0 since the easing is already in the keys.
        const int32_t enabled = f->enabled ? 1 : 0, linear = 0;
        api->parameter("start_time", VORN_TYPE_FLOAT, &f->start_time);
        api->parameter("duration", VORN_TYPE_FLOAT, &f->duration);
        api->parameter("index", VORN_TYPE_INT, &f->index);
        api->parameter("enabled", VORN_TYPE_BOOL, &enabled);
        api->parameter("ease_mode", VORN_TYPE_INT, &linear);
        // The array record and the text pointer refer to the local keys and letters, which stay
        // unchanged until shader_end().
        const vornPacked_array packed{keys.data(), static_cast<int64_t>(keys.size())};
        api->parameter("keys_p", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &packed);
        const char* text = letters.c_str();
        api->parameter("keys_t", VORN_TYPE_STRING, &text);
        api->shader_end();
        return vorn_shader_from_id(&scene, id) ? id : 0;
    }
};

}  // namespace

const vornInstaller* animation_float_installer() {
    static const FloatInstaller installer;
    return &installer;
}
const vornInstaller* animation_curve_installer() {
    static const ShaderInstaller<AnimationCurveShader> installer(kCurveTable, VORN_TYPE_FLOAT, 0x8000, 2304);
    return &installer;
}

}  // namespace vornanim
