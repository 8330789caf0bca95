// The geometry "nurbs": registration, options node, parameter block and the build's checks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "nurbs.h"
#include "nurbs_test_surfaces.h"
#include "solmere_test_paths.h"
#include "vorn/geometry.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/node.h"
#include "vorn/plugin.h"
#include "vorn_test_support.h"

using vorn::geo::vornNurbs;
using vorn::geo::vornNurbs_parameters;
using vorn_test::MessageCapture;
using vorn_test::Session;
using namespace nurbs_test;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(NurbsPlugin, LoadsByFileNameAndRegistersTheGeometry) {
    Session s;
    vorn_set_program_folder(SOLMERE_BIN_DIR);
    ASSERT_TRUE(vorn_load_shared_library(s.scene(), "vorngeometry_nurbs.so", false));
    vorn_set_program_folder(nullptr);
    const vornInstaller* nurbs = vorn_find_geometry_installer(s.scene(), "nurbs");
    ASSERT_NE(nurbs, nullptr);
    EXPECT_EQ(nurbs->availability(), 0x500);
    EXPECT_EQ(vorn_parameter_count(nurbs->parameter_info()), 17);
    const vornInstaller* options = vorn_find_dso_installer(s.scene(), "vorngeometry_nurbs.so");
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(vorn_parameter_find(options, "curvature_factor"), 0);
}

TEST(NurbsPlugin, CurvatureFactorOfTheOptionsNode) {
    // The factor in force is process-wide and any earlier test of this process may have built the
    // node: the value before any build is read in a fresh process (the threadsafe style runs
    // this test alone in a new one).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(vorn::geo::curvature_factor() == 5.0 ? 0 : 1), testing::ExitedWithCode(0), "");
    NurbsSession s;  // builds the default node
    EXPECT_EQ(vorn::geo::curvature_factor(), 2.0);
    const vornInstaller* in = vorn::geo::geometry_dso_installer();
    const struct {
        float given, node, in_force;
    } cases[] = {{-1.0f, 5.0f, 5.0}, {std::nanf(""), 5.0f, 5.0}, {0.0f, 0.0f, 0.0}, {3.5f, 3.5f, 3.5}};
    for (const auto& c : cases) {
        float node = c.given;
        in->build(s.scene(), &node);
        EXPECT_EQ(node, c.node) << c.given;
        EXPECT_EQ(vorn::geo::curvature_factor(), c.in_force) << c.given;
    }
}

TEST(NurbsPlugin, ParameterBlockReadsBackThroughInfo) {
    NurbsSession s;
    Surface surface;
    surface.umin = 0.25;
    surface.vmax = 0.75;
    vornNurbs* object = make(s.scene(), surface);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->flags, 0xC0u);
    EXPECT_TRUE(object->info(nullptr, 110, nullptr));
    vornNurbs_parameters* p = nullptr;
    ASSERT_TRUE(object->info(nullptr, 118, &p));
    ASSERT_EQ(p, &object->parameters);
    const char* block = reinterpret_cast<const char*>(p);
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(block + 0), 2);
    EXPECT_EQ(*reinterpret_cast<const double*>(block + 24), 0.25);
    EXPECT_EQ(*reinterpret_cast<const double*>(block + 72), 0.75);
    const auto* pw = reinterpret_cast<const vornArray_storage*>(block + 80);
    ASSERT_EQ(pw->count, 16);
    EXPECT_EQ(static_cast<const double*>(pw->data)[4], 2.0);
    // Effective range and the box of the control net.
    EXPECT_EQ(object->range[0], 0.25);
    EXPECT_EQ(object->range[3], 0.75);
    const double box[6] = {0, 0, 0, 2, 2, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(object->box[i], box[i]) << i;
    release(object);
}

TEST(NurbsValidate, RefusalsInOrder) {
    struct Case {
        const char* what;
        void (*edit)(Surface&);
        const char* message;  // null: builds
    };
    const Case cases[] = {
        {"order 1", [](Surface& s) { s.uorder = 1; }, "NURBS surface order should be greater than 1\n"},
        {"too few knots",
         [](Surface& s) {
             s.uorder = 3;
             s.uknot = {0, 0, 0, 1, 1};
         },
         "NURBS surface should have at least twice the order knots in both u and v\n"},
        {"repeated interior knot",
         [](Surface& s) {
             s.uknot = {0, 0, 0.5, 0.5, 0.5, 1, 1};
             s.Pw.resize(4 * 5 * 2, 1.0);
         },
         "NURBS surface u-knot vector is invalid\n"},
        {"t[k] = t[k-1]",
         [](Surface& s) {
             s.uknot = {0, 0, 0, 1};
         },
         "NURBS surface u-knot vector is invalid\n"},
        {"v knots",
         [](Surface& s) {
             s.vknot = {0, 1, 1, 1};
         },
         "NURBS surface v-knot vector is invalid\n"},
        {"NaN knot", [](Surface& s) { s.vknot[3] = kNaN; }, "NURBS surface has non-finite parameters\n"},
        {"NaN range", [](Surface& s) { s.umax = kNaN; }, "NURBS surface has non-finite parameters\n"},
        {"u range", [](Surface& s) { s.umin = s.umax = 2; }, "NURBS u-range is invalid\n"},
        {"no Pw", [](Surface& s) { s.Pw.clear(); }, "Must specify control mesh Pw.\n"},
        {"Pw length", [](Surface& s) { s.Pw.pop_back(); }, "Pw must be a multiple of 4 long\n"},
        {"3 points", [](Surface& s) { s.Pw.resize(12); }, "Expected at least 4 control points. Got 3\n"},
        {"5 points", [](Surface& s) { s.Pw.resize(20, 1.0); }, nullptr},
        {"one-value range", [](Surface& s) { s.umin = s.umax = 1; }, nullptr},
        {"order above 64",
         [](Surface& s) {
             s.uorder = 65;
             s.uknot.assign(130, 0.0);
         },
         "NURBS surface order should be at most 64\n"},
    };
    NurbsSession s;
    vorn_memory_debug(true);
    for (const Case& c : cases) {
        Surface surface;
        c.edit(surface);
        const long before = vorn_memory_live_blocks();
        MessageCapture capture;
        vornNurbs* object = make(s.scene(), surface);
        if (!c.message) {
            EXPECT_NE(object, nullptr) << c.what;
            EXPECT_EQ(capture.messages().size(), 0u) << c.what;
            if (object) release(object);
        } else {
            EXPECT_EQ(object, nullptr) << c.what;
            const auto messages = capture.messages();
            ASSERT_EQ(messages.size(), 1u) << c.what;
            EXPECT_EQ(messages[0].first, VORN_MSG_CRITICAL) << c.what;
            EXPECT_EQ(messages[0].second, c.message) << c.what;
        }
        EXPECT_EQ(vorn_memory_live_blocks(), before) << c.what;
    }
    vorn_memory_debug(false);
}

