/*
 * Rescales progress reports so that a sub-task counting from 0 to 1 moves its caller's bar only
 * through its own range. Each range adds its offset and passes the result to its parent, so nested
 * ranges compose through the chain of calls. Except for the owning form, ranges keep only a
 * pointer, so the parent function must outlive them and their copies.
 */
#include "progress.h"

#include <algorithm>
#include <memory>

namespace utils::progress {

RangedProgressFunction::RangedProgressFunction(const ProgressFunction& parent, double offset, double width)
    : parent_(&parent), offset_(offset), width_(width) {}

RangedProgressFunction RangedProgressFunction::owning(ProgressFunction parent) {
    RangedProgressFunction f;
    // The copy lives on the heap under shared ownership, so parent_ stays valid when the range
    // itself is copied, as happens when it is stored in a ProgressFunction.
    f.owned_ = std::make_shared<ProgressFunction>(std::move(parent));
    f.parent_ = f.owned_.get();
    return f;
}

void RangedProgressFunction::operator()(double p) const {
    // An empty parent function is skipped, since calling it would throw; p is not clamped.
    if (parent_ && *parent_) (*parent_)(offset_ + p * width_);
}

}  // namespace utils::progress

using utils::progress::RangedProgressFunction;

ProgressFunction progress_sub_range(const ProgressFunction& parent, double start, double width) {
    return RangedProgressFunction(parent, start, width);
}

ProgressFunction progress_owning_range(ProgressFunction parent) {
    return RangedProgressFunction::owning(std::move(parent));
}

ProgressFunction progress_full_range(const ProgressFunction& parent) {
    return RangedProgressFunction(parent, 0.0, 1.0);
}

ProgressFunction progress_none() {
    return [](double) {};
}

std::vector<ProgressFunction> split_progress(const ProgressFunction& parent,
                                             const std::vector<double>& breakpoints) {
    std::vector<ProgressFunction> ranges(breakpoints.size() + 1, progress_none());
    double start = 0.0;
    // With breakpoints 0.2 and 0.7 the ranges are 0 to 0.2, 0.2 to 0.7 and 0.7 to 1; reporting 0.5
    // to the second gives the parent 0.2 + 0.5 * 0.5 = 0.45.
    for (size_t i = 0; i <= breakpoints.size(); ++i) {
        // A breakpoint out of order would give a range of negative width: keep the ranges monotone.
        const double end = i < breakpoints.size() ? std::clamp(breakpoints[i], start, 1.0) : 1.0;
        ranges[i] = progress_sub_range(parent, start, end - start);
        start = end;
    }
    return ranges;
}

std::vector<ProgressFunction> split_progress_at(const ProgressFunction& parent, double breakpoint) {
    return split_progress(parent, {breakpoint});
}
