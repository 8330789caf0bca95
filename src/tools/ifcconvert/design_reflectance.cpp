#include "design_reflectance.h"

#include <cmath>
#include <string_view>

namespace ifc_convert {

namespace {

// Faces of a roof tilted down by more than this (the sine of about 3 degrees) are undersides.
constexpr double roof_underside = 0.05;

bool starts_with(const std::string& s, std::string_view prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The product's predefined type; where the product states none (unset or NOTDEFINED) or names
// its kind only in words (USERDEFINED, the words in ObjectType), that of its type object where
// the type states one (a slab typed ROOF only through its IfcSlabType is a roof, a USERDEFINED
// covering typed CEILING a ceiling).
std::string predefined_type(const ifc_sdk::ObjectId& product) {
    std::string value;
    if (!product.file->enumeration(product, "PredefinedType", value)) value.clear();
    if (!value.empty() && value != "NOTDEFINED" && value != "USERDEFINED") return value;
    std::vector<ifc_sdk::ObjectId> relations;
    if (!product.file->idList(product, "IsTypedBy", relations)) return value;
    for (const ifc_sdk::ObjectId& r : relations) {
        ifc_sdk::ObjectId type;
        std::string typed;
        if (product.file->reference(r, "RelatingType", type) && !type.isNull() &&
            product.file->enumeration(type, "PredefinedType", typed) && !typed.empty() &&
            typed != "NOTDEFINED" && typed != "USERDEFINED")
            return typed;
    }
    return value;
}

// The element a part makes up (a layer of a slab, a roof or a wall exported part by part).
ifc_sdk::ObjectId whole_of(const ifc_sdk::ObjectId& part) {
    std::vector<ifc_sdk::ObjectId> relations;
    if (!part.file->idList(part, "Decomposes", relations)) return {};
    for (const ifc_sdk::ObjectId& r : relations) {
        ifc_sdk::ObjectId whole;
        if (part.file->reference(r, "RelatingObject", whole) && !whole.isNull()) return whole;
    }
    return {};
}

// A part of a roof: an IfcRoof or a ROOF slab is among the elements it makes up (the slabs of a
// roof, the plates and studs of a roof slab exported element by element, the chords of a truss
// of a roof).
bool part_of_roof(const ifc_sdk::ObjectId& product) {
    ifc_sdk::ObjectId part = product;
    for (int level = 0; level < 4; ++level) {
        const ifc_sdk::ObjectId whole = whole_of(part);
        if (whole.isNull()) return false;
        const std::string type = whole.file->typeName(whole);
        if (starts_with(type, "IfcRoof") ||
            (starts_with(type, "IfcSlab") && predefined_type(whole) == "ROOF"))
            return true;
        part = whole;
    }
    return false;
}

// A roof, or an element that makes one up.
bool roof_element(const ifc_sdk::ObjectId& element) {
    const std::string type = element.file->typeName(element);
    return starts_with(type, "IfcRoof") ||
           (starts_with(type, "IfcSlab") && predefined_type(element) == "ROOF") || part_of_roof(element);
}

// The elements a covering covers (IfcRelCoversBldgElements).
std::vector<ifc_sdk::ObjectId> covered_by(const ifc_sdk::ObjectId& covering) {
    std::vector<ifc_sdk::ObjectId> relations, out;
    if (covering.file->idList(covering, "CoversElements", relations))
        for (const ifc_sdk::ObjectId& r : relations) {
            ifc_sdk::ObjectId covered;
            if (covering.file->reference(r, "RelatingBuildingElement", covered) && !covered.isNull())
                out.push_back(covered);
        }
    return out;
}

// A covering of a roof: it covers one or makes one up.
bool covers_roof(const ifc_sdk::ObjectId& covering) {
    for (const ifc_sdk::ObjectId& covered : covered_by(covering))
        if (roof_element(covered)) return true;
    return part_of_roof(covering);
}

// A covering of a slab: a screed on it, an insulation under it.
bool covers_slab(const ifc_sdk::ObjectId& covering) {
    for (const ifc_sdk::ObjectId& covered : covered_by(covering))
        if (starts_with(covered.file->typeName(covered), "IfcSlab")) return true;
    return false;
}

}  // namespace

double design_reflectance(SurfaceKind kind) {
    switch (kind) {
        case SurfaceKind::floor:
        case SurfaceKind::roof:
        case SurfaceKind::ground:
            return 0.2;
        case SurfaceKind::ceiling:
            return 0.7;
        case SurfaceKind::wall:
        case SurfaceKind::furniture:
        case SurfaceKind::frame:
            return 0.5;
    }
    return 0.5;
}

const char* kind_word(SurfaceKind kind) {
    switch (kind) {
        case SurfaceKind::floor:
            return "floor";
        case SurfaceKind::wall:
            return "wall";
        case SurfaceKind::ceiling:
            return "ceiling";
        case SurfaceKind::furniture:
            return "furniture";
        case SurfaceKind::roof:
            return "roof";
        case SurfaceKind::frame:
            return "frame";
        case SurfaceKind::ground:
            return "ground";
    }
    return "wall";
}

ProductSurfaces::ProductSurfaces(const ifc_sdk::ObjectId& of) {
    if (!of.file) return;
    // A building element part has the surfaces of the element it makes up: the layers of a roof
    // are roof above and ceiling below.
    ifc_sdk::ObjectId product = of;
    std::string type = product.file->typeName(product);
    for (int level = 0; level < 4 && starts_with(type, "IfcBuildingElementPart"); ++level) {
        const ifc_sdk::ObjectId whole = whole_of(product);
        if (whole.isNull()) break;
        product = whole;
        type = product.file->typeName(product);
    }
    if (type == "IfcSite" || type == "IfcGeographicElement") {
        kind_ = SurfaceKind::ground;
    } else if (starts_with(type, "IfcRoof")) {
        kind_ = SurfaceKind::roof;
        by_direction_ = roof_ = true;
    } else if (starts_with(type, "IfcSlab")) {
        by_direction_ = true;
        if (predefined_type(product) == "ROOF" || part_of_roof(product)) {
            kind_ = SurfaceKind::roof;
            roof_ = true;
        }
    } else if (starts_with(type, "IfcPlate") || starts_with(type, "IfcMember") ||
               starts_with(type, "IfcBeam")) {
        // The sheets, rafters and purlins of a roof: their undersides are the ceiling below, their
        // sides those of the room between them.
        if (part_of_roof(product)) {
            kind_ = SurfaceKind::roof;
            by_direction_ = roof_ = walled_ = true;
        }
    } else if (starts_with(type, "IfcStair") || starts_with(type, "IfcRamp")) {
        by_direction_ = true;
    } else if (starts_with(type, "IfcCovering")) {
        const std::string predefined = predefined_type(product);
        kind_ = predefined == "CEILING"    ? SurfaceKind::ceiling
                : predefined == "FLOORING" ? SurfaceKind::floor
                                           : SurfaceKind::wall;
        // Roofing, and the linings of a roof, look down into the room below where nothing else
        // of the roof is drawn under them.
        if (predefined == "ROOFING" || (kind_ == SurfaceKind::wall && covers_roof(product))) {
            kind_ = SurfaceKind::roof;
            by_direction_ = roof_ = true;
        } else if (kind_ == SurfaceKind::wall && covers_slab(product)) {
            // The other coverings of a slab have its faces: floor on top, ceiling below.
            by_direction_ = true;
        }
    } else if (starts_with(type, "IfcFurnishingElement") || starts_with(type, "IfcFurniture") ||
               starts_with(type, "IfcSystemFurnitureElement")) {
        kind_ = SurfaceKind::furniture;
    } else if (starts_with(type, "IfcWindow") || starts_with(type, "IfcDoor")) {
        kind_ = SurfaceKind::frame;
    }
}

SurfaceKind ProductSurfaces::kind(const double normal[3], bool cut) const {
    if (!by_direction_ || !normal) return kind_;
    // The reveal of a skylight cut through a roof is the side of a light well, as that of a window
    // in a wall is a wall, whichever way its faces look.
    if (roof_ && cut) return SurfaceKind::wall;
    const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    if (!(length > 0)) return SurfaceKind::wall;
    const double up = normal[2] / length;
    // A roof's faces that look down, flat or sloped, are the ceilings of the rooms under it; its
    // tops and edges face the sky.
    if (roof_)
        return up < -roof_underside                ? SurfaceKind::ceiling
               : walled_ && !(up > roof_underside) ? SurfaceKind::wall
                                                   : SurfaceKind::roof;
    // Tops are floors, undersides ceilings, the edges between them walls.
    return up > 0.7 ? SurfaceKind::floor : up < -0.7 ? SurfaceKind::ceiling : SurfaceKind::wall;
}

}  // namespace ifc_convert
