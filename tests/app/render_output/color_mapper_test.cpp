/*
 * Checks the colour mappers pixel by pixel: gamma and direct output as 8-bit colour, grey
 * averaging, false colour and iso contours. Mappers form a chain in which the inner one runs first
 * and hands its colour to the outer one. Most are built with an optional mask, an image width and
 * an image height, and map() then takes the input colour and the pixel's x and y. A contour mapper
 * also reads a separate pixel buffer, because whether it draws depends on a pixel's neighbours as
 * well as on its own value.
 */
#include "color_mapper.h"

#include <gtest/gtest.h>

using namespace render_output;

namespace {

// A pixel whose value (100 × luminance weights) is v.
Rgb valued(float v) {
    // All three channels are equal, so weights that add up to one give back v whatever their
    // split: valued(30) is {0.3, 0.3, 0.3} and has the value 30.
    return {v / 100.0f, v / 100.0f, v / 100.0f};
}

void expectRgb(const Rgb& c, const std::array<float, 3>& e) {
    EXPECT_NEAR(c[0], e[0], 1e-5f);
    EXPECT_NEAR(c[1], e[1], 1e-5f);
    EXPECT_NEAR(c[2], e[2], 1e-5f);
}

// Records the order in which the chain runs.
class Tag : public ColorMapper {
public:
    explicit Tag(float t) : t_(t) {}
    // Each Tag shifts the red channel one decimal place and adds its own digit, so the result
    // spells out the call order. Run the other way round, the tags 1 and 2 would give 21 instead
    // of 12.
    Rgb apply(const Rgb& in, int, int) const override { return {in[0] * 10.0f + t_, in[1], in[2]}; }

private:
    float t_;
};

}  // namespace

TEST(ColorMappers, GammaThroughRgb8) {
    const GammaCorrectionColorMapper gamma(0.02f, 2.2f, nullptr, 1, 1);
    struct Case {
        float v;
        int expected;
    };
    // With exposure 0.02, an input of 10 becomes 0.2, then 0.2^(1/2.2) = 0.481, and 0.481 * 255 =
    // 122.7 is cut to 122. An input of 50 reaches exactly 1.0 and so 255. The negative input must
    // end at 0, since a fractional power of a negative number is NaN.
    const Case cases[] = {{1.0f, 43}, {10.0f, 122}, {50.0f, 255}, {0.0f, 0}, {-3.0f, 0}};
    for (const Case& c : cases) EXPECT_EQ(gamma.mapToRgb8({c.v, c.v, c.v}, 0, 0)[0], c.expected) << c.v;
}

TEST(ColorMappers, Rgb8Truncates) {
    const DirectColorMapper direct;
    // 0.999 * 255 is 254.7, so rounding would give 255 here and only truncation gives 254.
    EXPECT_EQ(direct.mapToRgb8({1.0f, 0.999f, 0.0f}, 0, 0), (std::array<int, 3>{255, 254, 0}));
}

TEST(ColorMappers, ComposeRunsInnerFirst) {
    ColorMapper* chain = new Tag(1.0f);
    // The returned mapper replaces the old pointer, and from here on the whole chain is reached
    // through it.
    chain = composeColorMappers(chain, new Tag(2.0f));
    // inner: 0*10+1 = 1; outer: 1*10+2 = 12
    EXPECT_FLOAT_EQ(chain->map({0, 0, 0}, 0, 0)[0], 12.0f);
    delete chain;
}

TEST(ColorMappers, GreyMappers) {
    const AverageColorMapper average(nullptr, 1, 1);
    expectRgb(average.map({0.3f, 0.6f, 0.9f}, 0, 0), {0.6f, 0.6f, 0.6f});
    // Each channel has its own weight before the mean is taken: (1 + 2 + 3) / 3 = 2, written to
    // all three channels.
    const DovuvudaFactorColorMapper factor(1.0f, 2.0f, 3.0f, nullptr, 1, 1);
    expectRgb(factor.map({1.0f, 1.0f, 1.0f}, 0, 0), {2.0f, 2.0f, 2.0f});
}

TEST(ColorMappers, FalseColourClampsToTheMapEnds) {
    const FalseColorMap& obrant = *findFalseColorMap("Obrant");
    // The position in the map is (value - 10) / 40. The value 30 lands at 0.5, while -20 and 500
    // would land at -0.75 and 12.25 and are held at the ends 0 and 1.
    const FalseColorMapper mapper(&obrant, 10.0f, 50.0f, nullptr, 1, 1);
    expectRgb(mapper.map(valued(-20.0f), 0, 0), obrant.colorAt(0.0f));
    expectRgb(mapper.map(valued(500.0f), 0, 0), obrant.colorAt(1.0f));
    expectRgb(mapper.map(valued(30.0f), 0, 0), obrant.colorAt(0.5f));
}

// A range whose minimum is its maximum is a threshold: what lies above it takes the top colour,
// as the legend says at its top label, and the rest the bottom colour.
TEST(ColorMappers, EmptyRangeSplitsAtItsValue) {
    const FalseColorMap& obrant = *findFalseColorMap("Obrant");
    // Scaling by the width of the range would divide by zero here, so this case needs its own
    // rule. The value 20 itself still belongs to the bottom colour.
    const FalseColorMapper mapper(&obrant, 20.0f, 20.0f, nullptr, 1, 1);
    for (float v : {-5.0f, 0.0f, 20.0f}) expectRgb(mapper.map(valued(v), 0, 0), obrant.colorAt(0.0f));
    for (float v : {20.5f, 80.0f, 1e6f}) expectRgb(mapper.map(valued(v), 0, 0), obrant.colorAt(1.0f));
}

