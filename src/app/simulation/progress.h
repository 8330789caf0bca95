#pragma once
// Progress functions: a sub-task reports 0..1 and its caller sees it inside a range of its own.

#include <functional>
#include <memory>
#include <vector>

using ProgressFunction = std::function<void(double)>;

namespace utils::progress {

// Forwards p as offset + p * width to its parent. Holds the parent by reference unless it was
// made to own a copy.
class RangedProgressFunction {
public:
    RangedProgressFunction(const ProgressFunction& parent, double offset, double width);
    static RangedProgressFunction owning(ProgressFunction parent);
    void operator()(double p) const;
    double offset() const { return offset_; }
    double width() const { return width_; }

private:
    RangedProgressFunction() = default;
    const ProgressFunction* parent_ = nullptr;
    std::shared_ptr<ProgressFunction> owned_;
    double offset_ = 0.0;
    double width_ = 1.0;
};

}  // namespace utils::progress

ProgressFunction progress_sub_range(const ProgressFunction& parent, double start, double width);
ProgressFunction progress_owning_range(ProgressFunction parent);
ProgressFunction progress_full_range(const ProgressFunction& parent);
ProgressFunction progress_none();

// Consecutive ranges [0, b1], [b1, b2], ..., [bn, 1] over one parent, which must outlive them.
// Breakpoints must ascend strictly between 0 and 1; others are clamped into order.
std::vector<ProgressFunction> split_progress(const ProgressFunction& parent,
                                             const std::vector<double>& breakpoints);
std::vector<ProgressFunction> split_progress_at(const ProgressFunction& parent, double breakpoint);
