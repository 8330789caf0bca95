#pragma once
// The roof mode: the user chooses a flat roof, a roof with one slope raised from a picked outer
// wall, or a two-slope roof whose ridge is drawn over the plan click by click, and drags the
// overhang of single walls. Values are typed in the roof tool box; the mode and the tool box
// write the house's roof and walls directly and have the roof rebuilt.

#include <QString>
#include <memory>

#include "base_edit.h"
#include "roof_toolbox.h"
#include "vorn/vector.h"

class wall;

class roof_edit : public base_edit, public roof_toolbox_mode {
public:
    explicit roof_edit(scene* owner);
    ~roof_edit() override;

    void activate() override;
    void on_mouse_left_down(float x, float y, unsigned modifiers) override;
    void on_mouse_left_up(float x, float y, unsigned modifiers) override;
    void on_mouse_move(float x, float y, unsigned modifiers) override;
    void on_key_command(int code) override;

    // The first outer wall whose band (between its line and its face line) holds the point.
    wall* pick_raise_wall(float x, float y) const;
    // The ridge's ends lie on two different outer walls.
    bool median_line_complete() const;
    // The preview point for a pointer at m (z the ridge height): grid or candidate ridges, axis-
    // parallel to the last fixed vertex, kept just inside the outer walls.
    vornVector snap_median_point(const vornVector& m) const;
    // A click while drawing: fixes the moving point, or completes the ridge.
    void add_median_point();
    // A segment end lying within a wall's span, on its line, while the other lies beyond, moves
    // to the wall's end on that side.
    void align_median_end_to_wall(vornVector& p, vornVector& q) const;

    static QString help_text(int roof_type);
    void update_help_text() override;

    bool drawing() const { return drawing_; }
    void set_drawing(bool on) override { drawing_ = on; }
    // The outer wall whose overhang is being edited (the scene's roof pick), or null.
    wall* overhang_wall() const override;
    void set_overhang_wall(wall* w);
    roof_toolbox* controller() const { return toolbox_.get(); }
    void repaint() const override { update_view(); }

private:
    bool preview_inside() const;
    void drag_overhang(float x, float y);

    bool drawing_ = false;
    std::unique_ptr<roof_toolbox> toolbox_;
};
