// The furniture mode driven by its handlers: placing through the catalogue dialog (answered in
// the test), selecting, dragging, turning, removing, copying and pasting pieces.

#include "furniture_edit.h"

#include <QComboBox>
#include <QListWidget>
#include <cmath>

#include "furniture_item.h"
#include "mode_test_support.h"
#include "model_paint.h"
#include "product_model.h"
#include "small_widgets.h"
#include "vuo_db_dialog.h"

namespace {

// Matches by the start of the text, so an entry may carry more after the name. The first match
// becomes the current row; without one the selection stays and the caller's EXPECT_TRUE fails.
bool pick(QListWidget* list, const QString& start) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().startsWith(start)) {
            list->setCurrentRow(i);
            return true;
        }
    return false;
}

// A piece with a 2 m x 1 m model centred on its origin.
std::unique_ptr<furniture_item> box_piece(float x, float y) {
    // Unturned, the piece covers 1 m to each side in x and 0.5 m in y. A centre 0.4 m up with a
    // height of 0.8 m puts its bottom on the floor.
    auto piece = std::make_unique<furniture_item>();
    piece->model = std::make_shared<product_model>();
    piece->model->size = {2.0f, 1.0f, 0.8f};
    piece->model->centre = {0.0f, 0.0f, 0.4f};
    piece->x = x;
    piece->y = y;
    return piece;
}

}  // namespace

class furniture_edit_test : public mode_fixture<furniture_edit> {
protected:
    void SetUp() override {
        mode_fixture::SetUp();
        // The base fixture must be set up first, because it provides the scene in which mode 6 is
        // activated.
        mode = activate(6);
    }
    // Puts the piece straight into the house, past the dialog, so it is neither selected nor
    // counted as a change. The pointer stays good when the list grows, since the list holds owning
    // pointers and the piece itself does not move.
    furniture_item* add(float x, float y) {
        doc->building.furniture.push_back(box_piece(x, y));
        return doc->building.furniture.back().get();
    }
    // Answers the catalogue dialog with the dining table in oak, noting the families offered.
    void answer_dining_table() {
        // Runs when the mode opens the dialog, in place of a user. It finds the widgets by object
        // name, so a renamed widget would give a null pointer here.
        prompts->on_run = [this](QDialog* d) {
            auto* families = d->findChild<QListWidget*>(QStringLiteral("family_menu"));
            for (int i = 0; i < families->count(); ++i) offered.append(families->item(i)->text());
            EXPECT_TRUE(pick(families, QStringLiteral("Home furniture")));
            EXPECT_TRUE(pick(d->findChild<QListWidget*>(QStringLiteral("product_list")),
                             QStringLiteral("Dining table for six")));
            auto* colours = d->findChild<QComboBox*>(QStringLiteral("colour_box"));
            colours->setCurrentIndex(colours->findText(QStringLiteral("Oak")));
            return int(QDialog::Accepted);
        };
    }
    std::size_t count() const { return doc->building.furniture.size(); }
    SpinBox* rotation_box() { return mode->controller()->rotation_box(); }

    furniture_edit* mode = nullptr;
    QStringList offered;
};

TEST_F(furniture_edit_test, activation_shows_title_help_and_a_disabled_rotation_box) {
    EXPECT_EQ(container.title(), QStringLiteral("Furniture specifications"));
    EXPECT_TRUE(
        help.text().startsWith(QStringLiteral("<h5>Add furniture</h5><ol><li>Click on \"Furniture\"")));
    EXPECT_FALSE(rotation_box()->isEnabled());
    EXPECT_EQ(mode->controller()->furniture_button()->text(), QStringLiteral("Furniture"));
}

