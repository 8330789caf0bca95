// Styles: surface styles, materials, and the styles of a product's unstyled items.

#include "styles.h"

#include <ifcpp/IFC4/include/IfcColourRgbList.h>
#include <ifcpp/IFC4/include/IfcIndexedColourMap.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "attribute_values.h"
#include "drawing.h"

namespace ifc_sdk {

bool glass_named(const std::string& name) {
    std::string l = name;
    for (char& c : l)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const char* word : {"glas", "glaz", "verre", "vitrage", "vetro", "vetri", "vetrat", "vidrio",
                             "vidro", "szk\xC5\x82", "szkl"})
        if (l.find(word) != std::string::npos) return true;
    return false;
}

}  // namespace ifc_sdk

namespace ifc_sdk::detail {

namespace {

// A pane: thin in one direction, wide in the others (frame profiles are long in one direction only).
bool plate_like(const Shape& shape) {
    bool any = false;
    Vec3 lo, hi;
    for (const auto* list : {&shape.closed, &shape.open})
        for (const MeshPtr& m : *list)
            for (const auto& v : m->vertex_storage) {
                for (int k = 0; k < 3; ++k) {
                    lo[k] = any ? std::min(lo[k], v.v[k]) : v.v[k];
                    hi[k] = any ? std::max(hi[k], v.v[k]) : v.v[k];
                }
                any = true;
            }
    for (const mesh::Triangle& t : shape.soup)
        for (const Vec3& v : t) {
            for (int k = 0; k < 3; ++k) {
                lo[k] = any ? std::min(lo[k], v[k]) : v[k];
                hi[k] = any ? std::max(hi[k], v[k]) : v[k];
            }
            any = true;
        }
    if (!any) return false;
    double e[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    std::sort(std::begin(e), std::end(e));
    return e[0] <= 0.06 && e[1] >= 0.15 && e[1] >= 4 * e[0];
}

}  // namespace

SurfaceStyle surface_style(const shared_ptr<IfcSurfaceStyle>& s, const File& file) {
    SurfaceStyle out;
    out.present = true;
    out.name = label(s->m_Name);
    out.id = file.id(s->m_entity_id);
    const auto rgb = [](const shared_ptr<IfcColourRgb>& c, double to[3]) {
        if (!c || !c->m_Red || !c->m_Green || !c->m_Blue) return false;
        to[0] = std::clamp(c->m_Red->m_value, 0.0, 1.0);
        to[1] = std::clamp(c->m_Green->m_value, 0.0, 1.0);
        to[2] = std::clamp(c->m_Blue->m_value, 0.0, 1.0);
        return true;
    };
    bool shaded = false;
    for (const auto& element : s->m_Styles) {
        // A diffuse reflectance is stated as the lighting's diffuse reflection colour, or as the
        // rendering's diffuse colour when that is a colour. A diffuse factor only scales the
        // surface colour, which is what a viewer paints (white for most walls of an export):
        // that is no measured reflectance.
        if (const auto lighting = dynamic_pointer_cast<IfcSurfaceStyleLighting>(element)) {
            if (rgb(lighting->m_DiffuseReflectionColour, out.reflectance)) out.has_reflectance = true;
            continue;
        }
        const auto shading = dynamic_pointer_cast<IfcSurfaceStyleShading>(element);
        if (!shading || shaded) continue;
        shaded = true;
        out.has_colour = rgb(shading->m_SurfaceColour, out.colour) || out.has_colour;
        if (shading->m_Transparency)
            out.transparency = std::clamp(shading->m_Transparency->m_value, 0.0, 1.0);
        if (const auto rendering = dynamic_pointer_cast<IfcSurfaceStyleRendering>(shading);
            rendering && !out.has_reflectance)
            if (rgb(dynamic_pointer_cast<IfcColourRgb>(rendering->m_DiffuseColour), out.reflectance))
                out.has_reflectance = true;
    }
    return out;
}

std::optional<SurfaceStyle> styled_item_style(const IfcStyledItem& styled, const File& file) {
    for (const auto& assignment : styled.m_Styles) {
        if (const auto s = dynamic_pointer_cast<IfcSurfaceStyle>(assignment)) return surface_style(s, file);
        if (const auto psa = dynamic_pointer_cast<IfcPresentationStyleAssignment>(assignment))
            for (const auto& st : psa->m_Styles)
                if (const auto s = dynamic_pointer_cast<IfcSurfaceStyle>(st)) return surface_style(s, file);
    }
    return std::nullopt;
}

SurfaceStyle Drawing::style_of(const IfcRepresentationItem& item) const {
    for (const auto& weak : item.m_StyledByItem_inverse) {
        const shared_ptr<IfcStyledItem> styled = weak.lock();
        if (!styled) continue;
        if (auto s = styled_item_style(*styled, file_)) return *s;
    }
    // A face set without a style whose colour map lets light through (IFC4 exports colour face
    // sets so): its opacity says what a style's transparency would, its first colour the tint.
    // An opaque colour map leaves the item to take its material's style.
    if (const auto* set = dynamic_cast<const IfcTessellatedFaceSet*>(&item))
        for (const auto& weak : set->m_HasColours_inverse) {
            const auto map = weak.lock();
            if (!map || !map->m_Opacity || !std::isfinite(map->m_Opacity->m_value) ||
                !(map->m_Opacity->m_value < 1))
                continue;
            SurfaceStyle out;
            out.present = true;
            out.id = file_.id(map->m_entity_id);
            out.transparency = std::clamp(1 - map->m_Opacity->m_value, 0.0, 1.0);
            if (map->m_Colours && !map->m_Colours->m_ColourList.empty()) {
                const auto& first = map->m_Colours->m_ColourList.front();
                out.has_colour = first.size() == 3 &&
                                 std::all_of(first.begin(), first.end(),
                                             [](const auto& c) { return c && std::isfinite(c->m_value); });
                for (int k = 0; k < 3 && out.has_colour; ++k)
                    out.colour[k] = std::clamp(first[static_cast<std::size_t>(k)]->m_value, 0.0, 1.0);
            }
            return out;
        }
    return {};
}

std::vector<shared_ptr<IfcMaterial>> materials_of(const IfcObjectDefinition& object) {
    std::vector<shared_ptr<IfcMaterial>> out;
    const auto add = [&out](const shared_ptr<IfcMaterial>& m) {
        if (m) out.push_back(m);
    };
    for (const auto& weak : object.m_HasAssociations_inverse) {
        const auto rel = dynamic_pointer_cast<IfcRelAssociatesMaterial>(weak.lock());
        if (!rel || !rel->m_RelatingMaterial) continue;
        const auto& sel = rel->m_RelatingMaterial;
        if (const auto m = dynamic_pointer_cast<IfcMaterial>(sel)) add(m);
        shared_ptr<IfcMaterialLayerSet> layers = dynamic_pointer_cast<IfcMaterialLayerSet>(sel);
        if (const auto u = dynamic_pointer_cast<IfcMaterialLayerSetUsage>(sel)) layers = u->m_ForLayerSet;
        if (layers)
            for (const auto& l : layers->m_MaterialLayers)
                if (l) add(l->m_Material);
        if (const auto l = dynamic_pointer_cast<IfcMaterialLayer>(sel)) add(l->m_Material);
        if (const auto list = dynamic_pointer_cast<IfcMaterialList>(sel))
            for (const auto& m : list->m_Materials) add(m);
        if (const auto set = dynamic_pointer_cast<IfcMaterialConstituentSet>(sel))
            for (const auto& c : set->m_MaterialConstituents)
                if (c) add(c->m_Material);
        shared_ptr<IfcMaterialProfileSet> profiles = dynamic_pointer_cast<IfcMaterialProfileSet>(sel);
        if (const auto u = dynamic_pointer_cast<IfcMaterialProfileSetUsage>(sel))
            profiles = u->m_ForProfileSet;
        if (profiles)
            for (const auto& p : profiles->m_MaterialProfiles)
                if (p) add(p->m_Material);
    }
    return out;
}

std::vector<shared_ptr<IfcMaterial>> product_materials(const IfcObject& object) {
    std::vector<shared_ptr<IfcMaterial>> out = materials_of(object);
    if (!out.empty()) return out;
    for (const auto& weak : object.m_IsTypedBy_inverse)
        if (const auto rel = weak.lock(); rel && rel->m_RelatingType)
            return materials_of(*rel->m_RelatingType);
    return out;
}

SurfaceStyle Drawing::material_style(const std::vector<shared_ptr<IfcMaterial>>& materials) const {
    for (const auto& material : materials)
        for (const auto& weak : material->m_HasRepresentation_inverse) {
            const auto rep = weak.lock();
            if (!rep) continue;
            for (const auto& r : rep->m_Representations)
                if (const auto styled_rep = dynamic_pointer_cast<IfcStyledRepresentation>(r))
                    for (const auto& i : styled_rep->m_Items)
                        if (const auto styled = dynamic_pointer_cast<IfcStyledItem>(i))
                            if (auto s = styled_item_style(*styled, file_)) return *s;
        }
    return {};
}

// Items without a style of their own take the style of the product's material. A window, door or
// plate made of glass and other materials (a material list: "Glass" beside "Aluminium") has its
// panes in glass and the rest in the first other material. A window that names no material at
// all (a skylight exported as bare shells) has its panes told by their shape alone; a door's leaf
// is as thin and flat as a pane, so a door is not told so.
void Drawing::style_unstyled_items(const shared_ptr<IfcProduct>& p, std::vector<ItemDrawing>& items) const {
    if (std::all_of(items.begin(), items.end(), [](const ItemDrawing& d) { return d.style.present; })) return;
    const bool glazed_kind = dynamic_pointer_cast<IfcWindow>(p) || dynamic_pointer_cast<IfcDoor>(p) ||
                             dynamic_pointer_cast<IfcPlate>(p) || dynamic_pointer_cast<IfcCurtainWall>(p);
    const std::vector<shared_ptr<IfcMaterial>> materials = product_materials(*p);
    shared_ptr<IfcMaterial> glass;
    std::vector<shared_ptr<IfcMaterial>> others;
    for (const auto& m : materials) {
        if (glass_named(label(m->m_Name)))
            glass = glass ? glass : m;
        else
            others.push_back(m);
    }
    const bool mixed = glazed_kind && glass && !others.empty();
    const bool by_shape = materials.empty() && dynamic_pointer_cast<IfcWindow>(p);
    if (mixed || by_shape) {
        // One item may hold panes and frame together (a surface model of several shells): each
        // shell is then told apart on its own.
        std::vector<ItemDrawing> split;
        for (ItemDrawing& d : items) {
            const std::size_t sets = d.shape.closed.size() + d.shape.open.size();
            if (d.style.present || sets < 2 || plate_like(d.shape)) {
                split.push_back(std::move(d));
                continue;
            }
            ItemDrawing panes{d.item, d.representation, d.style, {}, {}},
                other{d.item, d.representation, d.style, {}, {}};
            for (const auto* list : {&d.shape.closed, &d.shape.open})
                for (const MeshPtr& m : *list) {
                    Shape one;
                    one.add(m);
                    ItemDrawing& into = plate_like(one) ? panes : other;
                    (list == &d.shape.closed ? into.shape.closed : into.shape.open).push_back(m);
                }
            other.shape.soup = std::move(d.shape.soup);
            if (!other.shape.empty()) split.push_back(std::move(other));
            if (!panes.shape.empty()) split.push_back(std::move(panes));
        }
        items = std::move(split);
    }
    std::optional<SurfaceStyle> whole, pane, rest;
    for (ItemDrawing& d : items) {
        if (d.style.present) continue;
        if (by_shape) {
            d.style.pane = plate_like(d.shape);
        } else if (!mixed) {
            if (!whole) {
                whole = material_style(materials);
                // A pane of glass (or a glass wall, roof or railing) whose material's style gives a
                // tint and no transparency is still made of glass; the converter decides by the
                // product's kind whether that makes it glazing.
                if (whole->present && glass && others.empty()) whole->material = label(glass->m_Name);
            }
            d.style = *whole;
        } else if (plate_like(d.shape)) {
            if (!pane) {
                pane = material_style({glass});
                pane->present = true;
                pane->material = label(glass->m_Name);
            }
            d.style = *pane;
        } else {
            if (!rest) rest = material_style(others);
            d.style = *rest;
        }
    }
}

}  // namespace ifc_sdk::detail
