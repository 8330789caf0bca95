#pragma once
// Styles of the items a product draws: surface styles of styled items and of materials.

#include <optional>
#include <vector>

#include "ifc_sdk/ifc_sdk.h"
#include "ifcpp_model.h"

namespace ifc_sdk::detail {

SurfaceStyle surface_style(const shared_ptr<IfcSurfaceStyle>& s, const File& file);
// The first surface style among a styled item's styles.
std::optional<SurfaceStyle> styled_item_style(const IfcStyledItem& styled, const File& file);
// Materials of a product (or its type), with the first one that has a style first.
std::vector<shared_ptr<IfcMaterial>> materials_of(const IfcObjectDefinition& object);
// The materials of a product, else those of its type.
std::vector<shared_ptr<IfcMaterial>> product_materials(const IfcObject& object);

}  // namespace ifc_sdk::detail
