/*
 * Drives the floor plan mode with mouse and key events and through its tool box, then checks the
 * wall chains, custom objects, help text and modified count. Tests that need a finished house call
 * draw_rectangle and then release the mouse. Closing the outline shifts it to x 7 to 13 and y 6 to
 * 10, and the coordinates used after that count from there. Before a press on an outer wall's
 * handle, the tests call update_wall_faces. The last test stands apart and checks the bytes of a
 * custom_object record.
 */
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "edit_test_support.h"
#include "geometry_utils.h"
#include "small_widgets.h"

namespace {

using floor_plan = edit_fixture;

const char* const draw_help =
    "<h5>Draw floor plan</h5><ol><li>Click on any point on the grid to start a new wall.</li><li>Move the "
    "mouse "
    "horizontally or vertically and click on the next corner point of the wall.</li><li>Continue until "
    "external "
    "walls form a closed shape.</li></ol>";

// Looks at start points only. In a closed chain each corner is the start of some wall, but the
// free end of an open chain would not be found. The tolerance of 0.1 mm takes up float rounding.
bool has_corner(const wall* head, float x, float y) {
    for (const wall* w = head; w; w = w->next)
        if (std::fabs(w->start_x - x) < 1e-4f && std::fabs(w->start_y - y) < 1e-4f) return true;
    return false;
}

TEST_F(floor_plan, StartsWithTheDrawingHelpAndLockedButtons) {
    EXPECT_EQ(help.text(), QString::fromUtf8(draw_help));
    EXPECT_EQ(floor_plan_edit::help_text(0, 2), QString::fromUtf8(draw_help));
    EXPECT_EQ(doc->section_lines_shown, 0);
    EXPECT_EQ(tools()->title(), "Wall properties");
    // Both buttons stay locked until there is a closed outline; the next test sees them enabled.
    EXPECT_FALSE(tools()->inner_button()->isEnabled());
    EXPECT_FALSE(tools()->objects_button()->isEnabled());
    EXPECT_EQ(container.content(), tools()->content());
    EXPECT_EQ(modified, 0) << "showing the model's values is no edit";
    // Greyed, the boxes show what the first wall will get.
    EXPECT_FALSE(tools()->height_box()->isEnabled());
    EXPECT_FALSE(tools()->thickness_box()->isEnabled());
    // The boxes count in whole millimetres and the walls in metres, so 2500 here is the 2.5
    // expected of the first wall below.
    EXPECT_EQ(tools()->height_box()->value(), 2500);
    EXPECT_EQ(tools()->thickness_box()->value(), 300);
    click(2.2f, 1.9f);
    ASSERT_NE(mode->drawn_wall(), nullptr);
    EXPECT_FLOAT_EQ(mode->drawn_wall()->start_height, 2.5f);
    EXPECT_FLOAT_EQ(mode->drawn_wall()->thickness, 0.3f);
}

TEST_F(floor_plan, FourClicksAndAMoveOntoTheStartCloseTheOutline) {
    click(2.2f, 1.9f);
    ASSERT_NE(mode->drawn_wall(), nullptr);
    EXPECT_EQ(mode->drawn_wall()->length(), 0.0f) << "the first press makes a wall of no length";
    // From (2, 2) the offsets are 6.1 and 0.6, so the wall follows x: its end snaps to 8 and y
    // stays at 2.
    move(8.1f, 2.6f);
    EXPECT_FLOAT_EQ(mode->drawn_wall()->end_x, 8.0f) << "stretched along the larger offset";
    EXPECT_FLOAT_EQ(mode->drawn_wall()->end_y, 2.0f);

    click(8.1f, 2.3f);
    move(7.8f, 6.2f);
    click(7.8f, 6.2f);
    move(2.3f, 5.9f);
    click(2.3f, 5.9f);
    // Four clicks finish three walls and start the fourth at (2, 6). The flag must stay clear
    // until that wall's end meets the first corner.
    EXPECT_EQ(doc->step_flags() & design_step::outline_closed, 0);
    // No button is held here: the move alone closes the outline, since the pointer is only 0.05
    // and 0.04 m off the corner.
    move(2.05f, 1.96f);

    const house& h = building();
    ASSERT_TRUE(wall::chain_is_closed(h.outer_walls));
    EXPECT_EQ(count(h.outer_walls), 4);
    EXPECT_EQ(mode->drawn_wall(), nullptr);
    EXPECT_EQ(doc->step_flags(), design_step::outline_closed);
    EXPECT_EQ(doc->section_lines_shown, 1);
    // The 6 x 4 outline is moved by whole grid steps towards the middle of the 20 x 15 plan.
    for (auto [x, y] : {std::pair{7.0f, 6.0f}, {13.0f, 6.0f}, {13.0f, 10.0f}, {7.0f, 10.0f}})
        EXPECT_TRUE(has_corner(h.outer_walls, x, y)) << x << ", " << y;
    // The outline was drawn around (5, 4). In x a shift of 5 reaches the middle exactly; in y the
    // middle is 7.5, which would take 3.5, and the whole step of 4 puts the centre at 8.
    EXPECT_FLOAT_EQ(h.centre[0], 10.0f);
    EXPECT_FLOAT_EQ(h.centre[1], 8.0f);
    // The camera position and its section values must follow the shift, or the views would still
    // look at the place where the outline was drawn.
    EXPECT_FLOAT_EQ(doc->current_camera.position_x(), 10.0f);
    EXPECT_FLOAT_EQ(doc->current_camera.position_y(), 8.0f);
    EXPECT_FLOAT_EQ(doc->current_camera.section_x, 10.0f);
    EXPECT_FLOAT_EQ(doc->current_camera.section_y, 8.0f);
    // Every wall in chain order, each start on the previous end.
    for (const wall* w = h.outer_walls; w; w = w->next) {
        // The last wall has a null next even in a closed outline, so it is compared with the first
        // one.
        const wall* n = w->next ? w->next : h.outer_walls;
        EXPECT_FLOAT_EQ(w->end_x, n->start_x);
        EXPECT_FLOAT_EQ(w->end_y, n->start_y);
        EXPECT_FLOAT_EQ(w->thickness, 0.3f);
        EXPECT_FLOAT_EQ(w->start_height, 2.5f);
    }

    // Help text and buttons are checked after the button comes up. Other tests send the same
    // release after draw_rectangle, before they use the tool box.
    release(2.05f, 1.96f);
    EXPECT_TRUE(help.text().startsWith("<h5>Modify floor plan</h5>"));
    EXPECT_TRUE(tools()->inner_button()->isEnabled());
    EXPECT_TRUE(tools()->objects_button()->isEnabled());
}

// There are no moves between these clicks, so a press has to stretch the wall to the pointer
// itself before it finishes it. The fifth click lands on the first corner and must not leave a
// fifth wall behind.
TEST_F(floor_plan, AClickOntoTheStartAlsoFinishesTheOutline) {
    for (auto [x, y] : {std::pair{2.0f, 2.0f}, {8.0f, 2.0f}, {8.0f, 6.0f}, {2.0f, 6.0f}, {2.0f, 2.0f}})
        click(x, y);
    EXPECT_TRUE(wall::chain_is_closed(building().outer_walls));
    EXPECT_EQ(count(building().outer_walls), 4);
    EXPECT_EQ(doc->step_flags() & design_step::outline_closed, design_step::outline_closed);
    EXPECT_EQ(mode->drawn_wall(), nullptr);
}

TEST_F(floor_plan, AWallThatWouldCrossTheOutlineIsDropped) {
    for (auto [x, y] : {std::pair{2.0f, 2.0f}, {8.0f, 2.0f}, {8.0f, 6.0f}, {5.0f, 6.0f}}) click(x, y);
    EXPECT_EQ(count(building().outer_walls), 4);  // three finished and the one being drawn
    click(5.0f, 0.0f);                            // (5, 6) to (5, 0) crosses the first wall
    // A wall is still being drawn from (5, 6) after the refusal, so three finished walls and the
    // open one keep the count at 4.
    ASSERT_NE(mode->drawn_wall(), nullptr);
    EXPECT_EQ(count(building().outer_walls), 4);
    EXPECT_FLOAT_EQ(mode->drawn_wall()->start_x, 5.0f);
    EXPECT_FLOAT_EQ(mode->drawn_wall()->start_y, 6.0f);
    click(5.0f, 6.0f);  // no length: dropped again, drawing goes on from the same corner
    EXPECT_FLOAT_EQ(mode->drawn_wall()->start_x, 5.0f);
    EXPECT_FLOAT_EQ(mode->drawn_wall()->start_y, 6.0f);
}

TEST_F(floor_plan, CtrlPressEndsDrawingAndTheNextPressGoesOnFromTheFreeEnd) {
    click(2, 2);
    move(8, 2);
    click(8, 2);
    move(8, 5);
    // Ctrl finishes the wall at (8, 5) without starting the next one, which leaves an open chain
    // with nothing being drawn.
    press(8, 5, edit_input::ctrl);
    EXPECT_EQ(mode->drawn_wall(), nullptr);
    // The press is 5 m away from the free end, yet the new wall must start at (8, 5). Otherwise
    // the outline would break into two pieces that could never close.
    click(3, 5);
    ASSERT_NE(mode->drawn_wall(), nullptr);
    EXPECT_FLOAT_EQ(mode->drawn_wall()->start_x, 8.0f);
    EXPECT_FLOAT_EQ(mode->drawn_wall()->start_y, 5.0f);
}

TEST_F(floor_plan, EscapeEmptiesAnOpenOutline) {
    click(2, 2);
    move(8, 2);
    click(8, 2);
    // The objects are put in by hand, as their button is locked while the outline is open. They
    // show that Escape clears them together with the walls.
    building().custom_objects.resize(2);
    mode->on_key_command(edit_input::key_escape);  // same as through the scene
    EXPECT_EQ(building().outer_walls, nullptr);
    EXPECT_TRUE(building().custom_objects.empty());
    EXPECT_EQ(mode->drawn_wall(), nullptr);
    EXPECT_EQ(doc->current_wall, nullptr);
    // Drawing by itself does not raise the count, so the single change is the one made by Escape.
    EXPECT_EQ(modified, 1);
    // Drawing starts afresh.
    click(4, 4);
    EXPECT_EQ(count(building().outer_walls), 1);
}

TEST_F(floor_plan, DeleteOnAnOuterWallOffersANewProjectOnly) {
    draw_rectangle();
    release(2, 2);
    wall* w = building().outer_walls;
    ASSERT_NE(w, nullptr);
    // The press below aims at the wall's handle, so the faces are brought up to date after the
    // outline was shifted.
    building().update_wall_faces();
    press(static_cast<float>(w->handle.x), static_cast<float>(w->handle.y));
    release(static_cast<float>(w->handle.x), static_cast<float>(w->handle.y));
    ASSERT_EQ(doc->current_wall, w);

    // No answer is queued, so the prompt gives No. The checks that follow make sure that a refused
    // Delete leaves the walls, the step flags and the modified count as they were.
    doc->key_press(edit_input::key_delete);
    ASSERT_EQ(prompts->asked.size(), 1);
    const auto& box = prompts->asked.front();
    EXPECT_EQ(box.text, "Outer walls cannot be deleted, would you like to start a new project?");
    EXPECT_TRUE(box.title.isEmpty());
    EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.default_button, QMessageBox::NoButton);
    EXPECT_EQ(count(building().outer_walls), 4);
    EXPECT_TRUE(wall::chain_is_closed(building().outer_walls));
    EXPECT_EQ(doc->step_flags(), design_step::outline_closed);
    EXPECT_TRUE(new_project.empty());
    EXPECT_EQ(modified, 0);

