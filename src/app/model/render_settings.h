#pragma once
// What the user chose for renderings and simulations; saved in the project's scene block.

#include <QString>
#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>

#include "sky_types.h"

class render_settings {
public:
    render_settings();
    void reset();

    bool load(std::istream& in, std::int32_t version);
    bool save(std::ostream& out) const;

    // The per-user configuration lives in the application shell; it hands the model a reader
    // for integer keys (missing key: the fallback). Without one every key is missing.
    using config_int_reader = std::function<int(const QString& key, int fallback)>;
    static void set_config_reader(config_int_reader reader);

    std::int32_t simulation_kind;  // 0 still image, 1 annual overview, 2 animation, 3 annual simulation
    std::int32_t result_type;      // 0 luminance, 1 illuminance, 2 daylight factor
    std::int32_t reserved_value;   // kept and saved unchanged
    std::int32_t width;
    std::int32_t height;
    std::int32_t range_from_hour;
    std::int32_t range_from_minute;
    std::int32_t range_to_hour;
    std::int32_t range_to_minute;
    float quality;
    QString movie_file;
    std::int32_t frame_rate;
    std::int32_t duration;
    float exposure;
    std::int32_t sky_types[sky_types::flag_count];  // flag n-1 set: CIE sky type n is offered
    std::uint8_t include_sunlight;
    std::int32_t cbdm_sun_pos_approximation;  // 0 closest predefined position, 1 interpolated
    QString reserved_text;                    // kept and saved unchanged
    std::uint8_t new_rendering_method;
};
