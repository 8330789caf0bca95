/*
 * Compares the product table with the limits of the house. family_offered filters whole families
 * by the requested kind bits, while refusal returns the first reason against a single product. The
 * facade helpers work in whole millimetres and also serve the dialog's entry ranges, so both keep
 * to the same limits.
 */
#include "product_fit.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "product_kinds.h"
#include "product_table.h"

namespace catalogue {
namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("VuoDBDialog", text);
}

constexpr std::uint32_t facade_bits = product_kind::facade_window | product_kind::facade_door;
constexpr float pitch_tolerance = 0.01f;  // degrees

// A wall value of the constraints in mm, or a large number while no wall is drawn.
int wall_mm(float metres) {
    // The upper cap keeps metres * 1000 within int; below it values are rounded, so 2.4996 m gives
    // 2500.
    if (!std::isfinite(metres) || metres <= 0.0f || metres > 1e6f) return 1000000;
    return static_cast<int>(std::floor(metres * 1000.0f + 0.5f));
}

}  // namespace

bool family_offered(const product_family& f, const catalogue_constraints& c) {
    const std::uint32_t asked = static_cast<std::uint32_t>(c.kinds);
    if (f.kind & product_kind::furniture) return (asked & product_kind::furniture) != 0;
    if (f.kind & product_kind::roof_window) return (asked & product_kind::roof_window) != 0;
    if (f.kind & facade_bits) return (asked & facade_bits) != 0;
    return false;
}

int facade_sill(const product& p) {
    return (p.element.kind & product_kind::facade_door) ? 0 : 900;
}

int facade_max_width(const product& p, const catalogue_constraints& c) {
    return std::min(p.max_width, wall_mm(c.longest_wall));
}

int facade_max_height(const product& p, const catalogue_constraints& c) {
    // A wall top of 2.5 m leaves 2500 mm for a door and 1600 mm for a window. The result turns
    // negative when the wall is lower than the sill, which refusal then sees as below min_height.
    return std::min(p.max_height, wall_mm(c.lowest_wall_top) - facade_sill(p));
}

QString refusal(const product& p, const catalogue_constraints& c) {
    const VuoDBElement& e = p.element;
    if (e.kind & product_kind::furniture) return {};
    if (e.kind & facade_bits) {
        if (facade_max_height(p, c) < p.min_height)
            return (e.kind & product_kind::facade_door)
                       ? tr("The door is higher than the lowest wall.")
                       : tr("The window with its sill is higher than the lowest wall.");
        if (facade_max_width(p, c) < p.min_width) return tr("The product is wider than the longest wall.");
        return {};
    }
    if (c.roof_type < 0 || c.roof_type > 2) return tr("Draw a roof first.");
    // Negated as a whole so that a NaN pitch is refused too.
    if (!(c.lowest_pitch >= e.min_pitch - pitch_tolerance &&
          c.highest_pitch <= e.max_pitch + pitch_tolerance))
        return tr("The product fits roof pitches from %1° to %2° only.").arg(e.min_pitch).arg(e.max_pitch);
    if ((e.kind & (product_kind::vertical_element | product_kind::lower_element)) && c.roof_type != 1 &&
        c.roof_type != 2)
        return tr("The product needs a sloped roof.");
    if (e.kind & product_kind::light_shaft) {
        if (!c.flat_ceiling) return tr("A light shaft needs a flat ceiling.");
        // Lengths are metres against millimetres, with half a millimetre to spare: a limit of 2000
        // accepts 2.0004 m.
        if (!(c.shaft_length > 0.0f && c.shaft_length * 1000.0f <= p.max_shaft_length + 0.5f))
            return tr("The ceiling is farther from the roof than the shaft's %1 m.")
                .arg(p.max_shaft_length / 1000.0, 0, 'f', 1);
    }
    return {};
}

}  // namespace catalogue
