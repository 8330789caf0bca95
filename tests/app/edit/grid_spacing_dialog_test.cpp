/*
 * Checks the grid spacing dialog, which shows millimetres while its callers work in metres. The
 * tests go from the bare widget through its closing buttons to ask(), where scripted prompts
 * answer in place of a user and the caller's value changes on acceptance alone.
 */
#include "grid_spacing_dialog.h"

#include <QPushButton>
#include <QTest>

#include "edit_test_support.h"
#include "small_widgets.h"

namespace {

TEST(grid_spacing_dialog, ShowsTheSpacingInWholeMillimetresWithinItsLimits) {
    grid_spacing_dialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Grid spacing");
    EXPECT_EQ(dialog.spacing_box()->value(), 1000);
    EXPECT_EQ(dialog.spacing_box()->singleStep(), 100);
    EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // Values are held within 100 to 5000 mm and cut to whole millimetres: 0.05 m is 50 mm and
    // shows 100, 7.3 m shows 5000, and 1.2345 m shows 1234 and reads back as 1.234 m.
    const struct {
        float metres;
        int shown;
    } cases[] = {{0.05f, 100}, {7.3f, 5000}, {0.25f, 250}, {1.2345f, 1234}, {2.0f, 2000}};
    for (const auto& c : cases) {
        dialog.set_spacing(c.metres);
        EXPECT_EQ(dialog.spacing_box()->value(), c.shown) << c.metres;
        EXPECT_FLOAT_EQ(dialog.spacing(), c.shown * 0.001f);
    }
    dialog.spacing_box()->setValue(300);
    dialog.spacing_box()->stepBy(1);
    EXPECT_FLOAT_EQ(dialog.spacing(), 0.4f);
}

TEST(grid_spacing_dialog, CloseAndEscapeReject) {
    grid_spacing_dialog dialog;
    dialog.show();
    dialog.close_button()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Shown again before each way of closing, since closing hides the dialog.
    dialog.show();
    dialog.ok_button()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(grid_spacing_dialog, AskKeepsTheSpacingUnlessAccepted) {
    auto owned = std::make_unique<answering_prompts>();
    // install() takes ownership, so this plain pointer is usable until the prompts are replaced at
    // the end.
    answering_prompts* prompts = owned.get();
    user_prompts::install(std::move(owned));
    float spacing = 0.5f;
    int shown = 0;
    prompts->on_run = [&shown](QDialog* d) {
        auto* dialog = static_cast<grid_spacing_dialog*>(d);
        shown = dialog->spacing_box()->value();
        // Edits the value before rejecting, to show that 2500 does not leak into the caller's 0.5
        // m.
        dialog->spacing_box()->setValue(2500);
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(grid_spacing_dialog::ask(nullptr, spacing));
    EXPECT_EQ(shown, 500);
    EXPECT_FLOAT_EQ(spacing, 0.5f);
    prompts->on_run = [](QDialog* d) {
        static_cast<grid_spacing_dialog*>(d)->spacing_box()->setValue(2500);
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(grid_spacing_dialog::ask(nullptr, spacing));
    EXPECT_FLOAT_EQ(spacing, 2.5f);
    // Drops the scripted prompts so that they do not answer for later tests.
    user_prompts::install(nullptr);
}

}  // namespace
