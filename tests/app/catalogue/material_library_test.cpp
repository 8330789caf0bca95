#include <gtest/gtest.h>

#include "surface_material.h"

namespace {

TEST(MaterialLibrary, EveryElementHasAChoice) {
    const struct {
        const char* element;
        std::int32_t bits;
    } elements[] = {
        {"floor", element_bits::floor},
        {"wall", element_bits::wall},
        {"ceiling", element_bits::ceiling},
        {"roof-window frame", element_bits::roof_window_frame},
        {"facade-window frame", element_bits::facade_window_frame},
        {"roof-window lining", element_bits::roof_window_lining},
        {"facade-window lining", element_bits::facade_window_lining},
        {"exterior ground", element_bits::exterior_ground},
        {"custom object", element_bits::custom_object},
    };
    for (const auto& e : elements) {
        int offered = 0;
        for (const surface_material& m : surface_material_library::surfaces())
            offered += m.offered_for(e.bits);
        EXPECT_GE(offered, 3) << e.element;
    }
}

TEST(MaterialLibrary, EarlierEntriesKeepTheirPlaces) {
    // Defaults are taken by index and projects relink by name.
    const char* first[] = {"Light floor", "Dark floor", "Linoleum 1",  "Ground",    "Grass",
                           "White paint", "Grey paint", "White frame", "Pine frame"};
    const auto& surfaces = surface_material_library::surfaces();
    ASSERT_GE(surfaces.size(), std::size(first));
    for (std::size_t i = 0; i < std::size(first); ++i) EXPECT_EQ(surfaces[i].name(), first[i]);
    EXPECT_EQ(surface_material_library::glasses().size(), 4u);
}

}  // namespace