    prompts->answers.push_back(QMessageBox::Yes);
    // With Yes the scene calls the fixture's second callback, which just records its argument; no
    // new project is made here.
    doc->key_press(edit_input::key_delete);
    ASSERT_EQ(new_project.size(), 1u);
    EXPECT_TRUE(new_project.front()) << "the new project asks for the grid spacing";
}

TEST_F(floor_plan, HelpTextsFollowTheSubMode) {
    draw_rectangle();
    release(2, 2);
    tools()->inner_button()->click();
    EXPECT_EQ(doc->floor_plan_target, 1);
    EXPECT_EQ(help.text(),
              "<h5>Add inner walls</h5><ol><li>Click and drag the mouse to create a new inner "
              "wall.</li><li>Optionally "
              "enter a new length, height or thickness.</li><li>Select an inner wall and press \"Delete\" to "
              "remove "
              "it.</li></ol>");
    tools()->objects_button()->click();
    EXPECT_EQ(help.text(),
              "<h5>Add custom object</h5><ol><li>Click and drag the mouse to create a new custom "
              "object.</li><li>Enter "
              "numerical values to edit its dimensions, height above the ground and rotation "
              "angle.</li><li>Select a "
              "custom object and press \"Delete\" to remove it.</li>");
    EXPECT_EQ(tools()->title(), "Custom object properties");
    // isHidden tells whether the box itself was hidden. isVisible would be false in any case,
    // because the test never shows the window around it.
    EXPECT_FALSE(tools()->rotation_box()->isHidden());
    // Every activation starts over with outer walls and a fresh tool box.
    floor_plan_toolbox* before = tools();
    doc->set_edit_mode(1);
    // Only the addresses are compared. The old tool box belongs to the earlier activation and must
    // not be used through this pointer any more.
    EXPECT_NE(tools(), before);
    EXPECT_EQ(doc->floor_plan_target, 0);
    EXPECT_EQ(doc->section_lines_shown, 1);
}

