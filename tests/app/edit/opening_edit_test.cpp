/*
 * Drives the openings mode by tool box buttons, plan presses and drags, then checks the building,
 * the selection and the tool box against each other. The fixture draws a house, gives it a roof
 * and enters the mode; a test then sets how product dialogs are answered before it clicks a button
 * that opens one. New objects are reached through the scene's current opening, hole and wall,
 * which the mode updates. Tests zero the modification counter just before the action they judge. A
 * few snapping and placement tests skip the mouse and call the geometry functions on a local
 * opening.
 */
#include "opening_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "edit_test_support.h"
#include "geometry/polygon.h"
#include "geometry_utils.h"
#include "opening.h"
#include "opening_toolbox.h"
#include "project_file.h"
#include "roof_edit.h"
#include "roof_product_placement.h"
#include "roof_toolbox.h"
#include "small_widgets.h"
#include "vuo_db_dialog.h"

namespace {

// A product choice the dialog is answered with: family, product (start of its row, empty for the
// first) and either a size row (start of its text) or typed sizes.
struct choice {
    QString family;
    QString product;
    QString size;
    // Zero leaves the size box of the dialog as the product choice set it.
    int width = 0, height = 0;
};

// Makes the first row whose text begins with the given start current. An empty start matches the
// first row; a null list, an empty list or no match returns false and leaves the selection alone.
bool select_row(QListWidget* list, const QString& start) {
    if (!list) return false;
    for (int i = 0; i < list->count(); ++i) {
        if (start.isEmpty() || list->item(i)->text().startsWith(start)) {
            list->setCurrentRow(i);
            return true;
        }
    }
    return false;
}

// A drawn 10 m x 8 m house from (2, 2) with a one-slope roof of 35 degrees, in the openings mode.
class openings_mode : public edit_fixture {
protected:
    void SetUp() override {
        // A fatal assertion in the base set-up only returns from that function, so it is wrapped
        // here to stop this one too.
        ASSERT_NO_FATAL_FAILURE(edit_fixture::SetUp());
        // Each corner is reached by a move and fixed by a click; the last move returns to the
        // first corner, where the release closes the chain. The later steps need that closed
        // outline.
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
        // Tests place things relative to these measured bounds instead of the clicked points, so
        // they do not depend on which line of the wall the outline follows.
        const plan_rect outline = polygon::bounding_rect(building().outline_points());
        x0 = static_cast<float>(outline.x);
        y0 = static_cast<float>(outline.y);
        x1 = static_cast<float>(outline.x + outline.width);
        y1 = static_cast<float>(outline.y + outline.height);
        ASSERT_FLOAT_EQ(x1 - x0, 10.0f);
        ASSERT_FLOAT_EQ(y1 - y0, 8.0f);
        doc->set_edit_mode(2);
        auto* roof_mode = dynamic_cast<roof_edit*>(doc->edit_mode(2));
        ASSERT_NE(roof_mode, nullptr);
        roof_mode->controller()->one_slope_button()->click();
        press((x0 + x1) / 2.0f, y0 + 0.05f);  // the south wall raises the roof
        release((x0 + x1) / 2.0f, y0 + 0.05f);
        roof_mode->controller()->pitch_box()->setValue(35);
        ASSERT_EQ(building().the_roof.type, 1);
        doc->set_edit_mode(4);
        tool = dynamic_cast<opening_edit*>(doc->edit_mode(4));
        ASSERT_NE(tool, nullptr);
        // Drawing the house and the roof has raised the counter, so it starts again from zero for
        // the test itself.
        modified = 0;
    }

    // Installs a handler that stays in force for every later dialog until it is replaced. The
    // choice is captured by value because the handler outlives this call. An empty family cancels
    // the dialog; otherwise family, product, size row and typed sizes are applied in that order,
    // and a row that cannot be found fails the test.
    void answer(const choice& c) {
        prompts->on_run = [c, this](QDialog* d) {
            ++dialogs;
            if (c.family.isEmpty()) return static_cast<int>(QDialog::Rejected);
            EXPECT_TRUE(select_row(d->findChild<QListWidget*>("family_menu"), c.family))
                << c.family.toStdString();
            EXPECT_TRUE(select_row(d->findChild<QListWidget*>("product_list"), c.product));
            if (!c.size.isEmpty()) {
                EXPECT_TRUE(select_row(d->findChild<QListWidget*>("size_list"), c.size));
            }
            if (c.width > 0) d->findChild<QSpinBox*>("width_box")->setValue(c.width);
            if (c.height > 0) d->findChild<QSpinBox*>("height_box")->setValue(c.height);
            return static_cast<int>(QDialog::Accepted);
        };
    }
    void cancel_dialogs() {
        prompts->on_run = [this](QDialog*) {
            ++dialogs;
            return static_cast<int>(QDialog::Rejected);
        };
    }

