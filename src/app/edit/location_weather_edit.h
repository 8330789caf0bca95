#pragma once
// The location mode: the site from the built-in cities, typed coordinates or an EPW weather file,
// and the plan's north, typed or pointed at in the plan.

#include <memory>

#include "base_edit.h"
#include "location_weather_toolbox.h"

class location_weather_edit : public base_edit, public location_weather_toolbox_mode {
public:
    explicit location_weather_edit(scene* owner);
    ~location_weather_edit() override;

    void activate() override;
    void on_mouse_left_down(float x, float y, unsigned modifiers) override;
    void on_mouse_move(float x, float y, unsigned modifiers) override;

    location_weather_toolbox* controller() const { return toolbox_.get(); }
    // Repaints the plan and, when there is one, the cross-section canvas.
    void repaint_views() const override;

private:
    // North towards the point, seen from the centre of the visible plan.
    void point_north(float x, float y);

    std::unique_ptr<location_weather_toolbox> toolbox_;
};
