/*
 * Drives the roof mode through simulated mouse, key and tool box input and reads the results back
 * from the building, the tool box and the document's flags. The fixture draws a rectangular house
 * and makes mode 2 current, so each test starts with a closed outline and no roof type chosen.
 * Choosing a type in the tool box comes first; ridge points, raise walls and overhangs are then
 * set on the plan. The counter for edits is shared by all steps of a test, which is why it is set
 * to zero before a step whose own edits matter.
 */
#include "roof_edit.h"

#include <QRadioButton>
#include <cmath>

#include "edit_test_support.h"
#include "geometry/polygon.h"
#include "geometry_utils.h"
#include "roof_toolbox.h"
#include "small_widgets.h"

namespace {

// The first test compares this text in full, so its markup and the spacing in "one - slope"
// matter. For a chosen type the tests match only the heading.
const char* const choose_help =
    "<h5>Select a roof type</h5><ol><li>Select between the available roof types:<br>flat roof, one - slope "
    "roof or two - slope roof.</li></ol>";

// A drawn 10 m x 8 m house with the roof mode current.
class roof_mode : public edit_fixture {
protected:
    // Clicks the four corners in turn and ends with a move and a release on the first one, after
    // which the wall chain must be closed. A fatal failure here keeps the test body from running
    // on a house that is open or has the wrong size.
    void SetUp() override {
        // A fatal assertion leaves only the function it stands in, so without this wrapper a
        // failed base setup would go on into the drawing.
        ASSERT_NO_FATAL_FAILURE(edit_fixture::SetUp());
        click(2.0f, 2.0f);
        move(12.0f, 2.0f);
        click(12.0f, 2.0f);
        move(12.0f, 10.0f);
        click(12.0f, 10.0f);
        move(2.0f, 10.0f);
        click(2.0f, 10.0f);
        move(2.0f, 2.0f);
        release(2.0f, 2.0f);
        ASSERT_TRUE(wall::chain_is_closed(building().outer_walls));
        const polygon::points outline = building().outline_points();
        // The corners are read back from the outline and only the size is asserted. Later
        // positions are all relative to these bounds, not to the clicked coordinates.
        const plan_rect box = polygon::bounding_rect(outline);
        x0 = static_cast<float>(box.x);
        y0 = static_cast<float>(box.y);
        x1 = static_cast<float>(box.x + box.width);
        y1 = static_cast<float>(box.y + box.height);
        ASSERT_FLOAT_EQ(x1 - x0, 10.0f);
        ASSERT_FLOAT_EQ(y1 - y0, 8.0f);
        doc->set_edit_mode(2);
        // The cast gives null if slot 2 holds another kind of mode, and the assertion then stops
        // before box() uses the pointer.
        roof_tool = dynamic_cast<roof_edit*>(doc->edit_mode(2));
        ASSERT_NE(roof_tool, nullptr);
        // Drops whatever the drawing and the mode change counted, so a test sees only its own
        // edits.
        modified = 0;
    }

    // Asked for at each call, because every activation builds a new tool box and a stored pointer
    // would still name the old one.
    roof_toolbox* box() { return roof_tool->controller(); }
    roof& the_roof() { return building().the_roof; }
    // The outer wall along the given plan side: 's', 'e', 'n' or 'w'.
    wall* side(char which) {
        // The tolerance decides only the direction of a wall; its position is compared exactly, so
        // a wall moved after the setup is not found. The result is null if nothing matches.
        for (wall* w = building().outer_walls; w; w = w->next) {
            const bool along_x = std::fabs(w->start_y - w->end_y) < 0.001f;
            if (which == 's' && along_x && w->start_y == y0) return w;
            if (which == 'n' && along_x && w->start_y == y1) return w;
            if (which == 'w' && !along_x && w->start_x == x0) return w;
            if (which == 'e' && !along_x && w->start_x == x1) return w;
        }
        return nullptr;
    }
    float cx() const { return (x0 + x1) / 2.0f; }
    float cy() const { return (y0 + y1) / 2.0f; }

