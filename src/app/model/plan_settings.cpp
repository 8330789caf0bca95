#include "plan_settings.h"

#include "binary_stream.h"

namespace {
template <typename Stream, typename Settings, typename Op>
void for_each_stored(Stream& s, Settings& p, Op op) {
    for (auto* v : {&p.grid_step, &p.value_2, &p.inner_wall_thickness, &p.value_4, &p.marker_factor_x,
                    &p.marker_factor_y, &p.value_7, &p.value_8, &p.value_9, &p.value_10, &p.value_11})
        op(s, *v);
    for (int i = 0; i < plan_settings::stored_colours; ++i) {
        op(s, p.colours[i].r);
        op(s, p.colours[i].g);
        op(s, p.colours[i].b);
    }
}
}  // namespace

bool plan_settings::read(std::istream& in, std::int32_t) {
    for_each_stored(in, *this, [](std::istream& s, float& v) { read_value(s, v); });
    return stream_ok(in);
}

bool plan_settings::write(std::ostream& out, std::int32_t) const {
    for_each_stored(out, *this, [](std::ostream& s, const float& v) { write_value(s, v); });
    return stream_ok(out);
}