TEST_F(floor_plan, DraggingAnOuterWallMovesItsNeighboursAndARefusedDragRestores) {
    draw_rectangle();
    release(2, 2);
    building().update_wall_faces();
    wall* east = nullptr;
    for (wall* w = building().outer_walls; w; w = w->next)
        if (std::fabs(w->start_x - 13.0f) < 1e-4f && std::fabs(w->end_x - 13.0f) < 1e-4f) east = w;
    ASSERT_NE(east, nullptr);
    const float hx = static_cast<float>(east->handle.x), hy = static_cast<float>(east->handle.y);
    press(hx, hy);
    EXPECT_EQ(doc->current_wall, east);
    EXPECT_EQ(doc->wall_pick_flag, 1);
    // The pointer at 15.2 snaps to 15. The wall moves only across its own direction, and the ends
    // of its two neighbours go with it, which keeps the outline closed.
    drag(15.2f, hy);
    release(15.2f, hy);
    EXPECT_FLOAT_EQ(east->start_x, 15.0f);
    EXPECT_TRUE(wall::chain_is_closed(building().outer_walls));
    EXPECT_TRUE(has_corner(building().outer_walls, 15.0f, 6.0f));
    EXPECT_TRUE(has_corner(building().outer_walls, 15.0f, 10.0f));

    building().update_wall_faces();
    press(static_cast<float>(east->handle.x), static_cast<float>(east->handle.y));
    // The west wall is at x 7. With the east wall at 5 the neighbours would go from 8 m to 2 m in
    // the opposite direction, so the wall stays at 15 already during the drag.
    drag(5.0f, hy);  // beyond the west wall: the neighbours would turn round
    EXPECT_FLOAT_EQ(east->start_x, 15.0f);
    EXPECT_TRUE(wall::chain_is_closed(building().outer_walls));
}

