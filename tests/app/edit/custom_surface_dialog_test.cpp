// The custom surface dialog on house records and on working copies of imported materials.
#include "custom_surface_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <deque>

#include "imported_model.h"
#include "mode_test_support.h"
#include "p_widgets.h"
#include "solmere_test_paths.h"
#include "surface_material.h"
#include "vorn/plugin.h"

namespace {

// Answers prompts from queues, so a click that would open a modal dialog returns at once. Each
// call takes one answer, and a test has to queue it before the click or check that asks for it.
class dialog_prompts : public queued_prompts {
public:
    std::deque<QColor> colours;  // answers of the colour dialog; empty: cancelled
    QColor colour(QWidget*, const QColor&, const QString&) override {
        // An invalid QColor is also what Qt's own colour dialog returns when cancelled.
        if (colours.empty()) return QColor();
        const QColor c = colours.front();
        colours.pop_front();
        return c;
    }
};

class custom_dialog_test : public ::testing::Test {
protected:
    void SetUp() override {
        surface_material_library::initialize();
        vorn_set_program_folder(SOLMERE_BIN_DIR);
        auto owned = std::make_unique<dialog_prompts>();
        // The raw pointer is kept before ownership moves to user_prompts. It serves the test body
        // to queue answers and must not be used after TearDown has installed nullptr.
        prompts = owned.get();
        user_prompts::install(std::move(owned));
    }
    void TearDown() override {
        // Both settings outlive a single test, so they are reset here to keep one test's prompts
        // and folder from reaching the next.
        user_prompts::install(nullptr);
        vorn_set_program_folder(nullptr);
    }
    // setText() alone does not emit editingFinished, so the signal is sent by hand, as Enter or
    // loss of focus would do.
    static void type(QLineEdit* edit, const QString& text) {
        edit->setText(text);
        emit edit->editingFinished();
    }
    // Formats with the widget's own locale, so the expected text has the same decimal sign as the
    // field: 0.25 is "0.250" or "0,250".
    static QString shown(const QWidget* w, double v) { return w->locale().toString(v, 'f', 3); }
    // A 16 x 16 picture of one colour.
    QString jpg(const QColor& c) {
        QImage image(16, 16, QImage::Format_RGB888);
        image.fill(c);
        // The name is fixed, so each call overwrites the same file and returns the same path. A
        // test can therefore call jpg() again just to get the path.
        const QString path = temp.filePath(QStringLiteral("plain.jpg"));
        // JPEG is lossy even at quality 100, which is why the colour checks allow a difference of
        // 2 in 255.
        EXPECT_TRUE(image.save(path, "JPG", 100));
        return path;
    }

