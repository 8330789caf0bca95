// The ground and its shadows as settings kinds (4 to 8, 21, 22 and 72). The values live in the
// render thread's state, which applies them.

#include "rt_session_ground.h"

#include "rt_thread_state.h"

using ts = rt_thread_state;

// The size comes from the block's field here and from the state's field in the setter, so the two
// arrays must keep the same size.
bool rt_session_ground::get_ground_shadow_color(on& c, vornRT_settings* b) {
    std::memcpy(b->color_b, c.st.ground_shadow_color, sizeof b->color_b);
    return true;
}

// The colour is written to the state before the request is posted, as post_plain is not given the
// colour. A get that follows at once already reads the new value.
bool rt_session_ground::set_ground_shadow_color(on& c, const vornRT_settings* b, unsigned) {
    std::memcpy(c.st.ground_shadow_color, b->color_b, sizeof c.st.ground_shadow_color);
    post_plain(c, RT_set_ground_shadow_color);
    return true;
}

// Limits the value to 0.5 to 5: 0.2 becomes 0.5, 3 stays and 7 becomes 5. The state is not written
// here; the number travels with the request.
bool rt_session_ground::set_shadow_quality(on& c, const vornRT_settings* b, unsigned) {
    const float f = number_of(b);
    post_number(c, RT_set_shadow_quality, f < 0.5f ? 0.5f : f > 5.0f ? 5.0f : f);
    return true;
}

// Ordered by kind.
// clang-format off
const rt_setting_rows::row rt_session_ground::rows[] = {
    {4,  get_field<&ts::ground_shadows>,                        set_flag_post<&ts::ground_shadows, RT_set_ground_shadows>},
    {5,  get_field<&ts::ground_reflection>,                     set_flag_post<&ts::ground_reflection, RT_set_ground_reflection>},
    {6,  get_field<&ts::ground_format>,                         set_flag_post<&ts::ground_format, RT_set_ground_format>},
    {7,  get_ground_shadow_color,                               set_ground_shadow_color},
    {8,  get_field<&ts::ground_size>,                           post_value_of<RT_set_ground_size>},
    {21, get_field<&ts::shadow_quality>,                        set_shadow_quality},
    {22, get_field<&ts::detailed_shadows>,                      set_flag_post<&ts::detailed_shadows, RT_set_detailed_shadows>},
    {72, get_field<&ts::ambient_occlusion>,                     post_flag_of<RT_set_ambient_occlusion_shadows>},
};
// clang-format on

const rt_setting_rows::row* rt_session_ground::find(unsigned kind) {
    // The header declares rows without a size. The length is known only once the table above is
    // complete, so the lookup is defined below it.
    return find_in(rows, kind);
}