TEST_F(furniture_edit_test, a_chosen_product_lands_selected_at_the_house_centre) {
    answer_dining_table();
    mode->controller()->furniture_button()->click();
    // The answer above fills offered while the click is being handled, so the list is complete by
    // now.
    EXPECT_EQ(offered, (QStringList{"Home furniture", "Office furniture", "School furniture"}));
    ASSERT_EQ(count(), 1u);
    furniture_item* piece = doc->building.furniture.front().get();
    EXPECT_EQ(doc->current_furniture, piece);
    EXPECT_FLOAT_EQ(piece->x, doc->building.centre[0]);
    EXPECT_FLOAT_EQ(piece->y, doc->building.centre[1]);
    EXPECT_EQ(piece->rotation, 0.0f);
    EXPECT_EQ(piece->colour_name, QStringLiteral("Oak"));
    EXPECT_EQ(std::make_tuple(piece->r, piece->g, piece->b), std::make_tuple(160, 120, 80));
    ASSERT_TRUE(piece->model);
    EXPECT_FALSE(piece->model->vertices.empty());
    EXPECT_GT(piece->model->size.x, 1.0f);
    EXPECT_TRUE(rotation_box()->isEnabled());
    EXPECT_GT(modified, 0);
}

TEST_F(furniture_edit_test, a_cancelled_catalogue_changes_nothing) {
    prompts->on_run = [](QDialog*) { return int(QDialog::Rejected); };
    // The dialog ends with Rejected, so no piece may be added and the project must stay unmarked.
    mode->controller()->furniture_button()->click();
    EXPECT_EQ(count(), 0u);
    EXPECT_EQ(doc->current_furniture, nullptr);
    EXPECT_EQ(modified, 0);
}

TEST_F(furniture_edit_test, dragging_moves_the_piece_to_the_pointer_unsnapped) {
    furniture_item* piece = add(5.0f, 5.0f);
    // The press is 0.3 and 0.2 m off the centre. That offset is not kept: the drag puts the
    // piece's own position on the pointer.
    press(5.3f, 5.2f);
    EXPECT_EQ(doc->current_furniture, piece);
    drag(7.123f, 3.456f);
    release(7.123f, 3.456f);
    EXPECT_FLOAT_EQ(piece->x, 7.123f);
    EXPECT_FLOAT_EQ(piece->y, 3.456f);
    EXPECT_GT(modified, 0);
}

TEST_F(furniture_edit_test, dragging_the_handle_turns_the_piece_towards_the_pointer) {
    furniture_item* piece = add(5.0f, 5.0f);
    // The first press selects the piece, and the second can then take its handle.
    press(5.0f, 5.0f);
    // The handle lies half the depth beyond the front edge: (0, 0.5 + 0.5).
    press(5.05f, 6.02f);
    EXPECT_TRUE(mode->rotating());
    // The pointer is now 3 m away towards +x. The front looks towards +y at angle 0 and angles
    // grow anticlockwise, so it takes 270 degrees to face it.
    drag(8.0f, 5.0f);
    EXPECT_NEAR(piece->rotation, 270.0f, 1e-3f);
    EXPECT_EQ(rotation_box()->value(), 270);
    // Straight on the piece's position there is no direction: the angle stays.
    drag(5.0f, 5.0f);
    EXPECT_FALSE(std::isnan(piece->rotation));
    EXPECT_NEAR(piece->rotation, 270.0f, 1e-3f);
    release(5.0f, 5.0f);
    EXPECT_FALSE(mode->rotating());
    // Turning must leave the position alone, although the pointer was dragged 3 m away.
    EXPECT_FLOAT_EQ(piece->x, 5.0f);
}

TEST_F(furniture_edit_test, a_press_uses_the_unturned_box_and_the_first_piece_in_the_list) {
    furniture_item* turned = add(5.0f, 5.0f);
    turned->rotation = 90.0f;
    furniture_item* second = add(5.5f, 5.0f);
    // The unturned boxes cover x 4 to 6 and x 4.5 to 6.5. The point lies in both, and the piece
    // added first wins.
    press(5.9f, 5.0f);  // inside both unturned boxes
    EXPECT_EQ(doc->current_furniture, turned);
    // Turned by 90 degrees the model reaches up to y 6, but the box used for picking ends at 5.5,
    // so the press hits nothing and clears the selection.
    press(5.0f, 5.9f);  // inside the turned model's footprint, outside its unturned box
    EXPECT_EQ(doc->current_furniture, nullptr);
    EXPECT_FALSE(rotation_box()->isEnabled());
    // Only the second box reaches as far as x 6.4.
    press(6.4f, 5.0f);
    EXPECT_EQ(doc->current_furniture, second);
}