// Dragging or shortening an outer wall past a custom object would leave it outside the house: the
// change is refused with a message, and changes that keep everything inside go ahead.
TEST_F(floor_plan, OuterWallChangesThatLeaveItemsOutsideAreRefused) {
    draw_rectangle();
    release(2, 2);
    house& h = building();
    h.update_wall_faces();
    wall *east = nullptr, *west = nullptr, *south = nullptr;
    for (wall* w = h.outer_walls; w; w = w->next) {
        // The walls are found by their outermost position, so the test does not depend on where in
        // the chain each one stands.
        if (w->runs_along_y() && (!east || w->start_x > east->start_x)) east = w;
        if (w->runs_along_y() && (!west || w->start_x < west->start_x)) west = w;
        if (w->runs_along_x() && (!south || w->start_y < south->start_y)) south = w;
    }
    ASSERT_TRUE(east && west && south);
    const float east_x = east->start_x, west_x = west->start_x;
    const float mid_y = (east->start_y + east->end_y) / 2.0f;
    // The boxes sit at x 12.5 and 7.5, one near each end wall, because the length change further
    // down may move either of them.
    for (const float x : {east_x - 0.5f, west_x + 0.5f}) {
        custom_object box;
        box.x = x;
        box.y = mid_y;
        box.length = box.thickness = 0.4f;
        h.custom_objects.push_back(box);
    }
    prompts->asked.clear();

    const float hx = static_cast<float>(east->handle.x), hy = static_cast<float>(east->handle.y);
    press(hx, hy);
    // Both positions, 11 and 10, are past the box at 12.5. The drag itself goes through without a
    // message, and the check comes with the release.
    drag(east_x - 2.0f, hy);
    drag(east_x - 3.0f, hy);
    EXPECT_TRUE(prompts->asked.isEmpty());  // not during the drag
    release(east_x - 3.0f, hy);
    // A refused drag puts the wall back where the press found it, at 13, and reports once although
    // two drag steps were out of bounds.
    EXPECT_FLOAT_EQ(east->start_x, east_x);
    EXPECT_TRUE(wall::chain_is_closed(h.outer_walls));
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_TRUE(prompts->asked[0].text.contains("outside the house")) << prompts->asked[0].text.toStdString();
    EXPECT_EQ(floor_plan_edit::items_outside(h), 0);

    h.update_wall_faces();
    press(static_cast<float>(east->handle.x), static_cast<float>(east->handle.y));
    drag(east_x + 1.0f, hy);  // outwards: allowed
    release(east_x + 1.0f, hy);
    EXPECT_FLOAT_EQ(east->start_x, east_x + 1.0f);
    // Still the one message from before: a change that keeps the items inside asks nothing.
    EXPECT_EQ(prompts->asked.size(), 1);

    // The length box: shortening the south wall by 3 m moves one end wall past an object.
    h.update_wall_faces();
    press(static_cast<float>(south->handle.x), static_cast<float>(south->handle.y));
    release(static_cast<float>(south->handle.x), static_cast<float>(south->handle.y));
    ASSERT_EQ(doc->current_wall, south);
    const float length = south->length();
    // The south wall is now 7 m long and is set to 4 m. That would bring the east wall from 14 to
    // 11, past the box at 12.5, or the west wall from 7 to 10, past the one at 7.5.
    tools()->length_box()->setValue(round_to_int((length - 3.0f) * 1000.0f));
    EXPECT_FLOAT_EQ(south->length(), length);
    // The box has to go back to 7000 as well, or it would show a length that the wall does not
    // have.
    EXPECT_EQ(tools()->length_box()->value(), round_to_int(length * 1000.0f));
    EXPECT_EQ(prompts->asked.size(), 2);
    EXPECT_EQ(floor_plan_edit::items_outside(h), 0);
    EXPECT_TRUE(wall::chain_is_closed(h.outer_walls));
}

