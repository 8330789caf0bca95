// The surfaces mode driven through its tool box: a drawn house and an imported model.
#include "surface_edit.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "custom_surface_dialog.h"
#include "mode_test_support.h"
#include "p_widgets.h"
#include "solmere_test_paths.h"
#include "surface_material.h"
#include "surface_toolbox.h"
#include "vorn/plugin.h"

namespace {

// Base for the tests on a drawn house; the fixture for imported models further down extends it.
// The helpers read the expected values from the material library and the building, so that the
// tool box can be checked against both.
class surface_mode_test : public mode_fixture<surface_edit> {
protected:
    void SetUp() override {
        mode_fixture::SetUp();
        // Filled before any test opens the mode, because both the tool box lists and offered() are
        // made from this library.
        surface_material_library::initialize();
        vorn_set_program_folder(SOLMERE_BIN_DIR);
    }
    void TearDown() override {
        // The folder is set through a free function and would outlast the fixture, so it is taken
        // back before the base class tears down.
        vorn_set_program_folder(nullptr);
        mode_fixture::TearDown();
    }
    // Makes mode 5 current and returns its tool box, or null if the activation gave no mode. A
    // second call selects the mode again, which the test with a replaced model needs.
    surface_toolbox* open() {
        surface_edit* mode = activate(5);
        return mode ? mode->controller() : nullptr;
    }
    // Keeps the order of the rows, so a comparison checks the order as well as the content.
    static QStringList texts(const QListWidget* list) {
        QStringList out;
        for (int row = 0; row < list->count(); ++row) out.append(list->item(row)->text());
        return out;
    }
    // Selects a row by its exact text and takes the first if several match. A missing text is a
    // fatal failure, but that leaves only this helper and the calling test goes on.
    static void choose(QListWidget* list, const QString& text) {
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        list->setCurrentItem(found.first());
    }
    // Works out the expected rows without the tool box: the names of the library surfaces that fit
    // the mask, in library order.
    static QStringList offered(std::int32_t mask) {
        QStringList out;
        for (const surface_material& m : surface_material_library::surfaces())
            if (m.offered_for(mask)) out.append(m.name());
        return out;
    }
    // A reference into the building, so it shows later edits. A test that needs the earlier state
    // has to copy the record.
    surface_material& house_surface(surface_material_set::surface_slot slot) {
        return doc->building.surface_materials.surfaces[slot];
    }
    // Runs the custom dialog with `edit`, then presses OK (or Cancel).
    void answer_dialog(std::function<void(custom_surface_dialog&)> edit, bool ok = true) {
        // This only stores the answer; it runs when the mode opens a dialog and stays in place for
        // further ones until replaced. Both values are captured by copy because this function has
        // returned by then. Locals that a test's own lambda refers to must outlive the dialog.
        prompts->on_run = [edit, ok](QDialog* d) {
            auto* dialog = dynamic_cast<custom_surface_dialog*>(d);
            // Any other dialog is rejected without running the edit, so a test that expects
            // changes then fails on its own checks.
            if (!dialog) return int(QDialog::Rejected);
            edit(*dialog);
            (ok ? dialog->ok_button() : dialog->cancel_button())->click();
            // The button click sets the result, so the dialog's own OK and Cancel handling is part
            // of the test.
            return dialog->result();
        };
    }
};

TEST_F(surface_mode_test, FirstActivationOnADrawnHouse) {
    surface_toolbox* t = open();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(container.title(), "Define surfaces");
    EXPECT_TRUE(help.text().startsWith("<h5>Set surface properties</h5>"));
    // No type is marked as chosen yet, although the lists below already show the elements and
    // surfaces for the floor.
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(t->type_button(i)->isChecked());
    EXPECT_EQ(texts(t->element_list()), (QStringList{"Floor", "*Exterior ground"}));
    EXPECT_EQ(t->element_list()->currentItem()->text(), "Floor");
    EXPECT_EQ(texts(t->surface_list()), offered(element_bits::floor));
    EXPECT_EQ(t->surface_list()->currentItem()->text(), house_surface(surface_material_set::floor).name());
    // These two are hidden for a drawn house and shown for an imported model.
    EXPECT_TRUE(t->material_group()->isHidden());
    EXPECT_TRUE(t->zone_box()->isHidden());
    EXPECT_EQ(modified, 0);  // showing is no edit
    EXPECT_EQ(doc->section_lines_shown, 1);
}

TEST_F(surface_mode_test, ChoosingALibraryEntryCopiesTheWholeRecord) {
    surface_toolbox* t = open();
    choose(t->surface_list(), "Dark floor");
    EXPECT_TRUE(house_surface(surface_material_set::floor) ==
                *surface_material_library::find_surface("Dark floor"));
    EXPECT_EQ(house_surface(surface_material_set::floor).name(), "Dark floor");
    // The numbers are formatted with the label's own locale, so the expected text has the right
    // decimal sign on any system, such as 0.168 or 0,168.
    const QLocale l = t->properties_label()->locale();
    EXPECT_EQ(t->properties_label()->text(),
              QStringLiteral("Reflectance: %1\nRoughness:  %2\nSpecularity:  %3")
                  .arg(l.toString(0.168, 'f', 3), l.toString(0.2, 'f', 3), l.toString(0.04, 'f', 3)));
    EXPECT_GT(modified, 0);
    EXPECT_FALSE(t->preview_label()->pixmap().isNull());
}

TEST_F(surface_mode_test, ElementsOfferEntriesByMask) {
    surface_toolbox* t = open();
    struct Case {
        int button;
        const char* element;
        std::int32_t mask;
        bool white_paint;  // mask 458
    };
    // An element's name alone is not enough to find its mask: Frame and Lining occur under both
    // button 3 and button 4. Each case therefore names the button too.
    for (const Case& c :
         {Case{0, "Floor", element_bits::floor, false},
          Case{0, "*Exterior ground", element_bits::exterior_ground, false},
          Case{1, "Ceiling", element_bits::ceiling, true}, Case{2, "Wall", element_bits::wall, true},
          Case{3, "Frame", element_bits::roof_window_frame, false},
          Case{3, "Lining", element_bits::roof_window_lining, true},
          Case{4, "Frame", element_bits::facade_window_frame, false},
          Case{4, "Lining", element_bits::facade_window_lining, true},
          Case{5, "Object", element_bits::custom_object, true}}) {
        // The button has to come first, since it fills the element list from which the next line
        // picks.
        t->type_button(c.button)->click();
        choose(t->element_list(), QString::fromLatin1(c.element));
        const QStringList shown = texts(t->surface_list());
        EXPECT_EQ(shown, offered(c.mask)) << c.element;
        // A fixed expectation beside the computed one. The comparison above takes its rows from
        // the same masks as the tool box and would not notice a wrong mask in the library.
        EXPECT_EQ(shown.contains("White paint"), c.white_paint) << c.element;
    }
}

TEST_F(surface_mode_test, PaneListsGlassesAndItsDialogSetsTheTransmittance) {
    surface_toolbox* t = open();
    t->type_button(3)->click();
    choose(t->element_list(), "Pane");
    QStringList glasses;
    for (const glass_material& g : surface_material_library::glasses()) glasses.append(g.name());
    EXPECT_EQ(texts(t->surface_list()), glasses);
    answer_dialog([](custom_surface_dialog& d) {
        // For glass the dialog has neither a preview nor texture rows.
        EXPECT_EQ(d.preview_label(), nullptr);
        EXPECT_TRUE(d.texture_rows().isEmpty());
        // The sliders count in thousandths, so 650 stands for a transmittance of 0.65.
        d.slider_rows().first().slider->setValue(650);
    });
    t->custom_button()->click();
    const glass_material& pane =
        doc->building.surface_materials.glass[surface_material_set::roof_window_pane];
    // The one slider sets every component of the transmittance.
    for (float v : pane.transmittance) EXPECT_FLOAT_EQ(v, 0.65f);
    EXPECT_TRUE(pane.user_defined);
    EXPECT_EQ(t->surface_list()->currentItem()->text(), "Custom");
}

TEST_F(surface_mode_test, UserDefinedWallAndBackToTheLibrary) {
    surface_toolbox* t = open();
    t->type_button(2)->click();
    const surface_material before = house_surface(surface_material_set::wall);
    answer_dialog(
        [](custom_surface_dialog& d) {
            EXPECT_TRUE(d.texture_rows().isEmpty());
            // The dialog is cancelled after this, so the new slider value must not reach the wall.
            d.slider_rows()[0].slider->setValue(900);
        },
        false);
    t->custom_button()->click();
    EXPECT_TRUE(house_surface(surface_material_set::wall) == before);

    answer_dialog([](custom_surface_dialog& d) {
        QLineEdit* edit = d.slider_rows()[0].edit;
        edit->setText("5");
        // Setting the text from code does not emit this signal, so the test sends it to have the
        // entry taken. The 5 is above the range and becomes 1.0, which is 1000 on the slider.
        emit edit->editingFinished();
        EXPECT_EQ(edit->text(), edit->locale().toString(1.0, 'f', 3));
        EXPECT_EQ(d.slider_rows()[0].slider->value(), 1000);
    });
    // Counted after the cancelled dialog, so the increase checked below belongs to the accepted
    // one.
    const int edits = modified;
    t->custom_button()->click();
    EXPECT_TRUE(house_surface(surface_material_set::wall).user_defined);
    EXPECT_FLOAT_EQ(house_surface(surface_material_set::wall).roughness, 1.0f);
    // The Custom row is added behind the library entries and becomes the current one.
    EXPECT_EQ(texts(t->surface_list()).last(), "Custom");
    EXPECT_EQ(t->surface_list()->currentItem()->text(), "Custom");
    EXPECT_GT(modified, edits);

    choose(t->surface_list(), "White paint");
    QCoreApplication::processEvents();  // the row goes once the choice is over
    EXPECT_FALSE(texts(t->surface_list()).contains("Custom"));
    EXPECT_FALSE(house_surface(surface_material_set::wall).user_defined);
    EXPECT_EQ(t->surface_list()->currentItem()->text(), "White paint");
}

TEST_F(surface_mode_test, FloorDialogOffersTheTextureRow) {
    surface_toolbox* t = open();
    // A value no dialog can report, so a dialog that never ran is told apart from one without
    // texture rows.
    int rows = -1;
    answer_dialog([&rows](custom_surface_dialog& d) { rows = int(d.texture_rows().size()); }, false);
    t->custom_button()->click();
    EXPECT_EQ(rows, 1);
    choose(t->element_list(), "*Exterior ground");
    // The answer given above is still in place and serves this second dialog too; it overwrites
    // the 1 with 0.
    t->custom_button()->click();
    EXPECT_EQ(rows, 0);
}

TEST_F(surface_mode_test, ElementWithAMaterialNotOfferedGetsTheFirstEntry) {
    // Changed before the mode opens, so the tool box meets a name that is not in its list when the
    // ceiling is first shown.
    house_surface(surface_material_set::ceiling).set_name("No such entry");
    surface_toolbox* t = open();
    t->type_button(1)->click();
    const QString first = offered(element_bits::ceiling).first();
    // Merely showing the element writes to the house: the first offered entry replaces the unknown
    // one in the model as well as in the list.
    EXPECT_EQ(house_surface(surface_material_set::ceiling).name(), first);
    EXPECT_EQ(t->surface_list()->currentItem()->text(), first);
}

// ---- imported model ----

class imported_surface_test : public surface_mode_test {
protected:
    void SetUp() override {
        surface_mode_test::SetUp();
        ASSERT_TRUE(doc->imported.import_obj(data_file("obj/building.obj")));
        // Set by hand, because the import above is called on the model itself and not on the
        // document.
        doc->imported_flag = 1;
    }
    // The reference points into the document's model and holds only until that model is replaced.
    // An unknown name fails the test and falls back to the ground material, so that there is
    // something to return.
    imported_material& material(const std::string& name) {
        for (imported_material& m : doc->imported.materials())
            if (m.name == name) return m;
        ADD_FAILURE() << name;
        return doc->imported.ground_material;
    }
};

TEST_F(imported_surface_test, ToolBoxShowsKindsAndZoneInsteadOfElementTypes) {
    surface_toolbox* t = open();
    EXPECT_TRUE(t->button_row()->isHidden());
    EXPECT_TRUE(t->button_separator()->isHidden());
    EXPECT_FALSE(t->material_group()->isHidden());
    EXPECT_FALSE(t->zone_box()->isHidden());
    EXPECT_EQ(texts(t->material_list()),
              (QStringList{"Plastic", "Wood", "Stone", "Fabric", "Organic", "Metal", "Glass (surface)",
                           "Glass (solid)", "Light diffuser", "BSDF"}));
    EXPECT_EQ(t->element_list()->item(0)->text(), "*Exterior ground");
    // The exterior ground has the first row but is not one of the model's materials, hence the
    // extra one.
    EXPECT_EQ(t->element_list()->count(), int(doc->imported.materials().size()) + 1);
    EXPECT_EQ(modified, 0);
}

TEST_F(imported_surface_test, GroundColourGoesIntoTheHouseGround) {
    surface_toolbox* t = open();
    choose(t->material_list(), "Stone");
    // Choosing the kind already assigns its first entry. The test takes row 1 to make a further
    // change, so the kind needs at least two entries.
    ASSERT_GT(t->surface_list()->count(), 1);
    t->surface_list()->setCurrentRow(1);
    const imported_material& ground = doc->imported.ground_material;
    EXPECT_EQ(ground.kind, stone);
    const float* house_ground = house_surface(surface_material_set::exterior_ground).colour;
    // The ground of an imported model is kept in two places, and its colour has to be the same in
    // both.
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(house_ground[k], ground.color[k]);
}

TEST_F(imported_surface_test, NewKindAssignsItsFirstEntryAndKeepsNameAndZone) {
    surface_toolbox* t = open();
    imported_material& wall = material("wall");
    // Both flags are set beforehand to tell what is kept from what is reset: zone stays 1 and
    // custom goes back to 0.
    wall.zone = 1;
    wall.custom = 1;
    choose(t->element_list(), "wall");
    EXPECT_TRUE(t->zone_box()->isChecked());
    choose(t->material_list(), "Metal");
    const imported_material& first = doc->imported.material_library().at(metal).front();
    EXPECT_EQ(wall.kind, metal);
    EXPECT_EQ(wall.library_name, first.library_name);
    EXPECT_EQ(wall.custom, 0);
    EXPECT_EQ(wall.name, "wall");
    EXPECT_EQ(wall.zone, 1);
    EXPECT_EQ(t->surface_list()->currentItem()->text(), QString::fromStdString(first.library_name));

    // An entry of the new kind with the assigned name is kept.
    const imported_material& steel = doc->imported.material_library().at(metal)[2];
    choose(t->surface_list(), QString::fromStdString(steel.library_name));
    // Wood assigns its own first entry and the steel name is lost, so the return to Metal starts
    // with the first metal again.
    choose(t->material_list(), "Wood");
    choose(t->material_list(), "Metal");
    EXPECT_EQ(wall.library_name, doc->imported.material_library().at(metal).front().library_name);

    const int edits = modified;
    t->zone_box()->setChecked(false);
    EXPECT_EQ(wall.zone, 0);
    EXPECT_GT(modified, edits);
}

TEST_F(imported_surface_test, BsdfFileBecomesTheMaterialsFile) {
    surface_toolbox* t = open();
    imported_material& roof = material("roof");
    choose(t->element_list(), "roof");
    choose(t->material_list(), "BSDF");
    prompts->files.push_back(temp.filePath("missing.xml"));
    // For this kind the button asks for a file instead of opening the dialog with sliders. The
    // queued path does not exist, so it must not become the material's name.
    t->custom_button()->click();
    EXPECT_NE(roof.library_name, temp.filePath("missing.xml").toStdString());

    const QString file = temp.filePath("blind.xml");
    QFile xml(file);
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    // The bare root element is enough for the file to be accepted here.
    xml.write("<WindowElement/>");
    // Closed before the mode gets the path, so that the content is on disk.
    xml.close();
    prompts->files.push_back(file);
    const int edits = modified;
    t->custom_button()->click();
    EXPECT_EQ(prompts->file_captions.last(), "Load BSDF Definition");
    EXPECT_EQ(roof.texture_path, file.toStdString());
    EXPECT_EQ(roof.library_name, file.toStdString());
    EXPECT_EQ(roof.custom, 1);
    EXPECT_EQ(t->surface_list()->currentItem()->text(), "Custom");
    EXPECT_GT(modified, edits);
}

TEST_F(imported_surface_test, TwoSidedEditsTheWorkingCopyUntilOk) {
    surface_toolbox* t = open();
    imported_material& glass = material("window_glass");
    choose(t->element_list(), "window_glass");
    choose(t->material_list(), "Glass (solid)");
    const std::uint8_t before = glass.two_sided;
    answer_dialog(
        [&glass, before](custom_surface_dialog& d) {
            // Turned to the opposite of the present state, so the test does not depend on what the
            // library entry sets. The material must not change while the dialog is still open.
            d.check_rows().first().box->setChecked(!before);
            EXPECT_EQ(glass.two_sided, before);
        },
        false);
    t->custom_button()->click();
    EXPECT_EQ(glass.two_sided, before);
    // The same change as before, but now accepted, since the helper presses OK by default.
    answer_dialog([before](custom_surface_dialog& d) { d.check_rows().first().box->setChecked(!before); });
    t->custom_button()->click();
    EXPECT_EQ(glass.two_sided, before ? 0 : 1);
    EXPECT_EQ(glass.custom, 1);
    // With an imported material the custom state shows in the library name itself, besides the
    // flag.
    EXPECT_EQ(glass.library_name, "Custom");
    EXPECT_EQ(t->surface_list()->currentItem()->text(), "Custom");
}

TEST_F(imported_surface_test, ReplacedModelRebuildsOnReselection) {
    open();
    imported_model other;
    ASSERT_TRUE(other.import_obj(data_file("obj/building.obj")));
    // The new model comes from the same file, so names and row counts are equal. Only the
    // addresses of the materials show whether the list was built again.
    doc->imported = std::move(other);
    surface_toolbox* t = open();
    // Row 0 is the exterior ground, so row n belongs to the material at n - 1.
    for (int row = 1; row < t->element_list()->count(); ++row) {
        auto* item = dynamic_cast<material_list_item*>(t->element_list()->item(row));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->imported, &doc->imported.materials()[size_t(row - 1)]);
    }
}

}  // namespace
