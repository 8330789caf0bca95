#include "false_color_settings.h"

#include <array>
#include <cmath>

#include "binary_stream.h"

namespace {
std::function<QStringList()>& names_source() {
    static std::function<QStringList()> f;
    return f;
}
QStringList predefined_names() {
    return names_source() ? names_source()() : QStringList();
}
QString first_map_name() {
    const QStringList names = predefined_names();
    return names.isEmpty() ? QString() : names.front();
}

// The layout of the ranges' block: a number that a later program may raise when it stores more.
constexpr std::int32_t ranges_layout = 1;
// int32 kind, one byte set, two doubles.
constexpr std::size_t range_entry_bytes = 4 + 1 + 8 + 8;
// Far beyond any lux, candela or percent a scale shows, short of what breaks the arithmetic.
constexpr double largest_scale_value = 1e12;

// Older programs reset the one range to 0 to 100 for the annual metrics and stored that with
// the render type: a daylight factor of 100 % there is that reset.
bool is_annual_reset(false_color_settings::scale shown, double minimum, double maximum) {
    return shown == false_color_settings::daylight_factor && minimum == 0.0 && maximum == 100.0;
}

bool usable(double minimum, double maximum) {
    return std::isfinite(minimum) && std::isfinite(maximum) && std::fabs(minimum) <= largest_scale_value &&
           std::fabs(maximum) <= largest_scale_value && minimum < maximum;
}
}  // namespace

void false_color_settings::set_predefined_map_names(std::function<QStringList()> source) {
    names_source() = std::move(source);
}

false_color_settings::scale false_color_settings::scale_of_result_type(int result_type) {
    return result_type == 1 ? illuminance : result_type == 2 ? daylight_factor : luminance;
}

false_color_settings::range false_color_settings::default_range(scale kind) {
    switch (kind) {
        case daylight_factor:
            return {0.0, 8.0, false};
        case daylight_autonomy:
        case useful_daylight_illuminance:
            return {0.0, 100.0, false};
        case total_annual_illuminance:
            return {0.0, 1000.0, false};  // shown only once set: the pictures fit it to their data
        default:
            return {0.0, 500.0, false};
    }
}

false_color_settings::false_color_settings() {
    reset_all();
}

void false_color_settings::reset_all() {
    for (int k = 0; k < scale_count; ++k) ranges_[std::size_t(k)] = default_range(scale(k));
    map_name_ = first_map_name();
}

void false_color_settings::reset_map() {
    map_name_ = first_map_name();
}

void false_color_settings::reset_illuminance() {
    ranges_[luminance] = default_range(luminance);
    ranges_[illuminance] = default_range(illuminance);
    map_name_ = first_map_name();
}

void false_color_settings::reset_dovuvuda_factor() {
    ranges_[daylight_factor] = default_range(daylight_factor);
    map_name_ = first_map_name();
}

void false_color_settings::reset_percent() {
    ranges_[daylight_autonomy] = default_range(daylight_autonomy);
    ranges_[useful_daylight_illuminance] = default_range(useful_daylight_illuminance);
}

bool false_color_settings::set_range(scale kind, double minimum, double maximum) {
    range& r = ranges_[std::size_t(kind)];
    if (r.set && r.minimum == minimum && r.maximum == maximum) return false;
    r = {minimum, maximum, true};
    return true;
}

bool false_color_settings::read(std::istream& in, std::int32_t version, scale shown) {
    if (version < 105) return stream_ok(in);
    if (version == 105) {
        double dropped;
        for (int i = 0; i < 4; ++i) read_value(in, dropped);
        return stream_ok(in);
    }
    double minimum = 0.0, maximum = 0.0;
    read_value(in, minimum);
    read_value(in, maximum);
    QString name;
    if (!read_utf8_to_nul(in, name)) return false;
    const QStringList names = predefined_names();
    map_name_ = (names.isEmpty() || names.contains(name)) ? name : names.front();
    if (!stream_ok(in)) return false;
    // The older programs' reset is never taken for the daylight factor's scale; a designer's
    // 0 to 100 % comes in the ranges' block.
    if (!is_annual_reset(shown, minimum, maximum) && usable(minimum, maximum))
        ranges_[std::size_t(shown)] = {minimum, maximum, true};
    return true;
}

