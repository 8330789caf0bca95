#include "mesh_ops.h"

#include <algorithm>
#include <carve/triangulator.hpp>
#include <cmath>
#include <map>
#include <utility>

// Carve's library makes the collector of an operation, but its header is not installed. The
// operation that takes the kind of operation would make one itself and lose it when the
// computation throws; made here, it is owned here.
namespace carve::csg {
CSG::Collector* makeCollector(CSG::OP op, const carve::mesh::MeshSet<3>* a, const carve::mesh::MeshSet<3>* b);
}

namespace ifc_sdk::mesh {

namespace {

using carve::geom2d::P2;
using Face = MeshSet::face_t;

// Distances below this (metres) put a vertex on a cutting plane.
constexpr double on_plane = 1e-9;

double det3(const Vec3& a, const Vec3& b, const Vec3& c) {
    return a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
}

// A face as indices into the set's vertex storage, and triangles of it in its plane.
void face_triangles(const MeshSet& set, const Face* face, std::vector<std::array<int, 3>>& out) {
    std::vector<int> loop;
    std::vector<P2> projected;
    const auto* edge = face->edge;
    if (!edge) return;
    std::size_t guard = face->nVertices();
    do {
        loop.push_back(static_cast<int>(edge->vert - set.vertex_storage.data()));
        if (face->project) projected.push_back(face->project(edge->vert->v));
        edge = edge->next;
    } while (edge && edge != face->edge && --guard > 0);
    if (loop.size() < 3) return;
    if (loop.size() == 3) {
        out.push_back({loop[0], loop[1], loop[2]});
        return;
    }
    std::vector<carve::triangulate::tri_idx> tris;
    if (projected.size() == loop.size()) {
        try {
            carve::triangulate::triangulate(projected, tris);
        } catch (...) {
            tris.clear();
        }
    }
    if (tris.empty())
        for (unsigned i = 1; i + 1 < loop.size(); ++i) tris.emplace_back(0u, i, i + 1);
    for (const auto& t : tris)
        if (t.a < loop.size() && t.b < loop.size() && t.c < loop.size())
            out.push_back({loop[t.a], loop[t.b], loop[t.c]});
}

void indexed_triangles(const MeshSet& set, std::vector<std::array<int, 3>>& out) {
    for (const auto* m : set.meshes)
        for (const Face* f : m->faces) face_triangles(set, f, out);
}

double signed_area(const std::vector<P2>& loop) {
    double a = 0;
    for (std::size_t i = 0, n = loop.size(); i < n; ++i) {
        const P2& p = loop[i];
        const P2& q = loop[(i + 1) % n];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

bool inside(const std::vector<P2>& loop, const P2& p) {
    bool in = false;
    for (std::size_t i = 0, n = loop.size(), j = n - 1; i < n; j = i++) {
        const P2& a = loop[i];
        const P2& b = loop[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Triangles of polygons with holes: loops are outer boundaries (positive area) and holes
// (negative); every hole belongs to the smallest outer boundary around it. Triangles keep the
// winding of the outer boundaries. False when a loop cannot be placed or triangulated.
bool triangulate_loops(const std::vector<std::vector<P2>>& loops, std::vector<std::vector<int>>& ids,
                       std::vector<std::array<int, 3>>& out) {
    std::vector<std::size_t> outer, holes;
    std::vector<double> area(loops.size());
    for (std::size_t i = 0; i < loops.size(); ++i) {
        area[i] = signed_area(loops[i]);
        if (area[i] > 0)
            outer.push_back(i);
        else if (area[i] < 0)
            holes.push_back(i);
    }
    std::vector<std::vector<std::size_t>> holes_of(loops.size());
    for (std::size_t h : holes) {
        std::size_t best = loops.size();
        for (std::size_t o : outer)
            if (inside(loops[o], loops[h].front()) && (best == loops.size() || area[o] < area[best]))
                best = o;
        if (best == loops.size()) return false;
        holes_of[best].push_back(h);
    }
    for (std::size_t o : outer) {
        std::vector<std::vector<P2>> poly = {loops[o]};
        std::vector<std::size_t> which = {o};
        for (std::size_t h : holes_of[o]) {
            poly.push_back(loops[h]);
            which.push_back(h);
        }
        try {
            const auto merged = carve::triangulate::incorporateHolesIntoPolygon(poly);
            std::vector<P2> pts;
            std::vector<int> merged_ids;
            for (const auto& [loop, index] : merged) {
                pts.push_back(poly[loop][index]);
                merged_ids.push_back(ids[which[loop]][index]);
            }
            std::vector<carve::triangulate::tri_idx> tris;
            carve::triangulate::triangulate(pts, tris);
            for (const auto& t : tris) {
                if (t.a >= pts.size() || t.b >= pts.size() || t.c >= pts.size()) return false;
                const std::array<int, 3> tri = {merged_ids[t.a], merged_ids[t.b], merged_ids[t.c]};
                if (tri[0] != tri[1] && tri[1] != tri[2] && tri[0] != tri[2]) out.push_back(tri);
            }
        } catch (...) {
            return false;
        }
    }
    return true;
}

Vec3 face_normal(const Face* f) {
    Vec3 n = carve::geom::VECTOR(0, 0, 0);
    const auto* e = f->edge;
    std::size_t guard = f->nVertices();
    if (!e) return n;
    do {
        const Vec3& a = e->vert->v;
        const Vec3& b = e->next->vert->v;
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
        e = e->next;
    } while (e && e != f->edge && --guard > 0);
    const double l = n.length();
    return l > 0 ? n / l : n;
}

struct FacePlane {
    Vec3 normal;
    double offset = 0;
    carve::geom::aabb<3> box;
};

FacePlane face_plane(const Face* f) {
    FacePlane p;
    p.normal = face_normal(f);
    p.offset = carve::geom::dot(p.normal, f->edge->vert->v);
    p.box = f->getAABB();
    return p;
}

// Faces of b that lie in a face of a, or nearer to it than this (metres), are moved through it.
constexpr double flush = 1e-4;

}  // namespace

MeshPtr through_flush_faces(const MeshSet& b, const MeshSet& a, double reach) {
    std::vector<FacePlane> host;
    for (const auto* m : a.meshes)
        for (const Face* f : m->faces)
            if (f->edge) {
                FacePlane p = face_plane(f);
                if (p.normal.length2() > 0) host.push_back(p);
            }
    // At each corner of b the planes of its faces: those that lie in a face of a move out, the
    // others stay where they are, so that every face keeps its plane (a prism grows along its
    // edges). A corner whose planes cannot all be kept so leaves b as it is.
    struct Plane {
        Vec3 normal;
        double move;
    };
    std::vector<std::vector<Plane>> planes(b.vertex_storage.size());
    bool any = false;
    const auto add = [](std::vector<Plane>& list, const Vec3& n, double move) {
        for (Plane& p : list)
            if (carve::geom::dot(p.normal, n) > 1 - 1e-9) {
                p.move = std::max(p.move, move);
                return;
            }
        list.push_back({n, move});
    };
    for (const auto* m : b.meshes)
        for (const Face* f : m->faces) {
            if (!f->edge) continue;
            const FacePlane p = face_plane(f);
            if (p.normal.length2() == 0) continue;
            const bool in_host_face = std::any_of(host.begin(), host.end(), [&](const FacePlane& h) {
                if (carve::geom::dot(h.normal, p.normal) < 1 - 1e-6) return false;
                for (int k = 0; k < 3; ++k)
                    if (std::fabs(h.box.pos[k] - p.box.pos[k]) > h.box.extent[k] + p.box.extent[k] + flush)
                        return false;
                const auto* e = f->edge;
                std::size_t guard = f->nVertices();
                do {
                    if (std::fabs(carve::geom::dot(h.normal, e->vert->v) - h.offset) > flush) return false;
                    e = e->next;
                } while (e && e != f->edge && --guard > 0);
                return true;
            });
            any = any || in_host_face;
            const auto* e = f->edge;
            std::size_t guard = f->nVertices();
            do {
                add(planes[static_cast<std::size_t>(e->vert - b.vertex_storage.data())], p.normal,
                    in_host_face ? reach : 0.0);
                e = e->next;
            } while (e && e != f->edge && --guard > 0);
        }
    if (!any) return nullptr;
    MeshPtr moved(b.clone());
    for (std::size_t i = 0; i < moved->vertex_storage.size(); ++i) {
        const auto& list = planes[i];
        if (std::none_of(list.begin(), list.end(), [](const Plane& p) { return p.move > 0; })) continue;
        // The least move with n . d = move for every plane: from the independent planes (at most
        // three), checked against all.
        std::vector<const Plane*> basis;
        std::vector<Vec3> ortho;
        for (const Plane& p : list) {
            Vec3 r = p.normal;
            for (const Vec3& o : ortho) r -= o * carve::geom::dot(r, o);
            if (r.length() < 1e-6) continue;
            basis.push_back(&p);
            ortho.push_back(r.normalized());
        }
        const std::size_t k = basis.size();
        double g[3][3] = {}, y[3] = {};
        for (std::size_t r = 0; r < k; ++r) {
            for (std::size_t c = 0; c < k; ++c)
                g[r][c] = carve::geom::dot(basis[r]->normal, basis[c]->normal);
            y[r] = basis[r]->move;
        }
        // Gauss-Jordan on the Gram matrix of independent normals (positive definite).
        for (std::size_t c = 0; c < k; ++c) {
            const double pivot = g[c][c];
            if (std::fabs(pivot) < 1e-12) return nullptr;
            for (std::size_t r = 0; r < k; ++r) {
                if (r == c) continue;
                const double f = g[r][c] / pivot;
                for (std::size_t j = 0; j < k; ++j) g[r][j] -= f * g[c][j];
                y[r] -= f * y[c];
            }
        }
        Vec3 d = carve::geom::VECTOR(0, 0, 0);
        for (std::size_t r = 0; r < k; ++r) d += basis[r]->normal * (y[r] / g[r][r]);
        for (const Plane& p : list)
            if (std::fabs(carve::geom::dot(p.normal, d) - p.move) > 1e-6 * reach) return nullptr;
        if (d.length() > 10 * reach) return nullptr;  // a sharp edge would reach far
        moved->vertex_storage[i].v += d;
    }
    for (auto* m : moved->meshes) m->recalc();
    if (!closed(*moved) || volume(*moved) <= 0) return nullptr;
    return moved;
}

bool closed(const MeshSet& set) {
    bool any = false;
    for (const auto* m : set.meshes) {
        if (!m->isClosed()) return false;
        any = any || !m->faces.empty();
    }
    return any;
}

double volume(const MeshSet& set) {
    if (set.vertex_storage.empty()) return 0;
    const Vec3 o = set.vertex_storage.front().v;
    std::vector<std::array<int, 3>> tris;
    indexed_triangles(set, tris);
    double v = 0;
    for (const auto& t : tris)
        v += det3(set.vertex_storage[t[0]].v - o, set.vertex_storage[t[1]].v - o,
                  set.vertex_storage[t[2]].v - o);
    return v / 6;
}

double orient_outward(MeshSet& set) {
    if (!closed(set)) return 0;
    const double v = volume(set);
    if (v >= 0) return v;
    for (auto* m : set.meshes) m->invert();
    return -v;
}

double determinant(const Matrix& m) {
    return det3(carve::geom::VECTOR(m._11, m._12, m._13), carve::geom::VECTOR(m._21, m._22, m._23),
                carve::geom::VECTOR(m._31, m._32, m._33));
}

void triangles(const MeshSet& set, std::vector<Triangle>& out) {
    std::vector<std::array<int, 3>> tris;
    indexed_triangles(set, tris);
    out.reserve(out.size() + tris.size());
    for (const auto& t : tris)
        out.push_back({set.vertex_storage[t[0]].v, set.vertex_storage[t[1]].v, set.vertex_storage[t[2]].v});
}

bool close_t_junctions(carve::input::PolyhedronData& data) {
    std::vector<std::vector<int>> faces;
    for (std::size_t at = 0; at < data.faceIndices.size();) {
        const int n = data.faceIndices[at];
        if (n < 3 || at + 1 + static_cast<std::size_t>(n) > data.faceIndices.size()) return false;
        faces.emplace_back(data.faceIndices.begin() + static_cast<std::ptrdiff_t>(at + 1),
                           data.faceIndices.begin() + static_cast<std::ptrdiff_t>(at + 1 + n));
        at += 1 + static_cast<std::size_t>(n);
    }
    const auto points = static_cast<int>(data.points.size());
    std::map<std::pair<int, int>, int> edges;  // directed edge, how often
    for (const auto& f : faces)
        for (std::size_t k = 0; k < f.size(); ++k) {
            if (f[k] < 0 || f[k] >= points) return false;
            ++edges[{f[k], f[(k + 1) % f.size()]}];
        }
    const auto open = [&edges](int u, int v) { return edges.find({v, u}) == edges.end(); };
    // The corners a split leaves on a neighbour's edge end open edges of their own.
    std::vector<int> ends;
    std::size_t open_edges = 0;
    for (const auto& [e, count] : edges)
        if (open(e.first, e.second)) {
            ++open_edges;
            ends.push_back(e.first);
            ends.push_back(e.second);
        }
    // A surface open for other reasons (a roof drawn as single faces) is left as it is.
    if (open_edges == 0 || open_edges > max_t_junction_edges) return false;
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    // The corners strictly inside the edge from u to v, in their order along it.
    const auto on_edge = [&](int u, int v) {
        std::vector<std::pair<double, int>> found;
        const Vec3 a = data.points[static_cast<std::size_t>(u)],
                   d = data.points[static_cast<std::size_t>(v)] - a;
        const double length = d.length();
        if (!(length > 2 * t_junction_tolerance)) return found;
        for (const int w : ends) {
            if (w == u || w == v) continue;
            const Vec3 p = data.points[static_cast<std::size_t>(w)] - a;
            const double along = carve::geom::dot(p, d) / length;
            if (!(along > t_junction_tolerance && along < length - t_junction_tolerance)) continue;
            if ((p - d * (along / length)).length() > t_junction_tolerance) continue;
            found.emplace_back(along, w);
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    bool changed = false;
    std::vector<int> indices;
    int count = 0;
    const auto add = [&](const std::vector<int>& f) {
        indices.push_back(static_cast<int>(f.size()));
        indices.insert(indices.end(), f.begin(), f.end());
        ++count;
    };
    for (const auto& f : faces) {
        std::vector<int> ring;
        int split_edges = 0, split_at = -1;
        for (std::size_t k = 0; k < f.size(); ++k) {
            const int u = f[k], v = f[(k + 1) % f.size()];
            ring.push_back(u);
            if (!open(u, v)) continue;
            const auto found = on_edge(u, v);
            if (found.empty()) continue;
            ++split_edges;
            split_at = static_cast<int>(k);
            for (const auto& [along, w] : found) ring.push_back(w);
        }
        if (split_edges == 0) {
            add(f);
            continue;
        }
        changed = true;
        if (f.size() != 3) {
            add(ring);  // a polygon keeps the corners on its sides
        } else if (split_edges == 1) {
            // A fan from the corner across from the split edge.
            const int apex = f[static_cast<std::size_t>((split_at + 2) % 3)];
            std::vector<int> chain(ring.begin(), ring.end());
            std::rotate(chain.begin(),
                        std::find(chain.begin(), chain.end(), f[static_cast<std::size_t>(split_at)]),
                        chain.end());
            chain.resize(chain.size() - 1);  // up to the far end of the split edge, without the apex
            for (std::size_t k = 0; k + 1 < chain.size(); ++k) add({chain[k], chain[k + 1], apex});
        } else {
            // A fan from the triangle's centre: no triangle of it lies along a side.
            Vec3 centre =
                (data.points[static_cast<std::size_t>(f[0])] + data.points[static_cast<std::size_t>(f[1])] +
                 data.points[static_cast<std::size_t>(f[2])]) /
                3.0;
            const int c = static_cast<int>(data.addVertex(centre));
            for (std::size_t k = 0; k < ring.size(); ++k) add({ring[k], ring[(k + 1) % ring.size()], c});
        }
    }
    if (!changed) return false;
    data.faceIndices = std::move(indices);
    data.faceCount = count;
    return true;
}

bool orient_faces(carve::input::PolyhedronData& data) {
    // Where each face's corners start in the index list.
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < data.faceIndices.size();) {
        const int n = data.faceIndices[at];
        if (n < 3 || at + 1 + static_cast<std::size_t>(n) > data.faceIndices.size()) return false;
        starts.push_back(at + 1);
        at += 1 + static_cast<std::size_t>(n);
    }
    const auto points = static_cast<int>(data.points.size());
    const auto corners = [&](std::size_t f) {
        return static_cast<std::size_t>(data.faceIndices[starts[f] - 1]);
    };
    const auto corner = [&](std::size_t f, std::size_t k) {
        return data.faceIndices[starts[f] + k % corners(f)];
    };
    // Each undirected edge: the faces along it and whether they walk it from its lower corner.
    std::map<std::pair<int, int>, std::vector<std::pair<std::size_t, bool>>> edges;
    for (std::size_t f = 0; f < starts.size(); ++f)
        for (std::size_t k = 0; k < corners(f); ++k) {
            const int u = corner(f, k), v = corner(f, k + 1);
            if (u < 0 || u >= points || v < 0 || v >= points || u == v) return false;
            edges[{std::min(u, v), std::max(u, v)}].emplace_back(f, u < v);
        }
    for (const auto& [e, along] : edges)
        if (along.size() != 2) return false;
    // Breadth first from the lowest face not yet reached: a neighbour walks the shared edge the
    // other way from the face it is reached from, once it is turned as needed.
    std::vector<int> turn(starts.size(), -1);  // -1 not reached, 0 kept, 1 turned
    std::vector<std::vector<std::size_t>> pieces;
    for (std::size_t seed = 0; seed < starts.size(); ++seed) {
        if (turn[seed] >= 0) continue;
        turn[seed] = 0;
        std::vector<std::size_t> piece{seed};
        for (std::size_t next = 0; next < piece.size(); ++next) {
            const std::size_t f = piece[next];
            for (std::size_t k = 0; k < corners(f); ++k) {
                const int u = corner(f, k), v = corner(f, k + 1);
                const auto& along = edges[{std::min(u, v), std::max(u, v)}];
                const auto& [g, g_forward] = along[0].first == f ? along[1] : along[0];
                const bool f_forward = (u < v) != (turn[f] == 1);
                const int wanted = g_forward == f_forward ? 1 : 0;
                if (g == f) return false;  // a face along one edge twice
                if (turn[g] < 0) {
                    turn[g] = wanted;
                    piece.push_back(g);
                } else if (turn[g] != wanted) {
                    return false;  // a one-sided surface: no winding agrees
                }
            }
        }
        pieces.push_back(std::move(piece));
    }
    bool changed = false;
    const auto flip = [&](std::size_t f) {
        std::reverse(data.faceIndices.begin() + static_cast<std::ptrdiff_t>(starts[f]),
                     data.faceIndices.begin() + static_cast<std::ptrdiff_t>(starts[f] + corners(f)));
    };
    for (const std::vector<std::size_t>& piece : pieces) {
        // Six times the volume the piece encloses as its faces now wind, fanned from each face's
        // first corner, near the piece (far coordinates would cost the digits).
        const Vec3 o = data.points[static_cast<std::size_t>(corner(piece.front(), 0))];
        const auto at = [&](std::size_t f, std::size_t k) {
            return data.points[static_cast<std::size_t>(corner(f, k))] - o;
        };
        double v = 0;
        for (const std::size_t f : piece) {
            const Vec3 a = at(f, 0);
            for (std::size_t k = 1; k + 1 < corners(f); ++k) {
                const double t = carve::geom::dot(a, carve::geom::cross(at(f, k), at(f, k + 1)));
                v += turn[f] == 1 ? -t : t;
            }
        }
        const bool inward = v < 0;
        for (const std::size_t f : piece)
            if ((turn[f] == 1) != inward) {
                flip(f);
                changed = true;
            }
    }
    return changed;
}

MeshPtr from_triangles(const std::vector<Vec3>& points, const std::vector<std::array<int, 3>>& faces) {
    if (faces.empty()) return nullptr;
    // Only the points the faces use go into the set.
    std::vector<int> remap(points.size(), -1);
    std::vector<Vec3> used;
    std::vector<int> indices;
    indices.reserve(faces.size() * 4);
    for (const auto& f : faces) {
        indices.push_back(3);
        for (int v : f) {
            if (v < 0 || static_cast<std::size_t>(v) >= points.size()) return nullptr;
            if (remap[v] < 0) {
                remap[v] = static_cast<int>(used.size());
                used.push_back(points[v]);
            }
            indices.push_back(remap[v]);
        }
    }
    try {
        return std::make_shared<MeshSet>(used, faces.size(), indices);
    } catch (...) {
        return nullptr;
    }
}

MeshPtr transformed(const MeshSet& set, const Matrix& m) {
    MeshPtr copy(set.clone());
    for (auto& v : copy->vertex_storage) v.v = m * v.v;
    for (auto* mesh : copy->meshes) mesh->recalc();
    if (determinant(m) < 0)
        for (auto* mesh : copy->meshes) mesh->invert();
    return copy;
}

std::optional<MeshPtr> clip(const MeshSet& set, const Vec3& normal, double d) {
    const bool solid = closed(set);
    std::vector<Vec3> pts;
    std::vector<double> dist;
    pts.reserve(set.vertex_storage.size());
    for (const auto& v : set.vertex_storage) {
        pts.push_back(v.v);
        const double s = carve::geom::dot(normal, v.v) - d;
        dist.push_back(std::fabs(s) < on_plane ? 0.0 : s);
    }
    std::vector<std::array<int, 3>> tris;
    indexed_triangles(set, tris);

    // A crossed edge gets one point, computed from its lower end so that both faces agree.
    std::map<std::pair<int, int>, int> cut_points;
    const auto cut = [&](int i, int j) {
        if (i > j) std::swap(i, j);
        const auto [it, fresh] = cut_points.emplace(std::make_pair(i, j), static_cast<int>(pts.size()));
        if (fresh) {
            const double t = dist[i] / (dist[i] - dist[j]);
            pts.push_back(pts[i] + (pts[j] - pts[i]) * t);
            dist.push_back(0);
        }
        return it->second;
    };
    std::vector<std::array<int, 3>> kept;
    for (const auto& t : tris) {
        bool positive = false, negative = false;
        for (int v : t) {
            positive = positive || dist[v] > 0;
            negative = negative || dist[v] < 0;
        }
        if (!negative) {
            if (!positive) {
                // A face in the plane stays when it bounds the kept side.
                const Vec3 n = carve::geom::cross(pts[t[1]] - pts[t[0]], pts[t[2]] - pts[t[0]]);
                if (carve::geom::dot(n, normal) >= 0) continue;
            }
            kept.push_back(t);
            continue;
        }
        if (!positive) continue;
        std::vector<int> poly;
        for (int k = 0; k < 3; ++k) {
            const int i = t[k], j = t[(k + 1) % 3];
            if (dist[i] >= 0) poly.push_back(i);
            if ((dist[i] > 0 && dist[j] < 0) || (dist[i] < 0 && dist[j] > 0)) poly.push_back(cut(i, j));
        }
        for (std::size_t k = 1; k + 1 < poly.size(); ++k)
            if (poly[0] != poly[k] && poly[k] != poly[k + 1] && poly[0] != poly[k + 1])
                kept.push_back({poly[0], poly[k], poly[k + 1]});
    }
    if (kept.empty()) return MeshPtr();
    if (!solid) {
        MeshPtr open = from_triangles(pts, kept);
        if (!open) return std::nullopt;
        return open;
    }

    // The edges that lost their other side lie in the plane; reversed, they bound the caps.
    std::map<std::pair<int, int>, int> edges;
    for (const auto& t : kept)
        for (int k = 0; k < 3; ++k) ++edges[{t[k], t[(k + 1) % 3]}];
    std::multimap<int, int> cap_edges;
    for (const auto& [e, count] : edges) {
        const auto back = edges.find({e.second, e.first});
        const int open = count - (back == edges.end() ? 0 : back->second);
        for (int i = 0; i < open; ++i) cap_edges.emplace(e.second, e.first);
    }
    std::vector<std::vector<int>> loops;
    while (!cap_edges.empty()) {
        std::vector<int> loop;
        auto it = cap_edges.begin();
        const int start = it->first;
        int at = start;
        for (;;) {
            if (it == cap_edges.end()) return std::nullopt;  // an open chain: not a manifold
            loop.push_back(at);
            at = it->second;
            cap_edges.erase(it);
            if (at == start) break;
            it = cap_edges.find(at);
        }
        if (loop.size() >= 3) loops.push_back(std::move(loop));
    }
    if (!loops.empty()) {
        // Plane axes with e1 x e2 = -normal: seen from outside the cap, outer loops run anticlockwise.
        Vec3 e1 = std::fabs(normal.x) < 0.9 ? carve::geom::VECTOR(1, 0, 0) : carve::geom::VECTOR(0, 1, 0);
        e1 = (e1 - normal * carve::geom::dot(e1, normal)).normalized();
        const Vec3 e2 = carve::geom::cross(-normal, e1);
        std::vector<std::vector<P2>> flat;
        for (const auto& loop : loops) {
            std::vector<P2> f;
            for (int v : loop)
                f.push_back(carve::geom::VECTOR(carve::geom::dot(pts[v], e1), carve::geom::dot(pts[v], e2)));
            flat.push_back(std::move(f));
        }
        if (!triangulate_loops(flat, loops, kept)) return std::nullopt;
    }
    MeshPtr result = from_triangles(pts, kept);
    if (!result || !closed(*result)) return std::nullopt;
    return result;
}

MeshPtr sweep(const std::vector<std::vector<P2>>& input, const std::vector<Matrix>& sections) {
    if (sections.size() < 2) return nullptr;
    std::vector<std::vector<P2>> loops;
    for (std::size_t i = 0; i < input.size(); ++i) {
        std::vector<P2> loop = input[i];
        // Outer loops anticlockwise, holes clockwise.
        if ((signed_area(loop) < 0) == (i == 0)) std::reverse(loop.begin(), loop.end());
        if (loop.size() >= 3 && signed_area(loop) != 0) loops.push_back(std::move(loop));
    }
    if (loops.empty() || signed_area(loops.front()) <= 0) return nullptr;
    std::vector<std::vector<int>> ids;
    std::size_t count = 0;
    for (const auto& loop : loops) {
        std::vector<int> id;
        for (std::size_t k = 0; k < loop.size(); ++k) id.push_back(static_cast<int>(count++));
        ids.push_back(std::move(id));
    }
    std::vector<Vec3> pts;
    for (const Matrix& s : sections)
        for (const auto& loop : loops)
            for (const P2& p : loop) pts.push_back(s * carve::geom::VECTOR(p.x, p.y, 0.0));
    std::vector<std::array<int, 3>> cap;
    if (!triangulate_loops(loops, ids, cap)) return nullptr;
    // Faces point out when the sweep runs along the polygon's normal; otherwise they are turned.
    const Matrix& s0 = sections.front();
    const Vec3 o0 = carve::geom::VECTOR(s0._41, s0._42, s0._43);
    const Matrix& s1 = sections[1];
    const Vec3 o1 = carve::geom::VECTOR(s1._41, s1._42, s1._43);
    const Vec3 u0 = carve::geom::VECTOR(s0._11, s0._12, s0._13),
               v0 = carve::geom::VECTOR(s0._21, s0._22, s0._23);
    const bool along = carve::geom::dot(o1 - o0, carve::geom::cross(u0, v0)) >= 0;
    const int n = static_cast<int>(count);
    const int last = n * static_cast<int>(sections.size() - 1);
    std::vector<std::array<int, 3>> faces;
    const auto add = [&faces, along](int a, int b, int c) {
        if (along)
            faces.push_back({a, b, c});
        else
            faces.push_back({a, c, b});
    };
    for (const auto& t : cap) {
        add(t[0] + last, t[1] + last, t[2] + last);
        add(t[0], t[2], t[1]);
    }
    for (std::size_t s = 0; s + 1 < sections.size(); ++s) {
        const int base = n * static_cast<int>(s);
        for (const auto& id : ids)
            for (std::size_t i = 0, m = id.size(); i < m; ++i) {
                const int a = base + id[i], b = base + id[(i + 1) % m];
                add(a, b, b + n);
                add(a, b + n, a + n);
            }
    }
    MeshPtr result = from_triangles(pts, faces);
    if (result) orient_outward(*result);
    return result;
}

MeshPtr prism(const std::vector<std::vector<P2>>& loops, const Matrix& frame, double z0, double z1) {
    return sweep(loops, {frame * Matrix::TRANS(0, 0, z0), frame * Matrix::TRANS(0, 0, z1)});
}

BooleanResult boolean(const MeshPtr& a, const MeshPtr& b, carve::csg::CSG::OP op, MeshPtr& out) {
    out.reset();
    if (!a || !b || !closed(*a) || !closed(*b)) return BooleanResult::failed;
    // Carve works best near the origin: far coordinates lose the digits its tests need.
    const Vec3 shift = a->getAABB().pos;
    const MeshPtr a0 = transformed(*a, Matrix::TRANS(-shift));
    const MeshPtr b0 = transformed(*b, Matrix::TRANS(-shift));
    const double va = orient_outward(*a0), vb = orient_outward(*b0);
    try {
        carve::csg::CSG csg;
        const std::unique_ptr<carve::csg::CSG::Collector> collector(
            carve::csg::makeCollector(op, a0.get(), b0.get()));
        if (!collector) return BooleanResult::failed;
        MeshPtr r(csg.compute(a0.get(), b0.get(), *collector, nullptr, carve::csg::CSG::CLASSIFY_EDGE));
        if (!r) return BooleanResult::failed;
        // Nothing left of a is only believable when b covers it; Carve also answers so when it fails.
        const auto covered = [&] {
            const auto ba = a0->getAABB(), bb = b0->getAABB();
            for (int k = 0; k < 3; ++k)
                if (ba.pos[k] - ba.extent[k] < bb.pos[k] - bb.extent[k] - 1e-9 ||
                    ba.pos[k] + ba.extent[k] > bb.pos[k] + bb.extent[k] + 1e-9)
                    return false;
            return vb >= va * (1 - 1e-9);
        };
        const auto empty = [&] {
            return op != carve::csg::CSG::A_MINUS_B || covered() ? BooleanResult::empty
                                                                 : BooleanResult::failed;
        };
        if (r->meshes.empty()) return empty();
        if (!closed(*r)) return BooleanResult::failed;
        const double vr = volume(*r);
        const double tol = 1e-6 * (std::fabs(va) + std::fabs(vb)) + 1e-12;
        bool plausible = vr > -tol;
        if (op == carve::csg::CSG::A_MINUS_B)
            plausible = plausible && vr <= va + tol && vr >= va - vb - tol;
        else if (op == carve::csg::CSG::INTERSECTION)
            plausible = plausible && vr <= std::min(va, vb) + tol;
        else if (op == carve::csg::CSG::UNION)
            plausible = plausible && vr >= std::max(va, vb) - tol && vr <= va + vb + tol;
        if (!plausible) return BooleanResult::failed;
        if (vr <= tol) return empty();
        out = transformed(*r, Matrix::TRANS(shift));
        return BooleanResult::ok;
    } catch (...) {
        return BooleanResult::failed;
    }
}

std::optional<std::vector<MeshPtr>> open_difference(const MeshSet& a, const MeshSet& b) {
    if (!closed(b)) return std::nullopt;
    const double sense = volume(b) < 0 ? -1.0 : 1.0;
    std::vector<Triangle> tris;
    triangles(b, tris);
    const auto box = b.getAABB();
    const double size = std::max({box.extent.x, box.extent.y, box.extent.z, 1e-6});
    const double tolerance = 1e-9 * size + on_plane;
    // The outward planes of b's faces, each once.
    std::vector<std::pair<Vec3, double>> planes;
    for (const Triangle& t : tris) {
        Vec3 n = carve::geom::cross(t[1] - t[0], t[2] - t[0]) * sense;
        const double length = n.length();
        if (!(length > 1e-12 * size * size)) continue;
        n = n / length;
        planes.emplace_back(n, carve::geom::dot(n, t[0]));
    }
    std::sort(planes.begin(), planes.end(), [](const auto& p, const auto& q) {
        if (p.first.x != q.first.x) return p.first.x < q.first.x;
        if (p.first.y != q.first.y) return p.first.y < q.first.y;
        if (p.first.z != q.first.z) return p.first.z < q.first.z;
        return p.second < q.second;
    });
    std::vector<std::pair<Vec3, double>> distinct;
    for (const auto& p : planes)
        if (std::none_of(distinct.begin(), distinct.end(), [&](const auto& q) {
                return (p.first - q.first).length() < 1e-9 && std::fabs(p.second - q.second) < tolerance;
            }))
            distinct.push_back(p);
    if (distinct.size() < 4) return std::nullopt;
    // Convex: every corner of b on the inner side of every plane.
    for (const auto& [n, d] : distinct)
        for (const auto& v : b.vertex_storage)
            if (carve::geom::dot(n, v.v) - d > tolerance) return std::nullopt;
    std::vector<MeshPtr> parts;
    MeshPtr rest(a.clone());
    for (const auto& [n, d] : distinct) {
        const std::optional<MeshPtr> outside = clip(*rest, n, d);
        if (!outside) return std::nullopt;
        if (*outside) parts.push_back(*outside);
        const std::optional<MeshPtr> inside = clip(*rest, -n, -d);
        if (!inside) return std::nullopt;
        rest = *inside;
        if (!rest) break;
    }
    return parts;
}

BooleanResult difference(const MeshPtr& a, const MeshPtr& b, MeshPtr& out) {
    if (!a || !b || !closed(*a) || !closed(*b)) return boolean(a, b, carve::csg::CSG::A_MINUS_B, out);
    const auto outward = [](const MeshPtr& m) {
        if (volume(*m) >= 0) return m;
        MeshPtr turned = transformed(*m, Matrix::IDENT());
        orient_outward(*turned);
        return turned;
    };
    if (const MeshPtr through = through_flush_faces(*outward(b), *outward(a), flush_reach)) {
        const BooleanResult r = boolean(a, through, carve::csg::CSG::A_MINUS_B, out);
        if (r != BooleanResult::failed) return r;
    }
    return boolean(a, b, carve::csg::CSG::A_MINUS_B, out);
}

}  // namespace ifc_sdk::mesh