// A house with a sloping roof keeps it when the floor plan mode loads or changes the wall height:
// the outer walls keep their sloping tops, so the inner walls (which follow the roof) stay under it.
TEST_F(floor_plan, WallHeightKeepsTheRoofSlope) {
    draw_rectangle();
    release(2, 2);
    house& h = building();
    wall* low = nullptr;
    for (wall* w = h.outer_walls; w; w = w->next)
        if (w->runs_along_x() && (!low || w->start_y < low->start_y)) low = w;
    ASSERT_NE(low, nullptr);
    h.the_roof.type = 1;
    h.the_roof.pitch = 20.0f;
    doc->raise_wall = low;
    ASSERT_TRUE(h.the_roof.build(*doc, false));
    // Looks at both ends of each wall, since a wall under the slope can be higher at one end than
    // at the other.
    auto highest = [&h] {
        float top = 0.0f;
        for (const wall* w = h.outer_walls; w; w = w->next)
            top = std::max({top, w->start_height, w->end_height});
        return top;
    };
    const float rise = highest() - h.wall_height;
    // The rise must be clearly above zero, or the checks below would also pass for walls that had
    // lost their slope.
    ASSERT_GT(rise, 0.5f);

    doc->set_edit_mode(2);
    doc->set_edit_mode(1);  // the tool box loads the height box again
    // A Qt spin box signals only when its value changes. If the box was loaded with the wall
    // height, this line does nothing, and the check that follows is about what the loading did to
    // the wall tops.
    tools()->height_box()->setValue(round_to_int(h.wall_height * 1000.0f));
    EXPECT_NEAR(highest() - h.wall_height, rise, 1e-4f);
    tools()->height_box()->setValue(3000);
    EXPECT_FLOAT_EQ(h.wall_height, 3.0f);
    // Going from 2.5 to 3 m lifts the tops as a whole: the low wall ends at the new height and the
    // highest point keeps its distance from it.
    EXPECT_NEAR(highest(), 3.0f + rise, 1e-4f);
    EXPECT_FLOAT_EQ(low->start_height, 3.0f);
}

