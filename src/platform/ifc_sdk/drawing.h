#pragma once
// One drawing pass over the products of a file: each product's body representations in the chosen
// contexts, their items turned into meshes (drawing_geometry.cpp), styled (styles.cpp), cut by the
// openings and handed to the sink (drawing_products.cpp).

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ifc_sdk/ifc_sdk.h"
#include "ifcpp_model.h"
#include "kit_text.h"
#include "mesh_ops.h"
#include "soundness.h"
#include "spline_patch.h"

class ItemShapeData;
class RepresentationConverter;

namespace ifc_sdk::detail {

struct StepIndex;

// A context of three dimensions; a sub-context has those of its parent.
bool three_dimensional(const shared_ptr<IfcRepresentationContext>& context);
// Spaces, openings and virtual elements: nothing of them is drawn.
bool excluded_from_drawing(const shared_ptr<IfcProduct>& product);
// Representations that are no body of their product: boxes, axes, outlines and clearances.
bool body_representation(const shared_ptr<IfcRepresentation>& r);

using mesh::Matrix;
using mesh::MeshPtr;
using mesh::Vec3;

// What an item gives: closed solids and open surfaces, in the coordinates of the frame it is
// asked in.
struct Shape {
    std::vector<MeshPtr> closed, open;
    // Triangles drawn as they are, in the order given, already facing out where they close: a
    // face set too large for Carve's meshes to be worth building (openings do not cut it).
    std::vector<mesh::Triangle> soup;
    bool empty() const { return closed.empty() && open.empty() && soup.empty(); }
    void add(const MeshPtr& m) {
        if (!m || m->meshes.empty()) return;
        (mesh::closed(*m) ? closed : open).push_back(m);
    }
    // What IFC++'s geometry made of an item.
    void take(ItemShapeData& data);
};

struct ItemDrawing {
    ObjectId item;
    ObjectId representation;
    SurfaceStyle style;
    Shape shape;  // in the product's coordinates
    // The solids the openings were cut by, in the product's coordinates: the faces of the shape
    // that lie on them are the reveals of the openings.
    std::vector<MeshPtr> cuts;
};

// An item the kit gives up on; the reason goes to the user.
struct Skip {
    std::string reason;
};

carve::geom::vector<3> column(const Matrix& m, int c);
Matrix frame_matrix(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& origin);
// The inverse of a placement: a rotation (possibly scaled or mirrored) and a move.
bool invert(const Matrix& m, Matrix& out);

class Drawing {
public:
    Drawing(const File& file, BuildingModel& model, const std::unordered_set<int>& selection,
            const StepIndex& index, DrawSink& sink);
    ~Drawing();
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    void product(const shared_ptr<IfcProduct>& product);

private:
    ObjectId id(const BuildingEntity* e) const { return e ? file_.id(e->m_entity_id) : ObjectId{}; }
    void note(DrawNote::Kind kind, const BuildingEntity* about, std::string reason) {
        if (quiet_) return;
        sink_.note(DrawNote{kind, id(product_), id(about), std::move(reason)});
    }
    bool selected(const shared_ptr<IfcRepresentation>& r) const {
        return r && r->m_ContextOfItems && selection_.count(r->m_ContextOfItems->m_entity_id) &&
               body_representation(r);
    }
    static bool other_context_body(const shared_ptr<IfcRepresentation>& r) {
        return r && r->m_RepresentationIdentifier &&
               same_name(to_utf8(r->m_RepresentationIdentifier->m_value), "Body") &&
               three_dimensional(r->m_ContextOfItems);
    }

