// Faces of a two-slope roof: the outline is cut along the ridge and, at every bend of the ridge,
// along the vertical mitre plane through the bend.

#include <cmath>

#include "geometry/roof_builder.h"

namespace {

// The tolerances are the single-precision values of 1e-10 and 1e-5, used as doubles.
const double eps10 = static_cast<double>(1e-10f);
// Compared with squared distances, so points closer than about 0.0032 in plan count as one.
const double eps5 = static_cast<double>(1e-5f);

double plan_squared_distance(const vornVector& a, const vornVector& b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

double squared_distance(const vornVector& a, const vornVector& b) {
    const vornVector d = a - b;
    return d.dot(d);
}

// Compares in plan only, so points at different heights can still match. The earlier point of a
// pair stays, and each point removes at most one later one.
void remove_near_duplicates(polygon& face) {
    for (std::size_t i = 0; i < face.size(); ++i) {
        for (std::size_t j = i + 1; j < face.size(); ++j) {
            if (plan_squared_distance(face[i], face[j]) < eps5) {
                face.erase(face.begin() + static_cast<std::ptrdiff_t>(j));
                break;
            }
        }
    }
}

}  // namespace

namespace roof_builder {

bool ridge_end_cut(const polygon& outline, const vornVector& point, std::vector<roof_cut>& cuts) {
    const std::size_t n = outline.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = (i + 1) % n;
        const vornVector& vi = outline[i];
        const vornVector& vk = outline[k];
        // Corners are tested before the inside of the edge, so a point near a corner becomes a
        // vertex cut. The cut keeps the ridge's own point, not the corner's coordinates.
        if (plan_squared_distance(vk, point) < eps5) {
            cuts.push_back({point, static_cast<std::int32_t>(k), false});
            return true;
        }
        if (plan_squared_distance(vi, point) < eps5) {
            cuts.push_back({point, static_cast<std::int32_t>(i), false});
            return true;
        }
        const double ax = vi.x - point.x, ay = vi.y - point.y;
        const double bx = vk.x - point.x, by = vk.y - point.y;
        const double cross = ax * by - ay * bx;
        // A near-zero cross product puts the point on the edge's line, and a negative dot product
        // puts it between the ends. On the edge (0, 0) to (10, 0), the point (4, 0) gives cross 0
        // and dot -24.
        if (cross * cross < eps10 && ax * bx + ay * by < 0.0) {
            cuts.push_back({point, static_cast<std::int32_t>(i), true});
            return true;
        }
    }
    return false;
}

int bisector_cuts(const polygon& outline, const vornVector& a, const vornVector& b, const vornVector& c,
                  std::vector<roof_cut>& left, std::vector<roof_cut>& right) {
    vornVector u = a - b, w = c - b;
    u.normalize();
    w.normalize();
    const vornVector d = u + w;
    // Normal of the vertical plane through b that contains the bisector; zero on a straight ridge.
    const vornVector normal = d.cross(u.cross(d));

    struct candidate {
        roof_cut cut;
        double side;
    };
    std::vector<candidate> found;
    const std::size_t n = outline.size();
    for (std::size_t j = 0; j < n; ++j) {
        const vornVector& v0 = outline[j];
        const vornVector edge = outline[(j + 1) % n] - v0;
        const double den = normal.dot(edge);
        // Skips edges parallel to the mitre plane. On a straight ridge the normal is zero, so
        // every edge is skipped and the result is 0 with nothing appended.
        if (std::fabs(den) < eps10) continue;
        const double t = normal.dot(b - v0) / den;
        // Both ends count, so a cut exactly at a corner can be found on both edges that meet there
        // and raise the candidate count. The negated test also rejects a t that is not a number.
        if (!(t >= 0.0 && t <= 1.0)) continue;
        const vornVector x = v0 + edge * t;
        // Index j + 1 is not wrapped: n stands for vertex 0.
        const auto index = static_cast<std::int32_t>(t < static_cast<double>(0.99999f) ? j : j + 1);
        // Positive when x lies left of the direction from a to b: with a (0, 0), b (10, 0) and x
        // (10, 5) it is 50. Zero is treated as right.
        const double side = (b.x - a.x) * (x.y - a.y) - (b.y - a.y) * (x.x - a.x);
        found.push_back({{x, index, true}, side});
    }

    // One or two candidates are simply sorted by side. With more, the plane may have crossed
    // distant parts of the outline, so each side keeps just the cut nearest the bend.
    if (found.size() < 3) {
        for (const candidate& f : found) (f.side > 0.0 ? left : right).push_back(f.cut);
    } else {
        const candidate* best_left = nullptr;
        const candidate* best_right = nullptr;
        double left_distance = 1e20, right_distance = 1e20;
        for (const candidate& f : found) {
            const double dist = squared_distance(f.cut.point, b);
            if (f.side > 0.0) {
                if (dist < left_distance) left_distance = dist, best_left = &f;
            } else if (dist < right_distance) {
                right_distance = dist, best_right = &f;
            }
        }
        if (best_left != nullptr) left.push_back(best_left->cut);
        if (best_right != nullptr) right.push_back(best_right->cut);
    }
    return static_cast<int>(found.size());
}

void add_face(std::vector<polygon>& faces, const polygon& outline, const roof_cut& a, const roof_cut& b,
              const vornVector& p, const vornVector& q) {
    const int n = static_cast<int>(outline.size());
    polygon face;
    if (a.on_edge) face.push_back(a.point);
    if (n > 0) {
        // An edge cut has already added its own point, so the walk starts at the next corner; a
        // vertex cut starts at its own corner.
        const int start = a.index + (a.on_edge ? 1 : 0);
        int end = b.index;
        // Lets the walk pass the end of the outline: with n = 4, a on edge 3 and b on edge 1,
        // start is 4 and end becomes 5, which visits corners 0 and 1. Equal indices are left
        // alone, so two cuts on one edge add no corner between them.
        if (end < start && a.index != b.index) end += n;
        for (int i = start; i <= end; ++i) face.push_back(outline[((i % n) + n) % n]);
    }
    if (b.on_edge) face.push_back(b.point);
    face.push_back(p);
    face.push_back(q);
    faces.push_back(std::move(face));
}

// The last two points must still be the ridge segment, so this has to run before near duplicates
// are removed from the face.
void set_face_heights(polygon& face, double ridge_height, float pitch) {
    const std::size_t n = face.size();
    if (n < 2) {
        for (vornVector& p : face) p.z = ridge_height;
        return;
    }
    vornVector& q1 = face[n - 2];
    vornVector& q2 = face[n - 1];
    q1.z = ridge_height;
    q2.z = ridge_height;
    const vornVector ridge = q1 - q2;
    const double ridge_sq = ridge.dot(ridge);
    const double slope = std::tan(static_cast<double>(pitch) * 0.017453292519943295);
    for (std::size_t i = 0; i + 2 < n; ++i) {
        vornVector& p = face[i];
        p.z = ridge_height;  // distance measured level with the ridge
        const vornVector pq = p - q2;
        double d = 0.0;
        if (!(pq.length() < eps10 || ridge_sq < eps10)) {
            const double along = pq.dot(ridge);
            // Pythagoras: the squared distance from q2 less the part along the ridge leaves the
            // distance across it. For a ridge from (0, 0) to (10, 0) and p (4, 3), that is 25 -
            // 1600 / 100 = 9, so d is 3 and a pitch of 45 degrees lowers p by 3.
            const double d2 = pq.dot(pq) - along * along / ridge_sq;
            // Rounding can push the difference slightly below zero for a point on the ridge line,
            // where the root would not be a number.
            d = d2 < 0.0 ? 0.0 : std::sqrt(d2);
        }
        p.z = ridge_height - d * slope;
    }
}

bool build_two_slope_faces(const polygon& outline, const polygon& ridge, float pitch,
                           std::vector<polygon>& wall_polylines, std::vector<polygon>& faces) {
    const std::size_t m = ridge.size();
    if (m < 2) return false;
    // The first ridge point's height stands for the whole ridge; the outline is lifted to it so
    // that cuts and distances are taken in one level plane.
    const double h = ridge[0].z;
    polygon level = outline;
    for (vornVector& p : level) p.z = h;
    const std::size_t n = level.size();

    std::vector<roof_cut> ends;
    if (!ridge_end_cut(level, ridge[0], ends) || !ridge_end_cut(level, ridge[m - 1], ends)) return false;
    const roof_cut S = ends[0], E = ends[1];

    std::vector<roof_cut> L, T;
    // Only interior ridge points have a mitre. A two-point ridge skips the loop and ends up with
    // one face on each side.
    for (std::size_t i = 1; i + 1 < m; ++i) {
        const std::size_t left_before = L.size(), right_before = T.size();
        const int candidates = bisector_cuts(level, ridge[i - 1], ridge[i], ridge[i + 1], L, T);
        // A mitre that meets the outline several times must reach it on both sides of the ridge.
        if (candidates >= 3 && (L.size() == left_before || T.size() == right_before)) return false;
    }
    // Every cut starts a face bounded by one ridge segment; more cuts than bends have no segment.
    if (L.size() > m - 2 || T.size() > m - 2) return false;

    const std::size_t k = L.size(), r = T.size();
    std::vector<polygon> built;
    // The left side walks the outline from S through the cuts to E, giving one face more than
    // there are cuts. With three ridge points and one cut, the faces lie on segments 0-1 and 1-2.
    if (k > 0) {
        add_face(built, level, S, L[0], ridge[1], ridge[0]);
        for (std::size_t j = 0; j + 1 < k; ++j)
            add_face(built, level, L[j], L[j + 1], ridge[j + 2], ridge[j + 1]);
        add_face(built, level, L[k - 1], E, ridge[m - 1], ridge[m - 2]);
    } else {
        add_face(built, level, S, E, ridge[1], ridge[0]);
    }
    // The right side returns from E to S, so its cuts are taken in reverse to keep walking the
    // outline in the same direction. With two cuts the faces run E to T[1], T[1] to T[0] and T[0]
    // to S.
    if (r > 0) {
        add_face(built, level, E, T[r - 1], ridge[m - 2], ridge[m - 1]);
        for (std::size_t j = r - 1; j-- > 0;)
            add_face(built, level, T[j + 1], T[j], ridge[j + 1], ridge[j + 2]);
        add_face(built, level, T[0], S, ridge[0], ridge[1]);
    } else {
        add_face(built, level, E, S, ridge[1], ridge[0]);
    }
    // Heights must be set before the walls are built, because wall points copy them from the
    // faces.
    for (polygon& face : built) set_face_heights(face, h, pitch);

    std::vector<polygon> walls;
    for (std::size_t i = 0; i < n; ++i) {
        const auto edge = static_cast<std::int32_t>(i);
        polygon wall;
        wall.push_back(level[i]);
        if (S.on_edge && S.index == edge) wall.push_back(S.point);
        for (const roof_cut& c : L)
            if (c.on_edge && c.index == edge) wall.push_back(c.point);
        // Right-hand cuts were collected along the ridge but the outline passes them the other
        // way, hence the reverse loop.
        for (std::size_t j = T.size(); j-- > 0;) {
            const roof_cut& c = T[j];
            // A cut that coincides with the edge's start is left out, since that corner is already
            // in the wall.
            if (c.on_edge && c.index == edge && squared_distance(c.point, level[i]) > eps10)
                wall.push_back(c.point);
        }
        if (E.on_edge && E.index == edge) wall.push_back(E.point);
        wall.push_back(level[(i + 1) % n]);

        // Each wall point takes the height of the roof above it.
        for (vornVector& p : wall) {
            // The ridge height remains when no face has a point at this place in plan; otherwise
            // the first matching face decides.
            p.z = h;
            bool found = false;
            for (const polygon& face : built) {
                for (const vornVector& f : face) {
                    if (plan_squared_distance(f, p) < eps10) {
                        p.z = f.z;
                        found = true;
                        break;
                    }
                }
                if (found) break;
            }
        }
        walls.push_back(std::move(wall));
    }

    // The ridge points that coincide with a face's outline points disappear here.
    for (polygon& face : built) remove_near_duplicates(face);

    // Results were built in local lists and are handed over together only here, so the failing
    // returns above cannot leave the caller with half a roof.
    faces = std::move(built);
    wall_polylines = std::move(walls);
    return true;
}

}  // namespace roof_builder