TEST(ColorMappers, MaskKeepsRawColourAndEmptyMaskMapsAll) {
    const FalseColorMap& obrant = *findFalseColorMap("Obrant");
    // One flag per pixel: column 0 is mapped, column 1 keeps its input colour.
    const std::vector<bool> mask = {true, false};
    const Rgb raw = {0.7f, 0.1f, 0.2f};
    const FalseColorMapper masked(&obrant, 0.0f, 100.0f, &mask, 2, 1);
    expectRgb(masked.map(raw, 1, 0), raw);
    EXPECT_NE(masked.map(raw, 0, 0), raw);
    const std::vector<bool> empty;
    // An empty mask is passed as a valid pointer, so a null check alone does not cover it: looking
    // up pixel 1 would read past the end of the vector.
    const GammaCorrectionColorMapper gamma(1.0f, 2.2f, &empty, 2, 1);
    EXPECT_NE(gamma.map(raw, 1, 0), raw);
    const AverageColorMapper average(&mask, 2, 1);
    expectRgb(average.map(raw, 1, 0), raw);
}

TEST(ColorMappers, IsoContourLevelsAndColours) {
    const FalseColorMap& obrant = *findFalseColorMap("Obrant");
    // Obrant gives eight colours, so the step is 80 / 8 = 10 and the first level sits in the
    // middle of the first band, at 5. There is one more level than there are colours.
    const IsoContourColorMapper zero(&obrant, 0.0f, 80.0f, 1, nullptr, nullptr, 1, 1);
    EXPECT_EQ(zero.levelColors().size(), 8u);
    ASSERT_EQ(zero.levels().size(), 9u);
    EXPECT_FLOAT_EQ(zero.levels()[0], 5.0f);  // step 10
    // The step stays 10 although the range is now only 70 wide, which fits seven steps above the
    // minimum plus the one band below it.
    const IsoContourColorMapper offset(&obrant, 10.0f, 80.0f, 1, nullptr, nullptr, 1, 1);
    ASSERT_EQ(offset.levels().size(), 9u);
    EXPECT_FLOAT_EQ(offset.levels()[0], 5.0f);  // step 10, first band below the minimum
    EXPECT_FLOAT_EQ(offset.levels()[1], 15.0f);
    const IsoContourColorMapper banded(findFalseColorMap("Two Colors"), 0.0f, 100.0f, 1, nullptr, nullptr, 1,
                                       1);
    EXPECT_EQ(banded.levelColors().size(), 10u);
    EXPECT_EQ(banded.levels().size(), 11u);
}

TEST(ColorMappers, IsoContourUnusableLabelCountsGetEightColours) {
    // These counts cannot be used as a number of bands, so the mapper falls back to eight colours
    // and nine levels instead of dividing by zero or sizing a list with a negative number.
    for (int labels : {0, 1, -2, -7}) {
        const FalseColorMap map("Odd", {{0.0f, 0, 0, 0}, {1.0f, 1, 1, 1}}, labels);
        const IsoContourColorMapper mapper(&map, 0.0f, 80.0f, 1, nullptr, nullptr, 1, 1);
        EXPECT_EQ(mapper.levelColors().size(), 8u) << labels;
        EXPECT_EQ(mapper.levels().size(), 9u) << labels;
    }
}

TEST(ColorMappers, IsoContourNeedsTwoBandsAlsoOnTheBorder) {
    const FalseColorMap& obrant = *findFalseColorMap("Obrant");
    // Three columns: band 0, band 0, band 3 (values 1, 1, 31 with step 10).
    const std::vector<Rgb> pixels = {valued(1), valued(1), valued(31)};
    // The bands come from this buffer, not from the colour given to map(). That is why the same
    // grey input can pass through unchanged at one column and turn into a line colour at the next.
    const IsoContourColorMapper mapper(&obrant, 0.0f, 80.0f, 1, &pixels, nullptr, 3, 1);
    const Rgb input = {0.25f, 0.25f, 0.25f};
    // Left border: clamped neighbours are itself and column 1, both band 0.
    EXPECT_EQ(mapper.contourLevel(0, 0), -1);
    expectRgb(mapper.map(input, 0, 0), input);
    // Middle: column 2 differs; the line takes the lower band's colour.
    EXPECT_EQ(mapper.contourLevel(1, 0), 0);
    expectRgb(mapper.map(input, 1, 0), mapper.levelColors()[0]);
    // Right border: itself (band 3) against column 1 (band 0).
    EXPECT_EQ(mapper.contourLevel(2, 0), 0);
    // A single pixel image has no neighbour of another band.
    const std::vector<Rgb> one = {valued(55)};
    const IsoContourColorMapper single(&obrant, 0.0f, 80.0f, 1, &one, nullptr, 1, 1);
    EXPECT_EQ(single.contourLevel(0, 0), -1);
}

TEST(ColorMappers, IsoContourEmptyRangeDrawsTheColourAtZero) {
    const FalseColorMap& obrant = *findFalseColorMap("Obrant");
    // The two values lie on either side of the threshold 20, so a contour runs between them even
    // though the range has no width.
    const std::vector<Rgb> pixels = {valued(10), valued(30)};
    const IsoContourColorMapper mapper(&obrant, 20.0f, 20.0f, 1, &pixels, nullptr, 2, 1);
    expectRgb(mapper.map({0.5f, 0.5f, 0.5f}, 0, 0), obrant.colorAt(0.0f));
}

TEST(ColorMappers, PixelIndexIsWide) {
    // Pixels are stored row by row: y * width + x = 2 * 10 + 3 = 23. Swapping x and y would give
    // 32.
    EXPECT_EQ(ColorMapper::pixelIndex(3, 2, 10), 23);
}
