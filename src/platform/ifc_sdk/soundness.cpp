#include "soundness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "attribute_values.h"
#include "kit_text.h"
#include "step_prescan.h"

namespace ifc_sdk::detail {

namespace {

std::string instance_text(const BuildingEntity& e) {
    return "#" + std::to_string(e.m_entity_id) + " (" + e.className() + ")";
}

std::string number_text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

bool Soundness::sound(const shared_ptr<BuildingEntity>& root) {
    if (!root) return true;
    const auto known = state_.find(root.get());
    if (known != state_.end()) {
        if (known->second == good) return true;
        const auto w = why_.find(root.get());
        reason_ = w == why_.end() ? std::string("a cycle of references") : w->second.first;
        too_deep_ = w != why_.end() && w->second.second;
        return false;
    }
    // Depth-first, iteratively: the files decide the depth.
    struct Frame {
        BuildingEntity* entity;
        std::vector<shared_ptr<BuildingEntity>> children;
        std::size_t next = 0;
        bool ok = true;
        std::string why;
        bool deep = false;
    };
    std::vector<Frame> stack;
    const auto enter = [&](const shared_ptr<BuildingEntity>& e) {
        Frame f{e.get(), {}, 0, true, {}, false};
        f.ok = examine(*e, f.children, f.why);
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
                    top.deep = true;
                    top.why = "its geometry nests more than " + std::to_string(max_depth) +
                              " instances deep (at " + instance_text(*child) + ")";
                    continue;
                }
                enter(child);
            } else if (it->second == visiting) {
                top.ok = false;
                top.why = instance_text(*child) + " refers back to itself through its references";
            } else if (it->second == bad) {
                top.ok = false;
                const auto w = why_.find(child.get());
                if (w != why_.end()) top.why = w->second.first, top.deep = w->second.second;
            }
            continue;
        }
        const bool ok = top.ok;
        state_[top.entity] = ok ? good : bad;
        std::string why = std::move(top.why);
        const bool deep = top.deep;
        if (!ok) why_[top.entity] = {why, deep};
        stack.pop_back();
        if (!ok && !stack.empty() && stack.back().ok) {
            stack.back().ok = false;
            stack.back().why = why;
            stack.back().deep = deep;
        }
        if (!ok && stack.empty()) {
            reason_ = why;
            too_deep_ = deep;
        }
    }
    return state_[root.get()] == good;
}

bool Soundness::value(const shared_ptr<BuildingObject>& v, std::vector<shared_ptr<BuildingEntity>>& children,
                      std::uint32_t& refs, int depth, std::string& why, bool indices) {
    if (!v) return true;
    if (depth > 4) {
        why = "lists nested more than four deep";
        return false;
    }
    if (auto list = dynamic_pointer_cast<AttributeObjectVector>(v)) {
        for (const auto& item : list->m_vec) {
            if (!item) {
                why = "a list with an empty place (a reference to an instance of the wrong type or to none)";
                return false;
            }
            if (!value(item, children, refs, depth + 1, why, indices)) return false;
        }
        return true;
    }
    if (auto e = dynamic_pointer_cast<BuildingEntity>(v)) {
        children.push_back(std::move(e));
        ++refs;
        return true;
    }
    const auto checked = [&why](double x, double limit) {
        if (plausible(x, limit)) return true;
        why = "the number " + number_text(x) + ", beyond what a building needs";
        return false;
    };
    if (auto x = dynamic_pointer_cast<IfcLengthMeasure>(v)) return checked(x->m_value, largest_length);
    if (auto x = dynamic_pointer_cast<IfcPositiveLengthMeasure>(v))
        return checked(x->m_value, largest_length);
    if (auto x = dynamic_pointer_cast<IfcNonNegativeLengthMeasure>(v))
        return checked(x->m_value, largest_length);
    if (auto x = dynamic_pointer_cast<IfcReal>(v)) return checked(x->m_value, largest_length);
    if (auto x = dynamic_pointer_cast<IfcParameterValue>(v)) return checked(x->m_value, largest_length);
    if (auto x = dynamic_pointer_cast<IfcRatioMeasure>(v)) return checked(x->m_value, largest_length);
    if (auto x = dynamic_pointer_cast<IfcPositiveRatioMeasure>(v)) return checked(x->m_value, largest_length);
    if (auto x = dynamic_pointer_cast<IfcNormalisedRatioMeasure>(v)) return checked(x->m_value, 1e3);
    if (auto x = dynamic_pointer_cast<IfcPlaneAngleMeasure>(v)) return checked(x->m_value, largest_angle);
    if (auto x = dynamic_pointer_cast<IfcPositivePlaneAngleMeasure>(v))
        return checked(x->m_value, largest_angle);
    long long n = 0;
    if (integer_value(v, n) && !(indices && dynamic_pointer_cast<IfcPositiveInteger>(v)) &&
        (n < -largest_integer || n > largest_integer)) {
        why = "the whole number " + std::to_string(n) + ", beyond what a building needs";
        return false;
    }
    return true;
}

bool Soundness::examine(const BuildingEntity& e, std::vector<shared_ptr<BuildingEntity>>& children,
                        std::string& why) const {
    std::vector<std::pair<std::string, shared_ptr<BuildingObject>>> attributes;
    e.getAttributes(attributes);
    std::uint32_t refs = 0;
    const bool indices = dynamic_cast<const IfcTessellatedFaceSet*>(&e) != nullptr;
    for (const auto& a : attributes)
        if (!value(a.second, children, refs, 0, why, indices)) {
            why = instance_text(e) + " holds " + why;
            return false;
        }
    // IFC++ leaves a list of lists of instances out of the attributes it lists: the control
    // points of a B-spline surface are counted and checked here.
    if (const auto* surface = dynamic_cast<const IfcBSplineSurface*>(&e);
        surface && std::none_of(attributes.begin(), attributes.end(),
                                [](const auto& a) { return same_name(a.first, "ControlPointsList"); }))
        for (const auto& row : surface->m_ControlPointsList)
            for (const auto& point : row) {
                if (!point) {
                    why = instance_text(e) + " lacks a control point";
                    return false;
                }
                children.push_back(point);
                ++refs;
            }
    // Fewer references than the file wrote: one of them named an instance of the wrong type.
    const auto written = index_.references.find(e.m_entity_id);
    if (written == index_.references.end() || refs >= written->second) return true;
    why = instance_text(e) + " refers to an instance of the wrong type";
    return false;
}

}  // namespace ifc_sdk::detail
