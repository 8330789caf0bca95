// Wall graph and zone finder: rooms, divided rooms, free wall ends, islands, narrow recesses, and
// searches running on two threads at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "diagnostics.h"
#include "house.h"
#include "wall.h"
#include "zones/wall_graph.h"
#include "zones/zone_finder.h"

namespace {

struct point2 {
    double x, y;
};

// Links the corners into a closed chain: the modulo makes the last wall end at the first corner,
// so four corners give four walls. Outline and faces are updated after the last append, as both
// calls work on the whole house.
void add_outer_chain(house& h, const std::vector<point2>& corners) {
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const point2& a = corners[i];
        const point2& b = corners[(i + 1) % corners.size()];
        auto* w = new wall(static_cast<float>(a.x), static_cast<float>(a.y), h.wall_height);
        w->end_x = static_cast<float>(b.x);
        w->end_y = static_cast<float>(b.y);
        w->thickness = 0.3f;
        h.append_outer_wall(w);
    }
    h.orient_outline();
    h.update_wall_faces();
}

void add_rectangle(house& h, double width, double depth) {
    add_outer_chain(h, {{0, 0}, {0, depth}, {width, depth}, {width, 0}});
}

// The normal is set here because the ends are filled in after the constructor has run. The
// returned wall is linked into the house's inner chain, so graph tests copy it before passing it
// on.
wall* add_inner(house& h, double x0, double y0, double x1, double y1, float thickness) {
    auto* w = new wall(static_cast<float>(x0), static_cast<float>(y0), h.wall_height);
    w->end_x = static_cast<float>(x1);
    w->end_y = static_cast<float>(y1);
    w->thickness = thickness;
    w->update_normal();
    h.append_inner_wall(w);
    return w;
}

std::string describe(const polygon& p) {
    std::ostringstream s;
    for (const vornVector& v : p) s << " (" << v.x << ", " << v.y << ")";
    return s.str();
}

std::string describe(const std::vector<polygon>& list) {
    std::string s;
    for (const polygon& p : list) s += "\n  [" + describe(p) + " ]";
    return s;
}

// The ring visits the corners in this order (from any start), closed by repeating its first point.
void expect_ring(const polygon& ring, const std::vector<point2>& corners) {
    // One point more than corners, for the closing point. A failing ASSERT leaves just this
    // function, and the calling test runs on.
    ASSERT_EQ(ring.size(), corners.size() + 1) << describe(ring);
    EXPECT_NEAR(ring.front().x, ring.back().x, 1e-6);
    EXPECT_NEAR(ring.front().y, ring.back().y, 1e-6);
    // corners.size() stands for no match, which the ASSERT_LT below catches. With four corners, a
    // ring starting at the third gives offset 2; its second point is then compared with corners[3]
    // and its third with corners[0].
    std::size_t offset = corners.size();
    for (std::size_t k = 0; k < corners.size(); ++k)
        if (std::abs(ring[0].x - corners[k].x) < 1e-4 && std::abs(ring[0].y - corners[k].y) < 1e-4)
            offset = k;
    ASSERT_LT(offset, corners.size()) << "no corner at the ring's start:" << describe(ring);
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const point2& c = corners[(offset + i) % corners.size()];
        EXPECT_NEAR(ring[i].x, c.x, 1e-4) << "vertex " << i << describe(ring);
        EXPECT_NEAR(ring[i].y, c.y, 1e-4) << "vertex " << i << describe(ring);
        EXPECT_EQ(ring[i].z, 0.0);
    }
}

// Looser than expect_ring: order and direction are ignored, and a corner just has to lie within
// 1e-4 of some ring point. The bool result lets a test count matches when it does not fix the
// order of the zones.
bool ring_matches(const polygon& ring, const std::vector<point2>& corners) {
    if (ring.size() != corners.size() + 1) return false;
    return std::all_of(corners.begin(), corners.end(), [&ring](const point2& c) {
        return std::any_of(ring.begin(), ring.end(), [&c](const vornVector& v) {
            return std::abs(v.x - c.x) < 1e-4 && std::abs(v.y - c.y) < 1e-4;
        });
    });
}

