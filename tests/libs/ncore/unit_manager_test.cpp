/*
 * Checks that one unit manager converts values between a current unit and a display unit, names
 * the suffixes and announces display changes. The quantity decides how the length ratio is
 * applied: directly, inverted, inverted and cubed, or not at all. Conversion needs both units set,
 * so these tests set the pair first, while the suffix lookup is static and takes its unit as an
 * argument.
 */
#include <NUnitManager.h>
#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

// One expected pair, read in both directions: value is in metres and shown is the same amount in
// millimetres.
struct ConversionCase {
    Quantity quantity;
    double value;
    double shown;
};

class UnitManagerConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(UnitManagerConversion, MetresShownAsMillimetres) {
    NUnitManager units;
    units.setCurrentUnit(NUnitManager::Meter);
    units.setDisplayUnit(NUnitManager::Millimeter);
    const ConversionCase c = GetParam();
    EXPECT_DOUBLE_EQ(units.convertToDisplay(c.quantity, c.value), c.shown);
    EXPECT_DOUBLE_EQ(units.convertToCurrent(c.quantity, c.shown), c.value);
    // Feeds the computed result back instead of the table's number, so the two directions must
    // undo each other.
    EXPECT_DOUBLE_EQ(units.convertToCurrent(c.quantity, units.convertToDisplay(c.quantity, c.value)),
                     c.value);
}

// One metre is 1000 mm, so a length of 1.5 becomes 1500. Densities count per length or volume and
// shrink instead: 2000 / 1000 = 2 and 3e9 / 1000^3 = 3. The other quantities pass unchanged.
INSTANTIATE_TEST_SUITE_P(Quantities, UnitManagerConversion,
                         ::testing::Values(ConversionCase{Quantity::Length, 1.5, 1500.0},
                                           ConversionCase{Quantity::LinearDensity, 2000.0, 2.0},
                                           ConversionCase{Quantity::VolumeDensity, 3e9, 3.0},
                                           ConversionCase{Quantity::Numeric, 1.5, 1.5},
                                           ConversionCase{Quantity::SurfaceThickness, 1.5, 1.5},
                                           ConversionCase{Quantity::Angle, 45.0, 45.0},
                                           ConversionCase{Quantity::Pixel, 7.0, 7.0},
                                           ConversionCase{Quantity::Percent, 50.0, 50.0}));

TEST(UnitManager, UnsetOrEqualUnitsLeaveValuesAlone) {
    NUnitManager units;
    EXPECT_EQ(units.convertToDisplay(Quantity::Length, 1.5), 1.5);
    units.setCurrentUnit(NUnitManager::Meter);
    EXPECT_EQ(units.convertToDisplay(Quantity::Length, 1.5), 1.5);
    // Only the current unit is set here, so even a cubed quantity keeps its value.
    EXPECT_EQ(units.convertToCurrent(Quantity::VolumeDensity, 1.5), 1.5);
    units.setDisplayUnit(NUnitManager::Meter);
    EXPECT_EQ(units.convertToDisplay(Quantity::Length, 1.5), 1.5);
    units.setCurrentUnit(NUnitManager::NoUnit);
    EXPECT_EQ(units.convertToCurrent(Quantity::Length, 1.5), 1.5);
}

TEST(UnitManager, FeetToInches) {
    NUnitManager units;
    units.setCurrentUnit(NUnitManager::Foot);
    units.setDisplayUnit(NUnitManager::Inch);
    EXPECT_NEAR(units.convertToDisplay(Quantity::Length, 2.0), 24.0, 1e-12);
    // The reverse direction of an inverse quantity: one per inch is twelve per foot.
    EXPECT_NEAR(units.convertToCurrent(Quantity::LinearDensity, 1.0), 12.0, 1e-12);
}

TEST(UnitManager, Suffixes) {
    EXPECT_EQ(NUnitManager::suffix(Quantity::Length, NUnitManager::Millimeter), "mm");
    EXPECT_EQ(NUnitManager::suffix(Quantity::LinearDensity, NUnitManager::Millimeter), "1/mm");
    EXPECT_EQ(NUnitManager::suffix(Quantity::VolumeDensity, NUnitManager::Millimeter), "1/mm^3");
    // Surface thickness reads nm although millimetres are passed in, which fits its values not
    // being scaled.
    EXPECT_EQ(NUnitManager::suffix(Quantity::SurfaceThickness, NUnitManager::Millimeter), "nm");
    EXPECT_EQ(NUnitManager::suffix(Quantity::Angle, NUnitManager::NoUnit), QString(QChar(0x00B0)));
    EXPECT_EQ(NUnitManager::suffix(Quantity::Pixel, NUnitManager::NoUnit), "px");
    EXPECT_EQ(NUnitManager::suffix(Quantity::Percent, NUnitManager::NoUnit), "%");
    EXPECT_EQ(NUnitManager::suffix(Quantity::Numeric, NUnitManager::Meter), "");
    EXPECT_EQ(NUnitManager::suffix(Quantity::Length, NUnitManager::NoUnit), "");
    // Without a unit the density keeps its "1/" prefix, whereas a length gives an empty text.
    EXPECT_EQ(NUnitManager::suffix(Quantity::LinearDensity, NUnitManager::NoUnit), "1/");
    EXPECT_EQ(NUnitManager::suffix(Quantity(42), NUnitManager::Meter), "");
    EXPECT_EQ(NUnitManager::suffix(Quantity::Length, NUnitManager::Yard), "yd");
    NUnitManager units;
    units.setDisplayUnit(NUnitManager::Centimeter);
    EXPECT_EQ(units.displaySuffix(Quantity::Length), "cm");
}

TEST(UnitManager, DisplayChangedOnlyOnChange) {
    NUnitManager units;
    QSignalSpy changed(&units, &NUnitManager::displayChanged);
    units.setDisplayUnit(NUnitManager::Millimeter);
    units.setDisplayUnit(NUnitManager::Millimeter);
    units.setCurrentUnit(NUnitManager::Meter);
    // Three calls give one signal: the repeated unit and the change of the current unit are
    // silent.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<NUnitManager::Unit>(), NUnitManager::Millimeter);
}

}  // namespace
