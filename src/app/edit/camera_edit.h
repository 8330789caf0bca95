#pragma once
// The views mode: what a rendering looks at. A plan view with its height and output area, a cross
// section along one of the section lines, or a perspective camera placed and aimed in the plan;
// named saved views per view type and the sensor-point file of imported models.

#include <QString>
#include <memory>

#include "base_edit.h"
#include "camera_toolbox.h"

class camera_edit : public base_edit, public camera_toolbox_mode {
public:
    explicit camera_edit(scene* owner);
    ~camera_edit() override;

    void activate() override;
    void on_mouse_left_down(float x, float y, unsigned modifiers) override;
    void on_mouse_left_up(float x, float y, unsigned modifiers) override;
    void on_mouse_move(float x, float y, unsigned modifiers) override;
    void update_toolbox() override;

    // The help text for a view type, and showing the current camera's. Only an imported model's
    // tool box has the sensor-point buttons; a drawn one's text points at the File menu.
    static QString help_text(int view_type, bool imported = true);
    void show_help() override;
    void repaint() const override { update_view(); }

    camera_toolbox* controller() const { return toolbox_.get(); }
    bool moving_camera() const { return moving_; }
    bool aiming_camera() const { return aiming_; }
    bool resizing_area() const { return resizing_; }

private:
    void aim_at(float x, float y);
    void press_plan_view(float x, float y);
    void move_plan_view(float x, float y, bool held);

    std::unique_ptr<camera_toolbox> toolbox_;
    bool moving_ = false;
    bool aiming_ = false;
    bool resizing_ = false;
};
