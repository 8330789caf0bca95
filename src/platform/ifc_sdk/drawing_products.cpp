// The products of a drawing pass: which representations a product draws, the cuts of its
// openings, and its triangles handed to the sink.

#include <ifcpp/IFC4/include/IfcBuildingElementPart.h>
#include <ifcpp/IFC4/include/IfcElementAssembly.h>
#include <ifcpp/IFC4/include/IfcRamp.h>
#include <ifcpp/IFC4/include/IfcRelFillsElement.h>
#include <ifcpp/IFC4/include/IfcRoof.h>
#include <ifcpp/IFC4/include/IfcSlab.h>
#include <ifcpp/IFC4/include/IfcStair.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "attribute_values.h"
#include "drawing.h"
#include "part_search.h"
#include "surface_triangles.h"

namespace ifc_sdk::detail {

namespace {

bool overlap(const carve::geom::aabb<3>& a, const carve::geom::aabb<3>& b) {
    for (int k = 0; k < 3; ++k)
        if (std::fabs(a.pos[k] - b.pos[k]) > a.extent[k] + b.extent[k] + 1e-9) return false;
    return true;
}

bool finite(const Matrix& m) {
    return std::all_of(std::begin(m.v), std::end(m.v), [](double v) { return std::isfinite(v); });
}

// The box of the corners lo and hi span, moved by the matrix.
carve::geom::aabb<3> moved_box(const Matrix& m, const Vec3& lo, const Vec3& hi) {
    std::vector<Vec3> corners;
    for (int c = 0; c < 8; ++c)
        corners.push_back(m *
                          carve::geom::VECTOR(c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z));
    return carve::geom::aabb<3>(corners.begin(), corners.end());
}

// The faces of the solids an element's openings were cut by: a face of the cut element lying on
// one of them (in its plane, within it, looking along it) is a face the opening made.
class CutFaces {
public:
    explicit CutFaces(const std::vector<MeshPtr>& cuts) {
        std::vector<mesh::Triangle> tris;
        for (const MeshPtr& c : cuts) {
            tris.clear();
            mesh::triangles(*c, tris);
            Cut cut{c->getAABB(), faces_.size(), faces_.size()};
            for (const mesh::Triangle& t : tris) {
                const Vec3 n = carve::geom::cross(t[1] - t[0], t[2] - t[0]);
                if (!(n.length2() > 1e-24)) continue;
                faces_.push_back({t, n.normalized(), carve::geom::aabb<3>(t.begin(), t.end())});
            }
            cut.end = faces_.size();
            if (cut.end > cut.begin) cuts_.push_back(cut);
        }
    }

    bool made(const mesh::Triangle& t) const {
        if (faces_.empty()) return false;
        Vec3 n = carve::geom::cross(t[1] - t[0], t[2] - t[0]);
        if (!(n.length2() > 1e-24)) return false;
        n.normalize();
        const Vec3 c = (t[0] + t[1] + t[2]) / 3;
        // Corners lie on a grid of a millionth of the unit: well within this of the cut's planes.
        const double tol = 1e-5 + 1e-10 * c.length();
        const auto within = [&](const carve::geom::aabb<3>& box) {
            for (int k = 0; k < 3; ++k)
                if (std::fabs(c[k] - box.pos[k]) > box.extent[k] + tol) return false;
            return true;
        };
        for (const Cut& cut : cuts_)
            if (within(cut.box))
                for (std::size_t i = cut.begin; i < cut.end; ++i)
                    if (on(faces_[i], n, c, tol)) return true;
        return false;
    }

private:
    struct Face {
        mesh::Triangle corner;
        Vec3 normal;
        carve::geom::aabb<3> box;
    };
    struct Cut {
        carve::geom::aabb<3> box;
        std::size_t begin, end;  // its faces
    };

    // Whether the centre c of a triangle looking along n lies on the face.
    static bool on(const Face& f, const Vec3& n, const Vec3& c, double tol) {
        if (std::fabs(carve::geom::dot(n, f.normal)) < 1 - 1e-6) return false;
        for (int k = 0; k < 3; ++k)
            if (std::fabs(c[k] - f.box.pos[k]) > f.box.extent[k] + tol) return false;
        if (std::fabs(carve::geom::dot(f.normal, c - f.corner[0])) > tol) return false;
        // Within the face: the centre's barycentric coordinates, from the face's plane.
        const Vec3 u = f.corner[1] - f.corner[0], v = f.corner[2] - f.corner[0], w = c - f.corner[0];
        const double uu = carve::geom::dot(u, u), uv = carve::geom::dot(u, v), vv = carve::geom::dot(v, v);
        const double wu = carve::geom::dot(w, u), wv = carve::geom::dot(w, v);
        const double det = uu * vv - uv * uv;
        if (!(det > 0)) return false;
        const double s = (vv * wu - uv * wv) / det, r = (uu * wv - uv * wu) / det;
        const double slack = tol / std::sqrt(std::max(uu, vv));
        return s >= -slack && r >= -slack && s + r <= 1 + slack;
    }

