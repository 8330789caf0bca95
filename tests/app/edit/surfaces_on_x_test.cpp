// The Surfaces step through the main window on the X server: a drawn house and an imported
// model get library and hand-made materials, previews through the renderer core, and keep them
// through saving and opening the project again.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <deque>
#include <functional>
#include <memory>

#include "config.h"
#include "custom_surface_dialog.h"
#include "edit_modes.h"
#include "gl_view.h"
#include "main_frame.h"
#include "main_panel.h"
#include "main_tool_bar.h"
#include "main_window_on_x.h"
#include "p_tab_bar.h"
#include "p_widgets.h"
#include "project_file.h"
#include "scene.h"
#include "solmere_test_paths.h"
#include "surface_edit.h"
#include "surface_material.h"
#include "surface_toolbox.h"
#include "toolbox_widget.h"
#include "user_prompts.h"
#include "vorn/plugin.h"

namespace {

// Answers questions with "No", file dialogs from a queue, a save with the given path and the
// custom surface dialog through a callback.
class surface_prompts : public user_prompts {
public:
    // Handed back for each save question. The imported-model test sets it before saving, because
    // that project has no file of its own yet.
    QString save_path;
    // Taken from the front, one entry for each file dialog. An empty queue gives a null string,
    // which is what Qt's file dialog returns when it is cancelled.
    std::deque<QString> files;
    // Plays the user in the custom surface dialog and returns the dialog code. It stays set until
    // a test replaces it, so a later press of the custom button runs the same steps again.
    std::function<int(custom_surface_dialog&)> on_dialog;

    // A real message box would wait for a user and hold up the test.
    QMessageBox::StandardButton ask(QWidget*, const message_box&) override { return QMessageBox::No; }
    QString open_file_name(QWidget*, const QString&, const QString&, const QString&) override {
        if (files.empty()) return {};
        const QString f = files.front();
        files.pop_front();
        return f;
    }
    QString save_file_name(QWidget*, const QString&, const QString&, const QString&) override {
        return save_path;
    }
    bool grid_spacing(QWidget*, float&) override { return false; }
    // Stands in for QDialog::exec(): the callback drives the dialog and returns before the caller
    // goes on, without a nested event loop. Other dialogs, or a missing callback, count as
    // cancelled.
    int run(QDialog* dialog) override {
        auto* custom = dynamic_cast<custom_surface_dialog*>(dialog);
        if (!custom || !on_dialog) return QDialog::Rejected;
        // Widgets of a hidden dialog report isVisible() as false, so the callbacks' visibility
        // checks mean something only once it is shown.
        custom->show();
        return on_dialog(*custom);
    }
};

// Ends the dialog as a user would and passes on the code the button has set. QTest delivers the
// click before it returns, so result() is already up to date.
int press(custom_surface_dialog& d, bool ok) {
    QTest::mouseClick(ok ? d.ok_button() : d.cancel_button(), Qt::LeftButton);
    return d.result();
}

class SurfacesOnX : public main_window_on_x<surface_prompts> {
protected:
    void SetUp() override {
        main_window_on_x::SetUp();
        // A skip or fatal failure in the base SetUp() returns only from that function, so it has
        // to be asked for here before more is set up.
        if (IsSkipped() || HasFatalFailure()) return;
        // The tests look entries up by name, such as "Dark floor", so the library has to be filled
        // first.
        surface_material_library::initialize();
        // The folder setting lies outside the fixture object, so TearDown() has to take it back.
        vorn_set_program_folder(SOLMERE_BIN_DIR);
    }
    void TearDown() override {
        // Undone in reverse order of SetUp(): the folder first, then the window base.
        vorn_set_program_folder(nullptr);
        main_window_on_x::TearDown();
    }

