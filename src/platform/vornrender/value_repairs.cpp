// The value rules of image files shared by the output drivers and the core's image saving.

#include "vorn/value_repairs.h"

#include <Imath/half.h>

#include <cfloat>
#include <cmath>

#include "vorn/messages.h"

namespace vorn::out {

namespace {
constexpr float kLargestHalf = 65504.0f;
}  // namespace

// Joins one clause per kind of repair into a single warning for the call; the counts choose the
// clauses but are not printed.
void reportRepairs(const std::string& file, const valueRepairs& r) {
    if (!r.any()) return;
    std::string what;
    auto add = [&](const char* text) { what += (what.empty() ? "" : "; ") + std::string(text); };
    if (r.above_half) add("values beyond the half-float range were written as 65504");
    if (r.not_numbers) add("values that are not numbers were written as 0");
    if (r.negatives) add("negative values were written as 0");
    if (r.infinities) add("infinite values were written as the largest float");
    if (r.above_rgbe) add("values beyond the RGBE range (infinities among them) were written as 1.7e38");
    vorn_warning("Image '%s': %s\n", file.c_str(), what.c_str());
}

// NaN is tested first because it compares false in both later tests and would reach the
// conversion. Without keep_sign, -70000 becomes 0 and counts only as a negative; with it, the
// result is -65504 and counts in above_half. A null repairs skips the counting, not the change.
uint16_t halfOf(float v, bool keep_sign, valueRepairs* repairs) {
    if (v != v) {
        if (repairs) ++repairs->not_numbers;
        return 0;
    }
    if (v < 0.0f && !keep_sign) {
        if (repairs) ++repairs->negatives;
        return 0;
    }
    // Values from 65504 to 65520 round to 65504 by themselves; larger ones would round to
    // infinity.
    if (std::fabs(v) > kLargestHalf) {
        if (repairs) ++repairs->above_half;
        v = std::copysign(kLargestHalf, v);
    }
    return Imath::half(v).bits();
}

// Finite values of either sign pass unchanged; minus infinity becomes -FLT_MAX.
float finiteOf(float v, valueRepairs* repairs) {
    if (v != v) {
        if (repairs) ++repairs->not_numbers;
        return 0.0f;
    }
    if (std::isinf(v)) {
        if (repairs) ++repairs->infinities;
        return std::copysign(FLT_MAX, v);
    }
    return v;
}

// The sign test precedes the range test, so minus infinity counts as a negative and only plus
// infinity reaches above_rgbe.
float rgbeOf(float v, valueRepairs* repairs) {
    if (v != v) {
        if (repairs) ++repairs->not_numbers;
        return 0.0f;
    }
    if (v < 0.0f) {
        if (repairs) ++repairs->negatives;
        return 0.0f;
    }
    if (v > kLargestRgbe) {
        if (repairs) ++repairs->above_rgbe;
        return kLargestRgbe;
    }
    return v;
}

// Clamps to 0..1: 1.5 gives 1 without a count, and NaN fails the first test and ends as 0.
// keep_sign only keeps a negative from being counted; the result is still 0.
float unitOf(float v, bool keep_sign, valueRepairs* repairs) {
    if (v >= 0.0f) return v < 1.0f ? v : 1.0f;
    if (repairs) {
        if (v != v)
            ++repairs->not_numbers;
        else if (!keep_sign)
            ++repairs->negatives;
    }
    return 0.0f;
}

}  // namespace vorn::out
