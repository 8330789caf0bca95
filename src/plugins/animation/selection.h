#pragma once
// Which of several animations of one type on one item is in charge at a scene time: the active
// one that started last; between windows the one that ended last (holding its end value);
// before all of them the one that starts first (holding its start value).

#include <cstddef>
#include <cstdint>

namespace vornanim {

// Control bits of the "flags" parameter that mute an animation.
constexpr int32_t ANIMATION_MUTED = 0x1 | 0x2;

struct AnimationWindow {
    float start_time = 0.0f;
    float duration = 0.0f;
    int32_t flags = 0;
};

// Index of the candidate in charge at time x, in list order; muted candidates take no part.
// -1 when every candidate is muted (or there are none).
int select_animation(const AnimationWindow* candidates, size_t count, float x);

}  // namespace vornanim