    // The preview point follows the pointer; a press uses the preview of the last move.
    void draw_ridge_south_to_north() {
        // Choosing the type comes first, because clicks on the plan draw no ridge before that.
        box()->two_slope_button()->click();
        move(cx() + 0.3f, y0 + 0.5f);
        click(cx() + 0.3f, y0 + 0.5f);
        // This point lies 0.5 m beyond the north wall. The preview is pulled back onto the wall,
        // so the click there completes the ridge and the roof faces are made.
        move(cx() + 0.2f, y1 + 0.5f);
        click(cx() + 0.2f, y1 + 0.5f);
    }

    roof_edit* roof_tool = nullptr;
    // West, south, east and north bounds of the drawn house in metres; side() relies on this
    // order.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

TEST_F(roof_mode, WithoutATypeOnlyTheTypeButtonsShow) {
    EXPECT_EQ(help.text(), QString::fromUtf8(choose_help));
    // Before a choice the type is 3; the flat and one-slope buttons set it to 0 and 1.
    EXPECT_EQ(the_roof().type, 3);
    EXPECT_EQ(container.content(), box()->content());
    EXPECT_EQ(box()->title(), "Roof type");
    for (QWidget* w :
         {box()->roof_group(), box()->median_group(), box()->overhang_group(), box()->ceiling_group()})
        EXPECT_TRUE(w->isHidden());
    for (QWidget* w :
         {static_cast<QWidget*>(box()->flat_button()), static_cast<QWidget*>(box()->one_slope_button()),
          static_cast<QWidget*>(box()->two_slope_button())})
        EXPECT_FALSE(w->isHidden());
    // The hidden boxes hold the model's values for the first choice.
    EXPECT_EQ(box()->thickness_box()->value(), 400);
    EXPECT_EQ(box()->pitch_box()->value(), 30);
    EXPECT_EQ(box()->overhang_box()->value(), 200) << "new walls have 0.2 m";
    EXPECT_FALSE(box()->overhang_height_box()->isEnabled()) << "the house's overhang flag is clear";
    EXPECT_TRUE(box()->open_radio()->isChecked());
    // Nothing on the plan does anything before a type is chosen.
    click(cx(), y0 + 0.1f);
    move(cx(), cy());
    doc->key_press(edit_input::key_escape);
    EXPECT_TRUE(the_roof().ridge.empty());
    // The flags are a bit set in which the closed outline already has its bit, so only the roof
    // bit is tested.
    EXPECT_EQ(doc->step_flags() & design_step::roof_made, 0);
    EXPECT_EQ(modified, 0);
}

TEST_F(roof_mode, OneSlopeRisesFromTheFirstWallAndThenFromThePickedOne) {
    // The wall height without a roof. The east wall becomes the low side and must have this height
    // again, while the west wall rises above it.
    const float before = side('e')->max_height();
    box()->one_slope_button()->click();
    EXPECT_EQ(the_roof().type, 1);
    // With no wall picked yet, the first one in the chain is the raise wall. The document, the
    // roof and the current wall must all name the same one.
    EXPECT_EQ(doc->raise_wall, building().outer_walls);
    EXPECT_EQ(the_roof().raise_wall, building().outer_walls);
    EXPECT_EQ(doc->current_wall, building().outer_walls);
    EXPECT_EQ(doc->step_flags(), design_step::outline_closed | design_step::roof_made)
        << "the roof step, never the lock";
    EXPECT_FALSE(box()->ceiling_group()->isHidden());
    EXPECT_TRUE(box()->median_group()->isHidden());
    EXPECT_TRUE(help.text().startsWith("<h5>Create a roof with one slope</h5>"));
    EXPECT_GT(modified, 0);

    // Hovering and pressing inside the east wall's band, between its line and its face.
    move(x1 + 0.15f, cy());
    EXPECT_EQ(doc->hover_wall, side('e'));
    click(x1 + 0.15f, cy());
    EXPECT_EQ(doc->raise_wall, side('e'));
    EXPECT_EQ(the_roof().raise_wall, side('e'));
    EXPECT_EQ(doc->current_wall, side('e'));
    EXPECT_FLOAT_EQ(side('e')->max_height(), before) << "the roof rises from the raise wall";
    // With the initial pitch of 30 degrees the roof gains about 10 * tan 30 = 5.8 m on its way to
    // the west wall, so 1 m is a loose lower bound.
    EXPECT_GT(side('w')->max_height(), before + 1.0f);

    const double west = side('w')->max_height();
    box()->pitch_box()->setValue(35);
    EXPECT_FLOAT_EQ(the_roof().pitch, 35.0f);
    EXPECT_GT(side('w')->max_height(), west) << "a steeper roof raises the far wall";
    EXPECT_NEAR(side('w')->max_height() - before, 10.0 * std::tan(35.0 * M_PI / 180.0), 0.7);
}

TEST_F(roof_mode, TwoClicksAcrossTheHouseMakeAStraightRidge) {
    box()->two_slope_button()->click();
    EXPECT_EQ(doc->step_flags() & design_step::roof_made, 0) << "not before the ridge is complete";
    EXPECT_EQ(doc->section_lines_shown, 0);
    EXPECT_TRUE(help.text().startsWith("<h5>Create a roof with two slopes</h5>"));

    move(cx() + 0.3f, y0 + 0.5f);
    // This is the snapped preview, not the raw pointer position. It is copied because later moves
    // overwrite the document's value.
    const vornVector first = doc->roof_pointer;
    EXPECT_DOUBLE_EQ(first.x, cx()) << "the candidate ridge's x is as near as the grid's";
    EXPECT_NEAR(first.y, y0 + 1e-4, 1e-6) << "on the south wall's line, just inside";
    click(cx() + 0.3f, y0 + 0.5f);
    // One click leaves two points: the fixed start and an end that follows the pointer. That is
    // why back() is the preview in the steps below.
    ASSERT_EQ(the_roof().ridge.size(), 2u);
    EXPECT_TRUE(roof_tool->drawing());
    // The value 17 must appear with the first point and give way to 0 when the ridge is complete.
    EXPECT_EQ(doc->cursor_shape, 17);

    // A click along the same wall does not complete the line.
    move(cx() + 2.2f, y0 + 0.2f);
    // From the first point the pointer is about 2.2 m away in x and 0.2 m in y. The larger offset
    // wins, so y stays that of the first point.
    EXPECT_NEAR(the_roof().ridge.back().y, first.y, 1e-9) << "the segment runs along x";
    click(cx() + 2.2f, y0 + 0.2f);
    EXPECT_TRUE(roof_tool->drawing());
    EXPECT_FALSE(roof_tool->median_line_complete());
    EXPECT_TRUE(the_roof().faces.empty());
    doc->key_press(edit_input::key_escape);
    EXPECT_TRUE(the_roof().ridge.empty()) << "Escape starts over before the roof is made";

    // Forgets the edits of the abandoned line, so the check at the end speaks for the second
    // attempt alone.
    modified = 0;
    move(cx() + 0.3f, y0 + 0.5f);
    click(cx() + 0.3f, y0 + 0.5f);
    move(cx() + 0.2f, y1 + 0.5f);
    EXPECT_NEAR(doc->roof_pointer.y, y1 - 1e-4, 1e-6) << "pulled back onto the north wall";
    EXPECT_DOUBLE_EQ(doc->roof_pointer.x, first.x);
    click(cx() + 0.2f, y1 + 0.5f);

    EXPECT_FALSE(roof_tool->drawing());
    EXPECT_EQ(doc->cursor_shape, 0);
    // The ends are read with front() and back(), whatever number of points may lie between them.
    ASSERT_GE(the_roof().ridge.size(), 2u);
    const vornVector a = the_roof().ridge.front(), b = the_roof().ridge.back();
    // The tolerance is a little wider than the 1e-4 by which a snapped point lies inside the wall.
    EXPECT_NEAR(a.y, y0, 1.5e-4);
    EXPECT_NEAR(b.y, y1, 1.5e-4);
    EXPECT_GT(a.x, x0);
    EXPECT_LT(a.x, x1);
    EXPECT_DOUBLE_EQ(a.x, b.x) << "straight";
    EXPECT_FALSE(the_roof().faces.empty());
    EXPECT_EQ(doc->step_flags(), design_step::outline_closed | design_step::roof_made);
    EXPECT_EQ(doc->section_lines_shown, 1);
    EXPECT_GT(modified, 0) << "the ridge edit is unsaved";

    // Once the roof is made, neither Escape nor new clicks touch the ridge.
    const std::size_t points = the_roof().ridge.size();
    doc->key_press(edit_input::key_escape);
    click(cx() - 1.0f, cy());
    EXPECT_EQ(the_roof().ridge.size(), points);
    EXPECT_FALSE(roof_tool->drawing());
}

TEST_F(roof_mode, ANewSegmentRunsAlongTheLargerOffsetFromTheLastVertex) {
    box()->two_slope_button()->click();
    // The start is 1 m west and south of the middle, so the largest offsets below stay inside the
    // house: cx - 4 against a half width of 5 m, and cy - 3 against a half depth of 4 m.
    const vornVector v(cx() - 1.0f, cy() - 1.0f, the_roof().ridge_height);
    struct step {
        float dx, dy;
        bool along_x;
    };
    // The offset (3, 1) gives a segment along x and (1, 2) one along y. The last two cases are
    // ties, and a tie runs along y.
    for (const step& c : {step{3.0f, 1.0f, true}, step{-3.0f, 2.0f, true}, step{1.0f, 2.0f, false},
                          step{2.0f, -2.0f, false}, step{-2.0f, 2.0f, false}}) {
        // Written straight into the model: a fixed vertex and a preview end on the same spot, as
        // if a click had just been made. Each case thus starts without the end left by the one
        // before.
        the_roof().ridge = {v, v};
        move(static_cast<float>(v.x) + c.dx, static_cast<float>(v.y) + c.dy);
        const vornVector q = the_roof().ridge.back();
        if (c.along_x) {
            EXPECT_DOUBLE_EQ(q.y, v.y) << c.dx << ", " << c.dy;
            // Without this check a segment of zero length would pass, since it keeps y as well.
            EXPECT_NE(q.x, v.x);
        } else {
            EXPECT_DOUBLE_EQ(q.x, v.x) << c.dx << ", " << c.dy;
            EXPECT_NE(q.y, v.y);
        }
        // The scene's pointer and the last ridge point are the same preview, so they must agree
        // exactly.
        EXPECT_EQ(doc->roof_pointer, q);
    }
}

TEST_F(roof_mode, ThePreviewPrefersTheCandidateRidgeToTheGrid) {
    box()->two_slope_button()->click();
    ASSERT_EQ(the_roof().ridge_candidates.size(), 2u);
    // With an empty ridge the calls below snap a first point, which has no earlier vertex to run
    // from.
    the_roof().ridge.clear();
    // The candidate along y lies at the house's middle, x = cx; the grid is 1 m.
    const vornVector near = roof_tool->snap_median_point(vornVector(cx() + 0.4f, y0 + 0.3f, 4.0));
    EXPECT_DOUBLE_EQ(near.x, cx());
    // The point is 0.6 m from the candidate but only 0.4 m from the grid line at cx + 1.
    const vornVector far = roof_tool->snap_median_point(vornVector(cx() + 0.6f, y0 + 0.3f, 4.0));
    EXPECT_DOUBLE_EQ(far.x, cx() + 1.0f) << "the grid is nearer";
    // Outside the house the first point goes onto the nearest wall, just inside.
    const vornVector below = roof_tool->snap_median_point(vornVector(cx() + 0.2f, y0 - 2.0f, 4.0));
    EXPECT_DOUBLE_EQ(below.x, cx());
    EXPECT_NEAR(below.y, y0 + 1e-4, 1e-6);
    // The small inward shift has to be enough for the outline to count the snapped point as
    // inside.
    EXPECT_TRUE(polygon::contains_point(building().outline_points(), below));
}

TEST_F(roof_mode, AnOverhangIsDraggedFromTheMiddleOfItsEave) {
    box()->flat_button()->click();
    wall* south = side('s');
    ASSERT_FLOAT_EQ(south->overhang, 0.2f);
    // An overhang is measured outwards from the outer face, not from the wall's line, so the south
    // eave lies at the face minus 0.2 m.
    const float face = static_cast<float>(south->outer_face[0].y);
    const float eave = face - 0.2f;
    modified = 0;

    press(cx() + 0.07f, eave);  // within the 0.1 m marker size of the eave's middle
    EXPECT_EQ(roof_tool->overhang_wall(), south);
    EXPECT_EQ(doc->roof_pick, south) << "the scene keeps the pick";
    EXPECT_EQ(box()->overhang_box()->value(), 200);
    // The overhang follows the pointer's distance from the face up to a limit: 3 m out gives 2 m,
    // which the box shows as 2000 mm.
    drag(cx(), face - 3.0f);
    EXPECT_FLOAT_EQ(south->overhang, 2.0f);
    EXPECT_EQ(box()->overhang_box()->value(), 2000);
    EXPECT_NEAR(south->eave_line[0].y, face - 2.0f, 1e-5) << "the eave line follows";
    // The pointer is now 0.1 m on the house's side of the face, which would be an overhang of -0.1
    // m; the value stops at 0.
    drag(cx(), face + 0.1f);
    EXPECT_FLOAT_EQ(south->overhang, 0.0f);
    EXPECT_EQ(building().has_overhang, 1) << "the other walls keep theirs";
    // A wall dragged to zero stays picked as long as another wall has an overhang. At the end of
    // the test the last overhang goes and the pick goes with it.
    EXPECT_EQ(roof_tool->overhang_wall(), south);
    release(cx(), face + 0.1f);
    EXPECT_GT(modified, 0);

    // A press away from any eave's middle selects nothing.
    press(cx() + 1.0f, eave);
    EXPECT_EQ(roof_tool->overhang_wall(), nullptr);
    release(cx() + 1.0f, eave);

    // No overhang left anywhere: the flag goes and so does the selection.
    box()->overhang_box()->setValue(500);
    // Passing through 500 makes this a change to 0 even if the box already showed 0. With no wall
    // picked the value goes to all outer walls.
    box()->overhang_box()->setValue(0);
    // Without an overhang the eave lies on the face itself, so this is where its middle is picked.
    press(cx(), face);
    ASSERT_EQ(roof_tool->overhang_wall(), south);
    // South is now the only wall with an overhang, so this drag sets the house's flag and the next
    // one clears it.
    drag(cx(), face - 1.0f);
    EXPECT_FLOAT_EQ(south->overhang, 1.0f);
    EXPECT_EQ(building().has_overhang, 1);
    drag(cx(), face + 0.5f);
    EXPECT_FLOAT_EQ(south->overhang, 0.0f);
    EXPECT_EQ(building().has_overhang, 0);
    EXPECT_EQ(roof_tool->overhang_wall(), nullptr);
    EXPECT_EQ(box()->overhang_box()->value(), 0) << "the tool box shows what is left";
    EXPECT_FALSE(box()->overhang_height_box()->isEnabled());
}

TEST_F(roof_mode, ToolBoxValuesGoIntoTheModelAndMarkItUnsaved) {
    box()->flat_button()->click();
    EXPECT_EQ(the_roof().type, 0);
    EXPECT_EQ(doc->step_flags(), design_step::outline_closed | design_step::roof_made);
    EXPECT_TRUE(box()->ceiling_group()->isHidden());
    EXPECT_FALSE(box()->overhang_group()->isHidden());
    // Kept because the box shows 0 for a flat roof while the model holds on to its pitch, which
    // the one-slope choice brings back below.
    const float pitch = the_roof().pitch;
    EXPECT_FALSE(box()->pitch_box()->isEnabled()) << "a flat roof has no pitch to edit";
    EXPECT_EQ(box()->pitch_box()->value(), 0);
    modified = 0;
    // A value set from code is taken although the box is disabled. It is cut to the maximum of 89
    // and must still not reach the model.
    box()->pitch_box()->setValue(120);
    EXPECT_EQ(box()->pitch_box()->value(), 89);
    EXPECT_FLOAT_EQ(the_roof().pitch, pitch) << "a flat roof has no pitch";

    // The boxes work in millimetres and the model in metres, so 650 becomes 0.65.
    box()->thickness_box()->setValue(650);
    EXPECT_FLOAT_EQ(the_roof().thickness, 0.65f);
    EXPECT_GT(modified, 0);

    box()->overhang_box()->setValue(300);
    for (const wall* w = building().outer_walls; w; w = w->next) EXPECT_FLOAT_EQ(w->overhang, 0.3f);
    EXPECT_TRUE(box()->overhang_height_box()->isEnabled());
    box()->overhang_box()->setValue(0);
    for (const wall* w = building().outer_walls; w; w = w->next) EXPECT_FLOAT_EQ(w->overhang, 0.0f);
    EXPECT_EQ(building().has_overhang, 0);
    EXPECT_FALSE(box()->overhang_height_box()->isEnabled());
    // The box is disabled because no overhang is left, yet a value set from code still goes into
    // the model.
    box()->overhang_height_box()->setValue(3100);
    EXPECT_FLOAT_EQ(building().overhang_height, 3.1f);

    box()->one_slope_button()->click();
    EXPECT_TRUE(box()->pitch_box()->isEnabled());
    EXPECT_EQ(box()->pitch_box()->value(), int(pitch)) << "the model's pitch again";
    // The ceiling height can be edited only while the ceiling is flat; the two radio buttons
    // switch this on and off again.
    EXPECT_FALSE(box()->ceiling_box()->isEnabled());
    box()->flat_radio()->click();
    EXPECT_EQ(the_roof().flat_ceiling, 1);
    EXPECT_TRUE(box()->ceiling_box()->isEnabled());
    box()->ceiling_box()->setValue(2700);
    EXPECT_FLOAT_EQ(the_roof().ceiling_height, 2.7f);
    box()->open_radio()->click();
    EXPECT_EQ(the_roof().flat_ceiling, 0);
    EXPECT_FALSE(box()->ceiling_box()->isEnabled());

    modified = 0;
    draw_ridge_south_to_north();
    ASSERT_FALSE(the_roof().faces.empty());
    const float ridge = the_roof().ridge_height;
    box()->pitch_box()->setValue(45);
    EXPECT_NE(the_roof().ridge_height, ridge) << "a steeper roof has a higher ridge";
    EXPECT_EQ(box()->median_box()->value(), round_to_int(the_roof().ridge_height * 1000.0f));
    // The opposite direction to the pitch change above: the height is entered, and each ridge
    // point has to take it over as its z.
    box()->median_box()->setValue(7000);
    EXPECT_FLOAT_EQ(the_roof().ridge_height, 7.0f);
    for (const vornVector& p : the_roof().ridge) EXPECT_FLOAT_EQ(static_cast<float>(p.z), 7.0f);
    // At least three edits lie between the reset and here: the ridge, the pitch and the ridge
    // height.
    EXPECT_GT(modified, 2);
}

TEST_F(roof_mode, ReopeningAStoredRoofShowsItWithoutResetting) {
    box()->one_slope_button()->click();
    click(x1 + 0.15f, cy());
    ASSERT_EQ(doc->raise_wall, side('e'));
    box()->thickness_box()->setValue(550);
    box()->flat_button()->click();
    ASSERT_EQ(the_roof().type, 0);

    // Going to mode 1 and back activates the roof mode again, which then has to fill its tool box
    // from the stored roof.
    doc->set_edit_mode(1);
    modified = 0;
    doc->set_edit_mode(2);
    EXPECT_EQ(modified, 0) << "showing the stored roof is no edit";
    EXPECT_TRUE(box()->flat_button()->isChecked());
    EXPECT_EQ(box()->thickness_box()->value(), 550);
    EXPECT_TRUE(help.text().startsWith("<h5>Create a flat roof</h5>"));

    box()->one_slope_button()->click();
    EXPECT_EQ(doc->raise_wall, side('e')) << "no reset for the first choice on a stored roof";
    // The detour discards the picked east wall, so the next one-slope choice starts again from the
    // first wall of the chain.
    box()->two_slope_button()->click();
    box()->one_slope_button()->click();
    EXPECT_EQ(doc->raise_wall, building().outer_walls) << "after two slopes every choice resets";
}

TEST_F(roof_mode, EveryActivationBuildsAFreshToolBoxFromTheModel) {
    box()->two_slope_button()->click();
    // Used only as an address to compare, because the old widget may be gone after the next
    // activation.
    QWidget* first = container.content();
    // Emptied by hand, so the two candidates found later can only come from the activation.
    the_roof().ridge_candidates.clear();
    doc->set_edit_mode(1);
    doc->set_edit_mode(2);
    EXPECT_NE(container.content(), first);
    EXPECT_EQ(container.content(), box()->content());
    EXPECT_EQ(the_roof().ridge_candidates.size(), 2u) << "recomputed on activation";
    EXPECT_TRUE(box()->two_slope_button()->isChecked());
    EXPECT_EQ(doc->section_lines_shown, 0) << "a two-slope roof without faces";
    EXPECT_EQ(doc->cursor_shape, 0);

    draw_ridge_south_to_north();
    ASSERT_FALSE(the_roof().faces.empty());
    const auto ridge = the_roof().ridge;
    doc->set_edit_mode(1);
    doc->set_edit_mode(2);
    EXPECT_EQ(doc->section_lines_shown, 1);
    EXPECT_EQ(the_roof().ridge.size(), ridge.size()) << "reopening keeps the ridge";
    EXPECT_FALSE(the_roof().faces.empty());
    EXPECT_EQ(box()->median_box()->value(), round_to_int(the_roof().ridge_height * 1000.0f));
    box()->flat_button()->click();
    EXPECT_TRUE(the_roof().ridge.empty()) << "after two slopes every choice resets";
    EXPECT_TRUE(the_roof().faces.empty());
}

// The table of slots each mode overrides: a slot a mode keeps does nothing.
TEST_F(roof_mode, ModesKeepTheSlotsTheyDoNotOverride) {
    struct row {
        int number;
        // True where the mode does its own work in that slot. Those calls are skipped below, since
        // they may change the very state that is compared.
        bool double_click, copy, paste, update_toolbox;
    };
    EXPECT_NE(dynamic_cast<floor_plan_edit*>(doc->edit_mode(1)), nullptr);
    EXPECT_NE(dynamic_cast<roof_edit*>(doc->edit_mode(2)), nullptr);
    box()->two_slope_button()->click();
    // Leaves a line half drawn, so there is a ridge that a stray reset would change.
    move(cx(), y0 + 0.4f);
    click(cx(), y0 + 0.4f);
    move(cx() + 1.0f, cy());

    for (const row& r : {row{1, false, true, true, false}, row{2, false, false, false, false}}) {
        doc->set_edit_mode(r.number);
        // The state is recorded after the mode change, which may itself alter the cursor, the help
        // text and the tool box.
        const auto ridge = the_roof().ridge;
        const int cursor = doc->cursor_shape, steps = doc->step_flags(), edits = modified;
        const QString text = help.text();
        QWidget* content = container.content();
        const int walls = count(building().outer_walls) + count(building().inner_walls);
        const wall* current = doc->current_wall;
        if (!r.double_click) doc->mouse_double_click(cx(), cy(), edit_input::left_button);
        if (!r.copy) doc->copy();
        if (!r.paste) doc->paste();
        if (!r.update_toolbox) doc->refresh_tool_box();
        EXPECT_EQ(the_roof().ridge, ridge) << r.number;
        EXPECT_EQ(doc->cursor_shape, cursor) << r.number;
        EXPECT_EQ(doc->step_flags(), steps) << r.number;
        EXPECT_EQ(modified, edits) << r.number;
        EXPECT_EQ(help.text(), text) << r.number;
        EXPECT_EQ(container.content(), content) << r.number;
        EXPECT_EQ(count(building().outer_walls) + count(building().inner_walls), walls) << r.number;
        EXPECT_EQ(doc->current_wall, current) << r.number;
    }

    // A number without a mode: the arrow cursor and no activation.
    doc->set_edit_mode(2);
    move(cx(), cy());
    // Set by hand to something other than the arrow, so the 0 expected next must come from the
    // mode change.
    doc->cursor_shape = 17;
    QWidget* content = container.content();
    const QString text = help.text();
    doc->set_edit_mode(0);
    EXPECT_EQ(doc->cursor_shape, 0);
    EXPECT_EQ(container.content(), content);
    EXPECT_EQ(help.text(), text);
    // With no mode behind number 0 a click has nothing to act on, and the container keeps the last
    // tool box.
    click(cx(), cy());
    EXPECT_EQ(container.content(), content);
}

}  // namespace