TEST_F(floor_plan, WallBoxesChangeTheHouseAndMarkTheProjectUnsaved) {
    draw_rectangle();
    release(2, 2);
    // Drawing the outline has not marked the project, so the counts below belong to the box
    // changes alone.
    EXPECT_EQ(modified, 0);
    tools()->height_box()->setValue(3000);
    EXPECT_EQ(modified, 1);
    EXPECT_FLOAT_EQ(building().wall_height, 3.0f);
    for (const wall* w = building().outer_walls; w; w = w->next) EXPECT_FLOAT_EQ(w->end_height, 3.0f);
    tools()->thickness_box()->setValue(400);
    EXPECT_EQ(modified, 2);
    for (const wall* w = building().outer_walls; w; w = w->next) EXPECT_FLOAT_EQ(w->thickness, 0.4f);

    // The custom-object boxes allow a thickness of 0; going back to walls must not write the
    // clamped box into the walls.
    tools()->objects_button()->click();
    tools()->outer_button()->click();
    EXPECT_FLOAT_EQ(building().wall_thickness, 0.4f);
    for (const wall* w = building().outer_walls; w; w = w->next) EXPECT_FLOAT_EQ(w->thickness, 0.4f);
    // Going to the custom objects and back reloads the boxes, and that must not count as an edit.
    EXPECT_EQ(modified, 2);

    // With no wall chosen the length box is off and reads no length (not its smallest value).
    ASSERT_EQ(doc->current_wall, nullptr);
    EXPECT_FALSE(tools()->length_box()->isEnabled());
    EXPECT_EQ(tools()->length_box()->text(), QStringLiteral("-"));

    // A selected outer wall takes a new length.
    building().update_wall_faces();
    wall* w = building().outer_walls;
    press(static_cast<float>(w->handle.x), static_cast<float>(w->handle.y));
    release(static_cast<float>(w->handle.x), static_cast<float>(w->handle.y));
    ASSERT_EQ(doc->current_wall, w);
    EXPECT_TRUE(tools()->length_box()->isEnabled());
    EXPECT_EQ(tools()->length_box()->value(), round_to_int(w->length() * 1000.0f));
    const float other = w->runs_along_x() ? 4.0f : 6.0f;
    // A wall along y is 4 m long, so other is 6 and the box goes from 4000 to 8000. The walls at
    // its ends have to follow to keep the outline closed.
    tools()->length_box()->setValue(static_cast<int>(other * 1000.0f + 2000.0f));
    EXPECT_FLOAT_EQ(w->length(), other + 2.0f);
    EXPECT_TRUE(wall::chain_is_closed(building().outer_walls));
    EXPECT_EQ(modified, 3);
}

TEST_F(floor_plan, InnerWallsAreDrawnInsideTheOutline) {
    draw_rectangle();  // x 7..13, y 6..10
    release(2, 2);
    tools()->inner_button()->click();

    press(20.0f, 20.0f);
    EXPECT_EQ(building().inner_walls, nullptr) << "no inner wall starts outside";

    press(10.1f, 6.1f);  // half-grid snap puts the start on the outer wall, nudged inside
    ASSERT_NE(building().inner_walls, nullptr);
    wall* w = building().inner_walls;
    EXPECT_FLOAT_EQ(w->thickness, 0.15f);
    EXPECT_FLOAT_EQ(w->start_height, 2.5f);
    // The pointer at (10.1, 6.1) snaps to (10, 6). The tolerance in y is wider than in x to leave
    // room for the small nudge off the outer wall.
    EXPECT_NEAR(w->start_x, 10.0f, 1e-4f);
    EXPECT_NEAR(w->start_y, 6.0f, 1e-3f);
    // The nudge is there for this check: the start has to count as inside the outline, although
    // the snapped point lies right on it.
    EXPECT_TRUE(wall::chain_contains_point(building().outer_walls, w->start_x, w->start_y));
    drag(10.2f, 12.0f);  // beyond the outline: the end stays where it was
    EXPECT_FLOAT_EQ(w->end_y, w->start_y);
    // The offsets are about 0.2 and 2.4, so the wall runs along y and its end takes over the x of
    // the start.
    drag(10.2f, 8.4f);
    EXPECT_NEAR(w->end_x, 10.0f, 1e-4f) << "straightened";
    // The end snaps to 8.5; the tool box then gives the wall its whole-millimetre length.
    EXPECT_NEAR(w->end_y, 8.5f, 1e-3f);
    // The tolerance here is tighter than for the end point: the length has to be 2.5 m even though
    // the start was nudged.
    EXPECT_NEAR(w->length(), 2.5f, 1e-5f);
    release(10.2f, 8.4f);
    EXPECT_EQ(mode->drawn_wall(), nullptr);
    EXPECT_EQ(count(building().inner_walls), 1);

    // Select it by its handle, copy, paste twice outside the canvas, delete one.
    const float hx = (w->start_x + w->end_x) / 2.0f, hy = (w->start_y + w->end_y) / 2.0f;
    // The handle of an inner wall is taken as the middle between its ends, here about (10, 7.25).
    press(hx, hy);
    release(hx, hy);
    ASSERT_EQ(doc->current_wall, w);
    EXPECT_EQ(tools()->thickness_box()->value(), 150);
    // The height stays locked for a selected inner wall, while its thickness can be edited.
    EXPECT_FALSE(tools()->height_box()->isEnabled());
    doc->copy();
    ASSERT_NE(mode->clipboard_wall(), nullptr);
    // With false the pointer counts as outside the canvas and the two zeros are not used as a
    // position.
    mode->paste_at(false, 0, 0);
    mode->paste_at(false, 0, 0);
    ASSERT_EQ(count(building().inner_walls), 3);
    // New walls go in at the head of the chain, so the second paste is found first, at 1 m, and
    // the first paste behind it, at 0.5 m.
    EXPECT_NEAR(building().inner_walls->start_x, w->start_x + 1.0f, 1e-4f)
        << "each paste walks on half a step";
    EXPECT_NEAR(building().inner_walls->next->start_x, w->start_x + 0.5f, 1e-4f);
    // The count is read here so that the check covers Delete alone and not the drawing and pasting
    // before it.
    const int before = modified;
    doc->key_press(edit_input::key_delete);
    EXPECT_EQ(count(building().inner_walls), 2);
    EXPECT_EQ(doc->current_wall, nullptr);
    EXPECT_EQ(modified, before + 1);
}

