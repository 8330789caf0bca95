#include "attribute_values.h"

#include <utility>
#include <vector>

#include "ifc_sdk/ifc_sdk.h"
#include "kit_text.h"

namespace ifc_sdk::detail {

bool text_value(const shared_ptr<BuildingObject>& value, std::string& out) {
    if (!value) return false;
    if (auto v = dynamic_pointer_cast<IfcLabel>(value)) return out = to_utf8(v->m_value), true;
    if (auto v = dynamic_pointer_cast<IfcText>(value)) return out = to_utf8(v->m_value), true;
    if (auto v = dynamic_pointer_cast<IfcIdentifier>(value)) return out = to_utf8(v->m_value), true;
    if (auto v = dynamic_pointer_cast<IfcGloballyUniqueId>(value)) return out = to_utf8(v->m_value), true;
    if (auto v = dynamic_pointer_cast<StringAttribute>(value)) return out = to_utf8(v->m_value), true;
    return false;
}

bool integer_value(const shared_ptr<BuildingObject>& value, long long& out) {
    if (!value) return false;
    if (auto v = dynamic_pointer_cast<IfcDimensionCount>(value)) return out = v->m_value, true;
    if (auto v = dynamic_pointer_cast<IfcInteger>(value)) return out = v->m_value, true;
    if (auto v = dynamic_pointer_cast<IntegerAttribute>(value)) return out = v->m_value, true;
    return false;
}

std::string label(const shared_ptr<IfcLabel>& l) {
    return l ? to_utf8(l->m_value) : std::string();
}

bool attribute_matches(std::string_view stored, std::string_view wanted) {
    static constexpr std::string_view inverse = "_inverse";
    if (same_name(stored, wanted)) return true;
    return stored.size() == wanted.size() + inverse.size() &&
           same_name(stored.substr(0, wanted.size()), wanted) && stored.substr(wanted.size()) == inverse;
}

shared_ptr<BuildingObject> attribute_value(const shared_ptr<BuildingEntity>& e, std::string_view attribute) {
    if (!e) return nullptr;
    std::vector<std::pair<std::string, shared_ptr<BuildingObject>>> attributes;
    e->getAttributes(attributes);
    for (const auto& [name, value] : attributes)
        if (same_name(name, attribute)) return value;
    return nullptr;
}

}  // namespace ifc_sdk::detail
