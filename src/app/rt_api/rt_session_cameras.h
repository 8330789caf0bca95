#pragma once
// The session's cameras (slots 55 to 64 and 124) and picking: reads under the scene lock, changes
// posted to the render thread.

#include "vorn/rt_api.h"

struct rt_session_links;

class rt_session_cameras {
public:
    explicit rt_session_cameras(const rt_session_links& links) : links_(links) {}

    bool camera_get_active(vornRT_camera& record);
    bool camera_get(unsigned id, vornRT_camera& record);
    bool camera_use(unsigned id);
    unsigned camera_new(const char* name);
    bool camera_update_active(const vornRT_camera& record);
    bool camera_set(unsigned id, const vornRT_camera& record, bool sync_environment, bool activate);
    bool camera_remove(unsigned id);
    void camera_switch(unsigned item_id);
    bool pick(int x, int y, vornRT_pick& result, int flags);
    bool primary_ray_get(int x, int y, double origin[3], double direction[3]);
    vornRay* ray_get();

private:
    const rt_session_links& links_;
};
