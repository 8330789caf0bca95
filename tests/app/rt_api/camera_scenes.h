#pragma once
// A session for the camera, picking and settings tests: a 10 m x 10 m floor at height 0 under a
// cut-away cover at height 0.5, a constant environment, and the camera "above" 1 m over the
// centre looking down. Nothing renders until a test starts the render thread.

#include <cstring>

#include "rt_sessions.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"

namespace rt_test {

struct CameraScene {
    vorn_test::MessageCapture messages;
    Owned o;
    bool ready = false;

    explicit CameraScene(int width = 640, int height = 480) {
        vornRender* render = o.start_with_bsdf();
        if (!render) return;
        vornScene_api& api = *render->scene_api();
        vorn_test::material(api, "floor", "vorn_plastic", "diffuse", vornColor(0.5f));
        vorn_test::material(api, "cut", "vorn_cutaway", nullptr, {});
        vorn_test::quad(api, "floor", "floor", {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}});
        vorn_test::quad(api, "cover", "cut", {{-5, -5, 0.5f}, {5, -5, 0.5f}, {5, 5, 0.5f}, {-5, 5, 0.5f}});
        sky_and_camera_above(api);
        image_size(api, width, height, 16);
        api.image_end();
        api.end_scene();
        ready = o.session->setup() == 0;
    }

    vornRT_api& s() { return *o.session; }
    vornScene* scene() { return o.session->scene_get(); }
    // Runs the queued requests on this thread (no render thread runs).
    void run() { o.session->process_updates(true); }
    int object_id(const char* name) { return vorn_object_find(scene(), name)->id; }
    // The item of the camera with the name.
    vornGroup_item* camera_item(const char* name) {
        std::vector<vornGroup_item*> stack{vorn_scene_hierarchy_get(scene())->root};
        while (!stack.empty()) {
            vornGroup_item* item = stack.back();
            stack.pop_back();
            if (item->kind == VORN_ITEM_CAMERA && item->camera && item->camera->name &&
                std::strcmp(item->camera->name, name) == 0)
                return item;
            for (vornGroup_item* c = item->first_child; c; c = c->next) stack.push_back(c);
        }
        return nullptr;
    }
    // Queues a request of the kind with the payload bytes.
    template <class T>
    void post(int kind, const T& payload) {
        rt_request* r = o.s().state()->new_request();
        r->kind = kind;
        std::memcpy(r->payload.bytes, &payload, sizeof payload);
        o.s().post_request(r);
    }
    // The kind and payload of the oldest queued request (RT_nop and zeros when none).
    struct queued {
        int kind = RT_nop;
        rt_request::payload_t payload{};
    };
    queued first_queued() {
        queued copy;
        if (rt_request* r = o.s().state()->queue().peek()) {
            copy.kind = r->kind;
            std::memcpy(&copy.payload, &r->payload, sizeof copy.payload);
        }
        return copy;
    }
};

}  // namespace rt_test
