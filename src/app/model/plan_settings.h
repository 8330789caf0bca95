#pragma once
// Grid step, marker factors and drawing colours of the plan.
// Placeholder: only the values the scene uses so far, and an empty record; the full record comes
// with the settings work.

#include <cstdint>
#include <istream>
#include <ostream>

class plan_settings {
public:
    bool read(std::istream& in, std::int32_t version) {
        (void)version;
        return !in.fail();
    }
    bool write(std::ostream& out, std::int32_t version) const {
        (void)version;
        return !out.fail();
    }

    float grid_step = 1.0f;
    float marker_factor_x = 0.05f;
    float marker_factor_y = 0.05f;
};