    // The product has a representation that is drawn: one in the chosen contexts, or a body of
    // another context.
    bool draws_body(const IfcProduct& p) const;
    // Some element the whole is made up of (through parts of parts too, at most four steps away)
    // draws a body: a component of a roof, stair, ramp, curtain wall or assembly, a layer
    // (IfcBuildingElementPart) of another element.
    bool parts_draw(const IfcObjectDefinition& whole) const;
    // The items a representation draws with its mapped items expanded, at most `limit` + 1.
    std::uint64_t expanded_items(const IfcRepresentation& r, std::uint64_t limit, int depth);
    void representation(const shared_ptr<IfcRepresentation>& r, const Matrix& m, const SurfaceStyle* over,
                        int depth, std::vector<ItemDrawing>& out);
    void item(const shared_ptr<IfcRepresentationItem>& item, const Matrix& m, const SurfaceStyle* over,
              int depth, const ObjectId& representation, std::vector<ItemDrawing>& out);
    Shape geometry(const shared_ptr<IfcGeometricRepresentationItem>& item, int depth);
    Shape operand(const shared_ptr<IfcBooleanOperand>& operand, int depth);
    Shape boolean(const shared_ptr<IfcBooleanResult>& b, int depth);
    Shape half_space_difference(const Shape& first, const shared_ptr<IfcHalfSpaceSolid>& h);
    Shape faces(const std::vector<shared_ptr<IfcFace>>& faces, const BuildingEntity* owner);
    Shape face_set(const shared_ptr<IfcTessellatedFaceSet>& set);
    bool spline_patch(const IfcBSplineSurfaceWithKnots& s, mesh::SplinePatch& patch) const;
    Shape surface_sweep(const shared_ptr<IfcSurfaceCurveSweptAreaSolid>& s);
    bool loop(const shared_ptr<IfcLoop>& loop, std::vector<Vec3>& points);
    bool edge_points(const shared_ptr<IfcOrientedEdge>& edge, std::vector<Vec3>& points);
    bool point(const shared_ptr<IfcPoint>& p, Vec3& out) const;
    Matrix placement(const shared_ptr<IfcAxis2Placement3D>& p) const;
    Matrix transformation(const IfcCartesianTransformationOperator3D& op) const;
    Matrix object_placement(const shared_ptr<IfcObjectPlacement>& p) const;
    std::vector<std::pair<const IfcObjectPlacement*, Matrix>> chain(
        const shared_ptr<IfcObjectPlacement>& p) const;
    Matrix relative_placement(const shared_ptr<IfcObjectPlacement>& p,
                              const shared_ptr<IfcObjectPlacement>& base, const Matrix& to_base) const;
    SurfaceStyle style_of(const IfcRepresentationItem& item) const;
    SurfaceStyle material_style(const std::vector<shared_ptr<IfcMaterial>>& materials) const;
    void style_unstyled_items(const shared_ptr<IfcProduct>& p, std::vector<ItemDrawing>& items) const;
    // The items the product's body representations draw, in the product's coordinates; false
    // (with a note) when its mapped items would expand to too many.
    bool body_items(const shared_ptr<IfcProduct>& product, std::vector<ItemDrawing>& items);
    void cut_openings(const shared_ptr<IfcProduct>& product, const Matrix& product_matrix,
                      std::vector<ItemDrawing>& items);
    // Cuts the solids of the items by the cutters, and their open surfaces by those that are
    // convex; notes on `about` what could not be cut.
    void cut_by(const std::vector<MeshPtr>& cutters, const BuildingEntity& about, bool& open_host_told,
                std::vector<ItemDrawing>& items);
    // A window or door that fills no opening which voids anything: its triangles and their box in
    // its own coordinates.
    struct LooseFilling {
        shared_ptr<IfcProduct> product;
        std::vector<mesh::Triangle> triangles;
        Vec3 lo, hi;
        carve::geom::aabb<3> world;  // the box where the filling stands, for a first look
    };
    const std::vector<LooseFilling>& loose_fillings();
    // Cuts a wall, slab or roof where such a window or door stands wholly within it, and the
    // layers (IfcBuildingElementPart) of one that is drawn by them where it stands within them.
    void cut_loose_fillings(const shared_ptr<IfcProduct>& host, const Matrix& to_host,
                            std::vector<ItemDrawing>& items);
    // A cut of such a window or door: its cutter and the filling it is for.
    using LooseCut = std::pair<MeshPtr, const LooseFilling*>;
    // Finds the cuts of the windows and doors standing wholly within the solids of the items (in
    // the host's coordinates) and cuts the items by each as it is found; `found` receives them.
    void loose_cuts(const shared_ptr<IfcProduct>& host, const Matrix& host_matrix,
                    std::vector<ItemDrawing>& items, std::vector<LooseCut>* found);
    // The cuts of a wall, slab or roof drawn by its layers, found in the layers together (a window
    // stands across several), in the element's coordinates.
    const std::vector<LooseCut>& layered_cuts(const shared_ptr<IfcElement>& whole);
    void emit(const Matrix& m, std::vector<ItemDrawing>& items);

    const File& file_;
    const std::unordered_set<int>& selection_;
    Soundness soundness_;
    DrawSink& sink_;
    shared_ptr<UnitConverter> units_;
    double length_ = 1.0;
    shared_ptr<RepresentationConverter> converter_;
    const IfcProduct* product_ = nullptr;
    const BuildingModel& model_;
    // While the bodies of other products are looked at: their notes are theirs to give.
    bool quiet_ = false;
    std::optional<std::vector<LooseFilling>> loose_;
    // The cuts of layered elements, by the element's entity (looked up, never walked in order).
    std::unordered_map<int, std::vector<LooseCut>> layered_cuts_;
    // Expanded item counts of representations met (looked up, never walked in order).
    std::unordered_map<const IfcRepresentation*, std::uint64_t> expanded_;
};

// Items a product may draw with its mapped items expanded: mapped items within mapped items
// multiply, and a small file could ask for more than any memory holds.
inline constexpr std::uint64_t max_expanded_items = 200000;

}  // namespace ifc_sdk::detail
