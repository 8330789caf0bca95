#include "soundness.h"

#include <algorithm>
#include <cmath>

#include "attribute_values.h"
#include "kit_text.h"
#include "step_prescan.h"

namespace ifc_sdk::detail {

bool Soundness::sound(const shared_ptr<BuildingEntity>& root) {
    if (!root) return true;
    const auto known = state_.find(root.get());
    if (known != state_.end()) return known->second == good;
    // Depth-first, iteratively: the files decide the depth.
    struct Frame {
        BuildingEntity* entity;
        std::vector<shared_ptr<BuildingEntity>> children;
        std::size_t next = 0;
        bool ok = true;
    };
    std::vector<Frame> stack;
    const auto enter = [&](const shared_ptr<BuildingEntity>& e) {
        Frame f{e.get(), {}, 0, true};
        f.ok = examine(*e, f.children);
        state_[e.get()] = visiting;
        stack.push_back(std::move(f));
    };
    enter(root);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.ok && top.next < top.children.size()) {
            const shared_ptr<BuildingEntity> child = top.children[top.next++];
            const auto it = state_.find(child.get());
            if (it == state_.end()) {
                if (stack.size() >= static_cast<std::size_t>(max_depth)) {
                    top.ok = false;
                    continue;
                }
                enter(child);
            } else if (it->second != good) {
                top.ok = false;  // a cycle, or known damage
            }
            continue;
        }
        const bool ok = top.ok;
        state_[top.entity] = ok ? good : bad;
        stack.pop_back();
        if (!ok && !stack.empty()) stack.back().ok = false;
    }
    return state_[root.get()] == good;
}

bool Soundness::value(const shared_ptr<BuildingObject>& v, std::vector<shared_ptr<BuildingEntity>>& children,
                      std::uint32_t& refs, int depth) {
    if (!v) return true;
    if (depth > 4) return false;
    if (auto list = dynamic_pointer_cast<AttributeObjectVector>(v)) {
        for (const auto& item : list->m_vec)
            if (!item || !value(item, children, refs, depth + 1)) return false;
        return true;
    }
    if (auto e = dynamic_pointer_cast<BuildingEntity>(v)) {
        children.push_back(std::move(e));
        ++refs;
        return true;
    }
    if (auto x = dynamic_pointer_cast<IfcLengthMeasure>(v)) return plausible(x->m_value, largest_length);
    if (auto x = dynamic_pointer_cast<IfcPositiveLengthMeasure>(v))
        return plausible(x->m_value, largest_length);
    if (auto x = dynamic_pointer_cast<IfcNonNegativeLengthMeasure>(v))
        return plausible(x->m_value, largest_length);
    if (auto x = dynamic_pointer_cast<IfcReal>(v)) return plausible(x->m_value, largest_length);
    if (auto x = dynamic_pointer_cast<IfcParameterValue>(v)) return plausible(x->m_value, largest_length);
    if (auto x = dynamic_pointer_cast<IfcRatioMeasure>(v)) return plausible(x->m_value, largest_length);
    if (auto x = dynamic_pointer_cast<IfcPositiveRatioMeasure>(v))
        return plausible(x->m_value, largest_length);
    if (auto x = dynamic_pointer_cast<IfcNormalisedRatioMeasure>(v)) return plausible(x->m_value, 1e3);
    if (auto x = dynamic_pointer_cast<IfcPlaneAngleMeasure>(v)) return plausible(x->m_value, largest_angle);
    if (auto x = dynamic_pointer_cast<IfcPositivePlaneAngleMeasure>(v))
        return plausible(x->m_value, largest_angle);
    long long n = 0;
    if (integer_value(v, n)) return n >= -largest_integer && n <= largest_integer;
    return true;
}

bool Soundness::examine(const BuildingEntity& e, std::vector<shared_ptr<BuildingEntity>>& children) const {
    std::vector<std::pair<std::string, shared_ptr<BuildingObject>>> attributes;
    e.getAttributes(attributes);
    std::uint32_t refs = 0;
    for (const auto& a : attributes)
        if (!value(a.second, children, refs, 0)) return false;
    // IFC++ leaves a list of lists of instances out of the attributes it lists: the control
    // points of a B-spline surface are counted and checked here.
    if (const auto* surface = dynamic_cast<const IfcBSplineSurface*>(&e);
        surface && std::none_of(attributes.begin(), attributes.end(),
                                [](const auto& a) { return same_name(a.first, "ControlPointsList"); }))
        for (const auto& row : surface->m_ControlPointsList)
            for (const auto& point : row) {
                if (!point) return false;
                children.push_back(point);
                ++refs;
            }
    // Fewer references than the file wrote: one of them named an instance of the wrong type.
    const auto written = index_.references.find(e.m_entity_id);
    return written == index_.references.end() || refs >= written->second;
}

}  // namespace ifc_sdk::detail