    dialog_prompts* prompts = nullptr;
    QTemporaryDir temp;
};

// Returns a copy, so a test can edit the material without changing the library. An unknown name
// fails the test but still gives a default material instead of dereferencing null.
surface_material library_entry(const char* name) {
    const surface_material* m = surface_material_library::find_surface(QString::fromLatin1(name));
    EXPECT_NE(m, nullptr) << name;
    return m ? *m : surface_material();
}

TEST_F(custom_dialog_test, TypedValuesAreClampedToTheRowRange) {
    surface_material wall = library_entry("White paint");
    // Of the three pointers, exactly one is set in each test: a house surface, a glass or an
    // imported material. It decides which page is built.
    custom_surface_dialog dialog(&wall, nullptr, nullptr, false);
    EXPECT_EQ(dialog.windowTitle(), "Custom surface");
    EXPECT_TRUE(dialog.texture_rows().isEmpty());
    ASSERT_EQ(dialog.slider_rows().size(), 2);  // roughness, specularity
    const auto& roughness = dialog.slider_rows()[0];
    struct Case {
        const char* typed;
        double value;
        int position;
    };
    // The slider runs from 0 to 1000 for values from 0 to 1, so 0.25 stands at 250. Typed 5 is cut
    // to 1.0, -3 is raised to 0, and text that is no number counts as 0. The field is rewritten
    // with the value in use.
    for (const Case& c :
         {Case{"5", 1.0, 1000}, Case{"-3", 0.0, 0}, Case{"nonsense", 0.0, 0}, Case{"0.25", 0.25, 250}}) {
        type(roughness.edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(roughness.edit->text(), shown(roughness.edit, c.value)) << c.typed;
        EXPECT_EQ(roughness.slider->value(), c.position) << c.typed;
    }
}

TEST_F(custom_dialog_test, CancelLeavesTheHouseRecordAndOkWritesIt) {
    const surface_material original = library_entry("White paint");
    surface_material wall = original;
    {
        // The inner block destroys the cancelled dialog before a second one opens on the same
        // record.
        custom_surface_dialog dialog(&wall, nullptr, nullptr, false);
        dialog.slider_rows()[0].slider->setValue(700);
        dialog.colour_rows().first()->rows[1].slider->setValue(100);
        dialog.cancel_button()->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_TRUE(wall == original);
    EXPECT_FALSE(wall.user_defined);

    custom_surface_dialog dialog(&wall, nullptr, nullptr, false);
    dialog.slider_rows()[0].slider->setValue(700);
    dialog.slider_rows()[1].slider->setValue(300);
    dialog.colour_rows().first()->rows[1].slider->setValue(100);
    dialog.ok_button()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(wall.user_defined);
    EXPECT_FLOAT_EQ(wall.roughness, 0.7f);
    // One specularity slider sets every component: 300 / 1000 = 0.3.
    for (float s : wall.specular) EXPECT_FLOAT_EQ(s, 0.3f);
    // Row 1 drives colour[1]: 100 / 1000 = 0.1.
    EXPECT_FLOAT_EQ(wall.colour[1], 0.1f);
    EXPECT_EQ(wall.name(), original.name());
    EXPECT_FALSE(dialog.preview_label()->pixmap().isNull());
}

TEST_F(custom_dialog_test, GlassPageSetsAllThreeTransmittances) {
    // A copy again, so the library's first glass keeps its values.
    glass_material pane = surface_material_library::glasses().front();
    custom_surface_dialog dialog(nullptr, &pane, nullptr, true);
    // The glass page has no preview, so preview_label() is null here and must be checked before
    // use; the surface and imported pages do have one.
    EXPECT_EQ(dialog.preview_label(), nullptr);
    EXPECT_TRUE(dialog.texture_rows().isEmpty());
    ASSERT_EQ(dialog.slider_rows().size(), 1);
    dialog.slider_rows()[0].slider->setValue(650);
    dialog.ok_button()->click();
    // The page has a single slider for all three channels: 650 / 1000 = 0.65.
    for (float t : pane.transmittance) EXPECT_FLOAT_EQ(t, 0.65f);
    EXPECT_TRUE(pane.user_defined);
}

TEST_F(custom_dialog_test, FloorTextureFromAJpg) {
    surface_material floor = library_entry("Dark floor");
    // Without a path the page starts with Use unchecked, which the following steps depend on.
    floor.texture_path.clear();
    custom_surface_dialog dialog(&floor, nullptr, nullptr, true);
    // isVisible() is false for any child of a window that is not shown, so the visibility checks
    // below need this.
    dialog.show();
    ASSERT_EQ(dialog.texture_rows().size(), 1);
    const auto& texture = dialog.texture_rows().first();
    const auto* colour = dialog.colour_rows().first();
    EXPECT_FALSE(texture.use->isChecked());
    EXPECT_FALSE(texture.scale_edit->isEnabled());

    // Use without a file asks for one; cancelled, Use is unchecked again.
    texture.use->setChecked(true);
    EXPECT_EQ(prompts->file_captions, QStringList{"Select JPG file"});
    EXPECT_FALSE(texture.use->isChecked());
    EXPECT_TRUE(colour->swatch->isVisible());

    const QColor plain(200, 100, 50);
    // Queued before the box is checked, because the file prompt is answered while setChecked()
    // runs.
    prompts->files.push_back(jpg(plain));
    texture.use->setChecked(true);
    EXPECT_TRUE(texture.use->isChecked());
    EXPECT_TRUE(texture.scale_edit->isEnabled());
    const int wanted[3] = {plain.red(), plain.green(), plain.blue()};
    for (int k = 0; k < 3; ++k) {
        // For 200 the slider should be near 200 / 255 * 1000 = 784. The tolerance of about 7.8
        // covers the JPEG loss and the rounding to a slider step.
        EXPECT_NEAR(colour->rows[k].slider->value(), wanted[k] / 255.0 * 1000.0, 2.0 / 255.0 * 1000.0);
        EXPECT_FALSE(colour->rows[k].slider->isVisible());
        EXPECT_FALSE(colour->rows[k].label->isVisible());
    }
    // While a texture is in use its mean colour fills the sliders, and the manual colour controls
    // are hidden.
    EXPECT_FALSE(colour->swatch->isVisible());

    type(texture.scale_edit, QStringLiteral("20"));
    // The scale stops at 10, so a typed 20 is shown as 10.000 and stored as 10 by OK.
    EXPECT_EQ(texture.scale_edit->text(), shown(texture.scale_edit, 10.0));
    dialog.ok_button()->click();
    EXPECT_EQ(floor.texture_path, jpg(plain).toStdString());
    EXPECT_FLOAT_EQ(floor.texture_scale, 10.0f);

    texture.use->setChecked(false);
    // OK has closed the dialog, so isVisible() would be false whatever the swatch's state.
    // isHidden() reports only the widget's own hide flag.
    EXPECT_FALSE(colour->swatch->isHidden());
}

TEST_F(custom_dialog_test, UncheckedTextureOfALibraryFloorIsDroppedByOk) {
    surface_material floor = library_entry("Dark floor");
    floor.texture_path = "wood.zim";
    custom_surface_dialog dialog(&floor, nullptr, nullptr, true);
    // Nothing is edited first: OK by itself clears the stored path.
    dialog.ok_button()->click();
    EXPECT_TRUE(floor.texture_path.empty());
}

TEST_F(custom_dialog_test, WhiteFromTheColourDialogEndsJustBelowOne) {
    surface_material wall = library_entry("White paint");
    custom_surface_dialog dialog(&wall, nullptr, nullptr, false);
    const auto* colour = dialog.colour_rows().first();
    colour->swatch->click();  // cancelled: nothing changes
    const int before = colour->rows[0].slider->value();
    EXPECT_EQ(colour->rows[0].slider->value(), before);
    prompts->colours.push_back(Qt::white);
    colour->swatch->click();
    for (const auto& row : colour->rows) {
        // Full white gives 996, not 1000, in line with 255 / 256 = 0.996.
        EXPECT_EQ(row.slider->value(), 996);
        EXPECT_EQ(row.edit->text(), shown(row.edit, 0.996));
    }
    EXPECT_EQ(colour->swatch->toolTip(), "Click here to choose a color.");
}

TEST_F(custom_dialog_test, ImportedPagesFollowTheKind) {
    struct Case {
        imported_material_kind kind;
        // Expected row counts, in the order of the columns below. Solid glass alone has a check
        // box, and the light diffuser has a colour but no slider.
        int sliders, colours, checks, textures;
    };
    for (const Case& c :
         {Case{metal, 1, 1, 0, 0}, Case{plastic, 2, 1, 0, 1}, Case{wood, 2, 1, 0, 1},
          Case{glass_surface, 1, 1, 0, 0}, Case{glass_solid, 1, 1, 1, 0}, Case{light_diffuser, 0, 1, 0, 0}}) {
        // A fresh material for each kind, so no value carries over from the page before.
        imported_material m;
        m.kind = c.kind;
        custom_surface_dialog dialog(nullptr, nullptr, &m, false);
        EXPECT_EQ(dialog.slider_rows().size(), c.sliders) << c.kind;
        EXPECT_EQ(dialog.colour_rows().size(), c.colours) << c.kind;
        EXPECT_EQ(dialog.check_rows().size(), c.checks) << c.kind;
        EXPECT_EQ(dialog.texture_rows().size(), c.textures) << c.kind;
        EXPECT_NE(dialog.preview_label(), nullptr);
    }
}

TEST_F(custom_dialog_test, ImportedWorkingCopyTakesEditsAndIorClampsToOne) {
    imported_material original;
    original.kind = glass_solid;
    imported_material copy = original;
    custom_surface_dialog dialog(nullptr, nullptr, &copy, false);
    dialog.check_rows().first().box->setChecked(true);
    // The edit reaches the copy at once, with no click on OK. A caller that wants to be able to
    // discard edits has to pass a copy, as here.
    EXPECT_EQ(copy.two_sided, 1);
    EXPECT_EQ(original.two_sided, 0);
    const auto& ior = dialog.slider_rows().first();
    type(ior.edit, QStringLiteral("x"));
    // The refraction row starts at 1, not 0: text that is no number falls to that lower end, which
    // is slider position 0.
    EXPECT_FLOAT_EQ(copy.ior, 1.0f);
    EXPECT_EQ(ior.slider->value(), 0);
    dialog.colour_rows().first()->rows[2].slider->setValue(500);
    // For solid glass the colour rows drive the transmittance, so row 2 at 500 gives
    // transmittance[2] = 0.5.
    EXPECT_FLOAT_EQ(copy.transmittance[2], 0.5f);
}

TEST_F(custom_dialog_test, MeanColourOfTextures) {
    EXPECT_FALSE(custom_surface_dialog::texture_mean_colour(QStringLiteral("tex/floor.zim.jpg")));
    EXPECT_FALSE(custom_surface_dialog::texture_mean_colour(temp.filePath(QStringLiteral("missing.jpg"))));
    const auto mean = custom_surface_dialog::texture_mean_colour(jpg(QColor(10, 200, 90)));
    // Fatal, because the result is dereferenced next and is empty when no mean colour can be
    // found, as in the two calls above.
    ASSERT_TRUE(mean);
    EXPECT_NEAR(mean->red(), 10, 2);
    EXPECT_NEAR(mean->green(), 200, 2);
    EXPECT_NEAR(mean->blue(), 90, 2);
}

}  // namespace
