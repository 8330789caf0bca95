#pragma once
// Measures of triangle soups for the tests: area, enclosed volume, box, and whether points lie
// inside a closed surface (by its winding number).

#include <array>
#include <vector>

namespace solids {

using Point = std::array<double, 3>;
using Triangle = std::array<Point, 3>;

double area(const std::vector<Triangle>& tris);
// Positive when the faces point outwards.
double volume(const std::vector<Triangle>& tris);
struct Box {
    Point lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    void add(const Point& p);
};
Box box(const std::vector<Triangle>& tris);
// 1 inside a closed surface, 0 outside.
double winding(const std::vector<Triangle>& tris, const Point& p);
// The points of an n x n x n grid in the filling's box that lie inside the filling itself and
// also inside the host: a filling in a cut opening has none.
int filling_points_in_host(const std::vector<Triangle>& filling, const std::vector<Triangle>& host,
                           int n = 5);

}  // namespace solids
