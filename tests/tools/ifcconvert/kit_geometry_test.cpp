// The kit's own geometry against closed forms: clipping by half-spaces, sweeps along a curve on a
// surface, advanced B-reps, mirrored placements, the cuts of openings, item styles and what the
// kit tells of items it cannot draw.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "convert_ifc.h"
#include "ifc_sdk/ifc_sdk.h"
#include "services.h"
#include "solids.h"
#include "solmere_test_paths.h"

namespace {

using solids::Triangle;

// What the kit draws, per product.
class Drawn : public ifc_sdk::DrawSink {
public:
    void beginDrawable(const ifc_sdk::ObjectId& id) override {
        if (open_.empty()) product_ = id.handle;
        open_.push_back(id.handle);
    }
    void itemStyle(const ifc_sdk::SurfaceStyle& style) override { style_ = style; }
    void polygon(int count, const ifc_sdk::Point3d* p, const ifc_sdk::Vector3d*) override {
        ASSERT_EQ(count, 3);
        triangles[product_].push_back(
            {{{p[0].x, p[0].y, p[0].z}, {p[1].x, p[1].y, p[1].z}, {p[2].x, p[2].y, p[2].z}}});
        styles[product_].push_back(style_);
    }
    void endDrawable(const ifc_sdk::ObjectId&) override { open_.pop_back(); }
    void note(const ifc_sdk::DrawNote& n) override { notes.push_back(n); }

    std::map<std::int64_t, std::vector<Triangle>> triangles;
    std::map<std::int64_t, std::vector<ifc_sdk::SurfaceStyle>> styles;
    std::vector<ifc_sdk::DrawNote> notes;

private:
    std::vector<std::int64_t> open_;
    std::int64_t product_ = 0;
    ifc_sdk::SurfaceStyle style_;
};

class KitGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        services.meter().setDisabled(true);
        ifc_sdk::initialize(services);
    }
    void TearDown() override { ifc_sdk::uninitialize(); }
    // Reads the fixture and draws it with the converter's context selection.
    Drawn& draw(const std::string& name) {
        file = std::make_unique<ifc_sdk::File>();
        EXPECT_EQ(file->readFile(std::string(SOLMERE_TEST_DATA_DIR) + "/ifc/" + name), 0);
        EXPECT_EQ(file->composeEntities(), 0);
        const auto extent = file->extent("IfcGeometricRepresentationContext");
        EXPECT_TRUE(extent);
        EXPECT_EQ(file->setContextSelection(ifc_convert::select_contexts(*file, *extent)), 0);
        file->vectorize(drawn);
        return drawn;
    }
    ifc_convert::MyServices services;
    std::unique_ptr<ifc_sdk::File> file;
    Drawn drawn;
};

// A product's solid: its volume and bounds.
struct SolidCase {
    std::int64_t product;
    double volume;
    solids::Point lo, hi;
};

// The product's solid has the volume and, in its first `axes` coordinates, the bounds.
void expectSolid(const Drawn& d, std::int64_t product, double volume, const solids::Point& lo,
                 const solids::Point& hi, int axes = 3) {
    ASSERT_TRUE(d.triangles.count(product));
    const auto& tris = d.triangles.at(product);
    EXPECT_NEAR(solids::volume(tris), volume, 1e-9);
    const solids::Box b = solids::box(tris);
    for (int k = 0; k < axes; ++k) {
        EXPECT_NEAR(b.lo[k], lo[k], 1e-9) << k;
        EXPECT_NEAR(b.hi[k], hi[k], 1e-9) << k;
    }
}

TEST_F(KitGeometry, ClipsByHalfSpacesBoundedOrNot) {
    const Drawn& d = draw("geometry.ifc");
    // A 4 m gable under planes through (0, 2), (2, 3) and (4, 2), 0.2 m thick.
    // (Drawn corners lie on a micrometre grid of the solid's frame.)
    const auto& gable = d.triangles.at(58);
    EXPECT_NEAR(solids::volume(gable), 0.2 * (4 * 2 + 4 * 1 / 2.0), 1e-6);
    EXPECT_NEAR(solids::area(gable), 2 * 10 + 0.8 + 2 * 2 * 0.2 + 2 * std::sqrt(5.0) * 0.2, 1e-5);
    EXPECT_NEAR(solids::box(gable).hi[2], 3.0, 1e-12);
    // A 4 x 4 m wall notched above 3 m only where the half-space's polygon reaches (x below 1).
    const auto& notch = d.triangles.at(82);
    EXPECT_NEAR(solids::volume(notch), 0.2 * (16 - 1), 1e-9);
    EXPECT_NEAR(solids::box(notch).hi[2], 4.0, 1e-12);
    EXPECT_TRUE(d.notes.empty());
}

