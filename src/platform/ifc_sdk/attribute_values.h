#pragma once
// Values of IFC++ attributes as plain text and numbers.

#include <string>
#include <string_view>

#include "ifcpp_model.h"

namespace ifc_sdk::detail {

// A text value of an attribute: the IFC string types hold their text in m_value.
bool text_value(const shared_ptr<BuildingObject>& value, std::string& out);
bool integer_value(const shared_ptr<BuildingObject>& value, long long& out);
std::string label(const shared_ptr<IfcLabel>& l);
// IFC++ keeps inverse attributes under their name with "_inverse" appended.
bool attribute_matches(std::string_view stored, std::string_view wanted);
// An attribute's value by name, ignoring case; null when the instance or the attribute is missing.
shared_ptr<BuildingObject> attribute_value(const shared_ptr<BuildingEntity>& e, std::string_view attribute);

}  // namespace ifc_sdk::detail