TEST(NurbsValidate, RangeOutsideTheKnotsWarnsBeyondTheToleranceAndClamps) {
    NurbsSession s;
    const struct {
        double umin;
        int warnings;
    } cases[] = {{-0.02, 1}, {-0.005, 0}};
    for (const auto& c : cases) {
        Surface surface;
        surface.umin = c.umin;
        MessageCapture capture;
        vornNurbs* object = make(s.scene(), surface);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(capture.count("Specified minimum u-value -0.020 outside knot vector range [0.000, 1.000)\n",
                                VORN_MSG_WARNING),
                  c.warnings);
        EXPECT_EQ(static_cast<int>(capture.messages().size()), c.warnings);
        EXPECT_EQ(object->range[0], 0.0);
        release(object);
    }
}

// One loop of one linear edge over [0, 1].
Surface trimmed() {
    Surface s;
    s.trim_nedges = {2};
    s.trim_inside = {1};
    s.edge_order = {2, 2};
    s.edge_nknots = {4, 4};
    s.edge_min = {0, 0};
    s.edge_max = {1, 1};
    s.edge_knot = {0, 0, 1, 1, 0, 0, 1, 1};
    s.edge_uvw = {0.2, 0.2, 1, 0.8, 0.2, 1, 0.8, 0.2, 1, 0.2, 0.8, 1};
    return s;
}

TEST(NurbsValidate, TrimmingChecks) {
    NurbsSession s;
    {
        MessageCapture capture;
        vornNurbs* object = make(s.scene(), trimmed());
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->trimming_ignored, 0);
        EXPECT_EQ(capture.messages().size(), 0u);
        release(object);
    }
    {  // count mismatch: trimming ignored, the surface builds untrimmed
        Surface surface;
        surface.trim_nedges = {2};
        MessageCapture capture;
        vornNurbs* object = make(s.scene(), surface);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->trimming_ignored, 1);
        const auto m = capture.messages();
        ASSERT_GE(m.size(), 3u);
        EXPECT_EQ(m.front().second,
                  "'trim_nedges' and 'trim_inside' should have the same number of elements\n");
        EXPECT_EQ(m[m.size() - 2].second, "Invalid trimming curve specification\n");
        EXPECT_EQ(m.back().second, "Error in trimming curve specification, ignoring trimming curves\n");
        release(object);
    }
    {  // edge_min below its knot range is raised in the parameter array itself
        Surface surface = trimmed();
        surface.edge_min[1] = -0.5;
        MessageCapture capture;
        vornNurbs* object = make(s.scene(), surface);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->trimming_ignored, 0);
        EXPECT_EQ(capture.count("edge_min of -0.500 outside of knot vector range [0.000, 1.000)\n"), 1);
        EXPECT_EQ(static_cast<const double*>(object->parameters.edge_min.data)[1], 0.0);
        release(object);
    }
    {  // an edge with too few knots stops the check at that edge
        Surface surface = trimmed();
        surface.edge_nknots = {3, 4};
        surface.edge_order = {2, 13};
        MessageCapture capture;
        vornNurbs* object = make(s.scene(), surface);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->trimming_ignored, 1);
        EXPECT_EQ(capture.count("Number of knots on trimming edge 0 should be at least 4, got 3\n"), 1);
        EXPECT_EQ(capture.count_containing("edge_order should be"), 0);  // edge 1 not examined
        release(object);
    }
    {  // counts that add up past edge_knot are its length failure, never a read beyond it
        Surface surface = trimmed();
        surface.edge_knot.resize(6);
        MessageCapture capture;
        vornNurbs* object = make(s.scene(), surface);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->trimming_ignored, 1);
        EXPECT_EQ(capture.count("'edge_knot' should have length 8, got 6\n", VORN_MSG_CRITICAL), 1);
        release(object);
    }
}

}  // namespace
