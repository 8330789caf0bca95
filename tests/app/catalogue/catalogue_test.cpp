#include <gtest/gtest.h>

#include "catalogue_constraints.h"
#include "product_codes.h"
#include "product_kinds.h"
#include "vuo_db_element.h"

namespace {

TEST(Catalogue, DefaultRoofWindowCodeIsSixCharacters) {
    EXPECT_EQ(catalogue::default_roof_window_code().size(), 6);
}

TEST(Catalogue, ConstraintsStartWithNothingChosen) {
    const catalogue_constraints c;
    EXPECT_GT(c.lowest_pitch, c.highest_pitch);  // no roof type: every pitch range is refused
    EXPECT_GT(c.lowest_wall_top, c.highest_wall_top);
    EXPECT_EQ(c.roof_type, 3);
    EXPECT_EQ(c.kinds, 0);
    EXPECT_EQ(product_kind::furniture, 0x7000u);
}

TEST(Catalogue, ElementSizesFollowTheGeneration) {
    VuoDBElement e;
    e.selected_width = 1140;
    e.selected_height = 1180;
    e.frames[0] = {40, 30, 120, 150};
    e.frames[1] = {25, 20, 100, 110};
    struct Case {
        int generation;
        int w_in, w_out, h_in, h_out, gw, gh;
    } cases[] = {
        {0, 1180, 1100, 1210, 1150, 120, 150},
        {1, 1165, 1115, 1200, 1160, 100, 110},
        {7, 1180, 1100, 1210, 1150, 120, 150},  // unknown generations use the first
    };
    for (const Case& c : cases) {
        e.generation = c.generation;
        EXPECT_EQ(e.opening_width(true), c.w_in);
        EXPECT_EQ(e.opening_width(false), c.w_out);
        EXPECT_EQ(e.opening_height(true), c.h_in);
        EXPECT_EQ(e.opening_height(false), c.h_out);
        EXPECT_EQ(e.glass_width_reduction(), c.gw);
        EXPECT_EQ(e.glass_height_reduction(), c.gh);
    }
}

TEST(Catalogue, ModelFileVariants) {
    VuoDBElement e;
    struct Case {
        QString path;
        int generation;
        QString file;
    } cases[] = {
        {":/products/door.obj", 0, ":/products/door.obj"},
        {":/products/door.obj", 1, ":/products/door_V22.obj"},
        {":/products/shutter.obj", 1, ":/products/shutter.obj"},  // no variant: the model itself
    };
    for (const Case& c : cases) {
        e.model_path = c.path;
        e.generation = c.generation;
        EXPECT_EQ(e.model_file(), c.file);
    }
    const VuoDBElement copy = e;  // member-wise copies for the edit modes
    EXPECT_EQ(copy.model_path, e.model_path);
}

}  // namespace