TEST_F(furniture_edit_test, the_rotation_box_wraps_into_a_whole_turn) {
    furniture_item* piece = add(5.0f, 5.0f);
    press(5.0f, 5.0f);
    modified = 0;
    const struct { int entered, stored; } cases[] = {{45, 45}, {-10, 350}, {365, 5}, {359, 359}};
    for (const auto& c : cases) {
        // Calls the handler directly, so -10 and 365 arrive whatever range the box has. One turn
        // is added or taken off: -10 becomes 350 and 365 becomes 5.
        mode->controller()->rotate_spin_updated(c.entered);
        EXPECT_EQ(piece->rotation, float(c.stored)) << c.entered;
        EXPECT_EQ(rotation_box()->value(), c.stored) << c.entered;
    }
    EXPECT_GT(modified, 0);
    // The last case left the box at 359. One step up stays there and does not wrap to 0.
    rotation_box()->stepUp();
    EXPECT_EQ(rotation_box()->value(), 359);
}

TEST_F(furniture_edit_test, delete_takes_the_piece_out_yet_a_drag_and_copy_still_work) {
    add(2.0f, 2.0f);
    furniture_item* piece = add(5.0f, 5.0f);
    press(5.0f, 5.0f);
    modified = 0;
    // These keys have no effect on the list in this mode, even with a piece selected.
    for (int code : {edit_input::key_escape, edit_input::key_c, edit_input::key_v}) {
        doc->key_press(code);
        EXPECT_EQ(count(), 2u) << code;
    }
    doc->key_press(edit_input::key_delete);
    ASSERT_EQ(count(), 1u);
    EXPECT_NE(doc->building.furniture.front().get(), piece);
    EXPECT_GT(modified, 0);
    // The removed piece is still held as the current one, so the test may go on reading it through
    // its pointer.
    EXPECT_EQ(doc->current_furniture, piece);
    drag(6.0f, 6.5f);
    EXPECT_FLOAT_EQ(piece->x, 6.0f);
    mode->copy();
    // The copy is taken after the drag, so it has the new y of 6.5.
    ASSERT_NE(mode->clipboard(), nullptr);
    EXPECT_FLOAT_EQ(mode->clipboard()->y, 6.5f);
    release(6.0f, 6.5f);
    // Selecting another piece lets the removed one go; the list is untouched.
    press(2.0f, 2.0f);
    EXPECT_EQ(count(), 1u);
}

TEST_F(furniture_edit_test, each_paste_outside_the_canvas_moves_one_metre_further) {
    furniture_item* piece = add(2.0f, 3.0f);
    // Set so that the checks can tell a full copy from a piece with only its model and position.
    piece->colour_name = QStringLiteral("Beech");
    press(2.0f, 3.0f);
    mode->paste();
    EXPECT_EQ(count(), 1u);  // nothing copied yet
    mode->copy();
    modified = 0;
    mode->paste();
    mode->paste();
    ASSERT_EQ(count(), 3u);
    const furniture_item* first = doc->building.furniture[1].get();
    const furniture_item* second = doc->building.furniture[2].get();
    // Pastes are added at the end of the list. The first is 1 m on from (2, 3) in x and y, the
    // second 2 m.
    EXPECT_FLOAT_EQ(first->x, 3.0f);
    EXPECT_FLOAT_EQ(first->y, 4.0f);
    EXPECT_FLOAT_EQ(second->x, 4.0f);
    EXPECT_FLOAT_EQ(second->y, 5.0f);
    EXPECT_EQ(second->colour_name, QStringLiteral("Beech"));
    EXPECT_EQ(second->model, piece->model);  // copies share the model
    EXPECT_EQ(doc->current_furniture, second);
    EXPECT_GT(modified, 0);
}

TEST_F(furniture_edit_test, a_model_below_the_floor_is_raised_by_its_first_draw) {
    furniture_item* piece = add(1.0f, 1.0f);
    piece->model->centre.z = 0.1f;  // bottom at -0.3
    draw_furniture_item(*piece, false, false, false, 0, false);
    // The bottom at -0.3 needs a lift of 0.3 to reach the floor. Drawing writes it into z, so the
    // draw call changes the piece.
    EXPECT_NEAR(piece->z, 0.3f, 1e-6f);
}