    // Returns whatever the mode left as the current opening, so a caller gets the new window only
    // if the insertion succeeded. The handler set here also answers the dialogs that follow.
    opening* add_window(int width = 1000, int height = 1200) {
        answer({"Facade windows", "", "", width, height});
        box()->facade_button()->click();
        return doc->current_opening;
    }
    opening* add_roof_window() {
        answer({"Centre-pivot roof windows", "CPR104", "780 × 1180"});
        box()->roof_button()->click();
        return doc->current_opening;
    }
    // Adds a wall across the full depth of the house, 3 m from its west side, at the head of the
    // inner wall list. It starts at y0 and runs towards y1, so a distance along it is simply y
    // minus y0, which the hole tests use for their presses.
    wall* add_inner_wall() {
        auto* w = new wall(x0 + 3.0f, y0, 2.6f);
        w->end_x = x0 + 3.0f;
        w->end_y = y1;
        w->thickness = 0.1f;
        w->next = building().inner_walls;
        building().inner_walls = w;
        return w;
    }
    int roof_products() const {
        int n = 0;
        for (const opening* o = doc->building.the_roof.openings; o; o = o->next) ++n;
        return n;
    }
    QStringList rows() const {
        QStringList out;
        for (int i = 0; i < box()->objects()->count(); ++i) out << box()->objects()->item(i)->text();
        return out;
    }
    opening_toolbox* box() const { return tool->controller(); }

