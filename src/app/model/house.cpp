#include "model/house.h"

#include "model/binary_stream.h"

void roof::reset() {
    pitch = 30.0f;
    thickness = 0.4f;
    ridge_height = 4.0f;
    type = 3;
    flat_ceiling = 0;
    ridge.clear();
}

bool roof::read(std::istream& in, std::int32_t version) {
    reset();
    read_value(in, type);
    std::int32_t n = 0;
    if (version < 27) {
        // Older files kept two outlines of 20-byte records here; they are no longer used.
        for (int list = 0; list < 2; ++list) {
            if (!read_count(in, n, 20)) return false;
            in.ignore(static_cast<std::streamsize>(n) * 20);
        }
        n = 0;
    } else if (!read_count(in, n, sizeof(vornVector))) {
        return false;
    }
    ridge.resize(static_cast<std::size_t>(n));
    for (vornVector& p : ridge) {
        read_value(in, p.x);
        read_value(in, p.y);
        read_value(in, p.z);
    }
    read_value(in, pitch);
    read_value(in, rise);
    read_value(in, thickness);
    read_value(in, ceiling_height);
    read_value(in, flat_ceiling);
    if (version >= 27) read_value(in, ridge_height);
    std::int32_t openings = 0;
    read_value(in, openings);
    return stream_ok(in) && openings == 0;
}

bool roof::write(std::ostream& out, std::int32_t) const {
    write_value(out, type);
    write_value(out, static_cast<std::int32_t>(ridge.size()));
    for (const vornVector& p : ridge) {
        write_value(out, p.x);
        write_value(out, p.y);
        write_value(out, p.z);
    }
    write_value(out, pitch);
    write_value(out, rise);
    write_value(out, thickness);
    write_value(out, ceiling_height);
    write_value(out, flat_ceiling);
    write_value(out, ridge_height);
    write_value(out, std::int32_t{0});
    return stream_ok(out);
}

void house::clear() {
    the_roof.reset();
    wall_height = 2.5f;
    wall_thickness = 0.3f;
    overhang_height = 2.5f;
    overhang = 0.0f;
    has_overhang = 0;
}

float house::update_bounds() {
    // No walls yet: the default 20 x 20 m area up to the roof's top.
    const float top = the_roof.type == 2 ? the_roof.ridge_height : wall_height + the_roof.rise;
    centre[0] = 10.0f;
    centre[1] = 10.0f;
    centre[2] = top / 2.0f;
    size[0] = 20.0f;
    size[1] = 20.0f;
    size[2] = top;
    return top;
}

bool house::read(std::istream& in, std::int32_t version) {
    for (float& v : centre) read_value(in, v);
    for (float& v : size) read_value(in, v);
    read_value(in, overhang_height);
    read_value(in, overhang);
    read_value(in, has_overhang);
    if (version >= 18) {
        read_value(in, wall_height);
        read_value(in, wall_thickness);
    }
    std::int32_t outer = 0, inner = 0, furniture = 0;
    read_value(in, outer);
    read_value(in, inner);
    if (!stream_ok(in) || outer != 0 || inner != 0) return false;
    if (!the_roof.read(in, version)) return false;
    read_value(in, furniture);
    if (!stream_ok(in) || furniture != 0) return false;
    if (version >= 36) {
        std::int32_t custom = 0;
        read_value(in, custom);
        if (custom != 0) return false;
    }
    return stream_ok(in);
}

bool house::write(std::ostream& out, std::int32_t version) const {
    for (float v : centre) write_value(out, v);
    for (float v : size) write_value(out, v);
    write_value(out, overhang_height);
    write_value(out, overhang);
    write_value(out, has_overhang);
    write_value(out, wall_height);
    write_value(out, wall_thickness);
    write_value(out, std::int32_t{0});
    write_value(out, std::int32_t{0});
    if (!the_roof.write(out, version)) return false;
    write_value(out, std::int32_t{0});
    write_value(out, std::int32_t{0});
    return stream_ok(out);
}
