#pragma once
// Grid step, proposals for new walls and the drawing colours of the plan. A new project keeps the
// values of the current one, so there is no reset.

#include <cstdint>
#include <istream>
#include <ostream>

struct plan_colour {
    float r, g, b;
};

class plan_settings {
public:
    bool read(std::istream& in, std::int32_t version);
    bool write(std::ostream& out, std::int32_t version) const;

    float grid_step = 1.0f;
    float value_2 = 0.3f;
    float inner_wall_thickness = 0.15f;
    float value_4 = 2.5f;
    float marker_factor_x = 0.05f;
    float marker_factor_y = 0.05f;
    float value_7 = 1.0f;
    float value_8 = 1.0f;
    float value_9 = 0.2f;  // read by the opening tool box
    // Colours 1 to 14: outer walls, inner walls, edited kind, plan, ridge candidates, section and
    // preview, four plan colours, then (not stored) wall holes, two plan colours and furniture.
    plan_colour colours[14] = {
        {0.3f, 0.3f, 0.3f}, {0.5f, 0.5f, 0.5f},  {0.0f, 0.5f, 0.8f}, {0.2f, 0.55f, 0.2f},  {0.8f, 0.1f, 0.1f},
        {0.8f, 0.8f, 0.8f}, {0.2f, 0.55f, 0.2f}, {0.3f, 0.3f, 0.3f}, {0.0f, 0.0f, 0.4f},   {0.9f, 0.1f, 0.1f},
        {0.7f, 0.7f, 0.7f}, {0.2f, 0.55f, 0.2f}, {0.0f, 0.5f, 0.8f}, {0.5f, 0.125f, 0.0f},
    };
    float value_10 = 1.0f;
    float value_11 = 1.0f;
    float value_12 = 0.6f;  // not stored
    float value_13 = 2.0f;  // not stored

    static constexpr int stored_colours = 10;
};