// The profile's x axis follows the surface's normal: the 0.1 m side stands up from the ground
// plane, the 0.05 m side lies across the path.
TEST_F(KitGeometry, SweepsAlongACurveOnASurfaceWithTheProfileAsTheSchemaPlacesIt) {
    const auto& sweep = draw("geometry.ifc").triangles.at(99);
    const solids::Box b = solids::box(sweep);
    EXPECT_NEAR(b.lo[2], -0.05, 1e-9);
    EXPECT_NEAR(b.hi[2], 0.05, 1e-9);
    EXPECT_NEAR(b.lo[1], 10 - 0.025, 1e-9);
    EXPECT_NEAR(b.hi[0], 2.025, 1e-9);  // the mitred corner
    EXPECT_NEAR(b.hi[1], 11, 1e-9);
    // A mitred sweep holds the profile's area times the length of its path.
    EXPECT_NEAR(solids::volume(sweep), 0.1 * 0.05 * 3, 1e-9);
}

TEST_F(KitGeometry, ReadsAdvancedBrepsOfPlanarFaces) {
    const auto& cube = draw("geometry.ifc").triangles.at(254);
    EXPECT_NEAR(solids::area(cube), 6, 1e-9);
    EXPECT_NEAR(solids::volume(cube), 1, 1e-9);
}

