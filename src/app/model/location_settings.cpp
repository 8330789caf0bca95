/*
 * Sets the default site and moment and streams them field by field without tags, so read and write
 * must keep the same field order.
 */
#include "location_settings.h"

#include "binary_stream.h"
#include "sky_types.h"

void location_settings::reset() {
    // This longitude and latitude equal the Paris row of the built-in city table, so city_name_at
    // finds Paris for a fresh project.
    longitude = -2.2f;
    latitude = 48.48f;
    north_angle = 0.0f;
    day = 21;
    month = 3;
    hour = 12;
    minute = 0;
    second = 0;
    sky_type = 2;
    site_flag = 1;
}

bool location_settings::read(std::istream& in, std::int32_t version) {
    read_value(in, longitude);
    read_value(in, latitude);
    read_value(in, north_angle);
    read_value(in, day);
    read_value(in, month);
    read_value(in, hour);
    read_value(in, minute);
    read_value(in, sky_type);
    // Older files numbered the clear and cloudy skies differently.
    sky_type = sky_types::read_number(sky_type, version);
    // Files before version 41 do not hold this flag; the member then keeps its earlier value, 1
    // after reset.
    if (version >= 41) read_value(in, site_flag);
    return stream_ok(in);
}

bool location_settings::write(std::ostream& out, std::int32_t) const {
    write_value(out, longitude);
    write_value(out, latitude);
    write_value(out, north_angle);
    write_value(out, day);
    write_value(out, month);
    write_value(out, hour);
    write_value(out, minute);
    write_value(out, sky_type);
    write_value(out, site_flag);
    return stream_ok(out);
}
