#pragma once
// Design reflectances of opaque surfaces whose IFC surface style states none: what a daylight
// designer assumes for a surface of that kind when the material is not yet chosen. A style's
// colour is what a viewer paints (white for most walls of an export), not a reflectance.

#include <string>

#include "ifc_sdk/ifc_sdk.h"

namespace ifc_convert {

enum class SurfaceKind { floor, wall, ceiling, furniture, roof, frame, ground };

// No reflectance above this reaches the model: nothing built reflects more diffusely.
inline constexpr double largest_reflectance = 0.9;

double design_reflectance(SurfaceKind kind);
// "floor", "wall", ...: the word the material file writes.
const char* kind_word(SurfaceKind kind);

// What the faces of one product are, by its type and predefined type; slabs, stairs, ramps, roofs
// and the plates, members and beams of roofs by the direction each face points to (the underside
// of a roof is the ceiling of the room below it).
class ProductSurfaces {
public:
    explicit ProductSurfaces(const ifc_sdk::ObjectId& product);
    // The kind of a face pointing along the normal (null: of the product as a whole); cut, a face
    // an opening made (its reveal).
    SurfaceKind kind(const double normal[3], bool cut = false) const;
    bool by_direction() const { return by_direction_; }
    // A roof or a part of one: its faces that look down are the ceiling of the room below.
    bool roof() const { return roof_; }

private:
    SurfaceKind kind_ = SurfaceKind::wall;
    bool by_direction_ = false;
    bool roof_ = false;    // by direction: undersides ceilings, the rest roof
    bool walled_ = false;  // and of those the sides walls (of the rafters and purlins of a roof)
};

}  // namespace ifc_convert
