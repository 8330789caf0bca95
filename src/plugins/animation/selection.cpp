#include "selection.h"

namespace vornanim {

int select_animation(const AnimationWindow* candidates, size_t count, float x) {
    int best = -1;
    for (size_t k = 0; k < count; ++k) {
        const AnimationWindow& n = candidates[k];
        if (n.flags & ANIMATION_MUTED) continue;
        if (best < 0) {
            best = static_cast<int>(k);
            continue;
        }
        const AnimationWindow& b = candidates[best];
        const float sn = n.start_time, en = n.start_time + n.duration;
        const float sb = b.start_time, eb = b.start_time + b.duration;
        const bool n_active = sn <= x && x <= en;
        const bool b_active = sb <= x && x <= eb;
        bool take;
        if (n_active || b_active) {
            take = n_active && (!b_active || sn >= sb);
        } else {
            const bool n_ended = x > en, b_ended = x > eb;
            if (n_ended && b_ended)
                take = en >= eb;
            else if (n_ended)
                take = true;  // the best lies in the future
            else if (b_ended)
                take = false;
            else
                take = sb > sn;  // both in the future: the earlier start
        }
        if (take) best = static_cast<int>(k);
    }
    return best;
}

}  // namespace vornanim