    opening_edit* tool = nullptr;
    int dialogs = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

TEST_F(openings_mode, ActivationShowsTheToolBoxAndTheAddHelp) {
    EXPECT_EQ(container.content(), box()->content());
    EXPECT_EQ(box()->title(), "Define windows and doors");
    EXPECT_TRUE(help.text().startsWith("<h5>Add a new opening</h5>"));
    EXPECT_TRUE(box()->selected_group()->isHidden());
    EXPECT_EQ(box()->objects()->count(), 0);
}

TEST_F(openings_mode, FacadeProductGoesIntoTheFirstOuterWall) {
    // The list head is noted first, because the product must go into this wall when none has been
    // selected.
    wall* first = building().outer_walls;
    opening* o = add_window();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(first->openings, o);
    EXPECT_EQ(doc->current_wall, first);
    // One metre along the wall from its start, with the sill 0.9 m above the floor.
    EXPECT_FLOAT_EQ(o->x, 1.0f);
    EXPECT_FLOAT_EQ(o->y, 0.9f);
    EXPECT_TRUE(o->kind & 0x2);
    // The typed sizes include the frame's inset.
    EXPECT_NEAR(o->width + o->width_inset, 1.0f, 1e-6);
    EXPECT_NEAR(o->height + o->height_inset, 1.2f, 1e-6);
    EXPECT_FALSE(o->name.isEmpty());
    EXPECT_FLOAT_EQ(o->setback, doc->plan.value_9);
    EXPECT_TRUE(doc->step_flags() & design_step::products_placed);
    EXPECT_EQ(rows(), QStringList{"Facade window 01"});
    EXPECT_EQ(box()->side_box()->minimum(), 0);
    // The box works in millimetres, and its upper limit is the wall length less the window width,
    // so the window cannot be typed past the wall's end.
    EXPECT_EQ(box()->side_box()->maximum(), round_to_int((first->length() - o->width) * 1000.0f));
    EXPECT_GT(modified, 0);
    EXPECT_TRUE(help.text().startsWith("<h5>Adjust facade product</h5>"));
}

TEST_F(openings_mode, CancelledDialogChangesNothing) {
    cancel_dialogs();
    box()->facade_button()->click();
    box()->roof_button()->click();
    // Both buttons must have reached their dialog; otherwise the unchanged building below would
    // prove nothing.
    EXPECT_EQ(dialogs, 2);
    EXPECT_FALSE(building().has_openings());
    EXPECT_FALSE(doc->step_flags() & design_step::products_placed);
    EXPECT_EQ(modified, 0);
}

TEST_F(openings_mode, RoofProductTakesThePitchOfTheFaceUnderIt) {
    opening* o = add_roof_window();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(building().the_roof.openings, o);
    EXPECT_EQ(doc->current_wall, nullptr);
    EXPECT_NEAR(o->x, (x0 + x1) / 2.0f, 1e-4);
    EXPECT_NEAR(o->y, (y0 + y1) / 2.0f, 1e-4);
    // The sign of the pitch is left open here; just its size has to match the 35 degrees of the
    // roof.
    EXPECT_NEAR(std::fabs(o->pitch), 35.0f, 0.01f);
    EXPECT_EQ(o->name, "CPR104");
    EXPECT_EQ(rows(), QStringList{"Roof window 01"});
    const QString expected = QString("Area: %1 m2\nRoof angle: 35.0 degrees\nRotation: 0.0 degrees")
                                 .arg(o->glass_area(), 0, 'f', 2);
    EXPECT_EQ(box()->properties_text()->text(), expected);
    EXPECT_TRUE(help.text().startsWith("<h5>Adjust roof product</h5>"));
}

TEST_F(openings_mode, DragPullsTheFootprintOntoTheGrid) {
    opening o;
    // With x0 at 2.0 the left edge starts at 4.0. Moving by 0.3 would put the edges at 4.3 and
    // 5.1, so the right edge is 0.1 past the line at 5.0, and pulling it back leaves the left edge
    // at 4.2, which is x0 + 2.2.
    o.x = x0 + 2.0f;
    o.y = y0 + 3.0f;
    o.width = 0.8f;
    o.height = 0.5f;
    drag_roof_product(*doc, o, 0.3f, 0.0f, 0.8f, 0.5f);
    // The right edge on the grid line at 5.0 moves it least.
    EXPECT_NEAR(o.x, x0 + 2.2f, 1e-5);
}

TEST_F(openings_mode, FootprintEdgesSnapToNearWallLines) {
    struct row {
        float gap;
        bool editor;
        bool snaps;
    };
    // With a scene the reach lies between 0.15 and 0.25 m. Without one, 0.15 m is already too far,
    // and just an edge half a millimetre past the wall line is corrected.
    for (const row r : {row{0.15f, true, true}, row{0.25f, true, false}, row{0.15f, false, false},
                        row{-0.0005f, false, true}}) {
        opening o;
        o.x = x0 + r.gap;
        o.y = y0 + 3.0f;
        o.width = 0.8f;
        o.height = 0.5f;
        // A null scene stands for a call from outside the editor. A snapped edge ends 0.1 mm from
        // the wall line instead of on it, and the check accepts either side.
        o.snap_to_walls(building(), r.editor ? doc.get() : nullptr);
        if (r.snaps)
            EXPECT_NEAR(std::fabs(o.x - x0), 1e-4f, 1e-5f) << r.gap;
        else
            EXPECT_FLOAT_EQ(o.x, x0 + r.gap) << r.gap;
    }
}

TEST_F(openings_mode, DraggingARoofProductMovesItAndMarksTheProject) {
    opening* o = add_roof_window();
    modified = 0;
    press(o->x + 0.1f, o->y + 0.1f);
    ASSERT_EQ(doc->current_opening, o);
    const float before = o->x;
    // The press was 0.1 m in from the product's x and y, so the same 0.1 is added here to make the
    // pointer travel exactly 2 m. The tolerance of half a metre leaves room for the pull onto the
    // grid.
    drag(o->x + 0.1f - 2.0f, o->y + 0.1f);
    EXPECT_NEAR(o->x, before - 2.0f, 0.5f);
    EXPECT_GT(modified, 0);
}

TEST_F(openings_mode, DoorsSitOnTheFloorAndEditsSwapTheSill) {
    answer({"Doors", "", "", 0, 0});
    box()->facade_button()->click();
    opening* door = doc->current_opening;
    ASSERT_NE(door, nullptr);
    EXPECT_TRUE(door->kind & 0x4);
    // A door stands 0.1 mm above zero, not at zero.
    EXPECT_FLOAT_EQ(door->y, 1e-4f);
    EXPECT_EQ(rows(), QStringList{"Door 01"});

    answer({"Facade windows", "", "", 1000, 1200});
    // Editing keeps the same object but moves its sill to suit the new kind: a door turned window
    // rises to 0.9 m, and turned back it returns to the floor.
    tool->edit_product(door);
    EXPECT_TRUE(door->kind & 0x2);
    EXPECT_FLOAT_EQ(door->y, 0.9f);
    answer({"Doors", "", "", 0, 0});
    tool->edit_product(door);
    EXPECT_FLOAT_EQ(door->y, 1e-4f);
}

TEST_F(openings_mode, FixedLowerElementAndCombinationsGetTheirLowerPart) {
    VuoDBElement chosen;
    // The chosen element is copied while the dialog is still running, so the test can compare with
    // catalogue sizes later. Family and row are captured by value since the handler outlives this
    // call.
    const auto answer_with = [&](const QString& family, int product_row) {
        prompts->on_run = [&chosen, family, product_row](QDialog* d) {
            EXPECT_TRUE(select_row(d->findChild<QListWidget*>("family_menu"), family));
            d->findChild<QListWidget*>("product_list")->setCurrentRow(product_row);
            chosen = static_cast<VuoDBDialog*>(d)->chosen();
            return static_cast<int>(QDialog::Accepted);
        };
    };
    answer_with("Roof windows with fixed lower element", 0);
    box()->roof_button()->click();
    opening* fixed = doc->current_opening;
    ASSERT_NE(fixed, nullptr);
    ASSERT_TRUE(fixed->kind & 0x80);
    EXPECT_FLOAT_EQ(fixed->extra_height, 0.0f);
    // The flag tells which of the two sizes runs along the slope, so the length has to be picked
    // by it.
    const float length = fixed->along_y ? fixed->height : fixed->width;
    // The fixed element is part of the length itself, 0.92 m on top of the opening height, while
    // the extra height stays zero.
    EXPECT_NEAR(length, chosen.opening_height(false) / 1000.0f + 0.92f, 1e-5f);

    // A combination with two rows has its lower unit in its length, on insertion and on editing.
    for (int row = 0; row < 12; ++row) {
        answer_with("Roof-window combinations", row);
        box()->roof_button()->click();
        opening* combo = doc->current_opening;
        ASSERT_NE(combo, nullptr);
        // Single-row combinations have no lower unit to check. They stay in the roof, and the
        // search goes on with the next row.
        if (chosen.rows < 2) continue;
        const auto along = [&] { return combo->along_y ? combo->height : combo->width; };
        // Catalogue sizes are in millimetres: an opening height of 1180 with a lower height of
        // 600, for example, must give 1.78 m.
        EXPECT_NEAR(along(), (chosen.opening_height(false) + chosen.lower_height) / 1000.0f, 1e-5f);
        // The same handler answers this dialog with the same row, so the length must come out
        // equal; adding the lower unit a second time would show here.
        tool->edit_product(combo);
        EXPECT_NEAR(along(), (chosen.opening_height(false) + chosen.lower_height) / 1000.0f, 1e-5f);
        return;
    }
    // Reached if no row qualified. Without it the test would pass having checked no combination.
    ADD_FAILURE() << "no two-row combination in the catalogue";
}

TEST_F(openings_mode, HoleNeedsAnInnerWall) {
    // With no inner wall the button must give a message and create nothing.
    box()->hole_button()->click();
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_EQ(prompts->asked.front().title, "Information");
    EXPECT_EQ(prompts->asked.front().informative_text, "No inner walls to add a hole to.");
    EXPECT_EQ(doc->current_hole, nullptr);

    wall* inner = add_inner_wall();
    box()->hole_button()->click();
    ASSERT_EQ(inner->holes.size(), 1u);
    const wall_hole& hole = *inner->holes.front();
    EXPECT_EQ(doc->current_hole, &hole);
    EXPECT_DOUBLE_EQ(hole.x, 1.0);
    // The hole stores doubles that were set from float constants. The double 1e-5 differs from the
    // widened 1e-5f, so the expected values are cast the same way to compare exactly.
    EXPECT_DOUBLE_EQ(hole.y, static_cast<double>(1e-5f));
    EXPECT_DOUBLE_EQ(hole.width, static_cast<double>(0.9f));
    EXPECT_DOUBLE_EQ(hole.height, static_cast<double>(2.1f));
    EXPECT_EQ(rows(), QStringList{"Hole in wall 01"});

    modified = 0;
    box()->side_box()->setValue(0);
    // A typed zero becomes a tiny positive distance, so the hole never starts exactly at the
    // wall's end.
    EXPECT_DOUBLE_EQ(hole.x, 1e-7);
    box()->height_box()->setValue(300);
    // 300 mm typed gives 0.3 m plus the same small lift off the floor that a new hole gets.
    EXPECT_NEAR(hole.y, 0.3 + 1e-5, 1e-9);
    EXPECT_GT(modified, 0);
    // Holes leave the design steps alone.
    EXPECT_FALSE(doc->step_flags() & design_step::products_placed);
}

TEST_F(openings_mode, TypedWindowSillKeepsItOffTheFloor) {
    opening* o = add_window();
    modified = 0;
    box()->height_box()->setValue(1200);
    // The typed 1200 mm turns into 1.2 m plus a hundredth of a millimetre.
    EXPECT_NEAR(o->y, 1.2f + 1e-5f, 1e-6f);
    box()->side_box()->setValue(2000);
    EXPECT_NEAR(o->x, 2.0f, 1e-6f);
    EXPECT_GT(modified, 0);
}

TEST_F(openings_mode, DeletingTheLastProductClearsTheLaterSteps) {
    wall* inner = add_inner_wall();
    add_window();
    // The camera step is set by hand, to see later that losing the last product clears it as well.
    doc->set_step_flags(doc->step_flags() | design_step::camera_set);
    box()->hole_button()->click();
    modified = 0;
    // The hole was added last and is current, so this removes the hole and not the window; the
    // product step must survive because the window is still there.
    tool->on_key_command(edit_input::key_delete);
    EXPECT_TRUE(inner->holes.empty());
    EXPECT_TRUE(doc->step_flags() & design_step::products_placed);
    EXPECT_GT(modified, 0);

    // Select the window through the list, then release Delete in the tool box.
    box()->objects()->item(0)->setSelected(true);
    ASSERT_NE(doc->current_opening, nullptr);
    QKeyEvent press_delete(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(box()->objects(), &press_delete);
    // The key press alone must delete nothing; the tool box acts on the release.
    EXPECT_TRUE(building().has_openings());
    QKeyEvent release_delete(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(box()->objects(), &release_delete);
    EXPECT_FALSE(building().has_openings());
    EXPECT_FALSE(doc->step_flags() & design_step::products_placed);
    EXPECT_FALSE(doc->step_flags() & design_step::camera_set);
    EXPECT_EQ(box()->objects()->count(), 0);
}

TEST_F(openings_mode, NewObjectAtADeletedAddressStillRebuildsTheList) {
    add_window();
    tool->on_key_command(edit_input::key_delete);
    // The allocator may give this window the address of the deleted one. A list that recognised
    // its objects by pointer alone would then miss the change and keep its old rows and selection.
    add_window();
    EXPECT_EQ(rows(), QStringList{"Facade window 01"});
    EXPECT_EQ(box()->objects()->selectedItems().size(), 1);
}

TEST_F(openings_mode, CopyAndPaste) {
    opening* window = add_window();
    wall* w = doc->current_wall;
    tool->copy();
    modified = 0;
    tool->paste();
    tool->paste();
    // One original and two pastes. Each paste must add a new opening, so the current one is no
    // longer the copied window.
    EXPECT_EQ(w->opening_count(), 3);
    EXPECT_NE(doc->current_opening, window);
    EXPECT_GT(modified, 0);
    EXPECT_EQ(rows().size(), 3);

    // Without a current wall a window has nowhere to go.
    doc->current_wall = nullptr;
    tool->paste();
    EXPECT_EQ(w->opening_count(), 3);

    add_roof_window();
    tool->copy();
    tool->paste();  // the pointer is not on the plan canvas
    EXPECT_EQ(roof_products(), 2);
    // With no pointer position to use, the paste falls back to x = 1. The new product is read from
    // the head of the roof's list.
    EXPECT_FLOAT_EQ(building().the_roof.openings->x, 1.0f);
}

// A vertical element is added by the roof button but sits in an outer wall, so turning it into a
// roof window needs a second dialog. The test checks that the element is given up only after that
// second dialog has been accepted.
TEST_F(openings_mode, CancellingTheSecondDialogKeepsAVerticalElement) {
    answer({"Vertical elements", "", "", 0, 0});
    box()->roof_button()->click();
    opening* element = doc->current_opening;
    ASSERT_NE(element, nullptr);
    ASSERT_TRUE(element->kind & 0x200);
    EXPECT_TRUE(element->kind & 0x2);
    EXPECT_EQ(building().outer_walls->openings, element);

    // Turned into a roof window, then the roof product dialog is cancelled.
    int runs = 0;
    prompts->on_run = [&runs](QDialog* d) {
        // The first dialog picks a roof window and each later one is cancelled.
        if (++runs > 1) return static_cast<int>(QDialog::Rejected);
        select_row(d->findChild<QListWidget*>("family_menu"), "Centre-pivot roof windows");
        select_row(d->findChild<QListWidget*>("product_list"), "");
        return static_cast<int>(QDialog::Accepted);
    };
    tool->edit_product(element);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(building().outer_walls->openings, element);
    EXPECT_TRUE(element->kind & 0x200);
    EXPECT_TRUE(element->kind & 0x2);
    EXPECT_EQ(roof_products(), 0);

    // Edited into another vertical element it stays in its wall, fitted again.
    answer({"Vertical elements", "", "", 0, 0});
    tool->edit_product(element);
    EXPECT_EQ(building().outer_walls->openings, element);
    EXPECT_TRUE(element->kind & 0x200);
    EXPECT_TRUE(element->kind & 0x2);
    // The lining fills what remains of the wall behind the setback.
    EXPECT_NEAR(element->lining_depth, building().outer_walls->thickness - element->setback, 1e-6f);

    // Accepted: the element goes and a roof window takes its place.
    answer({"Centre-pivot roof windows", "", "", 0, 0});
    // One handler answers both dialogs here. Afterwards the wall and roof lists are checked and
    // the element pointer is no longer followed, since the element has been removed.
    tool->edit_product(element);
    EXPECT_EQ(building().outer_walls->openings, nullptr);
    EXPECT_EQ(roof_products(), 1);
}

TEST_F(openings_mode, FacadeProductWithoutOuterWallsDoesNothing) {
    building().clear();
    answer({"Facade windows", "", "", 1000, 1200});
    box()->facade_button()->click();
    // The missing wall has to be noticed before the dialog opens, not after the user has chosen a
    // product.
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(building().has_openings());
}

TEST_F(openings_mode, PressOnEmptyPlanClearsTheSelection) {
    add_window();
    press((x0 + x1) / 2.0f, (y0 + y1) / 2.0f);
    EXPECT_EQ(doc->current_opening, nullptr);
    EXPECT_EQ(doc->current_wall, nullptr);
    EXPECT_TRUE(help.text().startsWith("<h5>Add a new opening</h5>"));
}

TEST_F(openings_mode, FacadeDragFollowsTheGridAndMovesToTheNearestWall) {
    opening* o = add_window();
    wall* first = doc->current_wall;
    // The test does not assume which side the first wall is on or which way it was drawn, so its
    // axis, direction and inner side are worked out from its coordinates.
    const bool along_x = std::fabs(first->start_y - first->end_y) < 0.001f;
    const float start = along_x ? first->start_x : first->start_y;
    const float end = along_x ? first->end_x : first->end_y;
    const float line = along_x ? first->start_y : first->start_x;
    const float face = static_cast<float>(along_x ? first->outer_face[0].y : first->outer_face[0].x);
    const float inward = (face - line) / 2.0f;  // inside the wall, between its line and its face
    // Turns a position along the wall's axis into a plan point within the wall's thickness, where
    // a press can hit the window.
    const auto at = [&](float a) {
        return along_x ? std::pair{a, line + inward} : std::pair{line + inward, a};
    };
    // The window's x is measured from the wall's start. On a wall running towards smaller
    // coordinates the lower edge is therefore found by subtracting the width too: start 12, x 1
    // and width 1 put it at 10.
    const auto lower_edge = [&] { return end > start ? start + o->x : start - o->x - o->width; };
    // Grab the window in its middle and drag it 2.3 m along the wall.
    const float mid = lower_edge() + o->width / 2.0f;
    press(at(mid).first, at(mid).second);
    ASSERT_EQ(doc->current_opening, o);
    modified = 0;
    // The sign follows the wall's direction, so the window moves away from the start and stays
    // within the wall.
    const float target = mid + (end > start ? 2.3f : -2.3f);
    drag(at(target).first, at(target).second);
    EXPECT_EQ(doc->current_wall, first);
    EXPECT_GT(modified, 0);
    // One of the edges or the centre lies on the grid.
    const float lower = lower_edge();
    // Grid lines lie on whole metres here. Which of the three positions is pulled depends on the
    // window's width, so any one of them satisfies the check.
    const auto on_grid = [](float v) { return std::fabs(v - std::round(v)) < 1e-3f; };
    EXPECT_TRUE(on_grid(lower) || on_grid(lower + o->width) || on_grid(lower + o->width / 2.0f)) << lower;

    // Past the wall's start it sticks out; just at the start it is pinned 0.1 mm inside.
    // Near another wall it moves into that wall's list, at its head.
    const float px = along_x ? (x0 + x1) / 2.0f : x1 - 0.05f;
    const float py = along_x ? y1 - 0.05f : (y0 + y1) / 2.0f;
    wall* other = find_nearest_wall(building().outer_walls, px, py);
    ASSERT_NE(other, first);
    drag(px, py);
    EXPECT_EQ(doc->current_wall, other);
    EXPECT_EQ(other->openings, o);
    EXPECT_EQ(first->openings, nullptr);
}

TEST_F(openings_mode, HoleDragIsRefusedOntoAnotherHole) {
    wall* inner = add_inner_wall();
    box()->hole_button()->click();
    box()->hole_button()->click();
    ASSERT_EQ(inner->holes.size(), 2u);
    // New holes start at the same place, so the second is moved by hand to cover 4.0 to 4.9 m; the
    // press at 4.4 then hits it alone.
    inner->holes[1]->x = 4.0;
    wall_hole* moving = inner->holes[1].get();
    // Press on the second hole and drag it onto the first: it stays.
    press(inner->start_x, inner->start_y + 4.4f);
    ASSERT_EQ(doc->current_hole, moving);
    // The pointer lands where the first hole covers 1.0 to 1.9 m.
    drag(inner->start_x, inner->start_y + 1.0f);
    EXPECT_DOUBLE_EQ(moving->x, 4.0);
    // A free place is taken.
    drag(inner->start_x, inner->start_y + 6.0f);
    EXPECT_NEAR(moving->x, 6.0, 1e-6);
}

TEST_F(openings_mode, EdgesNearTheRidgeGoJustBeyondIt) {
    roof& r = building().the_roof;
    r.type = 2;
    const float ridge_y = (y0 + y1) / 2.0f;
    // The ridge is laid by hand along the middle of the house, because the roof type was changed
    // directly.
    r.ridge = {vornVector(x0, ridge_y, 5.0), vornVector(x1, ridge_y, 5.0)};
    struct row {
        float gap;
        bool snaps;
    };
    // An edge 0.25 m away is caught and one 0.35 m away is not. With the ridge at 6.0, a lower
    // edge at 6.25 goes to 6.001. From below, y = 4.57 has its upper edge at 5.75 and goes to
    // 4.819, so that edge ends at 5.999. The product stays on the side it came from.
    for (const row c : {row{0.25f, true}, row{0.35f, false}}) {
        opening o;
        o.along_y = 1;
        o.x = x0 + 3.0f;
        o.width = 0.78f;
        o.height = 1.18f;
        // Set by hand since no model has been built for this local opening.
        o.footprint_length = 1.18f;  // the slope extent of the built model
        o.y = ridge_y + c.gap;       // lower edge above the ridge
        snap_to_ridge(o, *doc);
        if (c.snaps)
            EXPECT_NEAR(o.y, ridge_y + 0.001f, 1e-5f) << c.gap;
        else
            EXPECT_FLOAT_EQ(o.y, ridge_y + c.gap) << c.gap;
        o.y = ridge_y - 1.18f - c.gap;  // upper edge below it
        snap_to_ridge(o, *doc);
        if (c.snaps)
            EXPECT_NEAR(o.y, ridge_y - 0.001f - 1.18f, 1e-5f) << c.gap;
        else
            EXPECT_FLOAT_EQ(o.y, ridge_y - 1.18f - c.gap) << c.gap;
    }
}

TEST_F(openings_mode, LightShaftRectangleMovesWithTheProduct) {
    opening o;
    o.kind = 0x41;
    o.auto_shaft = 0;
    o.x = x0 + 3.0f;
    o.y = y0 + 3.0f;
    o.width = 0.8f;
    o.height = 0.5f;
    o.shaft_x = o.x - 0.1f;
    o.shaft_y = o.y + 0.2f;
    o.shaft_width = 1.0f;
    o.shaft_depth = 0.6f;
    place_roof_product(*doc, o);  // takes the roof's orientation
    // Measured after the first placement, because taking the roof's orientation may itself change
    // the offsets.
    const float rx = o.shaft_x - o.x, ry = o.shaft_y - o.y;
    // The grid changes the distance really moved, so the rectangle has to follow the product's
    // actual shift and not the requested one. The steps add up, with one going back.
    for (float dx : {0.3f, 1.1f, -2.45f}) {
        drag_roof_product(*doc, o, dx, 0.4f, o.width, o.height);
        place_roof_product(*doc, o);
        EXPECT_NEAR(o.shaft_x - o.x, rx, 1e-4f);
        EXPECT_NEAR(o.shaft_y - o.y, ry, 1e-4f);
    }
}

TEST_F(openings_mode, SavedOpeningsComeBack) {
    wall* inner = add_inner_wall();
    add_window();
    add_roof_window();
    box()->hole_button()->click();
    ASSERT_EQ(inner->holes.size(), 1u);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("house.vuo");
    ASSERT_TRUE(project_file::write(path, doc.get()));

    // Reading into a second scene leaves the first one untouched for comparison.
    scene again;
    ASSERT_TRUE(project_file::read(path, &again));
    const opening* roof_window = again.building.the_roof.openings;
    const opening* saved_roof = building().the_roof.openings;
    ASSERT_NE(roof_window, nullptr);
    EXPECT_EQ(roof_window->name, saved_roof->name);
    EXPECT_EQ(roof_window->kind, saved_roof->kind);
    EXPECT_FLOAT_EQ(roof_window->x, saved_roof->x);
    EXPECT_FLOAT_EQ(roof_window->y, saved_roof->y);
    EXPECT_FLOAT_EQ(roof_window->width, saved_roof->width);
    EXPECT_FLOAT_EQ(roof_window->height, saved_roof->height);
    EXPECT_FLOAT_EQ(roof_window->shaft_x, saved_roof->shaft_x);
    const opening* window = again.building.outer_walls->openings;
    const opening* saved_window = building().outer_walls->openings;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->name, saved_window->name);
    EXPECT_EQ(window->kind, saved_window->kind);
    EXPECT_FLOAT_EQ(window->x, saved_window->x);
    EXPECT_FLOAT_EQ(window->y, saved_window->y);
    ASSERT_NE(again.building.inner_walls, nullptr);
    ASSERT_EQ(again.building.inner_walls->holes.size(), 1u);
    EXPECT_DOUBLE_EQ(again.building.inner_walls->holes.front()->width, inner->holes.front()->width);
    EXPECT_DOUBLE_EQ(again.building.inner_walls->holes.front()->x, inner->holes.front()->x);
}

TEST_F(openings_mode, DoubleClickOpensTheDialogOnlyForProducts) {
    wall* inner = add_inner_wall();
    box()->hole_button()->click();
    opening* product = add_roof_window();
    // Adding the roof window has already run a dialog, so the count restarts.
    dialogs = 0;
    cancel_dialogs();
    // On the hole and on empty plan: no dialog.
    doc->mouse_double_click(inner->start_x, inner->start_y + 1.4f, 0);
    EXPECT_EQ(doc->current_hole, inner->holes.front().get());
    doc->mouse_double_click(x0 + 1.0f, y1 - 1.0f, 0);
    EXPECT_EQ(doc->current_hole, nullptr);
    EXPECT_EQ(dialogs, 0);
    // On the product: its dialog; cancelled, it stays as it was.
    float fx, fy, fw, fd;
    // On a sloped roof the plan rectangle differs from the product's own width and height, so the
    // middle is taken from the footprint.
    product->footprint(building(), fx, fy, fw, fd);
    const QString name = product->name;
    doc->mouse_double_click(fx + fw / 2.0f, fy + fd / 2.0f, 0);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(doc->current_opening, product);
    EXPECT_EQ(product->name, name);
}

TEST_F(openings_mode, PastedHoleGoesToTheCurrentWall) {
    wall* inner = add_inner_wall();
    box()->hole_button()->click();
    tool->copy();
    tool->paste();
    ASSERT_EQ(inner->holes.size(), 2u);
    // The copy starts at 1 m like a new hole, and it goes to the end of the wall's holes, unlike
    // openings, which are put at the head.
    EXPECT_DOUBLE_EQ(inner->holes.back()->x, 1.0);
    EXPECT_EQ(doc->current_hole, inner->holes.back().get());
    // Copy with nothing selected empties the clipboard; pasting then changes nothing.
    doc->current_hole = nullptr;
    tool->copy();
    EXPECT_EQ(tool->clipboard_hole(), nullptr);
    tool->paste();
    EXPECT_EQ(inner->holes.size(), 2u);
}

TEST_F(openings_mode, RotationIsOfferedForFlatRoofSystemsOnAFlatRoof) {
    auto* o = new opening();
    o->kind = 0x101;
    o->x = x0 + 3.0f;
    o->y = y0 + 3.0f;
    o->width = o->height = 1.0f;
    // The opening is linked into the roof and made current by hand, so the tool box has to be
    // refreshed explicitly to notice it.
    o->next = building().the_roof.openings;
    building().the_roof.openings = o;
    doc->current_opening = o;
    box()->refresh(true);
    EXPECT_TRUE(box()->rotation_widget()->isHidden()) << "not on a sloped roof";
    building().the_roof.type = 0;
    box()->refresh(true);
    EXPECT_FALSE(box()->rotation_widget()->isHidden());
    modified = 0;
    box()->rotation_box()->setValue(359);
    // One step beyond 359 must come round to 0, and the opening must receive that 0, not 360.
    box()->rotation_box()->stepUp();
    EXPECT_EQ(box()->rotation_box()->value(), 0) << "wraps";
    EXPECT_FLOAT_EQ(o->rotation, 0.0f);
    EXPECT_GT(modified, 0);
}

TEST_F(openings_mode, LightShaftToolBoxEditsItsRectangle) {
    answer({"Light shafts", "", "", 0, 0});
    box()->roof_button()->click();
    opening* shaft = doc->current_opening;
    ASSERT_NE(shaft, nullptr);
    ASSERT_TRUE(shaft->kind & 0x40);
    EXPECT_FALSE(box()->shaft_group()->isHidden());
    modified = 0;
    box()->shaft_height_box()->setValue(1500);
    // The typed height is the rectangle's extent along the slope, which is its depth or its width
    // depending on the product's orientation; 1500 mm gives 1.5 m.
    EXPECT_FLOAT_EQ(shaft->along_y ? shaft->shaft_depth : shaft->shaft_width, 1.5f);
    EXPECT_GT(modified, 0);
}

TEST_F(openings_mode, TypedRoofProductDistancesMoveIt) {
    opening* o = add_roof_window();
    float side = 0.0f, bottom = 0.0f;
    ASSERT_TRUE(o->distance_to_vertical_wall(building(), side));
    ASSERT_TRUE(o->distance_to_horizontal_wall(building(), bottom));
    EXPECT_EQ(box()->side_box()->value(), round_to_int(side * 1000.0f));
    EXPECT_EQ(box()->bottom_box()->value(), round_to_int(bottom * 1000.0f));
    modified = 0;
    // The new values are taken relative to the measured ones, 1.5 m nearer to the side and 0.7 m
    // further up, and the distance is then measured again from the building instead of read back
    // from the box.
    const int typed_side = round_to_int(side * 1000.0f) - 1500;
    box()->side_box()->setValue(typed_side);
    ASSERT_TRUE(o->distance_to_vertical_wall(building(), side));
    // The 2 mm tolerance covers rounding to whole millimetres.
    EXPECT_NEAR(side * 1000.0f, typed_side, 2.0f);
    const int typed_bottom = round_to_int(bottom * 1000.0f) + 700;
    box()->bottom_box()->setValue(typed_bottom);
    ASSERT_TRUE(o->distance_to_horizontal_wall(building(), bottom));
    EXPECT_NEAR(bottom * 1000.0f, typed_bottom, 2.0f);
    EXPECT_GT(modified, 0);
}

TEST_F(openings_mode, FlatRoofProductShowsItsDistancesAndTakesTypedMillimetres) {
    // The roof is made flat before the product is added, so that it is placed as on a flat roof
    // from the start.
    building().the_roof.type = 0;
    opening* o = add_roof_window();
    ASSERT_NE(o, nullptr);
    float side = 0.0f, bottom = 0.0f;
    ASSERT_TRUE(o->distance_to_vertical_wall(building(), side));
    ASSERT_TRUE(o->distance_to_horizontal_wall(building(), bottom));
    // A distance near zero could match an unfilled box by chance.
    ASSERT_GT(side, 0.5f);
    EXPECT_EQ(box()->side_box()->value(), round_to_int(side * 1000.0f));
    EXPECT_EQ(box()->bottom_box()->value(), round_to_int(bottom * 1000.0f));

    // Typed digit by digit, then Enter: one move, to 2.5 m.
    SpinBox* typed = box()->side_box();
    typed->setFocus();
    // Selecting the old text lets the typed digits replace it. Without that they would be inserted
    // into the present number.
    typed->selectAll();
    QTest::keyClicks(typed, "2500");
    QTest::keyClick(typed, Qt::Key_Return);
    // Checks the final position: had 2, 25 or 250 been applied on the way, the product must still
    // end at 2.5 m.
    ASSERT_TRUE(o->distance_to_vertical_wall(building(), side));
    EXPECT_NEAR(side, 2.5f, 0.002f);
    EXPECT_EQ(typed->value(), 2500);
}

}  // namespace