    std::vector<Face> faces_;
    std::vector<Cut> cuts_;
};

// What a look at another product's body gives (false when it fails): memory running out ends the
// conversion, any other failure is that product's to tell when it is drawn itself.
template <typename Look>
bool looked_at(Look&& look) {
    try {
        return look();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const OutOfMemoryException&) {
        throw std::bad_alloc();
    } catch (...) {
        return false;
    }
}

bool has_body(const IfcProduct& p) {
    static const char* const solid_types[] = {
        "SweptSolid", "AdvancedSweptSolid", "Brep",         "AdvancedBrep", "CSG",
        "Clipping",   "SurfaceModel",       "Tessellation", "SolidModel"};
    if (!p.m_Representation) return false;
    for (const auto& r : p.m_Representation->m_Representations) {
        if (!r) continue;
        if (r->m_RepresentationIdentifier) {
            if (same_name(to_utf8(r->m_RepresentationIdentifier->m_value), "Body")) return true;
            continue;
        }
        const std::string type = label(r->m_RepresentationType);
        if (std::any_of(std::begin(solid_types), std::end(solid_types),
                        [&](const char* t) { return same_name(type, t); }))
            return true;
    }
    return false;
}

}  // namespace

bool three_dimensional(const shared_ptr<IfcRepresentationContext>& context) {
    auto c = dynamic_pointer_cast<IfcGeometricRepresentationContext>(context);
    for (int depth = 0; c && depth < 8; ++depth) {
        if (c->m_CoordinateSpaceDimension) return c->m_CoordinateSpaceDimension->m_value == 3;
        const auto sub = dynamic_pointer_cast<IfcGeometricRepresentationSubContext>(c);
        if (!sub) return false;
        c = sub->m_ParentContext;
    }
    return false;
}

bool excluded_from_drawing(const shared_ptr<IfcProduct>& product) {
    // A space's body is the air of a room and virtual elements have no matter; openings are
    // cut from the elements they void.
    if (dynamic_pointer_cast<IfcFeatureElementSubtraction>(product)) return true;
    const std::string_view type = product->className();
    return type == "IfcSpace" || type == "IfcOpeningElement" || type == "IfcOpeningStandardCase" ||
           type == "IfcVirtualElement";
}

bool body_representation(const shared_ptr<IfcRepresentation>& r) {
    static const char* const other[] = {"Box",     "Axis",     "FootPrint", "Annotation", "Clearance",
                                        "Profile", "Lighting", "CoG",       "Reference"};
    if (!r->m_RepresentationIdentifier) return true;
    const std::string id = to_utf8(r->m_RepresentationIdentifier->m_value);
    return std::none_of(std::begin(other), std::end(other), [&](const char* o) { return same_name(id, o); });
}

void Drawing::product(const shared_ptr<IfcProduct>& p) {
    product_ = p.get();
    if (!soundness_.sound(p->m_ObjectPlacement)) {
        note(DrawNote::item_skipped, nullptr, "its placement is damaged: " + soundness_.reason());
        return;
    }
    std::unordered_set<const IfcObjectPlacement*> seen;
    for (shared_ptr<IfcObjectPlacement> at = p->m_ObjectPlacement; at && seen.insert(at.get()).second;) {
        if (dynamic_pointer_cast<IfcGridPlacement>(at)) {
            note(DrawNote::item_skipped, nullptr,
                 "it is placed on a grid (IfcGridPlacement), which the converter cannot follow");
            return;
        }
        const auto local = dynamic_pointer_cast<IfcLocalPlacement>(at);
        if (!local) break;
        at = local->m_PlacementRelTo;
    }
    // An element made up of parts that have bodies is drawn by its parts: a body of its own
    // besides theirs (a wall beside its layers, a roof beside its slabs) would stand a second
    // time where they do, over the openings that void the parts alone (parts_draw says which
    // parts make up an element).
    if (dynamic_pointer_cast<IfcElement>(p) && parts_draw(*p)) return;
    std::vector<ItemDrawing> items;
    if (!body_items(p, items)) return;
    style_unstyled_items(p, items);
    if (items.empty()) {
        if (has_body(*p)) note(DrawNote::no_geometry, nullptr, "it drew nothing");
        return;
    }
    const Matrix m = object_placement(p->m_ObjectPlacement);
    // A direction of no length (damage) leaves IFC++ no placement: not a number to write.
    if (!finite(m)) {
        note(DrawNote::item_skipped, nullptr, "its placement places it nowhere (a direction of no length)");
        return;
    }
    cut_openings(p, m, items);
    cut_loose_fillings(p, m, items);
    emit(m, items);
}

bool Drawing::body_items(const shared_ptr<IfcProduct>& p, std::vector<ItemDrawing>& items) {
    const auto& reps = p->m_Representation->m_Representations;
    // A product none of whose representations lies in the chosen contexts takes its body from a
    // three-dimensional "Body" representation of another context: exports that carry both a
    // "Design" and a "Model" context keep many bodies in the first.
    // An empty selection draws nothing.
    const bool any_selected =
        std::any_of(reps.begin(), reps.end(), [this](const auto& r) { return selected(r); });
    // Counted before anything is drawn: what mapped items expand to is known without building it.
    std::uint64_t expanded = 0;
    for (const auto& r : reps)
        if (any_selected ? selected(r) : !selection_.empty() && other_context_body(r))
            expanded += expanded_items(*r, max_expanded_items, 0);
    if (expanded > max_expanded_items) {
        note(DrawNote::item_skipped, nullptr,
             "its mapped items (IfcMappedItem) within mapped items expand to more than " +
                 std::to_string(max_expanded_items) + " items, more than the memory could hold");
        return false;
    }
    for (const auto& r : reps)
        if (any_selected ? selected(r) : !selection_.empty() && other_context_body(r))
            representation(r, Matrix::IDENT(), nullptr, 0, items);
    return true;
}

bool Drawing::draws_body(const IfcProduct& p) const {
    if (!p.m_Representation) return false;
    const auto& reps = p.m_Representation->m_Representations;
    return std::any_of(reps.begin(), reps.end(), [this](const auto& r) {
        return selected(r) || (!selection_.empty() && other_context_body(r));
    });
}

bool Drawing::parts_draw(const IfcObjectDefinition& whole) const {
    // Roofs, stairs, ramps, curtain walls and assemblies are drawn by their components where they
    // have any; another element by its layers (IfcBuildingElementPart), not by what is fixed to
    // it or lies in it (a fastener, a reinforcing bar).
    const auto parts = [](const IfcObjectDefinition* of) {
        std::vector<const IfcObjectDefinition*> out;
        const bool of_components = dynamic_cast<const IfcRoof*>(of) || dynamic_cast<const IfcStair*>(of) ||
                                   dynamic_cast<const IfcRamp*>(of) ||
                                   dynamic_cast<const IfcCurtainWall*>(of) ||
                                   dynamic_cast<const IfcElementAssembly*>(of);
        for (const auto& weak : of->m_IsDecomposedBy_inverse) {
            const auto rel = weak.lock();
            if (!rel) continue;
            for (const auto& object : rel->m_RelatedObjects) {
                const auto part = dynamic_pointer_cast<IfcElement>(object);
                if (!part || excluded_from_drawing(part)) continue;
                if (!of_components && !dynamic_pointer_cast<IfcBuildingElementPart>(part)) continue;
                out.push_back(part.get());
            }
        }
        return out;
    };
    return some_part_draws(
        &whole, 4, [](const IfcObjectDefinition* o) { return o->m_entity_id; }, parts,
        [this](const IfcObjectDefinition* part) {
            const auto* product = dynamic_cast<const IfcProduct*>(part);
            return product && draws_body(*product);
        });
}

void Drawing::cut_openings(const shared_ptr<IfcProduct>& p, const Matrix& product_matrix,
                           std::vector<ItemDrawing>& items) {
    const auto element = dynamic_pointer_cast<IfcElement>(p);
    if (!element) return;
    // The element's openings, and those of the elements it is part of (a roof of slabs, a stair
    // of flights, a wall of layers): the parts stand where the whole does and carry its cuts,
    // whether the whole has a body of its own or not. Each opening once.
    std::vector<shared_ptr<IfcFeatureElementSubtraction>> openings;
    const auto collect = [&openings](const IfcElement& e) {
        for (const auto& weak : e.m_HasOpenings_inverse)
            if (const auto rel = weak.lock();
                rel && rel->m_RelatedOpeningElement &&
                std::find(openings.begin(), openings.end(), rel->m_RelatedOpeningElement) == openings.end())
                openings.push_back(rel->m_RelatedOpeningElement);
    };
    collect(*element);
    const IfcObjectDefinition* part = element.get();
    for (int level = 0; level < 4 && part; ++level) {
        const IfcObjectDefinition* parent = nullptr;
        for (const auto& weak : part->m_Decomposes_inverse) {
            const auto rel = weak.lock();
            if (!rel) continue;
            const auto whole = dynamic_pointer_cast<IfcElement>(rel->m_RelatingObject);
            if (!whole) continue;
            collect(*whole);
            parent = whole.get();
            break;
        }
        part = parent;
    }
    if (openings.empty()) return;
    Matrix to_product;
    if (!invert(product_matrix, to_product)) {
        for (const auto& o : openings)
            note(DrawNote::cut_failed, o.get(), "the element's placement cannot be inverted");
        return;
    }
    bool open_host_told = false;
    for (const auto& opening : openings) {
        if (!opening->m_Representation) continue;
        if (!soundness_.sound(opening->m_ObjectPlacement) || !soundness_.sound(opening->m_Representation)) {
            note(DrawNote::cut_failed, opening.get(), "the opening is damaged");
            continue;
        }
        const Matrix relative =
            relative_placement(opening->m_ObjectPlacement, p->m_ObjectPlacement, to_product);
        if (!finite(relative)) {
            note(DrawNote::cut_failed, opening.get(),
                 "the opening's placement places it nowhere (a direction of no length)");
            continue;
        }
        std::vector<ItemDrawing> body;
        const auto& reps = opening->m_Representation->m_Representations;
        const bool any_selected =
            std::any_of(reps.begin(), reps.end(), [this](const auto& r) { return selected(r); });
        for (const auto& r : reps)
            if (r && (any_selected ? selected(r) : body_representation(r)))
                representation(r, relative, nullptr, 0, body);
        std::vector<MeshPtr> cutters;
        bool open_cutter = false;
        for (const ItemDrawing& d : body) {
            cutters.insert(cutters.end(), d.shape.closed.begin(), d.shape.closed.end());
            open_cutter = open_cutter || !d.shape.open.empty();
        }
        if (cutters.empty()) {
            if (open_cutter || !body.empty())
                note(DrawNote::cut_failed, opening.get(), "the opening's body is not a closed solid");
            continue;
        }
        cut_by(cutters, *opening, open_host_told, items);
    }
}

void Drawing::cut_by(const std::vector<MeshPtr>& cutters, const BuildingEntity& about, bool& open_host_told,
                     std::vector<ItemDrawing>& items) {
    bool failed = false;
    for (ItemDrawing& d : items) {
        std::vector<MeshPtr> kept;
        for (MeshPtr a : d.shape.closed) {
            bool gone = false;
            for (const MeshPtr& b : cutters) {
                if (!overlap(a->getAABB(), b->getAABB())) continue;
                MeshPtr r;
                // Faces of the opening in the host's faces (an opening exactly as deep as its
                // wall, a door on the wall's foot) are moved through them first.
                auto result = mesh::difference(a, b, r);
                MeshPtr used = b;
                if (result == mesh::BooleanResult::failed) {
                    // Should the cut still fail, half a millimetre more on every side.
                    const auto box = b->getAABB();
                    Vec3 s;
                    for (int k = 0; k < 3; ++k) s[k] = 1 + 5e-4 / std::max(box.extent[k], 1e-6);
                    const Matrix grow = Matrix::TRANS(box.pos) * Matrix::SCALE(s) * Matrix::TRANS(-box.pos);
                    used = mesh::transformed(*b, grow);
                    result = mesh::boolean(a, used, carve::csg::CSG::A_MINUS_B, r);
                }
                if (result == mesh::BooleanResult::failed) {
                    failed = true;
                } else if (result == mesh::BooleanResult::empty) {
                    gone = true;
                    break;
                } else {
                    a = r;
                    if (d.cuts.empty() || d.cuts.back() != used) d.cuts.push_back(used);
                }
            }
            if (!gone) kept.push_back(a);
        }
        d.shape.closed = std::move(kept);
        // A surface drawn as one sheet (a roof of one face) loses what lies inside a convex
        // opening; one not convex leaves it whole there.
        std::vector<MeshPtr> open;
        for (MeshPtr o : d.shape.open) {
            std::vector<MeshPtr> pieces{o};
            for (const MeshPtr& b : cutters) {
                std::vector<MeshPtr> next;
                for (const MeshPtr& piece : pieces) {
                    if (!overlap(piece->getAABB(), b->getAABB())) {
                        next.push_back(piece);
                        continue;
                    }
                    const auto outside = mesh::open_difference(*piece, *b);
                    if (!outside) {
                        if (!open_host_told)
                            note(DrawNote::cut_failed, &about,
                                 "the element's body is not a closed solid and the opening not convex");
                        open_host_told = true;
                        next.push_back(piece);
                        continue;
                    }
                    next.insert(next.end(), outside->begin(), outside->end());
                }
                pieces = std::move(next);
            }
            open.insert(open.end(), pieces.begin(), pieces.end());
        }
        d.shape.open = std::move(open);
    }
    if (failed) note(DrawNote::cut_failed, &about, "the cut failed; the element is drawn whole there");
}

const std::vector<Drawing::LooseFilling>& Drawing::loose_fillings() {
    if (loose_) return *loose_;
    loose_.emplace();
    // Their bodies are looked at while another product is drawn: what they say of themselves,
    // they say when they are drawn.
    struct Aside {
        Drawing& d;
        const IfcProduct* drawn;
        ~Aside() {
            d.quiet_ = false;
            d.product_ = drawn;
        }
    } aside{*this, product_};
    quiet_ = true;
    for (const auto& [handle, e] : model_.getMapIfcEntities()) {
        const auto p = dynamic_pointer_cast<IfcElement>(e);
        if (!p || !(dynamic_pointer_cast<IfcWindow>(p) || dynamic_pointer_cast<IfcDoor>(p)) ||
            !p->m_Representation || excluded_from_drawing(p))
            continue;
        const bool fills_a_cut =
            std::any_of(p->m_FillsVoids_inverse.begin(), p->m_FillsVoids_inverse.end(), [](const auto& weak) {
                const auto rel = weak.lock();
                return rel && rel->m_RelatingOpeningElement &&
                       rel->m_RelatingOpeningElement->m_VoidsElements_inverse.lock();
            });
        if (fills_a_cut || !soundness_.sound(p->m_ObjectPlacement) || !soundness_.sound(p->m_Representation))
            continue;
        product_ = p.get();
        std::vector<ItemDrawing> items;
        if (!looked_at([&] { return body_items(p, items); })) continue;
        LooseFilling f{p, {}, {}, {}, {}};
        for (const ItemDrawing& d : items) {
            for (const auto* list : {&d.shape.closed, &d.shape.open})
                for (const MeshPtr& m : *list) mesh::triangles(*m, f.triangles);
            f.triangles.insert(f.triangles.end(), d.shape.soup.begin(), d.shape.soup.end());
        }
        if (f.triangles.empty()) continue;
        f.lo = f.hi = f.triangles.front()[0];
        bool finite_corners = true;
        for (const mesh::Triangle& t : f.triangles)
            for (const Vec3& v : t) {
                finite_corners = finite_corners && std::isfinite(v.length2());
                for (int k = 0; k < 3; ++k) {
                    f.lo[k] = std::min(f.lo[k], v[k]);
                    f.hi[k] = std::max(f.hi[k], v[k]);
                }
            }
        const Matrix placed = object_placement(p->m_ObjectPlacement);
        if (!finite_corners || !finite(placed)) continue;
        f.world = moved_box(placed, f.lo, f.hi);
        loose_->push_back(std::move(f));
    }
    return *loose_;
}

namespace {

bool loose_filling_host(const IfcObjectDefinition* e) {
    return dynamic_cast<const IfcWall*>(e) || dynamic_cast<const IfcSlab*>(e) ||
           dynamic_cast<const IfcRoof*>(e);
}

}  // namespace

void Drawing::cut_loose_fillings(const shared_ptr<IfcProduct>& host, const Matrix& host_matrix,
                                 std::vector<ItemDrawing>& items) {
    if (loose_filling_host(host.get())) {
        loose_cuts(host, host_matrix, items, nullptr);
        return;
    }
    // A layer of a wall, slab or roof drawn by its layers (through layers of layers too) carries
    // the cuts found in the layers together.
    if (!dynamic_pointer_cast<IfcBuildingElementPart>(host)) return;
    shared_ptr<IfcElement> whole;
    const IfcObjectDefinition* part = host.get();
    for (int level = 0; level < 4 && part && !whole; ++level) {
        const IfcObjectDefinition* parent = nullptr;
        for (const auto& weak : part->m_Decomposes_inverse) {
            const auto rel = weak.lock();
            const auto e = rel ? dynamic_pointer_cast<IfcElement>(rel->m_RelatingObject) : nullptr;
            if (!e) continue;
            if (loose_filling_host(e.get()))
                whole = e;
            else if (dynamic_pointer_cast<IfcBuildingElementPart>(e))
                parent = e.get();
            break;
        }
        part = parent;
    }
    if (!whole || !parts_draw(*whole)) return;
    const std::vector<LooseCut>& cuts = layered_cuts(whole);
    if (cuts.empty()) return;
    Matrix to_host;
    if (!invert(host_matrix, to_host)) return;
    const Matrix from_whole = relative_placement(whole->m_ObjectPlacement, host->m_ObjectPlacement, to_host);
    if (!finite(from_whole)) return;
    bool open_host_told = false;
    for (const auto& [cutter, filling] : cuts)
        cut_by({mesh::transformed(*cutter, from_whole)}, *filling->product, open_host_told, items);
}

const std::vector<Drawing::LooseCut>& Drawing::layered_cuts(const shared_ptr<IfcElement>& whole) {
    if (const auto at = layered_cuts_.find(whole->m_entity_id); at != layered_cuts_.end()) return at->second;
    std::vector<LooseCut>& cuts = layered_cuts_[whole->m_entity_id];
    if (loose_fillings().empty()) return cuts;
    const Matrix whole_matrix = object_placement(whole->m_ObjectPlacement);
    Matrix to_whole;
    if (!finite(whole_matrix) || !invert(whole_matrix, to_whole)) return cuts;
    // The layers are drawn while one of them is: what they say of themselves, they say when they
    // are drawn.
    struct Aside {
        Drawing& d;
        const IfcProduct* drawn;
        bool quiet;
        ~Aside() {
            d.quiet_ = quiet;
            d.product_ = drawn;
        }
    } aside{*this, product_, quiet_};
    quiet_ = true;
    // The solids of all its layers, cut by their openings, in the element's coordinates.
    std::vector<ItemDrawing> layers(1);
    std::unordered_set<int> seen{whole->m_entity_id};
    std::vector<const IfcObjectDefinition*> level{whole.get()}, next;
    for (int step = 0; step < 4 && !level.empty(); ++step) {
        next.clear();
        for (const IfcObjectDefinition* of : level)
            for (const auto& weak : of->m_IsDecomposedBy_inverse) {
                const auto rel = weak.lock();
                if (!rel) continue;
                for (const auto& object : rel->m_RelatedObjects) {
                    const auto p = dynamic_pointer_cast<IfcBuildingElementPart>(object);
                    if (!p || excluded_from_drawing(p) || !seen.insert(p->m_entity_id).second) continue;
                    next.push_back(p.get());
                    if (!p->m_Representation || !soundness_.sound(p->m_ObjectPlacement) ||
                        !soundness_.sound(p->m_Representation))
                        continue;
                    product_ = p.get();
                    std::vector<ItemDrawing> items;
                    const Matrix m = object_placement(p->m_ObjectPlacement);
                    if (!looked_at([&] {
                            if (!finite(m) || !body_items(p, items)) return false;
                            cut_openings(p, m, items);
                            return true;
                        }))
                        continue;
                    const Matrix to_whole_of_part =
                        relative_placement(p->m_ObjectPlacement, whole->m_ObjectPlacement, to_whole);
                    if (!finite(to_whole_of_part)) continue;
                    for (const ItemDrawing& d : items)
                        for (const MeshPtr& solid : d.shape.closed)
                            layers.front().shape.closed.push_back(
                                mesh::transformed(*solid, to_whole_of_part));
                }
            }
        level.swap(next);
    }
    loose_cuts(whole, whole_matrix, layers, &cuts);
    return cuts;
}

void Drawing::loose_cuts(const shared_ptr<IfcProduct>& host, const Matrix& host_matrix,
                         std::vector<ItemDrawing>& items, std::vector<LooseCut>* found) {
    std::vector<MeshPtr> solids;
    for (const ItemDrawing& d : items)
        solids.insert(solids.end(), d.shape.closed.begin(), d.shape.closed.end());
    if (solids.empty() || loose_fillings().empty()) return;
    Matrix to_host;
    if (!invert(host_matrix, to_host)) return;
    carve::geom::aabb<3> host_box = solids.front()->getAABB();
    for (const MeshPtr& m : solids) host_box.unionAABB(m->getAABB());
    carve::geom::aabb<3> host_world = moved_box(host_matrix, host_box.min(), host_box.max());
    host_world.extent += carve::geom::VECTOR(0.01, 0.01, 0.01);
    // The triangles of each of the host's solids, once a filling comes near them.
    std::vector<std::vector<mesh::Triangle>> solid_triangles;
    // How many times the host's solids wind around the point: 1 inside, 0 outside.
    const auto inside = [&](const Vec3& p) {
        if (solid_triangles.empty())
            for (const MeshPtr& m : solids) mesh::triangles(*m, solid_triangles.emplace_back());
        double total = 0;
        for (const std::vector<mesh::Triangle>& tris : solid_triangles) {
            double w = 0;
            for (const mesh::Triangle& t : tris) {
                const Vec3 a = t[0] - p, b = t[1] - p, c = t[2] - p;
                const double la = a.length(), lb = b.length(), lc = c.length();
                w += 2 * std::atan2(carve::geom::dot(a, carve::geom::cross(b, c)),
                                    la * lb * lc + carve::geom::dot(a, b) * lc + carve::geom::dot(b, c) * la +
                                        carve::geom::dot(c, a) * lb);
            }
            total += std::fabs(w / (4 * M_PI));
        }
        return total > 0.5;
    };
    bool open_host_told = false;
    for (const LooseFilling& f : loose_fillings()) {
        if (!overlap(f.world, host_world)) continue;
        const Matrix to_filling_host =
            relative_placement(f.product->m_ObjectPlacement, host->m_ObjectPlacement, to_host);
        if (!finite(to_filling_host) || !overlap(moved_box(to_filling_host, f.lo, f.hi), host_box)) continue;
        // Through the host along the box's thinnest side (the depth of a window or door leaf),
        // which is clearly thinner than the others.
        const Vec3 extent = f.hi - f.lo;
        int t = 0;
        for (int k = 1; k < 3; ++k)
            if (extent[k] < extent[t]) t = k;
        const int a = (t + 1) % 3, b = (t + 2) % 3;
        if (!(extent[t] <= 0.8 * std::min(extent[a], extent[b]))) continue;
        // It stands wholly within the host where, at some depth of it, the middle and the
        // corners (a little inside) of its face lie inside the host's solids: a window against
        // a wall's face, on top of a parapet or in an opening of the wall does not.
        const double inset_a = std::min(0.1, 0.15 * extent[a]);
        const double inset_b = std::min(0.1, 0.15 * extent[b]);
        Vec3 middle;  // the middle of its face at the depth found within
        bool within = false;
        for (const double depth : {0.5, 0.25, 0.75}) {
            if (within) break;
            within = true;
            for (int c = 4; c >= 0 && within; --c) {
                Vec3 q;
                q[t] = f.lo[t] + depth * extent[t];
                q[a] = c == 4 ? f.lo[a] + extent[a] / 2 : c & 1 ? f.hi[a] - inset_a : f.lo[a] + inset_a;
                q[b] = c == 4 ? f.lo[b] + extent[b] / 2 : c & 2 ? f.hi[b] - inset_b : f.lo[b] + inset_b;
                if (c == 4) middle = q;
                within = inside(to_filling_host * q);
            }
        }
        if (!within) continue;
        // The host's faces before and behind that middle, along the depth: the nearest where the
        // host's solids end (layers that touch are passed through).
        Vec3 axis_t = carve::geom::VECTOR(0, 0, 0);
        axis_t[t] = 1;
        const Vec3 from = to_filling_host * middle;
        Vec3 along = to_filling_host * (middle + axis_t) - from;
        const double scale = along.length();
        if (!(scale > 0)) continue;
        along = along / scale;
        std::vector<double> crossings;
        for (const std::vector<mesh::Triangle>& tris : solid_triangles)
            for (const mesh::Triangle& tri : tris) {
                const Vec3 e1 = tri[1] - tri[0], e2 = tri[2] - tri[0];
                const Vec3 h = carve::geom::cross(along, e2);
                const double det = carve::geom::dot(e1, h);
                if (std::fabs(det) < 1e-15) continue;
                const Vec3 s0 = from - tri[0];
                const double u = carve::geom::dot(s0, h) / det;
                if (u < 0 || u > 1) continue;
                const Vec3 q = carve::geom::cross(s0, e1);
                const double v = carve::geom::dot(along, q) / det;
                if (v < 0 || u + v > 1) continue;
                crossings.push_back(carve::geom::dot(e2, q) / det);
            }
        std::sort(crossings.begin(), crossings.end());
        const auto face = [&](double sense) {
            double at = 0;
            for (std::size_t k = 0; k < crossings.size(); ++k) {
                const double s = sense > 0 ? crossings[k] : -crossings[crossings.size() - 1 - k];
                if (s <= at) continue;
                at = s;
                if (!inside(from + along * (sense * (s + 1e-4)))) break;
            }
            return sense * at / scale;  // in the filling's coordinates, from the middle
        };
        const double face_lo = middle[t] + face(-1), face_hi = middle[t] + face(1);
        // What of the filling lies between those faces (a millimetre inside) gives the cut its
        // width and height: a window's frame, not the casings and sills laid on the host's faces.
        const double cut_lo = face_lo + 1e-3 / scale, cut_hi = face_hi - 1e-3 / scale;
        bool any = false;
        Vec3 lo = f.lo, hi = f.hi;
        const auto take = [&](const Vec3& p) {
            for (const int k : {a, b}) {
                lo[k] = any ? std::min(lo[k], p[k]) : p[k];
                hi[k] = any ? std::max(hi[k], p[k]) : p[k];
            }
            any = true;
        };
        for (const mesh::Triangle& tri : f.triangles)
            for (int k = 0; k < 3; ++k) {
                const Vec3& p = tri[k];
                const Vec3& q = tri[(k + 1) % 3];
                if (p[t] >= cut_lo && p[t] <= cut_hi) take(p);
                for (const double plane : {cut_lo, cut_hi})
                    if ((p[t] - plane) * (q[t] - plane) < 0)
                        take(p + (q - p) * ((plane - p[t]) / (q[t] - p[t])));
            }
        if (!any || !(hi[a] - lo[a] > 1e-3) || !(hi[b] - lo[b] > 1e-3)) continue;
        // The cutter: that width and height, from face to face of the host and a centimetre on.
        const double margin = 0.01 / scale;
        Vec3 axis_a = carve::geom::VECTOR(0, 0, 0), axis_b = axis_a;
        axis_a[a] = 1, axis_b[b] = 1;
        Vec3 origin = carve::geom::VECTOR(0, 0, 0);
        origin[a] = lo[a], origin[b] = lo[b];
        const double width = hi[a] - lo[a], height = hi[b] - lo[b];
        const std::vector<std::vector<carve::geom2d::P2>> rectangle = {
            {carve::geom::VECTOR(0, 0), carve::geom::VECTOR(width, 0), carve::geom::VECTOR(width, height),
             carve::geom::VECTOR(0, height)}};
        const MeshPtr cutter =
            mesh::prism(rectangle, to_filling_host * frame_matrix(axis_a, axis_b, axis_t, origin),
                        face_lo - margin, face_hi + margin);
        if (!cutter) continue;
        cut_by({cutter}, *f.product, open_host_told, items);
        if (found) found->emplace_back(cutter, &f);
        solids.clear();
        solid_triangles.clear();
        for (const ItemDrawing& d : items)
            solids.insert(solids.end(), d.shape.closed.begin(), d.shape.closed.end());
        if (solids.empty()) return;
    }
}

void Drawing::emit(const Matrix& m, std::vector<ItemDrawing>& items) {
    const bool mirrored = mesh::determinant(m) < 0;
    const ObjectId product = id(product_);
    sink_.beginDrawable(product);
    std::size_t drawn = 0;
    std::vector<mesh::Triangle> tris;
    const auto draw = [&](const CutFaces* cut) {
        bool made = false;
        for (const mesh::Triangle& t : tris) {
            Point3d p[3];
            for (int k = 0; k < 3; ++k) {
                const Vec3 w = m * t[mirrored ? 2 - k : k];
                p[k] = {w.x, w.y, w.z};
            }
            const Vec3 n = carve::geom::cross(t[1] - t[0], t[2] - t[0]);
            if (!(n.length2() > 1e-24)) continue;  // no area: nothing to see, no direction
            if (cut && cut->made(t) != made) sink_.cutSurface(made = !made);
            sink_.polygon(3, p, nullptr);
            ++drawn;
        }
        if (made) sink_.cutSurface(false);
    };
    ObjectId open_representation;
    for (ItemDrawing& d : items) {
        if (d.representation != open_representation) {
            if (!open_representation.isNull()) sink_.endDrawable(open_representation);
            open_representation = d.representation;
            sink_.beginDrawable(open_representation);
        }
        sink_.itemStyle(d.style);
        sink_.openSurface(false);
        for (const MeshPtr& s : d.shape.closed) mesh::orient_outward(*s);
        // The solids (and the triangles of face sets too large to be told closed or open), then
        // the open surfaces, which the sink is told have no inside.
        tris.clear();
        mesh::surface_triangles(d.shape.closed, tris);
        const CutFaces cut(d.cuts);
        draw(&cut);
        tris.assign(d.shape.soup.begin(), d.shape.soup.end());
        draw(nullptr);
        if (d.shape.open.empty()) continue;
        tris.clear();
        mesh::surface_triangles(d.shape.open, tris);
        sink_.openSurface(true);
        draw(nullptr);
        sink_.openSurface(false);
    }
    if (!open_representation.isNull()) sink_.endDrawable(open_representation);
    sink_.endDrawable(product);
    if (drawn == 0 && has_body(*product_)) note(DrawNote::no_geometry, nullptr, "it drew nothing");
}

}  // namespace ifc_sdk::detail