// Collects the trace lines of the test (the finder's messages are traces only).
class trace_capture {
public:
    // The sink keeps a pointer to this object, so the object must stay in place while installed;
    // the mutex member already rules out copying. The lock lets lines arrive from several threads.
    trace_capture() {
        set_model_trace_sink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
        });
    }
    // Removes the sink rather than bringing back an earlier one, so two captures must not overlap.
    // Left installed, the sink would point at a destroyed object.
    ~trace_capture() { set_model_trace_sink(nullptr); }
    int count(const std::string& prefix) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&prefix](const std::string& l) {
            return l.rfind(prefix, 0) == 0;
        }));
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

struct wall_ends {
    float x0, y0, x1, y1;
};

wall_ends ends(const wall& w) {
    return {w.start_x, w.start_y, w.end_x, w.end_y};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Wall graph

TEST(WallGraph, RoundsToWholeMillimetres) {
    EXPECT_FLOAT_EQ(round_to_mm(1.0004), 1.0f);
    EXPECT_FLOAT_EQ(round_to_mm(0.9996), 1.0f);
    EXPECT_FLOAT_EQ(round_to_mm(-0.0005), -0.001f);
    EXPECT_FLOAT_EQ(round_to_mm(2.0005), 2.001f);
}

TEST(WallGraph, DirectionsAndTurns) {
    using d = direction_type;
    EXPECT_EQ(opposite_direction(d::plus_y), d::minus_y);
    EXPECT_EQ(opposite_direction(d::minus_x), d::plus_x);
    EXPECT_EQ(right_of(d::plus_y), d::plus_x);
    EXPECT_EQ(right_of(d::minus_x), d::plus_y);

    // The centre has one link up and one to the left. A trace tries the right turn first, then
    // straight on, then left, which keeps it on the outline of the room to its right.
    wall_graph_node centre(0, 0, 0), north(0, 1, 1), west(-1, 0, 2);
    centre.set_neighbour(d::plus_y, &north);
    centre.set_neighbour(d::minus_x, &west);
    centre.set_neighbour(d::plus_x, &centre);  // self-links are never made
    EXPECT_EQ(centre.neighbour(d::plus_x), nullptr);
    // Travelling plus_x: right (minus_y) is missing, straight on too, left (plus_y) is there.
    EXPECT_EQ(next_direction(centre, d::plus_x), d::plus_y);
    // Travelling minus_y: right is minus_x.
    EXPECT_EQ(next_direction(centre, d::minus_y), d::minus_x);
    bool found = false;
    EXPECT_EQ(direction_between(north, centre, found), d::minus_y);
    EXPECT_TRUE(found);
    direction_between(north, west, found);
    EXPECT_FALSE(found);
}

TEST(WallGraph, RectangleGivesFourCornerNodes) {
    house h;
    add_rectangle(h, 10, 8);
    // The graph gets copies because build may shorten or drop walls it is given. copies owns them;
    // the plain pointers in outer stay valid while copies grows, since the walls themselves do not
    // move.
    std::vector<std::unique_ptr<wall>> copies;
    std::vector<wall*> outer;
    for (const wall* w = h.outer_walls; w; w = w->next) {
        copies.push_back(std::make_unique<wall>(*w));
        outer.push_back(copies.back().get());
    }
    std::vector<wall*> inner;
    wall_graph g;
    wall_graph_node* start = g.build(&outer, &inner);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->x, outer.front()->start_x);
    EXPECT_EQ(start->y, outer.front()->start_y);
    ASSERT_EQ(g.node_map.size(), 4u);
    for (const auto& [key, n] : g.node_map) {
        int links = 0;
        for (const auto* m : n->neighbours) links += m ? 1 : 0;
        EXPECT_EQ(links, 2);
    }
    EXPECT_EQ(g.pending_nodes.size(), 5u);
    EXPECT_EQ(g.pending_nodes.front(), g.pending_nodes.back());
    // Leaving the first corner with the room on the right.
    EXPECT_EQ(g.start_direction(*start), direction_type::plus_y);
}