TEST_F(floor_plan, CustomObjectsAreMadeSizedRotatedAndRemoved) {
    draw_rectangle();
    release(2, 2);
    tools()->objects_button()->click();
    auto& objects = building().custom_objects;

    press(9.2f, 7.9f);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_TRUE(mode->creating_object());
    EXPECT_FLOAT_EQ(objects[0].x, 9.0f);
    EXPECT_FLOAT_EQ(objects[0].y, 8.0f);
    EXPECT_FLOAT_EQ(objects[0].height, 1.0f);
    release(9.2f, 7.9f);
    // Sizing goes on after the release, so this is a move without a button.
    move(11.1f, 9.2f);
    // The press fixed the centre at (9, 8) and the pointer snaps to (11, 9). The distances 2 and 1
    // are half the size, which gives 4 by 2.
    EXPECT_FLOAT_EQ(objects[0].length, 4.0f);
    EXPECT_FLOAT_EQ(objects[0].thickness, 2.0f);
    press(11.1f, 9.2f);  // ends the sizing
    release(11.1f, 9.2f);
    EXPECT_FALSE(mode->creating_object());
    EXPECT_EQ(tools()->length_box()->value(), 4000);

    // A press on empty space with an object selected only clears the selection.
    press(12.0f, 7.0f);
    release(12.0f, 7.0f);
    EXPECT_EQ(objects.size(), 1u);
    EXPECT_EQ(doc->custom_pick, nullptr);

    // Select by its centre and drag it by whole grid steps.
    press(9.0f, 8.0f);
    EXPECT_EQ(doc->custom_pick, &objects[0]);
    // The pointer snaps to (10, 9), and the centre of the object goes there.
    drag(10.4f, 8.6f);
    EXPECT_FLOAT_EQ(objects[0].x, 10.0f);
    EXPECT_FLOAT_EQ(objects[0].y, 9.0f);
    EXPECT_EQ(doc->cursor_shape, Qt::SizeAllCursor);
    release(10.4f, 8.6f);

    const int before = modified;
    tools()->rotation_box()->setValue(90);
    tools()->height_above_ground_box()->setValue(700);
    EXPECT_FLOAT_EQ(objects[0].rotation, 90.0f);
    EXPECT_FLOAT_EQ(objects[0].z, 0.7f);
    EXPECT_EQ(modified, before + 2);

    // Rotation handle: grid / 2 + thickness / 2 along the object's own +y, here -x.
    press(10.0f - 1.5f, 9.0f);
    EXPECT_TRUE(mode->rotating_object());
    // The pointer is 2 m from the centre towards -y. The handle side looks towards +y at angle 0,
    // so it takes 180 degrees to point there.
    drag(10.0f, 7.0f);  // straight below: a half turn
    EXPECT_NEAR(objects[0].rotation, 180.0f, 1e-3f);
    release(10.0f, 7.0f);

    // Copy and paste outside the canvas: half a step in x and y, always from the same copy.
    doc->copy();
    mode->paste_at(false, 0, 0);
    mode->paste_at(false, 0, 0);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_FLOAT_EQ(objects[1].x, 10.5f);
    EXPECT_FLOAT_EQ(objects[2].x, 10.5f);
    EXPECT_FLOAT_EQ(objects[2].y, 9.5f);
    // With true the given point is used and snapped, from (12.3, 8.8) to (12, 9).
    mode->paste_at(true, 12.3f, 8.8f);
    EXPECT_FLOAT_EQ(objects[3].x, 12.0f);
    EXPECT_FLOAT_EQ(objects[3].y, 9.0f);

    doc->key_press(edit_input::key_delete);
    EXPECT_EQ(objects.size(), 3u);
    // custom_pick points at an element of the object list, so it must be cleared when that element
    // is removed.
    EXPECT_EQ(doc->custom_pick, nullptr);

    // Escape while a new object is being sized removes it.
    press(8.0f, 7.0f);
    EXPECT_EQ(objects.size(), 4u);
    doc->key_press(edit_input::key_escape);
    EXPECT_EQ(objects.size(), 3u);
    EXPECT_FALSE(mode->creating_object());
}

