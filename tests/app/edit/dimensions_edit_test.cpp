// The dimensions mode on an imported OBJ: scaling the geometry and choosing the measuring unit.

#include "dimensions_edit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "international_double_spin_box.h"
#include "mode_test_support.h"

class dimensions_edit_test : public mode_fixture<dimensions_edit> {
protected:
    void SetUp() override {
        // The base fixture has to run first, since the import below already uses its document.
        mode_fixture::SetUp();
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on an
        // empty model or a null mode.
        ASSERT_TRUE(doc->imported.import_obj(data_file(QStringLiteral("obj/building.obj"))));
        doc->imported_flag = 1;
        mode = activate(9);
        ASSERT_NE(mode, nullptr);
    }
    float width() const {
        float c[3], s[3];
        doc->imported.get_bounds(c, s);
        // s holds the extents of the imported geometry and c its centre, so s[0] is the size along
        // x.
        return s[0];
    }
    dimensions_toolbox* tools() { return mode->controller(); }
    dimensions_edit* mode = nullptr;
};

TEST_F(dimensions_edit_test, activation_shows_the_title_help_and_the_stored_values) {
    EXPECT_EQ(container.title(), QStringLiteral("Dimensions"));
    EXPECT_TRUE(help.text().startsWith(QStringLiteral("Dimensions")));
    EXPECT_TRUE(help.text().contains(QStringLiteral("3. Choose unit type for measure tool")));
    EXPECT_DOUBLE_EQ(tools()->scale_box()->value(), 1.0);
    // The order of the items matters, since the unit is stored as a number: 0 for metres up to 4
    // for feet.
    ASSERT_EQ(tools()->units_box()->count(), 5);
    EXPECT_EQ(tools()->units_box()->itemText(4), QStringLiteral("Feet (ft)"));
    EXPECT_EQ(tools()->units_box()->itemText(0), QStringLiteral("Metres (m)"));
}

TEST_F(dimensions_edit_test, the_scale_box_takes_comma_or_point_within_its_limits) {
    auto* box = tools()->scale_box();
    const struct {
        const char* typed;
        double value;
    } cases[] = {{"2,5", 2.5}, {"2.5", 2.5}, {"0,75", 0.75}};
    for (const auto& c : cases) {
        // Selecting everything makes the typed keys replace the old value instead of adding to it;
        // interpretText() then takes the text over without Enter.
        box->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        box->interpretText();
        EXPECT_NEAR(box->value(), c.value, 1e-9) << c.typed;
    }
    // Values are rounded to four decimals and kept between 0.0001 and 1000, so a scale of 0 can
    // never flatten the geometry.
    const double limited[][2] = {{0.12345, 0.1235}, {5000.0, 1000.0}, {0.0, 0.0001}};
    for (const auto& c : limited) {
        box->setValue(c[0]);
        EXPECT_NEAR(box->value(), c[1], 1e-9) << c[0];
    }
}

TEST_F(dimensions_edit_test, apply_multiplies_the_current_geometry_and_centres_the_camera) {
    const float before = width();
    // The camera is put far off first, so that a click which failed to centre it would be noticed.
    doc->current_camera.set_position_x(-50.0f);
    doc->current_camera.section_x = -50.0f;
    tools()->apply_button()->click();  // factor 1: geometry unchanged, camera still moved
    float c[3], s[3];
    doc->bounding_box(c, s);
    EXPECT_NEAR(width(), before, 1e-4f);
    EXPECT_FLOAT_EQ(doc->current_camera.position_x(), c[0]);
    EXPECT_FLOAT_EQ(doc->current_camera.section_x, c[0]);
    EXPECT_FLOAT_EQ(doc->current_camera.section_y, c[1]);

    tools()->scale_box()->setValue(2.0);
    // Reset after setValue(), so only the two clicks below can raise the counter.
    modified = 0;
    tools()->apply_button()->click();
    tools()->apply_button()->click();
    // Each click multiplies the geometry as it is now, so two clicks at 2 give 4 times the width.
    // scale() still reports the factor 2, not the product.
    EXPECT_NEAR(width(), 4.0f * before, 1e-3f * before);
    EXPECT_FLOAT_EQ(doc->imported.scale(), 2.0f);
    // Read again, because scaling can move the centre the camera is compared with.
    doc->bounding_box(c, s);
    EXPECT_FLOAT_EQ(doc->current_camera.position_y(), c[1]);
    EXPECT_FLOAT_EQ(doc->current_camera.section_height, c[2]);
    EXPECT_GT(modified, 0);
}

TEST_F(dimensions_edit_test, the_units_box_stores_the_unit_index) {
    modified = 0;
    tools()->units_box()->setCurrentIndex(tools()->units_box()->findText(QStringLiteral("Feet (ft)")));
    EXPECT_EQ(doc->imported.units(), 4);
    EXPECT_GT(modified, 0);
    // An item whose data is no number stores metres.
    tools()->units_box()->setItemData(1, QStringLiteral("x"));
    // The selection has to change for the handler to run; it moves from 4 to 1 here.
    tools()->units_box()->setCurrentIndex(1);
    EXPECT_EQ(doc->imported.units(), 0);
    // Reactivation shows the stored unit.
    doc->imported.set_units(3);
    // set_units() does not go through the box, which takes up the new value on activation.
    mode->activate();
    EXPECT_EQ(tools()->units_box()->currentIndex(), 3);
}