TEST(WallGraph, OpenChainGivesNoGraph) {
    house h;
    // The fourth side, from (5,0) back to (0,0), is left out. An outline that does not close
    // yields a null start node and an empty graph instead of a partial one. build also accepts a
    // null inner list.
    for (auto [x0, y0, x1, y1] : {wall_ends{0, 0, 0, 4}, wall_ends{0, 4, 5, 4}, wall_ends{5, 4, 5, 0}}) {
        auto* w = new wall(x0, y0, 2.5f);
        w->end_x = x1;
        w->end_y = y1;
        h.append_outer_wall(w);
    }
    std::vector<std::unique_ptr<wall>> copies;
    std::vector<wall*> outer;
    for (const wall* w = h.outer_walls; w; w = w->next) {
        copies.push_back(std::make_unique<wall>(*w));
        outer.push_back(copies.back().get());
    }
    wall_graph g;
    EXPECT_EQ(g.build(&outer, nullptr), nullptr);
    EXPECT_TRUE(g.empty());
    EXPECT_TRUE(find_zones(h).zones.empty());
}

TEST(WallGraph, InnerWallCleanUp) {
    // ta and tb are the thicknesses, kept is the number of walls left in the list, and the after
    // fields give the expected ends. b_after stays empty where the second wall goes.
    struct pair_case {
        const char* what;
        wall_ends a, b;
        float ta, tb;
        std::size_t kept;
        wall_ends a_after, b_after;
    };
    // The overlapping pairs cover 0..5 and 3..8, so 3..5 is disputed. The thicker wall keeps its
    // whole length and the thinner is cut back to 0..3 or 5..8. With equal thickness the wall at
    // the smaller coordinates keeps the stretch.
    const pair_case cases[] = {
        {"identical walls: the later one goes", {1, 1, 4, 1}, {1, 1, 4, 1}, 0.1f, 0.1f, 1, {1, 1, 4, 1}, {}},
        {"thicker second wall takes the overlap",
         {0, 2, 5, 2},
         {3, 2, 8, 2},
         0.1f,
         0.2f,
         2,
         {0, 2, 3, 2},
         {3, 2, 8, 2}},
        {"thicker first wall takes the overlap",
         {0, 2, 5, 2},
         {3, 2, 8, 2},
         0.2f,
         0.1f,
         2,
         {0, 2, 5, 2},
         {5, 2, 8, 2}},
        {"equal thickness: smaller coordinates win",
         {3, 2, 8, 2},
         {0, 2, 5, 2},
         0.1f,
         0.1f,
         2,
         {5, 2, 8, 2},
         {0, 2, 5, 2}},
        {"vertical pair, thicker second",
         {2, 0, 2, 5},
         {2, 3, 2, 8},
         0.1f,
         0.2f,
         2,
         {2, 0, 2, 3},
         {2, 3, 2, 8}},
        {"vertical pair listed the other way",
         {2, 3, 2, 8},
         {2, 0, 2, 5},
         0.2f,
         0.1f,
         2,
         {2, 3, 2, 8},
         {2, 0, 2, 3}},
    };
    for (const pair_case& c : cases) {
        wall a(c.a.x0, c.a.y0, 2.5f), b(c.b.x0, c.b.y0, 2.5f);
        a.end_x = c.a.x1, a.end_y = c.a.y1, a.thickness = c.ta;
        b.end_x = c.b.x1, b.end_y = c.b.y1, b.thickness = c.tb;
        std::vector<wall*> inner{&a, &b};
        wall_graph g;
        // build edits the walls in place and takes a dropped one out of the list; the walls stay
        // locals of this loop. The clean-up needs no outer list, so the returned node is ignored.
        g.build(nullptr, &inner);
        ASSERT_EQ(inner.size(), c.kept) << c.what;
        auto check = [&c](const wall& w, const wall_ends& e) {
            EXPECT_FLOAT_EQ(w.start_x, e.x0) << c.what;
            EXPECT_FLOAT_EQ(w.start_y, e.y0) << c.what;
            EXPECT_FLOAT_EQ(w.end_x, e.x1) << c.what;
            EXPECT_FLOAT_EQ(w.end_y, e.y1) << c.what;
        };
        check(*inner[0], c.a_after);
        if (c.kept == 2) check(*inner[1], c.b_after);
    }
}

