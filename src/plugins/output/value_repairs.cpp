/*
 * Joins a fixed phrase for each non-zero count into one warning, in the order half range,
 * not-a-number, negative; the counts themselves are not printed.
 */
#include "value_repairs.h"

#include "vorn/messages.h"

namespace vorn::out {

void reportRepairs(const std::string& file, const valueRepairs& r) {
    if (!r.any()) return;
    std::string what;
    auto add = [&](const char* text) { what += (what.empty() ? "" : "; ") + std::string(text); };
    if (r.above_half) add("values beyond the half-float range were written as 65504");
    if (r.not_numbers) add("values that are not numbers were written as 0");
    if (r.negatives) add("negative values were written as 0");
    vorn_warning("Image '%s': %s\n", file.c_str(), what.c_str());
}

}  // namespace vorn::out