bool false_color_settings::write(std::ostream& out, std::int32_t, scale shown) const {
    const range& r = range_of(shown);
    write_value(out, r.minimum);
    write_value(out, r.maximum);
    write_utf8(out, map_name_);
    return stream_ok(out);
}

bool false_color_settings::read_ranges(std::istream& in, QString* why, std::int64_t* at) {
    const auto refuse = [&](std::streamoff where, const QString& reason) {
        if (why) *why = reason;
        if (at) *at = where;
        return false;
    };
    std::int32_t layout = 0;
    read_value(in, layout);
    if (!stream_ok(in)) return refuse(0, QStringLiteral("it is cut short within its layout number"));
    // A later layout would be lost at the next save: refused rather than passed over.
    if (layout != ranges_layout)
        return refuse(0,
                      QStringLiteral("it is stored in layout %1, which this program does not read (a later "
                                     "program wrote it)")
                          .arg(layout));
    std::int32_t count = 0;
    if (!read_count(in, count, range_entry_bytes))
        return refuse(4, QStringLiteral("its count of entries does not fit its length"));
    std::array<range, scale_count> read = ranges_;
    std::array<bool, scale_count> seen{};
    for (std::int32_t i = 0; i < count; ++i) {
        const std::streamoff entry = 8 + static_cast<std::streamoff>(i) * std::streamoff(range_entry_bytes);
        std::int32_t kind = -1;
        std::uint8_t set = 0;
        double minimum = 0.0, maximum = 0.0;
        read_value(in, kind);
        read_value(in, set);
        read_value(in, minimum);
        read_value(in, maximum);
        const QString which = QStringLiteral("entry %1 of %2").arg(i + 1).arg(count);
        if (!stream_ok(in))
            return refuse(entry,
                          which + QStringLiteral(" holds a number that is not finite or out of range"));
        if (kind < 0 || kind >= scale_count)
            return refuse(entry,
                          which + QStringLiteral(" is of kind %1, which this program does not know (0 to %2)")
                                      .arg(kind)
                                      .arg(scale_count - 1));
        if (seen[std::size_t(kind)])
            return refuse(entry, which + QStringLiteral(" holds kind %1 a second time").arg(kind));
        seen[std::size_t(kind)] = true;
        if (set > 1)
            return refuse(entry + 4,
                          which + QStringLiteral(" marks its range with %1, neither 0 (not set) nor 1 "
                                                 "(set)")
                                      .arg(set));
        if (minimum > maximum)
            return refuse(
                entry + 5,
                which + QStringLiteral(" runs backwards, from %1 down to %2").arg(minimum).arg(maximum));
        // A range of no width (both ends of the controls moved together) keeps the kind's range.
        if (usable(minimum, maximum)) read[std::size_t(kind)] = {minimum, maximum, set != 0};
    }
    ranges_ = read;
    return true;
}

bool false_color_settings::write_ranges(std::ostream& out) const {
    write_value(out, ranges_layout);
    write_value(out, static_cast<std::int32_t>(scale_count));
    for (int k = 0; k < scale_count; ++k) {
        const range& r = ranges_[std::size_t(k)];
        write_value(out, static_cast<std::int32_t>(k));
        write_value(out, static_cast<std::uint8_t>(r.set ? 1 : 0));
        write_value(out, r.minimum);
        write_value(out, r.maximum);
    }
    return stream_ok(out);
}

bool false_color_settings::needs_ranges_block(scale shown) const {
    // A daylight factor of 0 to 100 % in the scene block reads as the older programs' reset:
    // only the block brings it back.
    const range& own = ranges_[std::size_t(shown)];
    if (is_annual_reset(shown, own.minimum, own.maximum)) return true;
    for (int k = 0; k < scale_count; ++k) {
        if (k == shown) continue;
        const range& r = ranges_[std::size_t(k)];
        const range d = default_range(scale(k));
        // The total annual illuminance's default is to follow the data: a set one is its own.
        if (r.minimum != d.minimum || r.maximum != d.maximum || (k == total_annual_illuminance && r.set))
            return true;
    }
    return false;
}
