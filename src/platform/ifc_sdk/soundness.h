#pragma once
// Checks before IFC++ sees an instance.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ifcpp_model.h"

namespace ifc_sdk::detail {

struct StepIndex;

// Geometry nests deeper than this only in damaged files; IFC++ would recurse until the stack ends.
inline constexpr int max_depth = 64;
// Numbers of geometry beyond these (in the file's units, degrees or radians) are damage: their
// products overflow, and angles this large make IFC++ build sweeps of millions of steps.
inline constexpr double largest_length = 1e11;
inline constexpr double largest_angle = 1e4;
inline constexpr long long largest_integer = 1000000;

// IFC++'s geometry dereferences what it expects without looking: a reference to an instance of
// the wrong type (which its reader turns into null), a list with a hole, a cycle of references,
// an absurd number. Every instance a product's geometry reaches is checked once.
class Soundness {
public:
    explicit Soundness(const StepIndex& index) : index_(index) {}

    bool sound(const shared_ptr<BuildingEntity>& root);
    // Why the last instance found unsound is so, in words ("#12 (IfcCartesianPoint) holds the
    // number 1e+300, beyond what a building needs"); whether that is deep nesting rather than damage.
    const std::string& reason() const { return reason_; }
    bool too_deep() const { return too_deep_; }

private:
    enum State : std::uint8_t { visiting, good, bad };

    static bool plausible(double v, double limit) { return std::isfinite(v) && std::fabs(v) <= limit; }

    // Values of one attribute: entities go to the children, numbers are checked, lists must have
    // no holes. Counts the references met. Indices (of a face set) may be any whole number: the
    // kit checks them where it uses them.
    static bool value(const shared_ptr<BuildingObject>& v, std::vector<shared_ptr<BuildingEntity>>& children,
                      std::uint32_t& refs, int depth, std::string& why, bool indices);

    bool examine(const BuildingEntity& e, std::vector<shared_ptr<BuildingEntity>>& children,
                 std::string& why) const;

    const StepIndex& index_;
    std::unordered_map<const BuildingEntity*, State> state_;
    // Why each instance found unsound is so (looked up, never walked in order).
    std::unordered_map<const BuildingEntity*, std::pair<std::string, bool>> why_;
    std::string reason_;
    bool too_deep_ = false;
};

}  // namespace ifc_sdk::detail
