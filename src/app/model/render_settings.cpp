#include "render_settings.h"

#include "binary_stream.h"

namespace {
render_settings::config_int_reader& config_reader() {
    static render_settings::config_int_reader r;
    return r;
}
}  // namespace

void render_settings::set_config_reader(config_int_reader reader) {
    config_reader() = std::move(reader);
}

render_settings::render_settings() {
    reset();
}

void render_settings::reset() {
    simulation_kind = 0;
    result_type = 0;
    reserved_value = 0;
    width = 1280;
    height = 800;
    range_from_hour = 8;
    range_from_minute = 0;
    range_to_hour = 16;
    range_to_minute = 0;
    quality = 0.0f;
    movie_file.clear();
    frame_rate = 15;
    duration = 10;
    exposure = 0.02f;
    sky_types::default_flags(sky_types);
    include_sunlight = 1;
    const int configured =
        config_reader() ? config_reader()(QStringLiteral("cbdm_sun_pos_approximation"), -1) : -1;
    cbdm_sun_pos_approximation = (configured < 0 || configured > 1) ? 0 : configured;
    reserved_text.clear();
    new_rendering_method = 1;
}

bool render_settings::load(std::istream& in, std::int32_t version) {
    read_value(in, simulation_kind);
    if (version < 1000) {
        // Older files kept three values here: an unused one and two result-type switches.
        std::int32_t unused = 0, illuminance = 0, factor = 0;
        read_value(in, unused);
        read_value(in, illuminance);
        read_value(in, factor);
        if (!stream_ok(in)) return false;
        result_type = illuminance != 0 ? 1 : (factor != 0 ? 2 : 0);
    } else {
        read_value(in, result_type);
    }
    read_value(in, width);
    read_value(in, height);
    read_value(in, range_from_hour);
    read_value(in, range_from_minute);
    read_value(in, range_to_hour);
    read_value(in, range_to_minute);
    if (version >= 11) read_value(in, quality);
    if (version >= 20) {
        read_utf8_to_nul(in, movie_file);
        read_value(in, frame_rate);
    }
    if (version >= 35) read_value(in, include_sunlight);
    if (version >= 37) read_utf8_to_nul(in, reserved_text);
    if (version >= 43) {
        read_value(in, new_rendering_method);
        new_rendering_method = 1;  // the old method is gone; every project renders with the new one
    }
    if (version >= 45)
        for (std::int32_t& t : sky_types) read_value(in, t);
    if (version >= 47) {
        read_value(in, duration);
        read_value(in, exposure);
    }
    if (version >= 1000) read_value(in, reserved_value);
    if (version >= 1001) read_value(in, cbdm_sun_pos_approximation);
    return stream_ok(in);
}

bool render_settings::save(std::ostream& out) const {
    write_value(out, simulation_kind);
    write_value(out, result_type);
    write_value(out, width);
    write_value(out, height);
    write_value(out, range_from_hour);
    write_value(out, range_from_minute);
    write_value(out, range_to_hour);
    write_value(out, range_to_minute);
    write_value(out, quality);
    write_utf8_to_nul(out, movie_file);
    write_value(out, frame_rate);
    write_value(out, include_sunlight);
    write_utf8_to_nul(out, reserved_text);
    write_value(out, new_rendering_method);
    for (std::int32_t t : sky_types) write_value(out, t);
    write_value(out, duration);
    write_value(out, exposure);
    write_value(out, reserved_value);
    write_value(out, cbdm_sun_pos_approximation);
    return stream_ok(out);
}
