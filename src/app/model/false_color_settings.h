#pragma once
// Ranges and colour map with which result images are coloured. Every kind of result keeps a range
// of its own, so that looking at one (an annual metric's percentages, say) never changes the scale
// of another (the daylight factor's). The map is one for all.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>

class false_color_settings {
public:
    // The kinds of result with a range of their own; the first three are the render types
    // (render_settings::result_type).
    enum scale : int {
        luminance = 0,
        illuminance = 1,
        daylight_factor = 2,
        daylight_autonomy = 3,
        useful_daylight_illuminance = 4,
        total_annual_illuminance = 5,
    };
    static constexpr int scale_count = 6;
    // The range of a render type (luminance for any type other than 1 and 2).
    static scale scale_of_result_type(int result_type);

    struct range {
        double minimum = 0.0;
        double maximum = 0.0;
        // False while the range is the kind's default; the total annual illuminance then fits
        // its range to the data shown.
        bool set = false;
    };

    false_color_settings();
    void reset_illuminance();      // luminance and illuminance 0 to 500, first predefined map
    void reset_dovuvuda_factor();  // daylight factor 0 to 8 %, first predefined map
    void reset_percent();          // daylight autonomy and useful daylight illuminance 0 to 100 %
    // Every range at its default, the first predefined map.
    void reset_all();

    const range& range_of(scale kind) const { return ranges_[std::size_t(kind)]; }
    double minimum(scale kind) const { return range_of(kind).minimum; }
    double maximum(scale kind) const { return range_of(kind).maximum; }
    // Marks the range as set; false (nothing changed) when it equals what is kept already.
    bool set_range(scale kind, double minimum, double maximum);
    static range default_range(scale kind);

    const QString& map_name() const { return map_name_; }
    void set_map_name(const QString& name) { map_name_ = name; }
    // The first predefined map, every range as it is.
    void reset_map();

    // The scene block's record: one range and the map. It carries the range of `shown`, the
    // project's render type, so that programs that know one range see that type's; read puts the
    // range it finds into `shown` (see read).
    bool read(std::istream& in, std::int32_t version, scale shown);
    bool write(std::ostream& out, std::int32_t version, scale shown) const;

    // Every kind's range, in a block of its own after the scene block (older readers pass it
    // over). read_ranges keeps the ranges of kinds it does not find and those given with no width
    // (minimum equal to maximum); it refuses a layout other than its own, counts the payload cannot
    // hold, numbers that are not finite, entries of kinds it does not know or of a kind met
    // before, a "set" mark other than 0 or 1 and ranges that run backwards, and then changes
    // nothing. On a refusal `why` gets the reason and `at` the byte of the block it concerns.
    bool read_ranges(std::istream& in, QString* why = nullptr, std::int64_t* at = nullptr);
    bool write_ranges(std::ostream& out) const;
    // Whether a kind other than `shown` (which the scene block carries) holds a range of its own,
    // or `shown` holds one the scene block cannot carry (a daylight factor of 0 to 100 %, which
    // reads as the older programs' reset): only then is the block needed, and projects without
    // one stay as they always were.
    bool needs_ranges_block(scale shown) const;

    // The predefined false-colour maps belong to the simulation front end, which hands the model
    // their names in order. Without them the default map name is empty and every name is kept.
    static void set_predefined_map_names(std::function<QStringList()> source);

private:
    std::array<range, scale_count> ranges_{};
    QString map_name_;
};