    // The example house with every design step done.
    QString example_house() {
        // The tests save over this project, so they work on a copy in the temporary home and leave
        // the example in the source tree alone.
        const QString path = home.filePath("house.vuo");
        scene example;
        // EXPECT and not ASSERT, since a fatal assertion can stand only in a function returning
        // void.
        EXPECT_TRUE(project_file::read(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"), &example));
        // open_surfaces() gives up when the Surfaces tab is disabled, so the earlier design steps
        // are marked as done in the written copy.
        example.set_step_flags(design_step::outline_closed | design_step::roof_made |
                               design_step::model_locked | design_step::products_placed |
                               design_step::camera_set);
        EXPECT_TRUE(project_file::write(path, &example));
        return path;
    }

    // Enters the step by a real click on its tab and returns the tool box of the mode. Each
    // obstacle gives null, so callers check the result with ASSERT_NE before using it. The pointer
    // belongs to the current project's mode: fetch it again after loading another project.
    static surface_toolbox* open_surfaces(main_frame& window) {
        MainToolBar* tools = window.tool_bar();
        if (!tools->is_tab_enabled(MainToolBar::Surfaces)) return nullptr;
        QTabBar* bar = tools->tab_bar();
        // The place in tabs() is used as the index in the tab bar; indexOf() gives -1 when the tab
        // is absent.
        const int tab = static_cast<int>(tools->tabs().indexOf(MainToolBar::Surfaces));
        if (tab < 0) return nullptr;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        // Lets the event loop run for 50 ms, so that work queued by the click is done before the
        // mode is read.
        QTest::qWait(50);
        scene& doc = window.document();
        // Number 5 is the mode that holds the surface_edit; any other number means the click did
        // not change the step.
        if (doc.edit_mode_number != 5) return nullptr;
        auto* mode = dynamic_cast<surface_edit*>(doc.edit_mode(5));
        return mode ? mode->controller() : nullptr;
    }
    // Picks the first row whose whole text matches. A failed assertion here marks the test as
    // failed but returns only from this helper; the calling test runs on.
    static void click_item(QListWidget* list, const QString& text) {
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        // visualItemRect() is in viewport coordinates, so a row outside the visible part has to be
        // scrolled in before its centre can be clicked.
        list->scrollToItem(found.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
        // Shows that the click really landed on the wanted row.
        ASSERT_EQ(list->currentItem(), found.first()) << text.toStdString();
    }
    static QStringList texts(const QListWidget* list) {
        QStringList out;
        for (int row = 0; row < list->count(); ++row) out.append(list->item(row)->text());
        return out;
    }
    // Mean of all three channels over the picture, from 0 to 255. A picture filled with (60, 120,
    // 180) gives 360 / 3 = 120.
    static double brightness(const QLabel* label) {
        const QImage image = label->pixmap().toImage().convertToFormat(QImage::Format_RGB888);
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                sum += qRed(p) + qGreen(p) + qBlue(p);
            }
        // A label without a picture gives a null image of size 0 by 0; the loops then do nothing
        // and the division by zero is avoided.
        return image.isNull() ? 0.0 : sum / (3.0 * image.width() * image.height());
    }
    static void type(QLineEdit* edit, const QString& text) {
        // With everything selected, the first key replaces the old text instead of adding to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        // Leaving the edit ends the typing (Return would also press the dialog's default button).
        emit edit->editingFinished();
    }
    void screenshot(main_frame& window) {
        // The picture is written only when the environment variable names a file. More than one
        // test saves to that same name, so run a single test to keep its picture.
        const QByteArray shot = qgetenv("SURFACES_SCREENSHOT");
        if (!shot.isEmpty()) window.grab().save(QString::fromLocal8Bit(shot));
    }
};

bool write_text(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // True only if the file opens and all bytes are accepted. An existing file is replaced, and
    // the QFile closes on return, so the caller can read the file at once.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Gives the live record in the document, not a copy. Later changes show through the reference, and
// its address can be compared with the one a list item holds.
surface_material& slot(scene& doc, surface_material_set::surface_slot s) {
    return doc.building.surface_materials.surfaces[s];
}

// Works in two windows. The first, in its own scope, assigns and saves; it is gone before the
// second opens the file, so the last checks see only what was stored.
TEST_F(SurfacesOnX, DrawnHouseMaterialsAreAssignedAndKept) {
    const QString path = example_house();
    surface_material wall_values;
    {
        main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
        // A fatal failure inside the helper ends only the helper; this wrapper ends the test as
        // well.
        ASSERT_NO_FATAL_FAILURE(show_main_window(window));
        window.on_load_model(path);
        ASSERT_EQ(window.document().project_path, path);
        scene& doc = window.document();
        surface_toolbox* tb = open_surfaces(window);
        ASSERT_NE(tb, nullptr) << "the Surfaces step opens";
        auto* panel = static_cast<main_panel*>(window.panel());
        EXPECT_EQ(panel->tool_box()->title(), QStringLiteral("Define surfaces"));
        EXPECT_TRUE(panel->information()->toPlainText().contains(QStringLiteral("Set surface properties")));
        EXPECT_TRUE(panel->information()->toPlainText().contains(QStringLiteral(
            "Surfaces used as area for daylight calculations should be tagged as a \"zone\".")));
        // None of the six type buttons is pressed at first. Further down, button 2 leads to the
        // wall and button 3 to the roof products.
        for (int i = 0; i < 6; ++i) {
            EXPECT_TRUE(tb->type_button(i)->isVisible());
            EXPECT_FALSE(tb->type_button(i)->isChecked());
        }
        EXPECT_EQ(texts(tb->element_list()), (QStringList{"Floor", "*Exterior ground"}));
        EXPECT_EQ(tb->element_list()->currentItem()->text(), "Floor");
        QStringList floors;
        // Bit 0 of the mask marks the entries offered for the floor: a mask of 3 is listed, a mask
        // of 2 is not. The lists are compared in order, so the tool box has to keep the library's
        // order.
        for (const surface_material& m : surface_material_library::surfaces())
            if (m.element_mask & 1) floors.append(m.name());
        EXPECT_EQ(texts(tb->surface_list()), floors);
        EXPECT_EQ(tb->surface_list()->currentItem()->text(), slot(doc, surface_material_set::floor).name());

        // A library floor, with its values shown.
        window.on_save_model();
        // Starting from a saved project makes the later is_saved() check show that choosing a
        // material marks it as changed.
        ASSERT_TRUE(window.is_saved());
        // The example's floor is already dark: a lighter one first.
        click_item(tb->surface_list(), "Light floor");
        EXPECT_EQ(slot(doc, surface_material_set::floor).name(), "Light floor");
        click_item(tb->surface_list(), "Dark floor");
        EXPECT_TRUE(slot(doc, surface_material_set::floor) ==
                    *surface_material_library::find_surface("Dark floor"));
        // The expected numbers are formatted with the label's own locale, since the decimal sign
        // may be a comma: 0.168 or 0,168.
        const QLocale l = tb->properties_label()->locale();
        EXPECT_EQ(tb->properties_label()->text(),
                  QStringLiteral("Reflectance: %1\nRoughness:  %2\nSpecularity:  %3")
                      .arg(l.toString(0.168, 'f', 3), l.toString(0.2, 'f', 3), l.toString(0.04, 'f', 3)));
        EXPECT_FALSE(window.is_saved());
        // Kept to compare with the preview of White paint further down.
        const double dark = brightness(tb->preview_label());
        EXPECT_EQ(tb->preview_label()->pixmap().size(), QSize(80, 80));

        // The floor's texture row: a plain JPG gives the colour; cancelling the file keeps none.
        QImage plain(16, 16, QImage::Format_RGB888);
        plain.fill(QColor(60, 120, 180));
        const QString jpg = home.filePath("plain.jpg");
        ASSERT_TRUE(plain.save(jpg, "JPG", 100));
        // The captured locals are used by reference. That works because the callback runs inside
        // the click on the custom button, while they still exist.
        prompts->on_dialog = [&](custom_surface_dialog& d) {
            EXPECT_EQ(d.texture_rows().size(), 1);
            const auto& t = d.texture_rows().first();
            // The file queue is empty here, so this click meets a cancelled file dialog and the
            // box has to stay unchecked.
            QTest::mouseClick(t.use, Qt::LeftButton);
            EXPECT_FALSE(t.use->isChecked());
            // One file is queued for the second click, which then takes it and keeps the box
            // checked.
            prompts->files.push_back(jpg);
            QTest::mouseClick(t.use, Qt::LeftButton);
            EXPECT_TRUE(t.use->isChecked());
            const auto* colour = d.colour_rows().first();
            const int wanted[3] = {60, 120, 180};
            for (int k = 0; k < 3; ++k) {
                // Sliders run to 1000 for a full channel, so 60 of 255 becomes about 235 and 180
                // about 706. JPEG is lossy; the tolerance of two colour levels is about 7.8 slider
                // steps.
                EXPECT_NEAR(colour->rows[k].slider->value(), wanted[k] / 255.0 * 1000.0,
                            2.0 / 255.0 * 1000.0);
                // While the texture gives the colour, its sliders are set but hidden.
                EXPECT_FALSE(colour->rows[k].slider->isVisible());
            }
            // 20 is above the upper end of the scale, so the edit has to come back with 10 in
            // three decimals.
            type(t.scale_edit, QStringLiteral("20"));
            EXPECT_EQ(t.scale_edit->text(), t.scale_edit->locale().toString(10.0, 'f', 3));
            return press(d, false);
        };
        QTest::mouseClick(tb->custom_button(), Qt::LeftButton);
        // The dialog was cancelled after a texture and a scale had been set, so the record still
        // equals the library entry.
        EXPECT_TRUE(slot(doc, surface_material_set::floor) ==
                    *surface_material_library::find_surface("Dark floor"));

        // The pane of roof products.
        QTest::mouseClick(tb->type_button(3), Qt::LeftButton);
        click_item(tb->element_list(), "Pane");
        // The pane offers the whole glass library, without a filter.
        EXPECT_EQ(tb->surface_list()->count(), int(surface_material_library::glasses().size()));
        prompts->on_dialog = [](custom_surface_dialog& d) {
            // The dialog for glass has neither a preview nor texture rows.
            EXPECT_EQ(d.preview_label(), nullptr);
            EXPECT_TRUE(d.texture_rows().isEmpty());
            // 650 of 1000 slider steps is 0.65, which OK writes to each channel of the
            // transmittance.
            d.slider_rows().first().slider->setValue(650);
            return press(d, true);
        };
        QTest::mouseClick(tb->custom_button(), Qt::LeftButton);
        const glass_material& pane =
            doc.building.surface_materials.glass[surface_material_set::roof_window_pane];
        for (float v : pane.transmittance) EXPECT_FLOAT_EQ(v, 0.65f);
        EXPECT_TRUE(pane.user_defined);

        // The wall: White paint, then hand-made values; Cancel first changes nothing.
        QTest::mouseClick(tb->type_button(2), Qt::LeftButton);
        EXPECT_TRUE(texts(tb->surface_list()).contains("White paint"));
        click_item(tb->surface_list(), "White paint");
        const double white = brightness(tb->preview_label());
        EXPECT_GT(white, dark);
        // A copy on purpose: a reference would compare the record with itself and could not show a
        // change.
        const surface_material before = slot(doc, surface_material_set::wall);
        prompts->on_dialog = [](custom_surface_dialog& d) {
            d.slider_rows()[0].slider->setValue(800);
            d.colour_rows().first()->rows[0].slider->setValue(100);
            return press(d, false);
        };
        QTest::mouseClick(tb->custom_button(), Qt::LeftButton);
        EXPECT_TRUE(slot(doc, surface_material_set::wall) == before);
        prompts->on_dialog = [](custom_surface_dialog& d) {
            EXPECT_TRUE(d.texture_rows().isEmpty());
            QLineEdit* edit = d.slider_rows()[0].edit;
            // 5 is out of range and is limited to 1; the slider has to follow the edit to its end
            // at 1000.
            type(edit, QStringLiteral("5"));
            EXPECT_EQ(edit->text(), edit->locale().toString(1.0, 'f', 3));
            EXPECT_EQ(d.slider_rows()[0].slider->value(), 1000);
            // Row 1 is the second colour channel: 250 of 1000 is the 0.25 read back from
            // colour[1].
            d.colour_rows().first()->rows[1].slider->setValue(250);
            return press(d, true);
        };
        QTest::mouseClick(tb->custom_button(), Qt::LeftButton);
        EXPECT_TRUE(slot(doc, surface_material_set::wall).user_defined);
        // A hand-made material is shown by an extra row at the end of the list, which becomes the
        // current one.
        EXPECT_EQ(texts(tb->surface_list()).last(), "Custom");
        EXPECT_EQ(tb->surface_list()->currentItem()->text(), "Custom");
        // Library entry and back: the extra item goes and comes.
        click_item(tb->surface_list(), "White paint");
        // Queued updates of the list are run before looking whether the extra row has gone.
        QCoreApplication::processEvents();
        EXPECT_FALSE(texts(tb->surface_list()).contains("Custom"));
        EXPECT_FALSE(slot(doc, surface_material_set::wall).user_defined);
        // The callback from the last press is still set, so the same values are entered and
        // accepted again.
        QTest::mouseClick(tb->custom_button(), Qt::LeftButton);
        // Copied into the outer scope, since the document goes away with this window.
        wall_values = slot(doc, surface_material_set::wall);
        EXPECT_TRUE(wall_values.user_defined);
        EXPECT_FLOAT_EQ(wall_values.colour[1], 0.25f);
        screenshot(window);

        window.on_save_model();
        ASSERT_TRUE(window.is_saved());

        // Replacing the project while the step is current builds a new tool box on the new records.
        window.on_load_model(path);
        surface_toolbox* again = open_surfaces(window);
        ASSERT_NE(again, nullptr);
        // The row has to be a material item to tell which record it edits.
        auto* floor_item = dynamic_cast<material_list_item*>(again->element_list()->item(0));
        ASSERT_NE(floor_item, nullptr);
        // Addresses are compared, not values: a row holding an equal copy would let edits miss the
        // document.
        EXPECT_EQ(floor_item->surface, &slot(doc, surface_material_set::floor));
    }

    main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
    ASSERT_NO_FATAL_FAILURE(show_main_window(window));
    window.on_load_model(path);
    scene& doc = window.document();
    const surface_material& wall = slot(doc, surface_material_set::wall);
    EXPECT_TRUE(wall.user_defined);
    EXPECT_TRUE(wall == wall_values) << "a hand-made wall is not relinked";
    // The floor came from the library, and after loading it has to equal that entry in all that is
    // compared.
    EXPECT_TRUE(slot(doc, surface_material_set::floor) ==
                *surface_material_library::find_surface("Dark floor"));
    const glass_material& pane = doc.building.surface_materials.glass[surface_material_set::roof_window_pane];
    EXPECT_TRUE(pane.user_defined);
    EXPECT_FLOAT_EQ(pane.transmittance[1], 0.65f);
    surface_toolbox* tb = open_surfaces(window);
    ASSERT_NE(tb, nullptr);
    QTest::mouseClick(tb->type_button(2), Qt::LeftButton);
    // The extra row is not a left-over of the first window: it has to be built again from the
    // loaded wall, which is marked as user defined.
    EXPECT_EQ(tb->surface_list()->currentItem()->text(), "Custom");
}

// Follows three imported materials, each changed in another way: a library entry, a BSDF file and
// the dialog. A copy of each finished material is compared with the project opened again.
TEST_F(SurfacesOnX, ImportedModelMaterialsAreAssignedAndKept) {
    const QString obj = QStringLiteral(SOLMERE_TEST_DATA_DIR "/obj/building.obj");
    const QString path = home.filePath("imported.vuo");
    prompts->save_path = path;
    imported_material wall_values, roof_values;
    {
        main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
        ASSERT_NO_FATAL_FAILURE(show_main_window(window));
        ASSERT_TRUE(window.import_model_file(obj, false));
        scene& doc = window.document();
        surface_toolbox* tb = open_surfaces(window);
        ASSERT_NE(tb, nullptr);
        // An imported model is sorted by material kind, so the list of kinds and the zone box take
        // the place of the type buttons.
        EXPECT_FALSE(tb->button_row()->isVisible());
        EXPECT_FALSE(tb->button_separator()->isVisible());
        EXPECT_TRUE(tb->material_list()->isVisible());
        EXPECT_TRUE(tb->zone_box()->isVisible());
        EXPECT_EQ(texts(tb->material_list()),
                  (QStringList{"Plastic", "Wood", "Stone", "Fabric", "Organic", "Metal", "Glass (surface)",
                               "Glass (solid)", "Light diffuser", "BSDF"}));
        // The ground is not clicked below: the colour check relies on this first row being current
        // when the step opens.
        EXPECT_EQ(tb->element_list()->item(0)->text(), "*Exterior ground");

        // The ground's colour goes into the house's exterior ground.
        click_item(tb->material_list(), "Stone");
        // Chosen by row, since any entry will do; the last one also need not be scrolled into
        // view.
        tb->surface_list()->setCurrentRow(tb->surface_list()->count() - 1);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(slot(doc, surface_material_set::exterior_ground).colour[k],
                            doc.imported.ground_material.color[k]);

        // A new kind gives its first entry and keeps the name; the zone box sets the flag.
        click_item(tb->element_list(), "wall");
        // Points into the document's own list, so what the following clicks change can be read
        // through it.
        imported_material* wall = nullptr;
        for (imported_material& m : doc.imported.materials())
            if (m.name == "wall") wall = &m;
        ASSERT_NE(wall, nullptr);
        click_item(tb->material_list(), "Metal");
        EXPECT_EQ(wall->kind, metal);
        // The kind alone does not name a material, so the first library entry of that kind is
        // filled in.
        EXPECT_EQ(wall->library_name, doc.imported.material_library().at(metal).front().library_name);
        EXPECT_EQ(wall->name, "wall");
        QTest::mouseClick(tb->zone_box(), Qt::LeftButton);
        // Compared with the state of the box and not with a fixed value, so it does not matter how
        // the zone started.
        EXPECT_EQ(wall->zone, tb->zone_box()->isChecked() ? 1 : 0);
        // Remembered to show that another library entry, the fourth metal, replaces the material
        // but not the zone or the name.
        const std::uint8_t zone = wall->zone;
        click_item(tb->surface_list(),
                   QString::fromStdString(doc.imported.material_library().at(metal)[3].library_name));
        EXPECT_EQ(wall->zone, zone);
        EXPECT_EQ(wall->name, "wall");
        wall_values = *wall;

        // A BSDF file.
        click_item(tb->element_list(), "roof");
        click_item(tb->material_list(), "BSDF");
        const QString xml = home.filePath("blind.xml");
        QFile file(xml);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<WindowElement/>");
        file.close();
        // For this kind the custom button asks for a file instead. No dialog callback is set yet,
        // so the queued path is the only thing that can change the roof.
        prompts->files.push_back(xml);
        QTest::mouseClick(tb->custom_button(), Qt::LeftButton);
        imported_material* roof = nullptr;
        for (imported_material& m : doc.imported.materials())
            if (m.name == "roof") roof = &m;
        ASSERT_NE(roof, nullptr);
        // The path serves both as the name of the material and as the file to read, so both fields
        // have to hold it.
        EXPECT_EQ(roof->library_name, xml.toStdString());
        EXPECT_EQ(roof->texture_path, xml.toStdString());
        EXPECT_EQ(tb->surface_list()->currentItem()->text(), "Custom");
        roof_values = *roof;

        // "Two sided" of solid glass changes only the working copy until OK.
        click_item(tb->element_list(), "window_glass");
        click_item(tb->material_list(), "Glass (solid)");
        imported_material* glass = nullptr;
        for (imported_material& m : doc.imported.materials())
            if (m.name == "window_glass") glass = &m;
        ASSERT_NE(glass, nullptr);
        // The old value is kept because the click toggles the box: the checks ask for "unchanged"
        // or "changed", whichever way it started.
        const std::uint8_t sided = glass->two_sided;
        // The pointer is captured by value but leads to the live record, so the callback can look
        // at the document while the dialog is still open.
        prompts->on_dialog = [glass, sided](custom_surface_dialog& d) {
            QTest::mouseClick(d.check_rows().first().box, Qt::LeftButton);
            EXPECT_EQ(glass->two_sided, sided);
            return press(d, false);
        };
        QTest::mouseClick(tb->custom_button(), Qt::LeftButton);
        EXPECT_EQ(glass->two_sided, sided);
        prompts->on_dialog = [](custom_surface_dialog& d) {
            QTest::mouseClick(d.check_rows().first().box, Qt::LeftButton);
            // 400 of 1000 gives the 0.4 expected in transmittance[0], both now and after opening
            // the file again.
            d.colour_rows().first()->rows[0].slider->setValue(400);
            return press(d, true);
        };
        QTest::mouseClick(tb->custom_button(), Qt::LeftButton);
        EXPECT_NE(glass->two_sided, sided);
        EXPECT_EQ(glass->custom, 1);
        EXPECT_FLOAT_EQ(glass->transmittance[0], 0.4f);
        const imported_material glass_values = *glass;

        EXPECT_FALSE(window.is_saved());
        window.on_save_model();
        ASSERT_TRUE(window.is_saved());

        // This window is never shown: loading fills its document, and only that is read.
        main_frame reopened(QStringLiteral("Skorbel Solmere 3.1"), QString());
        reopened.on_load_model(path);
        const auto& materials = reopened.document().imported.materials();
        // Materials are found by name, so their order in the file does not matter.
        for (const imported_material& m : materials) {
            if (m.name == "window_glass") {
                EXPECT_EQ(m.kind, glass_solid);
                EXPECT_EQ(m.custom, 1);
                EXPECT_EQ(m.two_sided, glass_values.two_sided);
                EXPECT_FLOAT_EQ(m.transmittance[0], 0.4f);
                EXPECT_EQ(m.library_name, glass_values.library_name);
            }
            if (m.name == "wall") {
                EXPECT_EQ(m.kind, metal);
                EXPECT_EQ(m.library_name, wall_values.library_name);
                EXPECT_EQ(m.zone, wall_values.zone);
            }
            if (m.name == "roof") {
                EXPECT_EQ(m.kind, bsdf);
                EXPECT_EQ(m.library_name, roof_values.library_name);
                EXPECT_EQ(m.texture_path, roof_values.texture_path);
            }
        }
    }
}

// An IFC conversion's surface without a stated reflectance: the tool box shows its design value
// and says it is one, the views paint the style's colour; once a material is chosen the note goes.
TEST_F(SurfacesOnX, ConvertedIfcSurfacesShowTheirDesignValues) {
    // Two values are kept apart here: the 0.5 of Kd is expected in the properties text, the 0.9 in
    // the middle of the colour line in view_color()[1].
    ASSERT_TRUE(write_text(home.filePath("ifc.mtl"),
                           "newmtl Wall:2O2Fr$t4X7Zf8NOew3FLOH\nKd 0.5 0.5 0.5\n"
                           "colour 1 0.9 0.8\nreflectance design wall\n"));
    const QString obj = home.filePath("ifc.obj");
    // One upright face, 4 wide and 3 high in the plane y = 0. Its material name has to match the
    // one in the MTL file, which lies in the same folder.
    ASSERT_TRUE(write_text(obj,
                           "\n#########\n## Generated with Vantor IFC to Obj Converter - Tarvell\n#########\n"
                           "mtllib ifc.mtl\nv 0 0 0\nv 4 0 0\nv 4 0 3\nv 0 0 3\n"
                           "g Wall:2O2Fr$t4X7Zf8NOew3FLOH\nusemtl Wall:2O2Fr$t4X7Zf8NOew3FLOH\nf 1 2 3 4\n"));
    main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
    ASSERT_NO_FATAL_FAILURE(show_main_window(window));
    ASSERT_TRUE(window.import_model_file(obj, false));
    surface_toolbox* tb = open_surfaces(window);
    ASSERT_NE(tb, nullptr);
    click_item(tb->element_list(), "Wall:2O2Fr$t4X7Zf8NOew3FLOH");
    // Long names keep their ends in view and whole in the tool tip.
    EXPECT_EQ(tb->element_list()->textElideMode(), Qt::ElideMiddle);
    EXPECT_EQ(tb->element_list()->currentItem()->toolTip(), QStringLiteral("Wall:2O2Fr$t4X7Zf8NOew3FLOH"));
    const QString text = tb->properties_label()->text();
    EXPECT_TRUE(text.contains(tb->properties_label()->locale().toString(0.5, 'f', 3))) << text.toStdString();
    // The note has to be the last line, below the figures.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\nDesign value for walls"))) << text.toStdString();
    // The file brings a single material, read here as the last one of the list.
    const imported_material& wall = window.document().imported.materials().back();
    EXPECT_FLOAT_EQ(wall.view_color()[1], 0.9f);
    screenshot(window);
    // A library entry picked over the design value is the one the list shows.
    click_item(tb->surface_list(), "70% reflectance");
    ASSERT_NE(tb->surface_list()->currentItem(), nullptr);
    EXPECT_EQ(tb->surface_list()->currentItem()->text(), QStringLiteral("70% reflectance"));
    // Qt keeps the current row and the selection apart, so a row can be current without being
    // highlighted. Both have to name the picked entry.
    const QList<QListWidgetItem*> selected = tb->surface_list()->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first()->text(), QStringLiteral("70% reflectance"));
    // Checked once more after queued updates have run: they must neither bring a "Custom" row nor
    // move the selection.
    QCoreApplication::processEvents();
    EXPECT_TRUE(tb->surface_list()->findItems(QStringLiteral("Custom"), Qt::MatchExactly).isEmpty());
    ASSERT_EQ(tb->surface_list()->selectedItems().size(), 1);
    EXPECT_EQ(tb->surface_list()->selectedItems().first(), tb->surface_list()->currentItem());
    EXPECT_TRUE(
        tb->properties_label()->text().contains(tb->properties_label()->locale().toString(0.7, 'f', 3)))
        << tb->properties_label()->text().toStdString();
    click_item(tb->material_list(), "Stone");
    // An entry of another kind is chosen as well, and the note must not come back with it.
    tb->surface_list()->setCurrentRow(0);
    EXPECT_FALSE(tb->properties_label()->text().contains(QStringLiteral("Design value")));
}

}  // namespace
