#pragma once
// The ground and its shadows among the settings kinds: their rows. The values are the render
// thread's.

#include "rt_setting_rows.h"

struct rt_session_ground : rt_setting_rows {
    // The row of a ground or shadow kind; null for any other kind.
    static const row* find(unsigned kind);

private:
    static bool get_ground_shadow_color(on& c, vornRT_settings* b);
    static bool set_ground_shadow_color(on& c, const vornRT_settings* b, unsigned);
    static bool set_shadow_quality(on& c, const vornRT_settings* b, unsigned);
    static const row rows[];
};