// A box placed through a mirroring mapping keeps its faces pointing out.
TEST_F(KitGeometry, TurnsTheFacesOfMirroredSolidsOutwards) {
    const auto& box = draw("geometry.ifc").triangles.at(281);
    EXPECT_NEAR(solids::volume(box), 6, 1e-9);
    const solids::Box b = solids::box(box);
    EXPECT_NEAR(b.lo[0], 19, 1e-12);
    const solids::Point centre = {(b.lo[0] + b.hi[0]) / 2, (b.lo[1] + b.hi[1]) / 2, (b.lo[2] + b.hi[2]) / 2};
    for (const Triangle& t : box) {
        const solids::Point u = {t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
        const solids::Point v = {t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
        const solids::Point n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                 u[0] * v[1] - u[1] * v[0]};
        const solids::Point out = {t[0][0] - centre[0], t[0][1] - centre[1], t[0][2] - centre[2]};
        EXPECT_GT(n[0] * out[0] + n[1] * out[1] + n[2] * out[2], 0);
    }
}

// Wall B loses a window and a door opening flush with both its faces; wall A, whose third
// opening is the whole wall, is gone; wall C's opening is no solid, and the kit says so.
TEST_F(KitGeometry, CutsEveryOpeningAndNamesTheOneItCannot) {
    const Drawn& d = draw("wall_openings.ifc");
    const auto& wall = d.triangles.at(50);
    EXPECT_NEAR(solids::volume(wall), 0.2 * (12 - 1.2 - 0.9 * 2.1), 1e-9);
    // Faces of the box, less the holes in the two big faces and the door's strip of the floor,
    // plus the reveals (none under the door).
    EXPECT_NEAR(
        solids::area(wall),
        2 * 12 + 2 * 0.8 + 2 * 0.6 - 2 * 1.2 - 2 * 1.89 - 0.18 + 0.2 * 2 * (1 + 1.2) + 0.2 * (2 * 2.1 + 0.9),
        1e-9);
    EXPECT_EQ(d.triangles.count(40), 0u);
    EXPECT_EQ(solids::filling_points_in_host(d.triangles.at(145), wall), 0);
    EXPECT_EQ(solids::filling_points_in_host(d.triangles.at(169), wall), 0);
    // Wall C stays whole; moved onto wall B it shows that the check sees a filling in a solid.
    std::vector<Triangle> whole = d.triangles.at(200);
    EXPECT_NEAR(solids::volume(whole), 0.2 * 12, 1e-9);
    for (Triangle& t : whole)
        for (solids::Point& p : t) p[1] -= 10;
    EXPECT_GT(solids::filling_points_in_host(d.triangles.at(145), whole), 0);

    std::map<std::int64_t, ifc_sdk::DrawNote::Kind> notes;
    for (const auto& n : d.notes) notes[n.product.handle] = n.kind;
    EXPECT_EQ(notes, (std::map<std::int64_t, ifc_sdk::DrawNote::Kind>{{40, ifc_sdk::DrawNote::no_geometry},
                                                                      {200, ifc_sdk::DrawNote::cut_failed}}));
    for (const auto& n : d.notes)
        if (n.kind == ifc_sdk::DrawNote::cut_failed) {
            EXPECT_EQ(n.about.handle, 221);
            EXPECT_EQ(n.reason, "the opening's body is not a closed solid");
        }
    const QStringList texts = ifc_convert::note_texts(d.notes);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(
        texts[0].toStdString(),
        "Opening IfcOpeningElement \"C face\" (GlobalId 3Open00000000000000C01) is not cut into IfcWall "
        "\"Wall C\" (GlobalId 3Wall00000000000000C01): the opening's body is not a closed solid.");
    EXPECT_EQ(
        texts[1].toStdString(),
        "1 product(s) came out without geometry: IfcWall \"Wall A\" (GlobalId 3Wall00000000000000A01).");
}

// Two walls 38.5 x 3 m, 0.3 m thick, each with a row of 24 openings 1.0 x 1.5 m, the second
// ending in a door opening 1.0 x 2.1 m standing on its foot: openings exactly as deep as the wall
// (rotated and away from the origin, to the six decimals the file gives), and openings whose
// faces lie 14 micrometres beyond the wall's, within Carve's tolerance of them.
TEST_F(KitGeometry, CutsOpeningsFlushWithBothFacesOfTheirWallAndItsFoot) {
    struct Case {
        const char* file;
        std::int64_t row, with_door;
    };
    for (const Case& c : {Case{"flush_openings.ifc", 123, 271}, Case{"near_flush_openings.ifc", 123, 247}}) {
        SCOPED_TRACE(c.file);
        drawn = Drawn();
        const Drawn& d = draw(c.file);
        EXPECT_TRUE(d.notes.empty());
        const double l = 38.5, h = 3, t = 0.3, windows = 24 * 1.0 * 1.5, door = 1.0 * 2.1;
        const double window_reveals = 24 * t * 2 * (1.0 + 1.5), ends = 2 * h * t;
        const auto& row = d.triangles.at(c.row);
        EXPECT_NEAR(solids::volume(row), t * (l * h - windows), 1e-9);
        EXPECT_NEAR(solids::area(row), 2 * (l * h - windows) + 2 * l * t + ends + window_reveals, 1e-9);
        // The door takes its strip of the wall's foot and has no reveal under it.
        const auto& with_door = d.triangles.at(c.with_door);
        EXPECT_NEAR(solids::volume(with_door), t * (l * h - windows - door), 1e-9);
        EXPECT_NEAR(solids::area(with_door),
                    2 * (l * h - windows - door) + l * t + (l - 1.0) * t + ends + window_reveals +
                        t * (2 * 2.1 + 1.0),
                    1e-9);
    }
}

// Arched openings whose arcs are trimmed by points: a half circle springing from the ends of its
// diameter (at 0 and 180 degrees), a segment of a circle whose placement is turned a quarter, and
// half an ellipse run clockwise.
TEST_F(KitGeometry, CutsArchesTrimmedByPoints) {
    const Drawn& d = draw("arched_openings.ifc");
    EXPECT_TRUE(d.notes.empty());
    const auto& wall = d.triangles.at(50);
    const double pi = std::acos(-1.0), angle = 2 * std::atan2(0.4, 0.3);  // the segment's
    const double holes =
        3 * 0.8 + pi * 0.4 * 0.4 / 2 + 0.5 * 0.5 / 2 * (angle - std::sin(angle)) + pi * 0.4 * 0.25 / 2;
    // The arcs are drawn as polygons inside them.
    EXPECT_GT(solids::volume(wall), 0.3 * (4 * 3 - holes));
    EXPECT_LT(solids::volume(wall), 0.3 * (4 * 3 - 0.98 * holes));
    // Each arch open at its crown and beside it; the wall whole above the crowns.
    for (const solids::Point& p :
         {solids::Point{1.0, 0, 2.15}, solids::Point{1.3, 0, 1.9}, solids::Point{2.6, 0, 1.95},
          solids::Point{2.9, 0, 1.85}, solids::Point{3.5, 0, 2.0}, solids::Point{3.8, 0, 1.85}})
        EXPECT_EQ(std::lround(solids::winding(wall, p)), 0) << p[0] << " " << p[2];
    for (const solids::Point& p :
         {solids::Point{1.0, 0, 2.25}, solids::Point{2.6, 0, 2.05}, solids::Point{3.5, 0, 2.1}})
        EXPECT_EQ(std::lround(solids::winding(wall, p)), 1) << p[0] << " " << p[2];
}

TEST_F(KitGeometry, GivesEachItemItsSurfaceStyle) {
    const Drawn& d = draw("wall_openings.ifc");
    std::map<std::string, int> window;
    for (const auto& s : d.styles.at(145)) ++window[s.name];
    ASSERT_EQ(window.size(), 2u);  // the frame's and the pane's triangles
    for (const auto& s : d.styles.at(145)) {
        ASSERT_TRUE(s.present);
        if (s.name == "Pane") {
            EXPECT_DOUBLE_EQ(s.transparency, 0.7);
            EXPECT_DOUBLE_EQ(s.colour[1], 0.8);
        } else {
            EXPECT_EQ(s.name, "Frame white");
            EXPECT_LT(s.transparency, 0);
            EXPECT_TRUE(s.has_colour);
            EXPECT_DOUBLE_EQ(s.colour[0], 0.9);
        }
    }
    EXPECT_FALSE(d.styles.at(189).front().present);
    EXPECT_EQ(file->materialNames(file->id(189)), std::vector<std::string>{"Float glass"});
    EXPECT_TRUE(file->isKindOf(file->id(145), "IfcWindow"));
    EXPECT_FALSE(file->isKindOf(file->id(50), "IfcWindow"));
}

// A polyline whose first point is a direction, a mapping whose third axis has two ratios: each
// item is left out with a note naming it and its line, the sound slab beside them is drawn.
TEST_F(KitGeometry, LeavesOutDamagedItemsWithANote) {
    const Drawn& d = draw("damaged_polyline.ifc");
    EXPECT_EQ(d.triangles.count(40), 0u);
    EXPECT_EQ(d.triangles.count(68), 0u);
    EXPECT_NEAR(solids::volume(d.triangles.at(55)), 4 * 3 * 0.2, 1e-9);
    ASSERT_GE(d.notes.size(), 1u);
    EXPECT_EQ(d.notes[0].kind, ifc_sdk::DrawNote::item_skipped);
    EXPECT_EQ(d.notes[0].product.handle, 40);
    EXPECT_EQ(d.notes[0].about.handle, 37);
    EXPECT_EQ(file->line(d.notes[0].about), 22);
    const auto mapped = std::find_if(d.notes.begin(), d.notes.end(),
                                     [](const ifc_sdk::DrawNote& n) { return n.product.handle == 68; });
    ASSERT_NE(mapped, d.notes.end());
    EXPECT_EQ(mapped->kind, ifc_sdk::DrawNote::item_skipped);
    EXPECT_EQ(mapped->about.handle, 65);
    EXPECT_EQ(mapped->reason, "an axis of its mapping has fewer than three ratios");
}

// A boolean that names itself as its operand, two contexts each the other's parent: left out
// before IFC++ reads them, and named with their lines; the rest of the file is drawn.
TEST_F(KitGeometry, LeavesOutInstancesThatReferBackToThemselves) {
    const Drawn& d = draw("reference_rings.ifc");
    const std::vector<std::string>& problems = file->readProblems();
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(problems[0], "line 18: #33 refers back to itself through its references");
    EXPECT_EQ(problems[1], "line 26: #60 refers back to itself through its references");
    EXPECT_EQ(problems[2], "line 27: #61 refers back to itself through its references");
    EXPECT_EQ(problems[3].rfind("line 19: #34", 0), 0u) << problems[3];  // what named the boolean
    EXPECT_NEAR(solids::volume(d.triangles.at(40)), 4 * 3 * 0.2, 1e-9);
    EXPECT_EQ(d.triangles.count(50), 0u);
}

// The kit indexes the text IFC++ reads: a comment inside a label is taken out before the quote
// in it could end the label, so the ring after it is found; text that is no instance, an
// instance numbered beyond an int and one with a "#" that no number follows (IFC++'s list of
// references read past its end there) are left out and named, and what follows them is read.
TEST_F(KitGeometry, IndexesTheTextAsIfcppReadsIt) {
    const Drawn& d = draw("reading_rules.ifc");
    const std::vector<std::string>& problems = file->readProblems();
    ASSERT_EQ(problems.size(), 6u);  // the sixth counts what #81 then lacks
    EXPECT_EQ(problems[0], "line 24: text that is no instance is left out");
    EXPECT_EQ(problems[1], "line 25: an instance numbered beyond 2147483647 is left out");
    EXPECT_EQ(problems[2], "line 27: #80 has a \"#\" that no number follows and is left out");
    EXPECT_EQ(problems[3], "line 22: #60 refers back to itself through its references");
    EXPECT_EQ(problems[4], "line 23: #61 refers back to itself through its references");
    EXPECT_EQ(problems[5], "and 1 more");
    std::string name;
    EXPECT_TRUE(file->text(file->id(40), "Name", name));
    EXPECT_EQ(name.substr(0, 5), "Sound");  // and blanks where the comment stood
    EXPECT_EQ(name.find_first_not_of(' ', 5), std::string::npos) << name;
    EXPECT_NEAR(solids::volume(d.triangles.at(40)), 4 * 3 * 0.2, 1e-9);
    EXPECT_NEAR(solids::volume(d.triangles.at(70)), 4 * 3 * 0.2, 1e-9);
    EXPECT_EQ(d.triangles.size(), 2u);
}

TEST_F(KitGeometry, DrawsBodiesOfDesignContexts) {
    const auto& wall = draw("contexts_design.ifc").triangles.at(40);
    EXPECT_NEAR(solids::volume(wall), 4 * 0.2 * 3, 1e-9);  // millimetres in the file, metres drawn
}

// Advanced B-reps whose top faces lie on B-spline surfaces: a flat one is drawn from its
// boundary, a curved one (a biquadratic patch whose middle control point is 0.6 m up) from the
// surface, so the cube holds 1 + 0.6 / 9 m3 and reaches 1.15 m; neither is taken for damage.
TEST_F(KitGeometry, DrawsBSplineFacesOfAdvancedBreps) {
    const Drawn& d = draw("bspline_brep.ifc");
    EXPECT_TRUE(d.notes.empty());
    ASSERT_TRUE(d.triangles.count(254));
    EXPECT_NEAR(solids::volume(d.triangles.at(254)), 1, 1e-6);
    EXPECT_NEAR(solids::area(d.triangles.at(254)), 6, 1e-6);
    ASSERT_TRUE(d.triangles.count(1254));
    EXPECT_NEAR(solids::volume(d.triangles.at(1254)), 1 + 0.6 / 9, 1e-3);  // 16 steps of the patch
    EXPECT_NEAR(solids::box(d.triangles.at(1254)).hi[2], 1.15, 1e-3);
}

// Faces whose boundaries wind as their surfaces run, four of the surfaces (the curved top among
// them) facing inwards with SameSense .F.: every face points out, so the cube's volume is
// positive and holds the top's bulge.
TEST_F(KitGeometry, KeepsFacesOfSurfacesWithTheOtherSenseOutwards) {
    const Drawn& d = draw("same_sense_cube.ifc");
    EXPECT_TRUE(d.notes.empty());
    ASSERT_TRUE(d.triangles.count(254));
    EXPECT_NEAR(solids::volume(d.triangles.at(254)), 1 + 0.6 / 9, 1e-3);
    EXPECT_NEAR(solids::box(d.triangles.at(254)).hi[2], 1.15, 1e-3);
}

// Frame bars and a pane 1.3 mm thin as shells of one surface model, unstyled, of a material list
// of aluminium and glass: the pane's shell is glass, the bars the other material.
TEST_F(KitGeometry, FindsPanesShellByShell) {
    const Drawn& d = draw("shell_window.ifc");
    ASSERT_TRUE(d.styles.count(40));
    const auto& tris = d.triangles.at(40);
    const auto& styles = d.styles.at(40);
    double glass = 0, other = 0;
    for (std::size_t i = 0; i < tris.size(); ++i)
        (styles[i].material == "Glass" ? glass : other) += solids::area({tris[i]});
    EXPECT_NEAR(glass, 2 * 0.9 * 0.84, 1e-9);
    EXPECT_NEAR(other, 2 * 2 * (0.07 + 0.08), 1e-9);
}

// A box of triangles and a prism of polygons with holes, built by the kit; the triangles whose
// indices name no point are left out with a note on the face set.
TEST_F(KitGeometry, DrawsTessellatedFaceSetsAndNamesFacesOfNoPoint) {
    const Drawn& d = draw("face_sets.ifc");
    ASSERT_TRUE(d.triangles.count(40));
    EXPECT_NEAR(solids::volume(d.triangles.at(40)), 6, 1e-9);
    EXPECT_NEAR(solids::area(d.triangles.at(40)), 22, 1e-9);
    ASSERT_TRUE(d.triangles.count(70));
    EXPECT_NEAR(solids::volume(d.triangles.at(70)), 12 * 0.5, 1e-9);
    EXPECT_NEAR(solids::area(d.triangles.at(70)), 2 * 12 + 0.5 * (16 + 8), 1e-9);
    ASSERT_EQ(d.notes.size(), 1u);
    EXPECT_EQ(d.notes[0].product.handle, 40);
    EXPECT_EQ(d.notes[0].about.handle, 31);
    EXPECT_EQ(d.notes[0].reason,
              "3 face(s) name points that the face set does not hold (indices from 1 to 8) and are left out");
}

// A common IFC2X3 export: a "Model" context (with Axis and Box sub-contexts only) beside a
// "Design" context that holds the walls' and openings' bodies. The wall comes from the Design
// context with its opening cut; the slab, whose body lies in the Model context, from there.
TEST_F(KitGeometry, TakesBodiesFromAnotherContextWhereTheModelContextHoldsNone) {
    const Drawn& d = draw("contexts_design_and_model.ifc");
    ASSERT_TRUE(d.triangles.count(40));
    EXPECT_NEAR(solids::volume(d.triangles.at(40)), 0.2 * (4 * 3 - 1.5 * 1.2), 1e-6);
    ASSERT_TRUE(d.triangles.count(80));
    EXPECT_NEAR(solids::volume(d.triangles.at(80)), 4 * 3 * 0.2, 1e-6);
    EXPECT_TRUE(d.notes.empty());
}

// An extrusion runs its depth along its direction whatever the length of the direction's ratios.
TEST_F(KitGeometry, ExtrudesTheDepthAlongDirectionsOfAnyLength) {
    const Drawn& d = draw("extrusion_directions.ifc");
    EXPECT_TRUE(d.notes.empty());
    struct Case {
        std::int64_t product;
        double volume, top, side;  // the side: the highest y reached
    };
    const double r = std::sqrt(2.0);
    for (const Case& c : {Case{40, 4 * 0.2 * 3, 3, 0.2}, Case{50, 1 * r, r, 1 + r}}) {
        SCOPED_TRACE(c.product);
        ASSERT_TRUE(d.triangles.count(c.product));
        const auto& tris = d.triangles.at(c.product);
        // (Drawn corners lie on a micrometre grid.)
        EXPECT_NEAR(solids::volume(tris), c.volume, 2e-6);
        EXPECT_NEAR(solids::box(tris).hi[2], c.top, 1e-6);
        EXPECT_NEAR(solids::box(tris).hi[1], c.side, 1e-6);
    }
}

// Profiles bounded by indexed poly curves: a wall's curve that lists no segments, an arched
// opening's of lines and an arc, and a slab's round hole of two arcs. Every curve is read without
// a problem, and the arcs are drawn as polygons inside them.
TEST_F(KitGeometry, DrawsProfilesOfIndexedPolyCurvesWithTheirArcs) {
    const Drawn& d = draw("indexed_poly_curves.ifc");
    EXPECT_TRUE(file->readProblems().empty());
    EXPECT_TRUE(d.notes.empty());
    const double pi = std::acos(-1.0);
    struct Case {
        std::int64_t product;
        double whole, thickness, hole;
        std::vector<solids::Point> open, solid;
    };
    const Case cases[] = {
        {40,
         4 * 3,
         0.2,
         1 + pi * 0.5 * 0.5 / 2,
         {{1.5, 0.1, 2.35}, {1.05, 0.1, 1.0}, {1.95, 0.1, 1.85}},
         {{1.5, 0.1, 2.45}, {0.95, 0.1, 1.5}, {1.1, 0.1, 2.3}}},
        {70,
         4 * 4,
         0.2,
         pi * 0.5 * 0.5,
         {{12, 2, 0.1}, {11.55, 2, 0.1}, {12, 2.45, 0.1}},
         {{12, 2.55, 0.1}, {12.4, 1.6, 0.1}, {10.5, 0.5, 0.1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        ASSERT_TRUE(d.triangles.count(c.product));
        const auto& tris = d.triangles.at(c.product);
        EXPECT_GT(solids::volume(tris), c.thickness * (c.whole - c.hole));
        EXPECT_LT(solids::volume(tris), c.thickness * (c.whole - 0.95 * c.hole));
        for (const solids::Point& p : c.open)
            EXPECT_EQ(std::lround(solids::winding(tris, p)), 0) << p[0] << " " << p[1] << " " << p[2];
        for (const solids::Point& p : c.solid)
            EXPECT_EQ(std::lround(solids::winding(tris, p)), 1) << p[0] << " " << p[1] << " " << p[2];
    }
}

// Mapping operators that leave axes out take them as the schema derives them: the first and
// second axis alone may mirror, the first alone turns; the faces of every box point out.
TEST_F(KitGeometry, MapsThroughOperatorsThatGiveSomeOfTheirAxes) {
    const Drawn& d = draw("mapping_axes.ifc");
    EXPECT_TRUE(d.notes.empty());
    for (const SolidCase& c :
         {SolidCase{50, 2, {0, -2, 0}, {1, 0, 1}}, SolidCase{60, 2, {8, 0, 0}, {10, 1, 1}},
          SolidCase{70, 4, {20, 0, 0}, {22, 4, 0.5}}}) {
        SCOPED_TRACE(c.product);
        expectSolid(d, c.product, c.volume, c.lo, c.hi);
    }
}

// A mirrored profile lies mirrored about its y axis; derived profiles whose operators give one
// axis are turned as the schema derives the other. The solids' faces point out.
TEST_F(KitGeometry, MirrorsAndTurnsDerivedProfiles) {
    struct Case {
        const char* file;
        std::int64_t product;
        double lo[2], hi[2];
    };
    for (const Case& c :
         {Case{"mirrored_profile.ifc", 50, {8, 0}, {9, 1}}, Case{"derived_profiles.ifc", 50, {9, 1}, {10, 2}},
          Case{"derived_profiles.ifc", 60, {18, -1}, {19, 0}}}) {
        SCOPED_TRACE(std::string(c.file) + " #" + std::to_string(c.product));
        drawn = Drawn();
        const Drawn& d = draw(c.file);
        EXPECT_TRUE(d.notes.empty());
        expectSolid(d, c.product, 1, {c.lo[0], c.lo[1], 0}, {c.hi[0], c.hi[1], 0}, 2);
    }
}

// A placement whose z axis runs along x and that gives no reference direction takes its x axis
// along y: the opening placed so cuts its wall, and the proxies stand where they are placed.
TEST_F(KitGeometry, PlacesByAnAxisAlongXWithoutAReferenceDirection) {
    const Drawn& d = draw("placement_axes.ifc");
    EXPECT_TRUE(d.notes.empty());
    for (const SolidCase& c : {SolidCase{40, 0.2 * (4 * 3 - 1), {0, 0, 0}, {0.2, 4, 3}},
                               SolidCase{73, 0.2, {10, -0.5, -0.5}, {10.2, 0.5, 0.5}},
                               SolidCase{84, 0.2, {19.8, -0.5, -0.5}, {20, 0.5, 0.5}}}) {
        SCOPED_TRACE(c.product);
        expectSolid(d, c.product, c.volume, c.lo, c.hi);
    }
    EXPECT_EQ(std::lround(solids::winding(d.triangles.at(40), {0.1, 1, 1})), 0);
}

// A product placed by a direction of no length is left out with a note, not drawn as numbers
// that are none; the sound box beside it is drawn. An opening placed so cuts nothing, and the
// kit says so.
TEST_F(KitGeometry, LeavesOutProductsPlacedByADirectionOfNoLength) {
    const Drawn& d = draw("zero_directions.ifc");
    for (const auto& [product, tris] : d.triangles)
        for (const Triangle& t : tris)
            for (const solids::Point& p : t)
                for (double v : p) ASSERT_TRUE(std::isfinite(v)) << product;
    ASSERT_TRUE(d.triangles.count(41));
    EXPECT_NEAR(solids::volume(d.triangles.at(41)), 1, 1e-9);
    EXPECT_EQ(d.triangles.count(52), 0u);
    ASSERT_TRUE(d.triangles.count(79));
    EXPECT_NEAR(solids::volume(d.triangles.at(79)), 4 * 0.2 * 3, 1e-9);
    ASSERT_EQ(d.notes.size(), 2u);
    EXPECT_EQ(d.notes[0].product.handle, 52);
    EXPECT_EQ(d.notes[0].kind, ifc_sdk::DrawNote::item_skipped);
    EXPECT_EQ(d.notes[0].reason, "its placement places it nowhere (a direction of no length)");
    EXPECT_EQ(d.notes[1].product.handle, 79);
    EXPECT_EQ(d.notes[1].about.handle, 81);
    EXPECT_EQ(d.notes[1].kind, ifc_sdk::DrawNote::cut_failed);
    EXPECT_EQ(d.notes[1].reason, "the opening's placement places it nowhere (a direction of no length)");
}

// A wall with a body of its own that is also made up of layers (IfcBuildingElementPart) with
// bodies: the window opening voids the wall alone, and the layers are cut where it stands.
TEST_F(KitGeometry, CutsTheLayersOfAWallByTheWallsOpenings) {
    const Drawn& d = draw("parts_with_bodies.ifc");
    EXPECT_TRUE(d.notes.empty());
    for (const std::int64_t layer : {66, 76}) {
        SCOPED_TRACE(layer);
        ASSERT_TRUE(d.triangles.count(layer));
        const auto& tris = d.triangles.at(layer);
        EXPECT_NEAR(solids::volume(tris), 0.1 * (4 * 3 - 1 * 1.2), 1e-9);
        EXPECT_EQ(std::lround(solids::winding(tris, {2, layer == 66 ? 0.05 : 0.15, 1.6})), 0);
    }
}

// An element made up of parts with bodies is drawn by its parts alone, though it has a body of
// its own: the wall is not drawn over its layers, nor the roof over its slab's skylight.
TEST_F(KitGeometry, DrawsAnElementOfPartsByItsPartsAlone) {
    const Drawn& d = draw("parts_with_bodies.ifc");
    EXPECT_TRUE(d.notes.empty());
    EXPECT_EQ(d.triangles.count(50), 0u);
    EXPECT_EQ(d.triangles.count(110), 0u);
    ASSERT_TRUE(d.triangles.count(111));
    EXPECT_NEAR(solids::volume(d.triangles.at(111)), 0.2 * (4 * 4 - 1), 1e-9);
    for (const auto& [product, tris] : d.triangles) {
        SCOPED_TRACE(product);
        EXPECT_EQ(std::lround(solids::winding(tris, {2, 12, 3.1})), 0);   // the skylight
        EXPECT_EQ(std::lround(solids::winding(tris, {2, 0.1, 1.6})), 0);  // the window
    }
}

// A wall with elements aggregated into it that are no parts of its body (a reinforcing bar) is
// drawn by its own body, and they beside it.
TEST_F(KitGeometry, DrawsAnElementWithAccessoriesByItsOwnBody) {
    const Drawn& d = draw("parts_with_bodies.ifc");
    ASSERT_TRUE(d.triangles.count(133));
    EXPECT_NEAR(solids::volume(d.triangles.at(133)), 4 * 0.2 * 3, 1e-9);
    ASSERT_TRUE(d.triangles.count(142));
    EXPECT_NEAR(solids::volume(d.triangles.at(142)), 3.8 * 0.012 * 0.012, 1e-9);
}

// A wall 4 m long, 3 m high and 0.2 m thick, closed, with a window of 1 x 1.2 m cut through it
// around `window`.
void expectWallCutByItsWindow(const std::vector<Triangle>& wall, const solids::Point& window) {
    EXPECT_NEAR(solids::volume(wall), 0.2 * (4 * 3 - 1 * 1.2), 1e-9);
    EXPECT_NEAR(solids::area(wall), 2 * (12 - 1.2) + 2 * 4 * 0.2 + 2 * 3 * 0.2 + 0.2 * 2 * (1 + 1.2), 1e-9);
    EXPECT_EQ(std::lround(solids::winding(wall, window)), 0);
}

// A closed B-rep whose front face is split in two where its neighbours' edges run on unsplit
// (the split's corners lie on the bottom and top faces' edges): a closed solid, cut by its
// window opening.
TEST_F(KitGeometry, CutsABrepWhoseFaceIsSplitAlongItsNeighboursEdges) {
    const Drawn& d = draw("brep_split_faces.ifc");
    EXPECT_TRUE(d.notes.empty());
    ASSERT_TRUE(d.triangles.count(80));
    expectWallCutByItsWindow(d.triangles.at(80), {2, 0.1, 1.6});
    EXPECT_EQ(std::lround(solids::winding(d.triangles.at(80), {1, 0.1, 1.6})), 1);
}

// A wall whose body is the union of two overlapping boxes is drawn once, as the union, and cut
// by its window opening.
TEST_F(KitGeometry, DrawsTheUnionOfTwoSolidsOnce) {
    const Drawn& d = draw("boolean_union.ifc");
    EXPECT_TRUE(d.notes.empty());
    ASSERT_TRUE(d.triangles.count(51));
    expectWallCutByItsWindow(d.triangles.at(51), {1, 0.1, 1.6});
}

}  // namespace