TEST(WallGraph, TJunctionAndCrossing) {
    house h;
    add_rectangle(h, 10, 8);
    // A vertical wall standing on the south wall, and a plus of two inner walls.
    auto t = std::make_unique<wall>(*add_inner(h, 2, 0, 2, 3, 0.2f));
    auto v = std::make_unique<wall>(*add_inner(h, 6, 2, 6, 6, 0.1f));
    auto hz = std::make_unique<wall>(*add_inner(h, 4, 4, 8, 4, 0.3f));
    std::vector<std::unique_ptr<wall>> copies;
    std::vector<wall*> outer;
    for (const wall* w = h.outer_walls; w; w = w->next) {
        copies.push_back(std::make_unique<wall>(*w));
        outer.push_back(copies.back().get());
    }
    std::vector<wall*> inner{t.get(), v.get(), hz.get()};
    wall_graph g;
    ASSERT_NE(g.build(&outer, &inner), nullptr);

    // The foot of the wall at x = 2 lies partway along the south wall, which has to be split
    // there: one link to either side and one up.
    wall_graph_node* foot = g.find_or_create_node(2, 0, false);
    ASSERT_NE(foot, nullptr);
    EXPECT_NE(foot->neighbour(direction_type::plus_x), nullptr);
    EXPECT_NE(foot->neighbour(direction_type::minus_x), nullptr);
    EXPECT_NE(foot->neighbour(direction_type::plus_y), nullptr);
    // An edge carries half its wall's thickness, 0.2 / 2 = 0.1 for the inner wall. The outer wall
    // counts as 0 despite its 0.3, so the inset of a room is measured from the outer line itself.
    EXPECT_FLOAT_EQ(g.edge_half_width(foot, foot->neighbour(direction_type::plus_y)), 0.1f);
    EXPECT_FLOAT_EQ(g.edge_half_width(foot, foot->neighbour(direction_type::plus_x)), 0.0f);

    // Neither wall ends at (6, 4); the crossing makes a node that splits both. The edges keep the
    // half width of their own wall, 0.05 upright and 0.15 across.
    wall_graph_node* cross = g.find_or_create_node(6, 4, false);
    ASSERT_NE(cross, nullptr);
    for (auto d : {direction_type::plus_y, direction_type::minus_y})
        EXPECT_FLOAT_EQ(g.edge_half_width(cross, cross->neighbour(d)), 0.05f);
    for (auto d : {direction_type::plus_x, direction_type::minus_x})
        EXPECT_FLOAT_EQ(g.edge_half_width(cross, cross->neighbour(d)), 0.15f);
}

