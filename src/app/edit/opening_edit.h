#pragma once
// The openings mode: catalogue windows and doors go into the outer walls, roof windows, flat-roof
// systems, light shafts and vertical elements onto the roof, and plain holes into the inner
// walls. They are picked and dragged on the plan, typed in the opening tool box, copied, pasted
// and deleted. The selection is the scene's: current wall, current opening, current hole.

#include <QString>
#include <memory>

#include "base_edit.h"
#include "catalogue_constraints.h"
#include "opening_toolbox.h"
#include "wall_hole.h"

class VuoDBElement;
class opening;
class wall;

class opening_edit : public base_edit, public opening_toolbox_mode {
public:
    explicit opening_edit(scene* owner);
    ~opening_edit() override;

    void activate() override;
    void on_mouse_left_down(float x, float y, unsigned modifiers) override;
    void on_mouse_move(float x, float y, unsigned modifiers) override;
    void on_mouse_double_click(float x, float y, unsigned modifiers) override;
    void on_key_command(int code) override;
    void copy() override;
    void paste() override;

    // What the product dialog is told about the house; kinds are the product families offered.
    catalogue_constraints make_constraints(int kinds) const;

    void add_facade_product() override;
    void add_roof_product() override;
    // False (after telling the user) when the house has no inner wall.
    bool add_hole() override;
    void edit_product(opening* o) override;
    void delete_selected() override;
    void update_help_text() override;

    bool pick_facade_opening(float x, float y);
    bool pick_roof_product(float x, float y);
    bool pick_wall_hole(float x, float y);
    void drag_facade_opening(float x, float y);
    void drag_wall_hole(float x, float y);

    opening_toolbox* controller() const { return toolbox_.get(); }
    void repaint() const override { update_view(); }
    const opening* clipboard_opening() const { return clip_opening_.get(); }
    const wall_hole* clipboard_hole() const { return clip_hole_.get(); }

private:
    // Runs the product dialog; false when it was not accepted.
    bool choose_product(const catalogue_constraints& c, const VuoDBElement* preselect, VuoDBElement& out);
    void pick(float x, float y);
    void clear_clipboard();
    wall* first_outer_wall() const;
    // The outer wall whose opening list holds the opening, or null.
    wall* wall_holding(const opening* o) const;

    std::unique_ptr<opening> clip_opening_;
    std::unique_ptr<wall_hole> clip_hole_;
    float grab_x_ = 0.0f, grab_y_ = 0.0f;
    std::unique_ptr<opening_toolbox> toolbox_;
};
