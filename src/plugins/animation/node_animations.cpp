/*
 * Computes an eased number or colour for the current time and leaves it in params, without
 * touching the scene. The tables expose the two end values and the parameter name; the easing
 * members stay outside them, so ease_value works with whatever the object itself holds.
 */
#include "node_animations.h"

#include <algorithm>

namespace vornanim {

namespace {

// Row numbers in the asserts count the shared header as rows 0 to 6, so reordering these rows or
// the members breaks the build.
constexpr vornParameter_info kNodeFloatTable[] = {
    VORNANIM_HEADER,
    {VORN_TYPE_FLOAT, "from", nullptr},
    {VORN_TYPE_FLOAT, "to", nullptr},
    {VORN_TYPE_STRING, "parameter", nullptr},
    {},
};
VORNANIM_ASSERT_HEADER(kNodeFloatTable, NodeFloat)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kNodeFloatTable, 7, NodeFloat, from)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kNodeFloatTable, 8, NodeFloat, to)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kNodeFloatTable, 9, NodeFloat, parameter)

constexpr vornParameter_info kNodeColorTable[] = {
    VORNANIM_HEADER,
    {VORN_TYPE_COLOR, "from", nullptr},
    {VORN_TYPE_COLOR, "to", nullptr},
    {VORN_TYPE_STRING, "parameter", nullptr},
    {},
};
VORNANIM_ASSERT_HEADER(kNodeColorTable, NodeColor)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kNodeColorTable, 7, NodeColor, from)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kNodeColorTable, 8, NodeColor, to)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kNodeColorTable, 9, NodeColor, parameter)

}  // namespace

// The result is not clamped, so end values outside 0 to 1 pass through unchanged.
bool NodeFloat::evaluate(vornScene*, vornAnimation_parameters* params, const void*) {
    const float u = ease_value(params->time, start_time, duration, ease, &keys_p, keys_t);
    params->node_value = from + (to - from) * u;
    return true;
}

bool NodeColor::evaluate(vornScene*, vornAnimation_parameters* params, const void*) {
    const float u = ease_value(params->time, start_time, duration, ease, &keys_p, keys_t);
    // Channels are limited separately: going from 0 to 2, a channel reaches 1 at u = 0.5 and stays
    // there while the others go on.
    for (int c = 0; c < 3; ++c)
        params->node_color[c] = std::clamp(from[c] + (to[c] - from[c]) * u, 0.0f, 1.0f);
    return true;
}

// The last argument matches the type of the from and to rows, as it does for the colour installer.
const vornInstaller* node_float_installer() {
    static const AnimationInstaller<NodeFloat> installer(kNodeFloatTable, 0, 1, VORN_TYPE_FLOAT);
    return &installer;
}
const vornInstaller* node_color_installer() {
    static const AnimationInstaller<NodeColor> installer(kNodeColorTable, 0, 1, VORN_TYPE_COLOR);
    return &installer;
}

}  // namespace vornanim
