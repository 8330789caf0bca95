#pragma once
// The floor-plan mode: the user clicks the outer walls corner by corner until they close, drags
// inner walls inside the outline and makes box-shaped custom objects. It works on the scene's
// house directly; the scene keeps which of the three it edits (floor_plan_target).

#include <QString>
#include <memory>

#include "base_edit.h"
#include "custom_object.h"
#include "floor_plan_toolbox.h"

class house;
class wall;

// The sub-modes (outer_walls, inner_walls, custom_objects) come with the tool box's interface.
class floor_plan_edit : public base_edit, public floor_plan_toolbox_mode {
public:
    explicit floor_plan_edit(scene* owner);
    ~floor_plan_edit() override;

    void activate() override;
    void on_mouse_left_down(float x, float y, unsigned modifiers) override;
    void on_mouse_left_up(float x, float y, unsigned modifiers) override;
    void on_mouse_move(float x, float y, unsigned modifiers) override;
    void on_key_command(int code) override;
    void copy() override;
    // Pastes at the pointer when it is on the plan canvas, else next to the copied item.
    void paste() override;
    // The same with the pointer given: its plan position when `on_canvas`.
    void paste_at(bool on_canvas, float x, float y);

    // The help text for the design steps and sub-mode, and showing it in the scene.
    static QString help_text(int step_bits, int sub_mode);
    void show_help();

    // The tool box's sub-mode buttons.
    void select_sub_mode(int sub_mode) override;

    // Snapping. An outer corner goes to a nearby wall end (within the marker size) or the grid;
    // an inner wall end to the half grid, just inside a nearby outer wall; false when it would
    // lie outside the outline. The inner snap offset moves a point to the half grid or just
    // inside the nearest outer walls, whichever is nearer; returns its length.
    void snap_outer_point(float& x, float& y) const;
    bool snap_inner_point(float& x, float& y) const;
    float inner_snap_offset(float px, float py, float& ox, float& oy) const;

    bool outline_closed() const override;
    bool resize_outer_wall(wall* w, float length) override;
    void repaint() const override { update_view(); }

    // Inner walls, custom objects and wall openings that lie outside the house or beyond their
    // wall: an outer-wall change that adds to them is refused.
    static int items_outside(const house& h);
    void report_refused_wall_change() const override;

    wall* drawn_wall() const { return drawn_; }
    floor_plan_toolbox* controller() const { return toolbox_.get(); }
    const wall* clipboard_wall() const { return clip_wall_.get(); }
    const custom_object* clipboard_object() const { return clip_object_.get(); }
    bool creating_object() const { return creating_; }
    bool moving_object() const { return moving_; }
    bool rotating_object() const { return rotating_; }

private:
    void press_outer_walls(float x, float y, unsigned modifiers);
    void press_inner_walls(float x, float y);
    void press_custom_objects(float x, float y);
    void move_outer_walls(float x, float y);
    void move_inner_walls(float x, float y, unsigned modifiers);
    void move_custom_objects(float x, float y);
    void hover_walls(float x, float y, unsigned modifiers);
    // Starts the next outer wall at the point and makes it the drawn wall.
    void start_outer_wall(float x, float y);
    // The steps after the outline closes: orientation, centring, design step, section lines and
    // camera.
    void finish_outline();
    void refresh_inner_handles() const override;
    bool object_hit(const custom_object& o, float x, float y) const;
    bool rotation_handle_hit(const custom_object& o, float x, float y) const;
    void clear_object_picks();
    void refresh_toolbox();

    wall* drawn_ = nullptr;
    std::unique_ptr<floor_plan_toolbox> toolbox_;
    std::unique_ptr<wall> clip_wall_;
    std::unique_ptr<custom_object> clip_object_;
    bool moving_ = false;
    bool rotating_ = false;
    bool creating_ = false;
    bool wall_change_refused_ = false;  // during the current drag
};
