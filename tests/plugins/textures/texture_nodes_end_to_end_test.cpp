// The Worley, Voronoi, checker and wood textures through the real core and "vorntextures2.so":
// their installers, and the Voronoi texture rendered by the texture harness.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "patterns/brushed.h"
#include "patterns/carbon.h"
#include "patterns/checker.h"
#include "patterns/voronoi.h"
#include "patterns/wavelet_noise.h"
#include "patterns/weave.h"
#include "patterns/wood.h"
#include "patterns/wood2.h"
#include "patterns/worley.h"
#include "texture_harness.h"
#include "vorn/installer.h"

namespace {

using vorn_test::HarnessView;
using vorn_test::Picture;
using vorn_test::TextureHarness;

TEST(TextureNodesEntry, Installers) {
    vorn_test::Session s({"vorntextures2.so"});
    ASSERT_TRUE(s.loaded);
    const struct {
        const char* name;
        int parameters;
        // A zero here skips the comparison of the availability for that row, which applies to the
        // two names of the wood.
        int availability;  // 0: the core's
        size_t size;
    } cases[] = {{"vorn_worley", 18, 0x500, sizeof(vorn::tex::Worley)},
                 {"vorn_voronoi", 9, 0x600, sizeof(vorn::tex::Voronoi)},
                 {"vorn_checker", 16, 0x600, sizeof(vorn::tex::Checker)},
                 {"vorn_wood", 11, 0, sizeof(vorn::tex::WoodNode)},
                 {"wood", 11, 0, sizeof(vorn::tex::WoodNode)},
                 {"vorn_wood2", 30, 0x501, sizeof(vorn::tex::Wood2Node)},
                 {"vorn_brushed", 16, 0x500, sizeof(vorn::tex::Checker)},
                 {"vorn_brushed2", 25, 0x700, sizeof(vorn::tex::Brushed2Node)},
                 {"vorn_carbon", 20, 0x500, sizeof(vorn::tex::CarbonNode)},
                 {"vorn_carbon2", 25, 0x700, sizeof(vorn::tex::Carbon2Node)},
                 {"vorn_weave", 23, 0x500, sizeof(vorn::tex::WeaveNode)},
                 {"vorn_weave2", 28, 0x700, sizeof(vorn::tex::Weave2Node)},
                 {"vorn_wavelet_noise", 24, 0x700, sizeof(vorn::tex::WaveletNoiseNode)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const vornInstaller* in = vorn_find_shader_installer(s.scene(), c.name);
        ASSERT_NE(in, nullptr);
        // Only vorn_weave2 returns type 2, which is why its render test needs a converter node in
        // front of it.
        EXPECT_EQ(in->return_type(), std::string(c.name) == "vorn_weave2" ? 2 : 1);
        EXPECT_EQ(in->flags(), 0x800u);
        if (c.availability) {
            EXPECT_EQ(in->availability(), c.availability);
        }
        // The size the plugin reports must equal that of the node class in the headers, so a
        // member added on one side without rebuilding the other shows up here.
        EXPECT_EQ(in->instance_size(), c.size);
        EXPECT_EQ(vorn_parameter_count(in->parameter_info()), c.parameters);
    }
    // The pointers are compared, so both names must lead to one and the same installer and not to
    // two equal ones.
    EXPECT_EQ(vorn_find_shader_installer(s.scene(), "vorn_wood"),
              vorn_find_shader_installer(s.scene(), "wood"));
}

TEST(TextureNodesEndToEnd, VoronoiColoursLieBetweenTheTwo) {
    for (int offset : {1, 0}) {
        TextureHarness h;
        ASSERT_TRUE(h.loaded());
        vornShader* node = h.node("vorn_voronoi", [offset](vornScene_api& api) {
            const float scale = 0.2f;
            // Boolean parameters are handed over as the address of an int, here and for the clamp
            // of the wavelet noise.
            const int use = offset;
            api.parameter("scale", VORN_TYPE_FLOAT, &scale);
            api.parameter("use_position_as_offset", VORN_TYPE_BOOL, &use);
        });
        ASSERT_NE(node, nullptr);
        HarnessView v;
        v.samples = 1;
        Picture p;
        ASSERT_TRUE(h.render(node, {}, v, p)) << h.error();
        // The node's colours are not set above, so a and b are its defaults and must change
        // together with them.
        const vornColor a{0.8f, 0.8f, 0.8f}, b{0.9f, 0.53f, 0.07f};
        for (const vornColor& c : p.pixels) {
            // The blend factor is solved from red, and green and blue must then follow from the
            // same factor. A red of 0.85 gives t = 0.5, so green has to be 0.665 and blue 0.435.
            const float t = (c.r - a.r) / (b.r - a.r);
            EXPECT_NEAR(c.g, a.g + (b.g - a.g) * t, 1e-6);
            EXPECT_NEAR(c.b, a.b + (b.b - a.b) * t, 1e-6);
            // Without the position as offset the lookup no longer varies over the quad, so the
            // whole picture has one colour, compared exactly with its first pixel.
            if (!offset) {
                EXPECT_TRUE(c.r == p.pixels[0].r && c.g == p.pixels[0].g && c.b == p.pixels[0].b);
            }
        }
    }
}

// The solid textures' point is taken relative to the centre of the object's bounds: a quad
// centred on the origin keeps the texture point 4 (x, y, 0) of the wood.
TEST(TextureNodesEndToEnd, WoodRingsWithoutNoise) {
    // By the factor of 4, the two points are about (1.527, 2, 0) and (2.071, 2, 0) in texture
    // space, chosen to land on the two different colours of the rings.
    const struct {
        double x;
        vornColor expected;
    } cases[] = {{0.3816596, {0.6f, 0.35f, 0.12f}}, {0.5178079, {0.73f, 0.51f, 0.22f}}};
    for (const auto& c : cases) {
        TextureHarness h;
        ASSERT_TRUE(h.loaded());
        vornShader* node = h.node("vorn_wood", [](vornScene_api& api) {
            const float scale = 1.0f, zero = 0.0f;
            // The names contain spaces, unlike those of vorn_wood2, which use underscores. With
            // the three noises at zero the colours are pure and can be checked to 1e-6.
            api.parameter("scale", VORN_TYPE_FLOAT, &scale);
            api.parameter("ring noise", VORN_TYPE_FLOAT, &zero);
            api.parameter("axial noise", VORN_TYPE_FLOAT, &zero);
            api.parameter("color noise", VORN_TYPE_FLOAT, &zero);
        });
        ASSERT_NE(node, nullptr);
        vorn_test::HarnessQuad quad;
        quad.x0 = quad.y0 = -1.0, quad.x1 = quad.y1 = 1.0;
        HarnessView v;
        // The view is only 1e-5 wide, so the four pixels and their samples fall on practically one
        // point, and no filtering over a ring's edge can enter.
        v.x0 = c.x - 5e-6, v.x1 = c.x + 5e-6, v.y0 = 0.5 - 5e-6, v.y1 = 0.5 + 5e-6;
        v.columns = v.rows = 2, v.samples = 4;
        Picture p;
        ASSERT_TRUE(h.render(node, quad, v, p)) << h.error();
        for (const vornColor& col : p.pixels) {
            EXPECT_NEAR(col.r, c.expected.r, 1e-6) << c.x;
            EXPECT_NEAR(col.g, c.expected.g, 1e-6) << c.x;
            EXPECT_NEAR(col.b, c.expected.b, 1e-6) << c.x;
        }
    }
}

// The Legacy projector takes an object's points relative to its model's centre (in this core
// every object has a placement, so the centre is always taken off): a quad centred on the
// origin, with a texture matrix that moves up by 1.9, puts the texture point at (x, y, 1.9).
TEST(TextureNodesEndToEnd, WorleyGreyAtAKnownPoint) {
    TextureHarness h;
    ASSERT_TRUE(h.loaded());
    vornShader* node = h.node("vorn_worley", [](vornScene_api& api) {
        const float scale = 1.0f;
        vornMatrix up;
        // The translation is added to an identity, so the matrix moves the point and does nothing
        // else: the quad's (0.3, 0.7, 0) becomes (0.3, 0.7, 1.9).
        up.make_identity();
        up.translate(0, 0, 1.9);
        api.parameter("scale", VORN_TYPE_FLOAT, &scale);
        api.parameter("transform_obj_to_uv", VORN_TYPE_MATRIX, &up);
    });
    ASSERT_NE(node, nullptr);
    vorn_test::HarnessQuad quad;
    quad.x0 = quad.y0 = -1.0, quad.x1 = quad.y1 = 1.0;
    HarnessView v;
    // This window is ten times wider than that of the wood test, and the tolerance below is looser
    // to allow for the change of the grey across it. The three channels share one expected value
    // because the result is grey.
    v.x0 = 0.3 - 5e-5, v.x1 = 0.3 + 5e-5, v.y0 = 0.7 - 5e-5, v.y1 = 0.7 + 5e-5;
    v.columns = v.rows = 2, v.samples = 4;
    Picture p;
    ASSERT_TRUE(h.render(node, quad, v, p)) << h.error();
    for (const vornColor& c : p.pixels) {
        EXPECT_NEAR(c.r, 0.4724355, 5e-4);
        EXPECT_NEAR(c.g, 0.4724355, 5e-4);
        EXPECT_NEAR(c.b, 0.4724355, 5e-4);
    }
}

TEST(TextureNodesEndToEnd, Wood2SummerHalfWayThroughARing) {
    TextureHarness h;
    ASSERT_TRUE(h.loaded());
    vornShader* node = h.node("vorn_wood2", [](vornScene_api& api) {
        const float scale = 1.0f, zero = 0.0f;
        api.parameter("scale", VORN_TYPE_FLOAT, &scale);
        // These are the parameters that would disturb the rings or their colours. Any one left at
        // its default could move the result away from the plain blend being tested.
        for (const char* name : {"ring_noise", "axial_noise", "color_noise", "seasonal_color_noise",
                                 "knot_density", "axial_graininess", "ring_graininess", "grain_color_bleed"})
            api.parameter(name, VORN_TYPE_FLOAT, &zero);
    });
    ASSERT_NE(node, nullptr);
    vorn_test::HarnessQuad quad;
    quad.x0 = quad.y0 = -1.0, quad.x1 = quad.y1 = 1.0;
    HarnessView v;
    // The point lies sqrt(0.5), about 0.707, into its ring, and the square of that is the half-way
    // value of 0.5.
    const double x = 0.3458878;  // radial 1 + sqrt(0.5), K' = 0.5
    v.x0 = x - 5e-6, v.x1 = x + 5e-6, v.y0 = 0.5 - 5e-6, v.y1 = 0.5 + 5e-6;
    v.columns = v.rows = 2, v.samples = 4;
    Picture p;
    ASSERT_TRUE(h.render(node, quad, v, p)) << h.error();
    for (const vornColor& c : p.pixels) {
        EXPECT_NEAR(c.r, 0.46, 1e-3);
        EXPECT_NEAR(c.g, 0.26, 1e-3);
        EXPECT_NEAR(c.b, 0.08, 1e-3);
    }
}

// Box projection of a quad centred on its origin: (u, v) = (x, y); a pixel inside one square
// away from its soft edges is exactly black or white, by the parity of the square.
TEST(TextureNodesEndToEnd, CheckerSquaresArePure) {
    TextureHarness h;
    ASSERT_TRUE(h.loaded());
    vornShader* node = h.node("vorn_checker");
    ASSERT_NE(node, nullptr);
    vorn_test::HarnessQuad quad;
    quad.x0 = quad.y0 = -2.0, quad.x1 = quad.y1 = 2.0;
    HarnessView v;
    v.x0 = v.y0 = -1.9, v.x1 = v.y1 = 1.9;
    // A pixel is 3.8 / 19 = 0.2 wide, and its borders fall on odd tenths such as -0.1 and 0.1. So
    // some pixels straddle a square's edge, while those inside keep 0.1 away from it.
    v.columns = v.rows = 19, v.samples = 4;
    Picture p;
    ASSERT_TRUE(h.render(node, quad, v, p)) << h.error();
    int inside = 0;
    for (int j = 0; j < p.rows; ++j) {
        for (int i = 0; i < p.columns; ++i) {
            const Picture::Cell c = p.cell(i, j);
            // floor is needed because half of the view is negative: a cast to an integer would put
            // -0.5 into square 0 instead of -1 and break the parity.
            const double gx = std::floor(c.x0), gy = std::floor(c.y0);
            // A pixel is skipped unless both of its ends lie in one square and at least 0.02 from
            // the borders, in x and in y. The pixel from 0.9 to 1.1 fails the first condition.
            if (std::floor(c.x1) != gx || std::floor(c.y1) != gy || c.x0 - gx < 0.02 ||
                gx + 1 - c.x1 < 0.02 || c.y0 - gy < 0.02 || gy + 1 - c.y1 < 0.02)
                continue;
            ++inside;
            const vornColor& col = p.at(i, j);
            // The test is against 0 and not 1 because the remainder of a negative odd number is -1
            // in C++. Square (0, 0) is black; square (-1, 0) has the sum -1 and is white.
            const float expected = (static_cast<long>(gx + gy) % 2 == 0) ? 0.0f : 1.0f;
            EXPECT_EQ(col.r, expected) << i << " " << j;
            EXPECT_EQ(col.g, expected) << i << " " << j;
            EXPECT_EQ(col.b, expected) << i << " " << j;
        }
    }
    // The loop skips pixels, so without this count it could pass without comparing a single one.
    // 16 of the 19 pixels per axis qualify, 256 in total.
    EXPECT_GT(inside, 100);
}

// Box mapping of a quad centred on its origin: texture (u, v) is the quad's (x, y).
TEST(TextureNodesEndToEnd, Brushed2GrooveAtAKnownPoint) {
    TextureHarness h;
    ASSERT_TRUE(h.loaded());
    // No parameter is set, so the expected value below depends on the node's defaults and has to
    // be worked out again if one of them changes.
    vornShader* node = h.node("vorn_brushed2");
    ASSERT_NE(node, nullptr);
    vorn_test::HarnessQuad quad;
    quad.x0 = quad.y0 = -1.0, quad.x1 = quad.y1 = 1.0;
    HarnessView v;
    // The window around (0.25, 0.5) is 1e-5 wide, which keeps the filter from averaging the groove
    // with its neighbours.
    v.x0 = 0.25 - 5e-6, v.x1 = 0.25 + 5e-6, v.y0 = 0.5 - 5e-6, v.y1 = 0.5 + 5e-6;
    v.columns = v.rows = 2, v.samples = 4;
    Picture p;
    ASSERT_TRUE(h.render(node, quad, v, p)) << h.error();
    for (const vornColor& c : p.pixels) {
        EXPECT_NEAR(c.r, 0.86442709, 1e-3);
        EXPECT_NEAR(c.g, 0.86442709, 1e-3);
        EXPECT_NEAR(c.b, 0.86442709, 1e-3);
    }
}

// Box projection of a quad centred on its origin: (u, v) = (x, y). Away from the gaps and edges
// every tow is flat: 0.025^0.25 without fibres.
TEST(TextureNodesEndToEnd, CarbonFlatTowTops) {
    TextureHarness h;
    ASSERT_TRUE(h.loaded());
    vornShader* node = h.node("vorn_carbon", [](vornScene_api& api) {
        // Fibres would modulate the brightness along a tow, so they are turned off to leave a
        // constant that can be compared closely.
        const float zero = 0.0f;
        api.parameter("fibers", VORN_TYPE_FLOAT, &zero);
    });
    ASSERT_NE(node, nullptr);
    vorn_test::HarnessQuad quad;
    quad.x0 = quad.y0 = -2.0, quad.x1 = quad.y1 = 2.0;
    HarnessView v;
    v.x0 = v.y0 = -1.9, v.x1 = v.y1 = 1.9;
    v.columns = v.rows = 19, v.samples = 4;
    Picture p;
    ASSERT_TRUE(h.render(node, quad, v, p)) << h.error();
    int flat = 0;
    for (int j = 0; j < p.rows; ++j) {
        for (int i = 0; i < p.columns; ++i) {
            const Picture::Cell c = p.cell(i, j);
            // True when the span from a to b lies in one cell and keeps 0.06 from its borders. The
            // pixel from 0.1 to 0.3 passes; the one from 0.9 to 1.1 crosses into the next cell and
            // fails.
            const auto middle = [](double a, double b) {
                const double g = std::floor(a);
                return std::floor(b) == g && a - g > 0.06 && b - g < 0.94;
            };
            if (!middle(c.x0, c.x1) || !middle(c.y0, c.y1)) continue;
            ++flat;
            EXPECT_FLOAT_EQ(p.at(i, j).r, 0.39763537f) << i << " " << j;
        }
    }
    // This guards against a loop that skips everything and so checks nothing.
    EXPECT_GT(flat, 100);
}

// Pixels ten cells wide: every pixel shows the pattern's average colour.
TEST(TextureNodesEndToEnd, WeaveFarAwayIsItsAverage) {
    TextureHarness h;
    ASSERT_TRUE(h.loaded());
    vornShader* node = h.node("vorn_weave");
    ASSERT_NE(node, nullptr);
    vorn_test::HarnessQuad quad;
    quad.x0 = quad.y0 = -50.0, quad.x1 = quad.y1 = 50.0;
    HarnessView v;
    // The view of 80 units over 8 pixels makes a pixel 10 units wide.
    v.x0 = v.y0 = -40.0, v.x1 = v.y1 = 40.0;
    v.columns = v.rows = 8, v.samples = 4;
    Picture p;
    ASSERT_TRUE(h.render(node, quad, v, p)) << h.error();
    const vornColor first = p.pixels[0];
    // These loose bounds rule out a plain black or white picture, which would also pass the test
    // for equal pixels below.
    EXPECT_GT(first.r, 0.05f);
    EXPECT_GT(first.g, 0.05f);
    EXPECT_LT(first.r, 0.95f);
    // The comparison is exact: a filtered average is the same number for every pixel, whereas a
    // colour built from point samples would vary slightly from one pixel to the next.
    for (const vornColor& c : p.pixels)
        EXPECT_TRUE(c.r == first.r && c.g == first.g && c.b == first.b)
            << c.r << " " << c.g << " " << first.r << " " << first.g;
}

// Box mapping of a quad centred on its origin with scale 1: (u, v) = 2 (x, y) (the units are
// doubled). With threads half a cell wide, a point whose offsets from its cell's middle both
// exceed a quarter lies in both gaps.
TEST(TextureNodesEndToEnd, Weave2GapsThroughTheRgbaConverter) {
    TextureHarness h;
    ASSERT_TRUE(h.loaded());
    const vornColor gap{0.9f, 0.1f, 0.5f};
    vornShader* weave = h.node("vorn_weave2", [gap](vornScene_api& api) {
        const float one = 1.0f, half = 0.5f;
        api.parameter("uv_scale_u", VORN_TYPE_FLOAT, &one);
        api.parameter("uv_scale_v", VORN_TYPE_FLOAT, &one);
        api.parameter("warp_width", VORN_TYPE_FLOAT, &half);
        api.parameter("weft_width", VORN_TYPE_FLOAT, &half);
        api.parameter("gap_color", VORN_TYPE_COLOR, &gap);
    });
    ASSERT_NE(weave, nullptr);
    // The weave must exist before the converter, whose input is a reference to it, passed as the
    // address of the shader pointer. The converter is then the node to render.
    vornShader* edge = h.node("edgeshader_rgba_rgb", [weave](vornScene_api& api) {
        api.parameter("input", VORN_TYPE_SHADER_REF, &weave);
    });
    ASSERT_NE(edge, nullptr);
    vorn_test::HarnessQuad quad;
    quad.x0 = quad.y0 = -1.0, quad.x1 = quad.y1 = 1.0;
    HarnessView v;
    v.x0 = v.y0 = -0.95, v.x1 = v.y1 = 0.95;
    // A pixel is 1.9 / 38 = 0.05 wide, which is 0.1 in u after the doubling, so several pixels fit
    // into the gaps.
    v.columns = v.rows = 38, v.samples = 4;
    Picture p;
    ASSERT_TRUE(h.render(edge, quad, v, p)) << h.error();
    const auto inGap = [](double a, double b) {  // the pixel's span in u, both ends in one gap
        const double g = std::floor(2 * a);
        if (std::floor(2 * b) != g) return false;
        const double la = 2 * a - g - 0.5, lb = 2 * b - g - 0.5;
        // Both ends must lie on the same side of the thread, as a span with ends on opposite sides
        // would cover it. The limit is 0.26 and not 0.25 to stay off the thread's edge. The pixel
        // from 0.40 to 0.45 spans u from 0.8 to 0.9, which is 0.3 to 0.4 from the middle, and
        // passes.
        return (la > 0.26 && lb > 0.26) || (la < -0.26 && lb < -0.26);
    };
    int gaps = 0, threads = 0;
    for (int j = 0; j < p.rows; ++j) {
        for (int i = 0; i < p.columns; ++i) {
            const Picture::Cell c = p.cell(i, j);
            const vornColor& col = p.at(i, j);
            if (inGap(c.x0, c.x1) && inGap(c.y0, c.y1)) {
                ++gaps;
                EXPECT_EQ(col.r, gap.r) << i << " " << j;
                EXPECT_EQ(col.g, gap.g) << i << " " << j;
                EXPECT_EQ(col.b, gap.b) << i << " " << j;
            } else if (col.r != gap.r) {
                ++threads;
            }
        }
    }
    // Both counts are needed: the first shows that gap pixels were really compared, the second
    // that the gap colour did not simply fill the picture.
    EXPECT_GT(gaps, 50);
    EXPECT_GT(threads, 50);
}

// Every octave above `high`: each adds its whole colour.
TEST(TextureNodesEndToEnd, WaveletNoiseSumsItsColours) {
    const struct {
        float brightness;
        int clamp;
        // Eight octaves of 0.1 add up to 0.8. A brightness of 2 doubles that to 1.6, and the
        // clamp, coming after the brightness, cuts it to 1.
        float expected;
    } cases[] = {{1.0f, 1, 0.8f}, {2.0f, 1, 1.0f}, {2.0f, 0, 1.6f}};
    for (const auto& c : cases) {
        TextureHarness h;
        ASSERT_TRUE(h.loaded());
        vornShader* node = h.node("vorn_wavelet_noise", [&c](vornScene_api& api) {
            const vornColor grey{0.1f, 0.1f, 0.1f};
            // The whole range lies far below the values of the noise, so each octave counts in
            // full and the result does not depend on the noise itself.
            const float low = -100.0f, high = -99.0f;
            // The colour parameters are numbered from 1 to 8, so the loop starts at 1.
            for (int k = 1; k <= 8; ++k)
                api.parameter(("color_" + std::to_string(k)).c_str(), VORN_TYPE_COLOR, &grey);
            api.parameter("low", VORN_TYPE_FLOAT, &low);
            api.parameter("high", VORN_TYPE_FLOAT, &high);
            api.parameter("brightness", VORN_TYPE_FLOAT, &c.brightness);
            api.parameter("clamp", VORN_TYPE_BOOL, &c.clamp);
        });
        ASSERT_NE(node, nullptr);
        HarnessView v;
        v.columns = v.rows = 4, v.samples = 2;
        Picture p;
        ASSERT_TRUE(h.render(node, {}, v, p)) << h.error();
        for (const vornColor& col : p.pixels) {
            EXPECT_FLOAT_EQ(col.r, c.expected);
            EXPECT_FLOAT_EQ(col.g, c.expected);
            EXPECT_FLOAT_EQ(col.b, c.expected);
        }
    }
}

}  // namespace
