// The products of a drawing pass: which representations a product draws, the cuts of its
// openings, and its triangles handed to the sink.

#include <ifcpp/IFC4/include/IfcBuildingElementPart.h>
#include <ifcpp/IFC4/include/IfcElementAssembly.h>
#include <ifcpp/IFC4/include/IfcRamp.h>
#include <ifcpp/IFC4/include/IfcRoof.h>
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
        return;
    }
    for (const auto& r : reps)
        if (any_selected ? selected(r) : !selection_.empty() && other_context_body(r))
            representation(r, Matrix::IDENT(), nullptr, 0, items);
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
    emit(m, items);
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
                if (result == mesh::BooleanResult::failed) {
                    // Should the cut still fail, half a millimetre more on every side.
                    const auto box = b->getAABB();
                    Vec3 s;
                    for (int k = 0; k < 3; ++k) s[k] = 1 + 5e-4 / std::max(box.extent[k], 1e-6);
                    const Matrix grow = Matrix::TRANS(box.pos) * Matrix::SCALE(s) * Matrix::TRANS(-box.pos);
                    result = mesh::boolean(a, mesh::transformed(*b, grow), carve::csg::CSG::A_MINUS_B, r);
                }
                if (result == mesh::BooleanResult::failed) {
                    failed = true;
                } else if (result == mesh::BooleanResult::empty) {
                    gone = true;
                    break;
                } else {
                    a = r;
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

void Drawing::emit(const Matrix& m, std::vector<ItemDrawing>& items) {
    const bool mirrored = mesh::determinant(m) < 0;
    const ObjectId product = id(product_);
    sink_.beginDrawable(product);
    std::size_t drawn = 0;
    std::vector<mesh::Triangle> tris;
    const auto draw = [&]() {
        for (const mesh::Triangle& t : tris) {
            Point3d p[3];
            for (int k = 0; k < 3; ++k) {
                const Vec3 w = m * t[mirrored ? 2 - k : k];
                p[k] = {w.x, w.y, w.z};
            }
            const Vec3 n = carve::geom::cross(t[1] - t[0], t[2] - t[0]);
            if (!(n.length2() > 1e-24)) continue;  // no area: nothing to see, no direction
            sink_.polygon(3, p, nullptr);
            ++drawn;
        }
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
        tris.insert(tris.end(), d.shape.soup.begin(), d.shape.soup.end());
        draw();
        if (d.shape.open.empty()) continue;
        tris.clear();
        mesh::surface_triangles(d.shape.open, tris);
        sink_.openSurface(true);
        draw();
        sink_.openSurface(false);
    }
    if (!open_representation.isNull()) sink_.endDrawable(open_representation);
    sink_.endDrawable(product);
    if (drawn == 0 && has_body(*product_)) note(DrawNote::no_geometry, nullptr, "it drew nothing");
}

}  // namespace ifc_sdk::detail
