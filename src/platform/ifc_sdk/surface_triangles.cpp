#include "surface_triangles.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>
#include <unordered_map>

namespace ifc_sdk::mesh {

int dominant_axis(double x, double y, double z) {
    if (std::fabs(x) >= std::fabs(y) && std::fabs(x) >= std::fabs(z)) return 0;
    return std::fabs(y) >= std::fabs(z) ? 1 : 2;
}

namespace {

using carve::geom2d::P2;
using Face = MeshSet::face_t;
using Edge = MeshSet::edge_t;

// Faces whose normals differ by less than this (1 - cos) lie in one plane.
constexpr double same_plane = 1e-9;
// Polygons of more corners than this are triangulated face by face: ear clipping takes time that
// grows with the cube of the corners.
constexpr std::size_t largest_polygon = 2000;

// Corners are put on a grid of a micrometre (in the solid's own frame) before anything else:
// Carve computes the same corner in the last bits differently from run to run, and on the grid
// the same corner is the same number. A building has no detail below it.
constexpr double grid = 1e-6;

Vec3 snapped(const Vec3& v) {
    return carve::geom::VECTOR(std::nearbyint(v.x / grid) * grid, std::nearbyint(v.y / grid) * grid,
                               std::nearbyint(v.z / grid) * grid);
}

double cross(const P2& o, const P2& a, const P2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double signed_area(const std::vector<P2>& pts, const std::vector<int>& loop) {
    double a = 0;
    for (std::size_t i = 0, n = loop.size(); i < n; ++i) {
        const P2& p = pts[loop[i]];
        const P2& q = pts[loop[(i + 1) % n]];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

bool less_point(const Vec3& a, const Vec3& b) {
    return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
}

// Whether segments ab and cd cross or touch, other than at a shared end point.
bool segments_meet(const P2& a, const P2& b, const P2& c, const P2& d) {
    const auto same = [](const P2& p, const P2& q) { return p.x == q.x && p.y == q.y; };
    if (same(a, c) || same(a, d) || same(b, c) || same(b, d)) return false;
    const double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    const auto on = [](const P2& p, const P2& q, const P2& r) {  // r on segment pq, given collinear
        return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
               r.y <= std::max(p.y, q.y);
    };
    return (d1 == 0 && on(a, b, c)) || (d2 == 0 && on(a, b, d)) || (d3 == 0 && on(c, d, a)) ||
           (d4 == 0 && on(c, d, b));
}

bool inside_polygon(const std::vector<P2>& pts, const std::vector<int>& loop, const P2& p) {
    bool in = false;
    for (std::size_t i = 0, n = loop.size(), j = n - 1; i < n; j = i++) {
        const P2& a = pts[loop[i]];
        const P2& b = pts[loop[j]];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Rings of more corners than this are clipped with a grid of their reflex corners.
constexpr std::size_t small_ring = 256;

// Ear clipping of a large ring: the corners in a linked list, and the reflex corners (the only
// ones that can lie in an ear of a ring that does not cross itself) in a grid, so that testing an
// ear looks only at the corners near it. The walk goes on past each ear it clips, which keeps the
// ears small (a walk that stayed at the ear's far corner would fan out from one corner into long
// triangles across the whole ring). False when a whole round finds no ear.
bool clip_large_ring(const std::vector<P2>& pts, const std::vector<int>& ring,
                     std::vector<std::array<int, 3>>& out) {
    const std::size_t n = ring.size();
    std::vector<std::size_t> prev(n), next(n);
    for (std::size_t i = 0; i < n; ++i) {
        prev[i] = (i + n - 1) % n;
        next[i] = (i + 1) % n;
    }
    const auto at = [&](std::size_t i) -> const P2& { return pts[ring[i]]; };
    double lo_x = at(0).x, hi_x = lo_x, lo_y = at(0).y, hi_y = lo_y;
    for (std::size_t i = 1; i < n; ++i) {
        lo_x = std::min(lo_x, at(i).x), hi_x = std::max(hi_x, at(i).x);
        lo_y = std::min(lo_y, at(i).y), hi_y = std::max(hi_y, at(i).y);
    }
    const std::size_t cells = std::max<std::size_t>(1, static_cast<std::size_t>(std::sqrt(double(n))));
    const double w = (hi_x - lo_x) / cells, h = (hi_y - lo_y) / cells;
    const auto cell_x = [&](double x) {
        return w > 0 ? std::min(cells - 1, static_cast<std::size_t>(std::max(0.0, (x - lo_x) / w))) : 0;
    };
    const auto cell_y = [&](double y) {
        return h > 0 ? std::min(cells - 1, static_cast<std::size_t>(std::max(0.0, (y - lo_y) / h))) : 0;
    };
    std::vector<std::vector<std::size_t>> grid(cells * cells);
    std::vector<char> alive(n, 1), reflex(n, 0);
    const auto update = [&](std::size_t i) {
        const bool r = cross(at(prev[i]), at(i), at(next[i])) <= 0;
        if (r && !reflex[i]) grid[cell_y(at(i).y) * cells + cell_x(at(i).x)].push_back(i);
        reflex[i] = r;
    };
    for (std::size_t i = 0; i < n; ++i) update(i);
    const auto same = [&](std::size_t i, std::size_t j) { return at(i).x == at(j).x && at(i).y == at(j).y; };
    const auto is_ear = [&](std::size_t ia, std::size_t ib, std::size_t ic) {
        const P2 &a = at(ia), &b = at(ib), &c = at(ic);
        const std::size_t x0 = cell_x(std::min({a.x, b.x, c.x})), x1 = cell_x(std::max({a.x, b.x, c.x}));
        const std::size_t y0 = cell_y(std::min({a.y, b.y, c.y})), y1 = cell_y(std::max({a.y, b.y, c.y}));
        for (std::size_t y = y0; y <= y1; ++y)
            for (std::size_t x = x0; x <= x1; ++x)
                for (const std::size_t k : grid[y * cells + x]) {
                    if (!alive[k] || !reflex[k] || k == ia || k == ib || k == ic) continue;
                    if (same(k, ia) || same(k, ib) || same(k, ic)) continue;
                    const P2& p = at(k);
                    if (cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0) return false;
                }
        return true;
    };
    std::vector<std::array<int, 3>> made;
    made.reserve(n);
    std::size_t left = n, b = 0, tried = 0;
    while (left > 3) {
        const std::size_t a = prev[b], c = next[b];
        const double turn = cross(at(a), at(b), at(c));
        const bool ear = turn > 0 && is_ear(a, b, c);
        if (ear || turn == 0) {
            // A straight or doubled-back corner adds no area: it goes without a triangle.
            if (ear) made.push_back({ring[a], ring[b], ring[c]});
            alive[b] = 0;
            next[a] = c;
            prev[c] = a;
            --left;
            update(a);
            update(c);
            b = left > 3 ? next[c] : c;
            tried = 0;
            continue;
        }
        b = c;
        if (++tried > left) return false;
    }
    const std::size_t a = prev[b], c = next[b];
    if (cross(at(a), at(b), at(c)) > 0) made.push_back({ring[a], ring[b], ring[c]});
    out.insert(out.end(), made.begin(), made.end());
    return true;
}

// Ear clipping of one ring (counter-clockwise, bridged holes included).
bool clip_ears(const std::vector<P2>& pts, std::vector<int> ring, std::vector<std::array<int, 3>>& out) {
    if (ring.size() > small_ring) return clip_large_ring(pts, ring, out);
    std::vector<std::array<int, 3>> made;
    const auto same = [&](int a, int b) { return pts[a].x == pts[b].x && pts[a].y == pts[b].y; };
    std::size_t at = 0;
    std::size_t tried = 0;
    while (ring.size() > 3) {
        const std::size_t n = ring.size();
        const std::size_t ia = (at + n - 1) % n, ib = at % n, ic = (at + 1) % n;
        const int a = ring[ia], b = ring[ib], c = ring[ic];
        const double turn = cross(pts[a], pts[b], pts[c]);
        bool ear = turn > 0;
        if (ear) {
            for (std::size_t k = 0; k < n && ear; ++k) {
                const int p = ring[k];
                if (k == ia || k == ib || k == ic || same(p, a) || same(p, b) || same(p, c)) continue;
                if (cross(pts[a], pts[b], pts[p]) >= 0 && cross(pts[b], pts[c], pts[p]) >= 0 &&
                    cross(pts[c], pts[a], pts[p]) >= 0)
                    ear = false;
            }
        }
        if (ear || turn == 0) {
            // A straight or doubled-back corner adds no area: it goes without a triangle.
            if (ear) made.push_back({a, b, c});
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(ib));
            at = ib == 0 ? 0 : ib - 1;
            tried = 0;
            continue;
        }
        at = ic;
        if (++tried > n) return false;
    }
    if (ring.size() == 3 && cross(pts[ring[0]], pts[ring[1]], pts[ring[2]]) > 0)
        made.push_back({ring[0], ring[1], ring[2]});
    out.insert(out.end(), made.begin(), made.end());
    return true;
}

}  // namespace

bool triangulate_polygon(const std::vector<P2>& pts, const std::vector<std::vector<int>>& input,
                         std::vector<std::array<int, 3>>& out) {
    if (input.empty() || input.front().size() < 3) return false;
    std::vector<std::vector<int>> loops = input;
    // Outer boundary counter-clockwise, holes clockwise.
    for (std::size_t i = 0; i < loops.size(); ++i)
        if ((signed_area(pts, loops[i]) < 0) == (i == 0)) std::reverse(loops[i].begin(), loops[i].end());
    std::vector<int> ring = loops.front();
    // Holes join the ring one after the other, the one reaching farthest in x first, each by a
    // bridge from its farthest corner to the nearest corner of the ring it can see.
    std::vector<std::size_t> holes(loops.size() - 1);
    std::iota(holes.begin(), holes.end(), 1);
    const auto far_corner = [&](std::size_t h) {
        std::size_t best = 0;
        for (std::size_t k = 1; k < loops[h].size(); ++k) {
            const P2& p = pts[loops[h][k]];
            const P2& q = pts[loops[h][best]];
            if (p.x > q.x || (p.x == q.x && p.y < q.y)) best = k;
        }
        return best;
    };
    std::stable_sort(holes.begin(), holes.end(), [&](std::size_t a, std::size_t b) {
        return pts[loops[a][far_corner(a)]].x > pts[loops[b][far_corner(b)]].x;
    });
    for (std::size_t hi = 0; hi < holes.size(); ++hi) {
        const std::vector<int>& hole = loops[holes[hi]];
        const std::size_t mk = far_corner(holes[hi]);
        const P2& m = pts[hole[mk]];
        // Corners of the ring by distance, nearest first.
        std::vector<std::size_t> order(ring.size());
        std::iota(order.begin(), order.end(), 0);
        const auto dist = [&](std::size_t k) {
            const P2& p = pts[ring[k]];
            return (p.x - m.x) * (p.x - m.x) + (p.y - m.y) * (p.y - m.y);
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return dist(a) < dist(b); });
        std::size_t bridge = ring.size();
        for (std::size_t k : order) {
            const P2& p = pts[ring[k]];
            // The bridge leaves the corner into the polygon: between its two sides.
            const P2& prev = pts[ring[(k + ring.size() - 1) % ring.size()]];
            const P2& next = pts[ring[(k + 1) % ring.size()]];
            const bool convex = cross(prev, p, next) >= 0;
            const double s1 = cross(prev, p, m), s2 = cross(p, next, m);
            if (convex ? !(s1 > 0 && s2 > 0) : !(s1 > 0 || s2 > 0)) continue;
            bool blocked = false;
            const auto check = [&](const std::vector<int>& loop) {
                for (std::size_t e = 0; e < loop.size() && !blocked; ++e)
                    if (segments_meet(p, m, pts[loop[e]], pts[loop[(e + 1) % loop.size()]])) blocked = true;
            };
            check(ring);
            for (std::size_t other = hi; other < holes.size() && !blocked; ++other)
                check(loops[holes[other]]);
            if (!blocked) {
                bridge = k;
                break;
            }
        }
        if (bridge == ring.size()) return false;
        std::vector<int> joined(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(bridge) + 1);
        for (std::size_t k = 0; k <= hole.size(); ++k) joined.push_back(hole[(mk + k) % hole.size()]);
        joined.insert(joined.end(), ring.begin() + static_cast<std::ptrdiff_t>(bridge), ring.end());
        ring = std::move(joined);
    }
    return clip_ears(pts, std::move(ring), out);
}

namespace {

struct Region {
    std::vector<std::vector<Vec3>> loops;  // outer boundaries and holes, each from its smallest corner
    Vec3 normal;
    std::vector<Triangle> triangles;
};

Vec3 newell(const std::vector<Vec3>& loop) {
    Vec3 n = carve::geom::VECTOR(0, 0, 0);
    for (std::size_t i = 0, k = loop.size(); i < k; ++i) {
        const Vec3& a = loop[i];
        const Vec3& b = loop[(i + 1) % k];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

// Drops repeated corners and corners on a straight line between their neighbours, then starts
// the loop at its smallest corner.
void clean_loop(std::vector<Vec3>& loop) {
    bool changed = true;
    while (changed && loop.size() >= 3) {
        changed = false;
        for (std::size_t i = 0; i < loop.size() && loop.size() >= 3; ++i) {
            const std::size_t n = loop.size();
            const Vec3& a = loop[(i + n - 1) % n];
            const Vec3& b = loop[i];
            const Vec3& c = loop[(i + 1) % n];
            const Vec3 ab = b - a, bc = c - b;
            const double lab = ab.length(), lbc = bc.length();
            const bool straight =
                lab == 0 || lbc == 0 ||
                (carve::geom::cross(ab, bc).length() <= 1e-9 * lab * lbc && carve::geom::dot(ab, bc) > 0);
            if (straight) {
                loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
                --i;
            }
        }
    }
    if (loop.size() < 3) {
        loop.clear();
        return;
    }
    std::rotate(loop.begin(), std::min_element(loop.begin(), loop.end(), less_point), loop.end());
}

std::vector<Vec3> face_loop(const Face* f) {
    std::vector<Vec3> loop;
    const Edge* e = f->edge;
    std::size_t guard = f->nVertices() + 1;
    if (!e) return loop;
    do {
        loop.push_back(snapped(e->vert->v));
        e = e->next;
    } while (e && e != f->edge && --guard > 0);
    return loop;
}

// Triangles of one region, by ear clipping in the plane its normal is most nearly along.
bool region_triangles(const Region& r, std::vector<Triangle>& out) {
    const Vec3& n = r.normal;
    const int drop = dominant_axis(n.x, n.y, n.z);
    const int u = (drop + 1) % 3, v = (drop + 2) % 3;
    // Mirrored when the normal points down its axis, so that the faces' winding is counter-clockwise.
    const double flip = n[drop] < 0 ? -1.0 : 1.0;
    std::vector<Vec3> corners;
    std::vector<P2> pts;
    std::vector<std::vector<int>> loops;
    std::vector<double> area;
    for (const auto& loop : r.loops) {
        std::vector<int> ids;
        for (const Vec3& p : loop) {
            ids.push_back(static_cast<int>(corners.size()));
            corners.push_back(p);
            pts.push_back(carve::geom::VECTOR(flip * p[u], p[v]));
        }
        area.push_back(signed_area(pts, ids));
        loops.push_back(std::move(ids));
    }
    // Each hole belongs to the smallest outer boundary around it.
    std::vector<std::size_t> outer;
    for (std::size_t i = 0; i < loops.size(); ++i)
        if (area[i] > 0) outer.push_back(i);
    std::vector<std::vector<std::vector<int>>> polygons(loops.size());
    for (std::size_t o : outer) polygons[o].push_back(loops[o]);
    for (std::size_t h = 0; h < loops.size(); ++h) {
        if (area[h] >= 0) continue;
        std::size_t best = loops.size();
        for (std::size_t o : outer)
            if (inside_polygon(pts, loops[o], pts[loops[h].front()]) &&
                (best == loops.size() || area[o] < area[best]))
                best = o;
        if (best == loops.size()) return false;
        polygons[best].push_back(loops[h]);
    }
    std::vector<std::array<int, 3>> tris;
    for (std::size_t o : outer)
        if (!triangulate_polygon(pts, polygons[o], tris)) return false;
    for (const auto& t : tris) out.push_back({corners[t[0]], corners[t[1]], corners[t[2]]});
    return true;
}

// The corners of a region's loops in a row: what regions are ordered by.
std::vector<Vec3> region_key(const Region& r) {
    std::vector<Vec3> all;
    for (const auto& l : r.loops) all.insert(all.end(), l.begin(), l.end());
    return all;
}

}  // namespace

void surface_triangles(const std::vector<MeshPtr>& sets, std::vector<Triangle>& out) {
    std::vector<const Face*> faces;
    for (const MeshPtr& set : sets)
        if (set)
            for (const auto* m : set->meshes)
                for (const Face* f : m->faces) faces.push_back(f);
    std::unordered_map<const Face*, std::size_t> index;
    std::vector<Vec3> normal(faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        index.emplace(faces[i], i);
        Vec3 n = newell(face_loop(faces[i]));
        const double l = n.length();
        normal[i] = l > 0 ? n / l : n;
    }
    // Regions: faces joined through shared edges while they lie in one plane.
    std::vector<std::size_t> parent(faces.size());
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&](std::size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    const auto face_of = [&](const Edge* e) -> std::size_t {
        if (!e || !e->face) return faces.size();
        const auto it = index.find(e->face);
        return it == index.end() ? faces.size() : it->second;
    };
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (normal[i].length2() == 0) continue;
        const Edge* e = faces[i]->edge;
        std::size_t guard = faces[i]->nVertices() + 1;
        if (!e) continue;
        do {
            const std::size_t j = face_of(e->rev);
            if (j < faces.size() && normal[j].length2() > 0 &&
                carve::geom::dot(normal[i], normal[j]) > 1 - same_plane) {
                const std::size_t a = root(i), b = root(j);
                if (a != b) parent[std::max(a, b)] = std::min(a, b);
            }
            e = e->next;
        } while (e && e != faces[i]->edge && --guard > 0);
    }
    std::vector<std::vector<std::size_t>> members(faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i) members[root(i)].push_back(i);

    std::vector<Region> regions;
    std::vector<std::vector<Vec3>> loose;  // faces of regions whose boundary cannot be followed
    for (std::size_t r = 0; r < faces.size(); ++r) {
        if (members[r].empty()) continue;
        const auto boundary = [&](const Edge* e) {
            const std::size_t j = face_of(e->rev);
            return j >= faces.size() || root(j) != r;
        };
        Region region;
        std::size_t corners = 0;
        bool followed = true;
        std::unordered_map<const Edge*, bool> done;
        for (std::size_t f : members[r]) {
            const Edge* first = faces[f]->edge;
            const Edge* e = first;
            std::size_t guard = faces[f]->nVertices() + 1;
            do {
                if (boundary(e) && !done[e]) {
                    std::vector<Vec3> loop;
                    const Edge* b = e;
                    std::size_t steps = 0;
                    do {
                        done[b] = true;
                        loop.push_back(snapped(b->vert->v));
                        const Edge* n = b->next;
                        std::size_t turns = 0;
                        while (!boundary(n) && ++turns < 1000) n = n->rev->next;
                        if (turns >= 1000 || ++steps > 100000) {
                            followed = false;
                            break;
                        }
                        b = n;
                    } while (b != e && followed);
                    if (!followed) break;
                    corners += loop.size();
                    clean_loop(loop);
                    if (!loop.empty()) region.loops.push_back(std::move(loop));
                }
                e = e->next;
            } while (followed && e && e != first && --guard > 0);
            if (!followed) break;
        }
        Vec3 n = carve::geom::VECTOR(0, 0, 0);
        std::sort(region.loops.begin(), region.loops.end(),
                  [](const auto& a, const auto& b) { return less_point(a.front(), b.front()); });
        for (const auto& l : region.loops) n += newell(l);
        region.normal = n;
        if (followed && corners <= largest_polygon && !region.loops.empty() && n.length2() > 0 &&
            region_triangles(region, region.triangles)) {
            regions.push_back(std::move(region));
            continue;
        }
        // Face by face, each from its smallest corner.
        for (std::size_t f : members[r]) {
            std::vector<Vec3> loop = face_loop(faces[f]);
            clean_loop(loop);
            if (!loop.empty()) loose.push_back(std::move(loop));
        }
    }
    // Each region's key once, not at every comparison.
    std::vector<std::pair<std::vector<Vec3>, std::size_t>> keyed;
    keyed.reserve(regions.size());
    for (std::size_t i = 0; i < regions.size(); ++i) keyed.emplace_back(region_key(regions[i]), i);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
                                            less_point);
    });
    for (const auto& [key, i] : keyed)
        out.insert(out.end(), regions[i].triangles.begin(), regions[i].triangles.end());
    std::sort(loose.begin(), loose.end(), [](const auto& a, const auto& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), less_point);
    });
    for (const auto& loop : loose) {
        Region single{{loop}, newell(loop), {}};
        if (single.normal.length2() > 0 && region_triangles(single, out)) continue;
        for (std::size_t i = 1; i + 1 < loop.size(); ++i) out.push_back({loop[0], loop[i], loop[i + 1]});
    }
}

}  // namespace ifc_sdk::mesh
