// A stand-in renderer plug-in of another deliverable: it carries the renderer-API helper classes
// by linking their static library and uses them on its own.

#include "vorn/hierarchy.h"
#include "vorn/rt_api.h"
#include "vorn/string_db.h"

VORN_PLUGIN_EXPORT int rt_helpers_plugin_check() {
    vornRT_mesh a;
    if (!a.mesh) return 1;
    vornRT_mesh b(a);
    if (b.mesh != a.mesh) return 2;
    int marker = 0;
    vornString_db db;
    db.add("textures", &marker);
    vornString_db copy;
    copy = db;
    if (copy.find("textures") != &marker) return 3;
    vornParameter_edit edit;
    delete edit.clone(true);
    return 0;
}
