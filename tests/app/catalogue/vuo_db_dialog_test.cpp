#include "vuo_db_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

namespace {

void ensure_app() {
    static int argc = 1;
    static char name[] = "vuo_db_dialog_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);  // outlives the test statics
    (void)app;
}

catalogue_constraints roof(std::int32_t type, float pitch, std::int32_t kinds = 1) {
    catalogue_constraints c;
    c.roof_type = type;
    c.lowest_pitch = c.highest_pitch = pitch;
    c.lowest_wall_top = 2.6f;
    c.highest_wall_top = 2.6f;
    c.longest_wall = 10.0f;
    c.kinds = kinds;
    return c;
}

template <class T>
T* child(VuoDBDialog& d, const char* name) {
    T* w = d.findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

QStringList texts(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Clicks the list entry whose text starts with the given text; false when there is none.
bool click(QListWidget* list, const QString& start) {
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        if (!item->text().startsWith(start)) continue;
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        return true;
    }
    return false;
}

QListWidgetItem* product_item(VuoDBDialog& d, const QString& family, const QString& product) {
    auto* menu = child<QListWidget>(d, "family_menu");
    auto* products = child<QListWidget>(d, "product_list");
    if (!click(menu, family)) return nullptr;
    for (int i = 0; i < products->count(); ++i)
        if (products->item(i)->text().startsWith(product)) return products->item(i);
    return nullptr;
}

const QStringList roof_families = {
    "Centre-pivot roof windows", "Top-hung roof windows", "Roof windows with fixed lower element",
    "Roof-window combinations",  "Vertical elements",     "Flat-roof windows",
    "Flat-roof domes",           "Light shafts"};

TEST(VuoDBDialog, FamilyMenuFollowsTheAskedKinds) {
    ensure_app();
    const struct {
        std::int32_t kinds;
        QStringList families;
    } cases[] = {
        {6, {"Facade windows", "Doors"}},
        {2, {"Facade windows", "Doors"}},  // an edited window may become a door
        {1, roof_families},
        {0x7000, {"Home furniture", "Office furniture", "School furniture"}},
    };
    for (const auto& c : cases) {
        VuoDBDialog d(roof(1, 35.0f, c.kinds), nullptr);
        EXPECT_EQ(texts(child<QListWidget>(d, "family_menu")), c.families) << c.kinds;
    }
}

TEST(VuoDBDialog, ProductsThatDoNotFitAreGreyedWithAReason) {
    ensure_app();
    catalogue_constraints flat = roof(0, 0.0f);
    catalogue_constraints slope = roof(1, 35.0f);
    catalogue_constraints ceiling = slope;
    ceiling.flat_ceiling = true;
    ceiling.shaft_length = 3.0f;
    catalogue_constraints none;
    none.kinds = 0x7001;
    const struct {
        const char* what;
        catalogue_constraints c;
        const char* family;
        const char* product;
        bool enabled;
    } cases[] = {
        {"flat roof", flat, "Centre-pivot roof windows", "CPR104", false},
        {"flat roof", flat, "Flat-roof windows", "FRW100", true},
        {"flat roof", flat, "Vertical elements", "VEL400", false},
        {"35 degrees", slope, "Centre-pivot roof windows", "CPR104", true},
        {"35 degrees", slope, "Flat-roof windows", "FRW100", false},
        {"35 degrees", slope, "Vertical elements", "VEL400", true},
        {"no flat ceiling", slope, "Light shafts", "LSF350", false},
        {"shaft of 3 m", ceiling, "Light shafts", "LSR350", false},
        {"shaft of 3 m", ceiling, "Light shafts", "LSF350", true},
        {"no roof", none, "Centre-pivot roof windows", "CPR104", false},
        {"no roof", none, "Home furniture", "Double bed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.product);
        VuoDBDialog d(c.c, nullptr);
        d.show();
        QListWidgetItem* item = product_item(d, QLatin1String(c.family), QLatin1String(c.product));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ((item->flags() & Qt::ItemIsEnabled) != 0, c.enabled);
        EXPECT_EQ(item->toolTip().isEmpty(), c.enabled);
        // A greyed product may show (with its reason) but never be confirmed.
        child<QListWidget>(d, "product_list")->setCurrentItem(item);
        EXPECT_EQ(child<QDialogButtonBox>(d, "buttons")->button(QDialogButtonBox::Ok)->isEnabled(),
                  c.enabled);
        EXPECT_EQ(child<QLabel>(d, "note")->text().isEmpty(), c.enabled);
    }
}

TEST(VuoDBDialog, FacadeSizesFitUnderTheLowestWallTop) {
    ensure_app();
    catalogue_constraints c = roof(1, 35.0f, 6);
    c.lowest_wall_top = 2.4f;
    c.longest_wall = 2.0f;
    VuoDBDialog d(c, nullptr);
    d.show();
    ASSERT_NE(product_item(d, "Doors", "DRS100"), nullptr);
    ASSERT_TRUE(click(child<QListWidget>(d, "product_list"), "DRS100"));
    auto* height = child<QSpinBox>(d, "height_box");
    auto* width = child<QSpinBox>(d, "width_box");
    height->selectAll();
    QTest::keyClicks(height, "2500");
    EXPECT_LE(height->value(), 2400);
    width->selectAll();
    QTest::keyClicks(width, "2400");
    EXPECT_LE(width->value(), 2000);
    EXPECT_LE(d.chosen().selected_height, 2400);
    EXPECT_LE(d.chosen().selected_width, 2000);

    // A window stands on its 0.9 m sill.
    ASSERT_NE(product_item(d, "Facade windows", "FWT300"), nullptr);
    ASSERT_TRUE(click(child<QListWidget>(d, "product_list"), "FWT300"));
    EXPECT_EQ(height->maximum(), 1500);
    c.lowest_wall_top = 1.2f;
    VuoDBDialog low(c, nullptr);
    low.show();
    QListWidgetItem* item = product_item(low, "Facade windows", "FWF100");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->flags() & Qt::ItemIsEnabled);
}

// Runs the dialog modally and lets the driver work it once it shows.
template <class Driver>
int run(VuoDBDialog& d, Driver driver) {
    QTimer::singleShot(0, &d, [&d, driver] { driver(d); });
    return d.exec();
}

TEST(VuoDBDialog, ChoosingARoofWindowAndPreselectingItAgain) {
    ensure_app();
    catalogue_constraints c = roof(1, 35.0f);
    c.generation = 1;
    VuoDBDialog d(c, nullptr);
    const int result = run(d, [](VuoDBDialog& d) {
        click(child<QListWidget>(d, "family_menu"), "Top-hung");
        click(child<QListWidget>(d, "family_menu"), "Centre-pivot roof windows");
        click(child<QListWidget>(d, "product_list"), "CPR104");
        click(child<QListWidget>(d, "size_list"), "780 × 1180");
        auto* colour = child<QComboBox>(d, "colour_box");
        colour->setFocus();
        QTest::keyClick(colour, Qt::Key_Down);
        QTest::mouseClick(child<QDialogButtonBox>(d, "buttons")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    ASSERT_EQ(result, 1);
    const VuoDBElement e = d.chosen();
    EXPECT_EQ(e.name, "CPR104");
    EXPECT_EQ(e.kind, 0x1u);
    EXPECT_EQ(e.columns, 1);
    EXPECT_EQ(e.rows, 1);
    EXPECT_EQ(e.selected_width, 780);
    EXPECT_EQ(e.selected_height, 1180);
    EXPECT_EQ(e.colour.name, "Pine");
    EXPECT_EQ(e.colour.r, 205);
    EXPECT_EQ(e.generation, 1);
    EXPECT_EQ(e.width_inset(), 30);
    EXPECT_EQ(e.glass_height_reduction(), 140);
    EXPECT_EQ(e.frames[0].glass_height_reduction, 180);
    EXPECT_EQ(e.model_file(), ":/catalogue/centre_pivot/CPR104_V22.obj");

    VuoDBDialog again(c, &e);
    EXPECT_EQ(child<QListWidget>(again, "family_menu")->currentItem()->text(), "Centre-pivot roof windows");
    EXPECT_TRUE(child<QListWidget>(again, "product_list")->currentItem()->text().startsWith("CPR104"));
    EXPECT_TRUE(child<QListWidget>(again, "size_list")->currentItem()->text().startsWith("780 × 1180"));
    EXPECT_EQ(child<QComboBox>(again, "colour_box")->currentText(), "Pine");
    const int cancelled = run(again, [](VuoDBDialog& d) {
        QTest::mouseClick(child<QDialogButtonBox>(d, "buttons")->button(QDialogButtonBox::Cancel),
                          Qt::LeftButton);
    });
    EXPECT_EQ(cancelled, 0);
}

TEST(VuoDBDialog, PreselectionCopiesItsValues) {
    ensure_app();
    VuoDBElement old;
    old.name = "CMB220";
    old.kind = 0x1;
    old.columns = 1;
    old.rows = 2;
    old.model_path = ":/catalogue/combination/CMB220.obj";
    old.selected_width = 800;  // not a standard size
    old.selected_height = 1000;
    old.lower_height = 550;
    old.lining_value = 1;
    VuoDBDialog d(roof(1, 35.0f), &old);
    EXPECT_TRUE(child<QListWidget>(d, "size_list")->currentItem()->text().startsWith("800 × 1000"));
    EXPECT_EQ(child<QComboBox>(d, "lining_box")->currentData().toInt(), 1);
    const VuoDBElement e = d.chosen();
    EXPECT_EQ(e.selected_width, 800);
    EXPECT_EQ(e.lower_height, 550);
    EXPECT_EQ(e.lining_value, 1);
    EXPECT_TRUE(child<QDialogButtonBox>(d, "buttons")->button(QDialogButtonBox::Ok)->isEnabled());

    VuoDBElement window;
    window.name = "FWC200";
    window.kind = 0x2;
    window.model_path = ":/catalogue/facade_window/FWC200.obj";
    window.selected_width = 1230;
    window.selected_height = 1410;
    window.interior_distance = 120;
    VuoDBDialog facade(roof(1, 35.0f, 2), &window);
    EXPECT_EQ(child<QSpinBox>(facade, "width_box")->value(), 1230);
    EXPECT_EQ(child<QSpinBox>(facade, "height_box")->value(), 1410);
    EXPECT_EQ(child<QSpinBox>(facade, "interior_distance_box")->value(), 120);
    EXPECT_EQ(facade.chosen().interior_distance, 120);

    // An opening of an old project: the default roof window without a stored model path.
    VuoDBElement old_window;
    old_window.name = "CPR104";
    old_window.kind = 0x1;
    old_window.selected_width = 780;
    old_window.selected_height = 1180;
    VuoDBDialog from_old(roof(1, 35.0f), &old_window);
    EXPECT_TRUE(child<QListWidget>(from_old, "product_list")->currentItem()->text().startsWith("CPR104"));
    EXPECT_TRUE(child<QListWidget>(from_old, "size_list")->currentItem()->text().startsWith("780 × 1180"));

    // No entry of that name and grid: nothing is preselected, the first family shows.
    window.rows = 2;
    VuoDBDialog other(roof(1, 35.0f, 2), &window);
    EXPECT_EQ(child<QListWidget>(other, "family_menu")->currentRow(), 0);
}

}  // namespace
