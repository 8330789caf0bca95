#include "triangulate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using sketchup_sdk::loop_normal;
using sketchup_sdk::triangulate_loop;

struct vec {
    double x, y, z;
};

vec sub(const SUPoint3D& a, const SUPoint3D& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
vec cross(const vec& a, const vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Twice the area of the loop, along its normal.
double loop_area(const std::vector<SUPoint3D>& loop, const SUVector3D& n) {
    vec sum{0, 0, 0};
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const SUPoint3D& a = loop[i];
        const SUPoint3D& b = loop[(i + 1) % loop.size()];
        const vec c = cross({a.x, a.y, a.z}, {b.x, b.y, b.z});
        sum = {sum.x + c.x, sum.y + c.y, sum.z + c.z};
    }
    return sum.x * n.x + sum.y * n.y + sum.z * n.z;
}

std::vector<SUPoint3D> on_plane(const std::vector<std::pair<double, double>>& uv, int axis, bool flip) {
    std::vector<SUPoint3D> out;
    for (const auto& [u, v] : uv) {
        const double a = flip ? v : u, b = flip ? u : v;
        if (axis == 2) out.push_back({a, b, 7.0});
        if (axis == 0) out.push_back({-3.0, a, b});
        if (axis == 1) out.push_back({b, 11.0, a});
    }
    return out;
}

TEST(Triangulate, CoversEveryLoopOnceAndFacesItsNormal) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> loop;
        std::size_t triangles;  // at most: corners that end up straight are dropped without one
    };
    const Case cases[] = {
        {"triangle", {{0, 0}, {4, 0}, {0, 3}}, 1},
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 2},
        {"L shape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 4},
        {"comb",
         {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}},
         10},
        // Corners on straight edges: no triangle without area.
        {"square with edge points", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {1, 2}, {0, 2}}, 4},
        {"arrow", {{0, 0}, {4, 2}, {0, 4}, {1, 2}}, 2},
    };
    for (const Case& c : cases) {
        for (int axis = 0; axis < 3; ++axis) {
            for (bool flip : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + " axis " + std::to_string(axis) +
                             (flip ? " flipped" : ""));
                const std::vector<SUPoint3D> loop = on_plane(c.loop, axis, flip);
                const SUVector3D n = loop_normal(loop);
                EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0, 1e-12);
                const auto triangles = triangulate_loop(loop, n);
                ASSERT_LE(triangles.size(), c.triangles);
                ASSERT_FALSE(triangles.empty());
                double covered = 0.0;
                for (const auto& t : triangles) {
                    for (std::size_t i : t) ASSERT_LT(i, loop.size());
                    const vec tn = cross(sub(loop[t[1]], loop[t[0]]), sub(loop[t[2]], loop[t[0]]));
                    const double along = tn.x * n.x + tn.y * n.y + tn.z * n.z;
                    EXPECT_GT(along, 0.0);  // counter-clockwise seen from the front
                    covered += along;
                }
                EXPECT_NEAR(covered, loop_area(loop, n), 1e-9);
            }
        }
    }
}

TEST(Triangulate, LoopWithoutAreaGivesNoTriangle) {
    const std::vector<SUPoint3D> line = {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}, {2, 2, 2}};
    const SUVector3D n = loop_normal(line);
    EXPECT_EQ(n.x, 0.0);
    EXPECT_EQ(n.y, 0.0);
    EXPECT_EQ(n.z, 0.0);
    EXPECT_TRUE(triangulate_loop(line, n).empty());
    const std::vector<SUPoint3D> point = {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}};
    EXPECT_TRUE(triangulate_loop(point, loop_normal(point)).empty());
}

TEST(Triangulate, SelfCrossingLoopStillEnds) {
    // A bow tie has no ear-clipping triangulation; the helper must still finish with triangles
    // over its points.
    const std::vector<SUPoint3D> bow = {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}, {-1, 1, 0}};
    const auto triangles = triangulate_loop(bow, SUVector3D{0, 0, 1});
    EXPECT_LE(triangles.size(), bow.size() - 2);
    for (const auto& t : triangles)
        for (std::size_t i : t) EXPECT_LT(i, bow.size());
}

TEST(Triangulate, ManySidedCircleIsCoveredExactly) {
    std::vector<SUPoint3D> circle;
    const int n = 720;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        circle.push_back({100.0 * std::cos(a), 100.0 * std::sin(a), 0.0});
    }
    const SUVector3D normal = loop_normal(circle);
    EXPECT_NEAR(normal.z, 1.0, 1e-12);
    const auto triangles = triangulate_loop(circle, normal);
    EXPECT_EQ(triangles.size(), static_cast<std::size_t>(n - 2));
    double covered = 0.0;
    for (const auto& t : triangles)
        covered += cross(sub(circle[t[1]], circle[t[0]]), sub(circle[t[2]], circle[t[0]])).z;
    EXPECT_NEAR(covered, loop_area(circle, normal), 1e-6);
}

}  // namespace
