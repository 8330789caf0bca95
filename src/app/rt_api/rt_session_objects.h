#pragma once
// The session's objects, meshes and groups (the object_* and group_* slots): reads under the scene
// lock, changes posted to the render thread.

#include "vorn/rt_api.h"

struct rt_session_links;

class rt_session_objects {
public:
    explicit rt_session_objects(const rt_session_links& links) : links_(links) {}

    bool object_mesh_set(unsigned item_id, vornRT_mesh& mesh);
    bool object_mesh_get(unsigned item_id, vornRT_mesh& mesh);
    bool object_hide(unsigned object_id);
    bool object_unhide(unsigned object_id);
    bool object_delete(int object_id);
    bool object_undelete(int object_id);
    bool object_center_get(unsigned object_id, double centre[3]);
    bool object_bounds_get(unsigned object_id, double min[3], double max[3]);
    bool object_rounded_edges_set(unsigned object_id, float value1, float value2);
    bool object_rounded_edges_get(unsigned object_id, float* value1, float* value2);
    bool object_transform_set(unsigned object_id, const vornMatrix& first, const vornMatrix& second,
                              bool fast);
    bool group_transform(vornObject* group, const vornMatrix& matrix, bool fast);
    bool group_item_transform(unsigned item_id, const vornMatrix& matrix, int mode);
    void group_item_move(int value1, int value2, int value3);

private:
    // The object with the id, under the scene lock unless the caller holds it; critical message
    // and null when there is none.
    vornObject* object_for(unsigned object_id);

    const rt_session_links& links_;
};