TEST(WallGraph, InnerWallOnTheOuterChainHasNoWidth) {
    house h;
    add_rectangle(h, 10, 8);
    auto on_chain = std::make_unique<wall>(*add_inner(h, 0, 0, 0, 8, 0.2f));
    std::vector<std::unique_ptr<wall>> copies;
    std::vector<wall*> outer;
    for (const wall* w = h.outer_walls; w; w = w->next) {
        copies.push_back(std::make_unique<wall>(*w));
        outer.push_back(copies.back().get());
    }
    std::vector<wall*> inner{on_chain.get()};
    wall_graph g;
    ASSERT_NE(g.build(&outer, &inner), nullptr);
    wall_graph_node* a = g.find_or_create_node(0, 0, false);
    wall_graph_node* b = g.find_or_create_node(0, 8, false);
    // The inner wall has the same ends as the west wall. The shared edge keeps the outer wall's 0;
    // with 0.1 the room would shrink by that much on this side.
    EXPECT_FLOAT_EQ(g.edge_half_width(a, b), 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Zone finder

TEST(ZoneFinder, SingleRoomIsInsetByHalfAMetre) {
    house h;
    add_rectangle(h, 10, 8);
    const found_zones z = h.find_zones();
    ASSERT_EQ(z.zones.size(), 1u) << describe(z.zones);
    EXPECT_TRUE(z.islands.empty());
    expect_ring(z.zones[0], {{0.5, 0.5}, {0.5, 7.5}, {9.5, 7.5}, {9.5, 0.5}});
    EXPECT_TRUE(polygon::is_clockwise(polygon(z.zones[0].begin(), z.zones[0].end() - 1)));
}

TEST(ZoneFinder, FullWidthInnerWallSplitsTheRoom) {
    for (bool vertical : {false, true}) {
        house h;
        add_rectangle(h, 10, 8);
        if (vertical)
            add_inner(h, 5, 0, 5, 8, 0.2f);
        else
            add_inner(h, 0, 4, 10, 4, 0.2f);
        trace_capture traces;
        const found_zones z = find_zones(h);
        ASSERT_EQ(z.zones.size(), 2u) << describe(z.zones);
        EXPECT_TRUE(z.islands.empty());
        // Edges along the inner wall keep 0.5 plus half its 0.2 thickness: 5 - 0.6 = 4.4 and 5 +
        // 0.6 = 5.6, or 3.4 and 4.6 around y = 4.
        const std::vector<point2> low =
            vertical ? std::vector<point2>{{0.5, 0.5}, {0.5, 7.5}, {4.4, 7.5}, {4.4, 0.5}}
                     : std::vector<point2>{{0.5, 0.5}, {0.5, 3.4}, {9.5, 3.4}, {9.5, 0.5}};
        const std::vector<point2> high =
            vertical ? std::vector<point2>{{5.6, 0.5}, {5.6, 7.5}, {9.5, 7.5}, {9.5, 0.5}}
                     : std::vector<point2>{{0.5, 4.6}, {0.5, 7.5}, {9.5, 7.5}, {9.5, 4.6}};
        // Summing the bools checks that an outline matches exactly one of the two zones, without
        // fixing which zone comes first.
        const int found_low = ring_matches(z.zones[0], low) + ring_matches(z.zones[1], low);
        const int found_high = ring_matches(z.zones[0], high) + ring_matches(z.zones[1], high);
        EXPECT_EQ(found_low, 1) << describe(z.zones);
        EXPECT_EQ(found_high, 1) << describe(z.zones);
        // Listed once although more than one trace walks each room.
        EXPECT_EQ(traces.count("Zone "), 2);
    }
}

TEST(ZoneFinder, WallReachingIntoTheRoomIsWrapped) {
    house h;
    add_rectangle(h, 10, 8);
    add_inner(h, 5, 0, 5, 4, 0.2f);
    const found_zones z = find_zones(h);
    ASSERT_EQ(z.zones.size(), 1u) << describe(z.zones);
    // The wall's sides are passed at 0.5 + 0.1, but its free end at 4 + 0.5 = 4.5, without the
    // half thickness.
    expect_ring(
        z.zones[0],
        {{0.5, 0.5}, {0.5, 7.5}, {9.5, 7.5}, {9.5, 0.5}, {5.6, 0.5}, {5.6, 4.5}, {4.4, 4.5}, {4.4, 0.5}});
}

TEST(ZoneFinder, FreeStandingSquareGivesIslands) {
    house h;
    add_rectangle(h, 10, 8);
    add_inner(h, 4, 3, 6, 3, 0.2f);
    add_inner(h, 6, 3, 6, 5, 0.2f);
    add_inner(h, 6, 5, 4, 5, 0.2f);
    add_inner(h, 4, 5, 4, 3, 0.2f);
    trace_capture traces;
    const found_zones z = find_zones(h);
    EXPECT_EQ(traces.count("CLOSED ISLAND"), 1);
    ASSERT_EQ(z.islands.size(), 2u) << describe(z.islands);
    ASSERT_EQ(z.zones.size(), 2u) << describe(z.zones);
    expect_ring(z.zones[0], {{0.5, 0.5}, {0.5, 7.5}, {9.5, 7.5}, {9.5, 0.5}});
    // Outside, the square grows by 0.6 on each side, in x from 4..6 to 3.4..6.6; inside it shrinks
    // by 0.6 to 4.6..5.4. The room's own zone stays a plain rectangle with no hole cut for the
    // square.
    const std::vector<point2> outside{{3.4, 2.4}, {3.4, 5.6}, {6.6, 5.6}, {6.6, 2.4}};
    const std::vector<point2> inside{{4.6, 3.6}, {4.6, 4.4}, {5.4, 4.4}, {5.4, 3.6}};
    EXPECT_TRUE(ring_matches(z.islands[0], outside)) << describe(z.islands);
    EXPECT_TRUE(ring_matches(z.islands[1], inside)) << describe(z.islands);
    // The outer outline is wider and taller than the inner one: the room inside the square is the zone.
    EXPECT_TRUE(ring_matches(z.zones[1], inside)) << describe(z.zones);
}

TEST(ZoneFinder, SingleFreeWallIsDroppedAsASpike) {
    house h;
    add_rectangle(h, 10, 8);
    // Both ends are free, so a walk around this wall goes out and back along the same line. It is
    // dropped without becoming an island, and the room keeps its zone.
    add_inner(h, 3, 4, 7, 4, 0.2f);
    trace_capture traces;
    const found_zones z = find_zones(h);
    ASSERT_EQ(z.zones.size(), 1u);
    EXPECT_TRUE(z.islands.empty());
    EXPECT_EQ(traces.count("IGNORE SPIKE ZONE, size: 4"), 1);
}

TEST(ZoneFinder, RecessNarrowerThanHalfAMetreGivesNoZone) {
    house h;
    // The bay is 0.4 m wide. Half a metre off its left side is x = 5.5 and off its right side x =
    // 4.9, so the two lines have crossed. The whole outline is given up, not just the bay.
    add_outer_chain(h, {{0, 0}, {0, 8}, {5, 8}, {5, 9}, {5.4, 9}, {5.4, 8}, {10, 8}, {10, 0}});
    trace_capture traces;
    const found_zones z = find_zones(h);
    EXPECT_TRUE(z.zones.empty()) << describe(z.zones);
    EXPECT_GE(traces.count("DOES NOT CONTAIN POINT!"), 1);

    // The same bay 1.2 m wide is part of the room.
    house wide;
    // Here the two lines are at 5.5 and 5.7, which leaves a strip 0.2 m wide.
    add_outer_chain(wide, {{0, 0}, {0, 8}, {5, 8}, {5, 9}, {6.2, 9}, {6.2, 8}, {10, 8}, {10, 0}});
    EXPECT_EQ(find_zones(wide).zones.size(), 1u);
}

TEST(ZoneFinder, LeavesTheHouseUntouched) {
    house h;
    // Counter-clockwise outline with an unrounded corner, as the search must not repair in place.
    add_outer_chain(h, {{0, 0}, {0, 8}, {10, 8}, {10, 0}});
    // Rounding to millimetres would make this 0, so an unchanged 0.0004 shows that the search
    // rounded its copies. The ends are recorded after this line and compared exactly.
    h.outer_walls->start_x = 0.0004f;
    add_inner(h, 0, 4, 10, 4, 0.2f);
    add_inner(h, 0, 4, 10, 4, 0.2f);  // a duplicate the graph drops from its copies
    std::vector<wall_ends> before;
    for (const wall* w = h.outer_walls; w; w = w->next) before.push_back(ends(*w));
    for (const wall* w = h.inner_walls; w; w = w->next) before.push_back(ends(*w));

    EXPECT_EQ(find_zones(h).zones.size(), 2u);

    std::size_t i = 0;
    for (const wall* w = h.outer_walls; w; w = w->next, ++i) {
        EXPECT_EQ(w->start_x, before[i].x0);
        EXPECT_EQ(w->end_y, before[i].y1);
    }
    int inner = 0;
    for (const wall* w = h.inner_walls; w; w = w->next, ++i, ++inner) {
        EXPECT_EQ(w->start_x, before[i].x0);
        EXPECT_EQ(w->end_x, before[i].x1);
    }
    EXPECT_EQ(inner, 2);
}

TEST(ZoneFinder, HouseWithoutOuterWallsHasNoZones) {
    house h;
    // An inner wall alone gives the search no outline to start from; both lists come back empty.
    add_inner(h, 0, 4, 10, 4, 0.2f);
    const found_zones z = find_zones(h);
    EXPECT_TRUE(z.zones.empty());
    EXPECT_TRUE(z.islands.empty());
}

// The sensor-point tasks search zones on pool threads: two searches at once, on two houses and on
// one shared house, give the same answers as one search alone.
TEST(ZoneFinder, SearchesOnTwoThreadsAtOnce) {
    auto build = [](house& h) {
        add_rectangle(h, 10, 8);
        // The wall at y = 4 halves the house and the one at x = 5 divides the lower half, which
        // makes three rooms. The small square adds a part attached to neither.
        add_inner(h, 0, 4, 10, 4, 0.2f);
        add_inner(h, 5, 0, 5, 4, 0.1f);
        add_inner(h, 7, 5.5, 8, 5.5, 0.2f);
        add_inner(h, 8, 5.5, 8, 6.5, 0.2f);
        add_inner(h, 8, 6.5, 7, 6.5, 0.2f);
        add_inner(h, 7, 6.5, 7, 5.5, 0.2f);
    };
    house reference_house;
    build(reference_house);
    const found_zones reference = find_zones(reference_house);
    // Asserted before the threads start: leaving the test with a joinable thread would end the
    // program.
    ASSERT_GE(reference.zones.size(), 3u);

    auto same = [](const found_zones& a, const found_zones& b) {
        auto lists = [](const std::vector<polygon>& p, const std::vector<polygon>& q) {
            if (p.size() != q.size()) return false;
            for (std::size_t i = 0; i < p.size(); ++i)
                if (p[i].size() != q[i].size() || !polygon::same_points(p[i], q[i])) return false;
            return true;
        };
        return lists(a.zones, b.zones) && lists(a.islands, b.islands);
    };

    house first, second;
    build(first);
    build(second);
    const house& shared = reference_house;
    constexpr int rounds = 50;
    // Sized up front to 200 slots, 50 for each thread, so the vector does not grow and no two
    // threads write the same element. That is why no lock is needed.
    std::vector<found_zones> results(4 * rounds);
    std::thread t1([&] {
        for (int i = 0; i < rounds; ++i) results[i] = find_zones(first);
    });
    std::thread t2([&] {
        for (int i = 0; i < rounds; ++i) results[rounds + i] = find_zones(second);
    });
    // This thread and t4 search the same house at the same time, so a search that wrote to its
    // house would be a data race.
    std::thread t3([&] {
        for (int i = 0; i < rounds; ++i) results[2 * rounds + i] = find_zones(shared);
    });
    std::thread t4([&] {
        for (int i = 0; i < rounds; ++i) results[3 * rounds + i] = find_zones(shared);
    });
    t1.join();
    t2.join();
    t3.join();
    t4.join();
    for (const found_zones& r : results) EXPECT_TRUE(same(r, reference));
}

// A free wall end 0.8 m short of the north wall: the wrap around it stops at the north wall's band
// instead of reaching 0.5 m beyond the end.
TEST(ZoneFinder, WrapStopsAtTheBandOfAWallAcrossItsPath) {
    house h;
    add_rectangle(h, 10, 8);
    // The end is at 7.2, so a full wrap would reach 7.7. The north wall's band begins at 8 - 0.5 =
    // 7.5 and the wrap stops there. Its points (5.6, 7.5) and (4.4, 7.5) then lie on the room's
    // upper edge, yet the result is still one ring of eight corners.
    add_inner(h, 5, 0, 5, 7.2, 0.2f);
    const found_zones z = find_zones(h);
    ASSERT_EQ(z.zones.size(), 1u) << describe(z.zones);
    expect_ring(
        z.zones[0],
        {{0.5, 0.5}, {0.5, 7.5}, {9.5, 7.5}, {9.5, 0.5}, {5.6, 0.5}, {5.6, 7.5}, {4.4, 7.5}, {4.4, 0.5}});
}