TEST_F(floor_plan, KeyCCentresTheHouseOnTheGridAndCopyOfWallsEmptiesTheClipboards) {
    draw_rectangle();
    release(2, 2);
    // On a plan 30 m wide the middle is at x 15. The house moves by 5 m and its corner at x 7 goes
    // to 12, while y stays at 6.
    doc->visible_width = 30.0f;
    doc->key_press(edit_input::key_c);
    EXPECT_TRUE(has_corner(building().outer_walls, 12.0f, 6.0f));
    EXPECT_EQ(modified, 1);
    doc->copy();  // sub-mode 0 copies nothing
    EXPECT_EQ(mode->clipboard_wall(), nullptr);
    EXPECT_EQ(mode->clipboard_object(), nullptr);
}

TEST_F(floor_plan, InputIsDroppedWhileAnotherViewDraws) {
    // While another view's number is set, the press must not start a wall. The same click works
    // once the number is back at 0.
    doc->drawing_view = 2;
    click(2, 2);
    EXPECT_EQ(building().outer_walls, nullptr);
    doc->drawing_view = 0;
    click(2, 2);
    EXPECT_NE(building().outer_walls, nullptr);
}

TEST_F(floor_plan, AModeNumberWithoutAModeShowsTheArrow) {
    doc->cursor_shape = Qt::SizeAllCursor;
    doc->set_edit_mode(0);
    // 0 is the value of Qt::ArrowCursor.
    EXPECT_EQ(doc->cursor_shape, 0);
    EXPECT_EQ(doc->edit_mode_number, 0);
    // With no mode active a click has no receiver and must simply have no effect.
    click(2, 2);
    EXPECT_EQ(building().outer_walls, nullptr);
}

TEST(custom_object_record, DefaultWritesItsTwentyEightBytes) {
    const custom_object o;
    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(o.write(out, 40));
    const std::string bytes = out.str();
    ASSERT_EQ(bytes.size(), 28u);
    const float expected[7] = {0, 0, 0, 0, 1.0f, 0, 0};
    // Compares raw memory, so the order of the seven floats is fixed as well as their values. The
    // fifth is the height, which the load below brings back as 1.
    EXPECT_EQ(std::memcmp(bytes.data(), expected, 28), 0);

    custom_object back;
    // A value other than the default shows that load really overwrites the field.
    back.height = 5.0f;
    std::istringstream in(bytes + "tail", std::ios::binary);
    ASSERT_TRUE(back.load(in, 40));
    EXPECT_FLOAT_EQ(back.height, 1.0f);
    // Exactly 28 bytes are read and the tail is left in the stream, so that a following record
    // would start at the right place.
    EXPECT_EQ(in.tellg(), 28);
    std::istringstream short_in(bytes.substr(0, 20), std::ios::binary);
    // With 20 of the 28 bytes the read runs out, and load has to report it.
    EXPECT_FALSE(back.load(short_in, 40));
}

}  // namespace
