#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "rt_request.h"
#include "vorn/rt_api.h"

namespace {

// A virtual member pointer holds 8 x slot + 1 with GCC.
template <typename F>
uint64_t slot_of(F f) {
    uint64_t v = 0;
    std::memcpy(&v, &f, sizeof v);
    return (v - 1) / 8;
}

TEST(RtApiHeader, OperationsSitInTheirSlots) {
    static_assert(!std::has_virtual_destructor_v<vornRT_api>);
    struct Row {
        uint64_t value;
        uint64_t slot;
    };
#define SLOT(name, n)                 \
    Row {                             \
        slot_of(&vornRT_api::name), n \
    }
    const Row rows[] = {
        SLOT(init, 0),
        SLOT(set_application_version, 3),
        SLOT(scene_open, 4),
        SLOT(scene_import, 5),
        SLOT(last_error_take, 7),
        SLOT(settings_update, 8),
        SLOT(setup, 9),
        SLOT(render_begin, 10),
        SLOT(render_stop, 11),
        SLOT(exit, 12),
        SLOT(stop_request, 13),
        SLOT(sync, 18),
        SLOT(process_updates, 19),
        SLOT(render_restart, 20),
        SLOT(call_back_post, 21),
        SLOT(pause, 22),
        SLOT(lock, 25),
        SLOT(unlock, 26),
        SLOT(end_hierarchy_update, 29),
        SLOT(get_frame, 30),
        SLOT(release_frame, 33),
        SLOT(passes_per_second_get, 34),
        SLOT(render_image, 35),
        SLOT(output_end, 41),
        SLOT(scene_get, 42),
        SLOT(scene_save_package, 49),
        SLOT(password_set, 50),
        SLOT(settings_get, 51),
        SLOT(environment_settings_set, 54),
        SLOT(camera_get_active, 55),
        SLOT(camera_remove, 61),
        SLOT(pick, 62),
        SLOT(ray_get, 64),
        SLOT(object_mesh_set, 65),
        SLOT(group_item_transform, 77),
        SLOT(time_set, 78),
        SLOT(animation_eval, 79),
        SLOT(node_type_parameters_get, 83),
        SLOT(feedback_event_push, 86),
        SLOT(feedback_event_pop, 87),
        SLOT(custom_event_post, 88),
        SLOT(object_material_set, 89),
        SLOT(multi_material_select, 93),
        SLOT(geometry_shaders_execute, 94),
        SLOT(material_clone, 95),
        SLOT(material_file_write, 102),
        SLOT(sphere_render_begin, 103),
        SLOT(material_render_finish, 110),
        SLOT(material_library_set, 111),
        SLOT(texture_delete, 118),
        SLOT(group_item_move, 119),
        SLOT(scene_file_header_read, 120),
        SLOT(archive_use, 123),
        SLOT(camera_switch, 124),
        SLOT(scene_update_class_set, 125),
        SLOT(scene_update_class_get, 126),
    };
#undef SLOT
    for (const Row& r : rows) EXPECT_EQ(r.value, r.slot);
}

TEST(RtApiHeader, FixedRecordsKeepTheirLayout) {
    EXPECT_EQ(sizeof(vornRT_opt), 912u);
    EXPECT_EQ(offsetof(vornRT_opt, meter_scale), 440u);
    EXPECT_EQ(offsetof(vornRT_opt, render_engine), 832u);
    EXPECT_EQ(offsetof(vornRT_opt, revision), 876u);
    EXPECT_EQ(offsetof(vornRT_opt, last), 904u);
    EXPECT_EQ(sizeof(vornRT_settings), 80u);
    EXPECT_EQ(offsetof(vornRT_settings, value), 40u);
    EXPECT_EQ(offsetof(vornRT_settings, flag0), 68u);
}

TEST(RtApiHeader, KindNameTableHasEveryKind) {
    EXPECT_STREQ(rt_request_kind_names[RT_nop], "RT_nop");
    EXPECT_STREQ(rt_request_kind_names[RT_refresh_render], "RT_refresh_render");
    EXPECT_STREQ(rt_request_kind_names[64], "RT_call_back");
    EXPECT_STREQ(rt_request_kind_names[83], "RT_custom_event");
    EXPECT_STREQ(rt_request_kind_names[93], "RT_animation_eval");
    EXPECT_STREQ(rt_request_kind_names[94], "RT_LAST");
    EXPECT_EQ(static_cast<int>(RT_LAST), 94);
}

}  // namespace
