#include "rt_obj_export.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "rt_stream_file.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

namespace rt_obj {
namespace {

constexpr uint32_t kSkippedGroups = 0x800 | 0x4000 | 0x80000;

bool exported_group(const vornGroup_item* g) {
    return g->visible && !(g->flags & kSkippedGroups);
}

int count_entries(const vornGroup_item* group) {
    int n = 0;
    for (const vornGroup_item* it = group->first_child; it; it = it->next) {
        if (it->kind == VORN_ITEM_GROUP) {
            if (exported_group(it)) n += count_entries(it);
        } else if (it->kind == VORN_ITEM_INSTANCE ||
                   (it->kind == VORN_ITEM_OBJECT && (it->entry & VORN_ENTRY_DEFINED))) {
            ++n;
        }
    }
    return n;
}

struct export_run {
    vornScene* scene;
    vornRay* ray;
    FILE* obj;
    FILE* mtl;  // null when the material file did not open
    int total = 0, count = 0;
};

void write_material(export_run& r, vornMaterial* m) {
    if (!r.mtl) return;
    std::fprintf(r.mtl, "\nnewmtl %s\n", m->name ? m->name : "");
    vornShader* s = m->surface();
    unsigned char record[256] = {};
    float colour[8] = {};
    if (s && r.ray && vorn_call_info_shader(r.ray, s, 3, record)) {
        float d[3], sp[3];
        std::memcpy(d, record + 16, sizeof d);
        std::memcpy(sp, record + 28, sizeof sp);
        std::fprintf(r.mtl, "Kd %g %g %g\n", d[0], d[1], d[2]);
        std::fprintf(r.mtl, "Ks %g %g %g\n", sp[0], sp[1], sp[2]);
    } else if (s && r.ray && vorn_call_info_shader(r.ray, s, 0, colour)) {
        std::fprintf(r.mtl, "Kd %g %g %g\n", colour[0], colour[1], colour[2]);
    } else {
        std::fprintf(r.mtl, "Kd %g %g %g\n", 0.5, 0.5, 0.5);
    }
}

}  // namespace

void write_mesh_lines(FILE* obj, const vornTrimesh& mesh, const vornMatrix& m, const char* name) {
    vornMatrix n = m;
    if (!n.invert()) n = m;
    const uint32_t V = mesh.vertex_count;
    for (uint32_t i = 0; i < V; ++i) {
        const float* p = mesh.vertices + 3 * static_cast<size_t>(i);
        const double x = p[0], y = p[1], z = p[2];
        std::fprintf(obj, "v %g %g %g\n", m.e[0] * x + m.e[4] * y + m.e[8] * z + m.e[12],
                     m.e[1] * x + m.e[5] * y + m.e[9] * z + m.e[13],
                     m.e[2] * x + m.e[6] * y + m.e[10] * z + m.e[14]);
    }
    const bool normals = mesh.has_normals() && mesh.normals;
    const uint32_t N = normals ? mesh.normal_count : 0;
    for (uint32_t i = 0; i < N; ++i) {
        const float* p = mesh.normals + 3 * static_cast<size_t>(i);
        double v[3] = {n.e[0] * p[0] + n.e[1] * p[1] + n.e[2] * p[2],
                       n.e[4] * p[0] + n.e[5] * p[1] + n.e[6] * p[2],
                       n.e[8] * p[0] + n.e[9] * p[1] + n.e[10] * p[2]};
        const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (len > 0.0)
            for (double& c : v) c /= len;
        std::fprintf(obj, "vn %g %g %g\n", v[0], v[1], v[2]);
    }
    const bool uvs = mesh.has_uv() && mesh.uvs;
    const uint32_t* uv_tri = mesh.uv_triangles ? mesh.uv_triangles : mesh.triangles;
    const uint32_t* n_tri = mesh.normal_triangles ? mesh.normal_triangles : mesh.triangles;
    const size_t corners = 3 * static_cast<size_t>(mesh.triangle_count);
    uint32_t T = 0;
    if (uvs) {
        uint32_t largest = 0;
        for (size_t k = 0; k < corners; ++k) largest = std::max(largest, uv_tri[k]);
        T = largest + 1;
        // Entries past the mesh's coordinates are never read.
        const uint32_t stride = mesh.uv_stride ? mesh.uv_stride : 2;
        for (uint32_t i = 0; i < std::min(T, mesh.uv_count); ++i)
            std::fprintf(obj, "vt %g %g\n", mesh.uvs[static_cast<size_t>(i) * stride],
                         mesh.uvs[static_cast<size_t>(i) * stride + 1]);
    }
    const uint32_t written_T = std::min(T, uvs ? mesh.uv_count : 0u);
    bool warned = false;
    const long long v0 = V, n0 = N, t0 = written_T;
    for (uint32_t t = 0; t < mesh.triangle_count; ++t) {
        const uint32_t* vi = mesh.triangles + 3 * static_cast<size_t>(t);
        const uint32_t* ni = n_tri + 3 * static_cast<size_t>(t);
        const uint32_t* ti = uv_tri + 3 * static_cast<size_t>(t);
        bool with_uv = uvs && ti[0] < written_T && ti[1] < written_T && ti[2] < written_T;
        if (uvs && !with_uv && !warned) {
            vorn_warning("OBJ export: texture coordinates of \"%s\" missing, faces written without them\n",
                         name ? name : "");
            warned = true;
        }
        auto V_ = [&](int k) { return static_cast<long long>(vi[k]) - v0; };
        auto N_ = [&](int k) { return static_cast<long long>(ni[k]) - n0; };
        auto T_ = [&](int k) { return static_cast<long long>(ti[k]) - t0; };
        if (normals && with_uv)
            std::fprintf(obj, "f %lld/%lld/%lld %lld/%lld/%lld %lld/%lld/%lld\n", V_(0), T_(0), N_(0), V_(1),
                         T_(1), N_(1), V_(2), T_(2), N_(2));
        else if (normals)
            std::fprintf(obj, "f %lld//%lld %lld//%lld %lld//%lld\n", V_(0), N_(0), V_(1), N_(1), V_(2),
                         N_(2));
        else if (with_uv)
            std::fprintf(obj, "f %lld/%lld %lld/%lld %lld/%lld\n", V_(0), T_(0), V_(1), T_(1), V_(2), T_(2));
        else
            std::fprintf(obj, "f %lld %lld %lld\n", V_(0), V_(1), V_(2));
    }
}

namespace {

void export_object(export_run& r, vornObject* o) {
    if (!o || (o->flags & (VORN_OBJECT_HIDDEN | VORN_OBJECT_DELETED))) return;
    vornObject* tested = (o->flags & VORN_OBJECT_INSTANCE) ? o->source(2) : o;
    if (!tested || !(tested->flags & VORN_OBJECT_TRIMESH)) return;
    vornTrimesh mesh;
    if (!o->info(r.ray, VORN_OBJECT_QUERY_MESH, &mesh) || !mesh.vertices || !mesh.triangles) return;
    const vornMatrix& m = o->transform;
    if (r.ray) r.ray->hit_object = o;
    vornMaterial* first = o->material_count > 0 && o->materials ? o->materials[0] : o->material;
    if (first) {
        std::fprintf(r.obj, "usemtl %s\n", first->name ? first->name : "");
        write_material(r, first);
    }
    write_mesh_lines(r.obj, mesh, m, o->name);
}

void walk(export_run& r, vornGroup_item* group) {
    for (vornGroup_item* it = group->first_child; it; it = it->next) {
        if (it->kind == VORN_ITEM_GROUP) {
            if (exported_group(it)) walk(r, it);
            continue;
        }
        const bool object = it->kind == VORN_ITEM_OBJECT && (it->entry & VORN_ENTRY_DEFINED);
        if (!object && it->kind != VORN_ITEM_INSTANCE) continue;
        export_object(r, it->object);
        ++r.count;
        vorn_progress_set(r.scene,
                          r.total ? static_cast<float>(r.count) / static_cast<float>(r.total) : 1.0f);
    }
}

}  // namespace

std::string material_file_name(const std::string& path) {
    if (path.size() >= 5 && path.compare(path.size() - 4, 4, ".obj") == 0)
        return path.substr(0, path.size() - 4) + ".mtl";
    return path + ".mtl";
}

bool obj_export(vornScene* scene, vornRay* ray, const char* path) {
    if (!path) {
        vorn_critical("Missing filename for obj export\n");
        return false;
    }
    if (!scene) return false;
    const std::string mtl_path = material_file_name(path);
    rt_stream_file obj, mtl;
    if (!obj.open(path)) {
        vorn_critical("Cannot open \"%s\" for writing\n", path);
        return false;
    }
    if (!mtl.open(mtl_path)) vorn_critical("Cannot open \"%s\" for writing\n", mtl_path.c_str());
    export_run r{scene, ray, obj.get(), mtl.get()};
    if (r.mtl) std::fprintf(r.mtl, "# OBJ Material Export by Tarvell Vantor\n");
    std::fprintf(r.obj, "# OBJ Export by Tarvell Vantor\n\n");
    if (r.mtl) std::fprintf(r.obj, "mtllib %s\n\n", vorn_get_filename_from_path(mtl_path.c_str()));
    vorn_scene_hierarchy_update_locations(scene);
    if (vornHierarchy* h = vorn_scene_hierarchy_get(scene); h && h->root) {
        r.total = count_entries(h->root);
        walk(r, h->root);
    }
    std::fprintf(r.obj, "\n");
    // Both files whole before either replaces its older one, so that a failed export leaves the
    // earlier pair as it was; the material file goes in place first, so that the OBJ file never
    // names one that is not there. The writer has named the file that failed and why.
    const bool finished = (!r.mtl || mtl.finish()) && obj.finish();
    if (!finished || (r.mtl && !mtl.commit()) || !obj.commit()) {
        vorn_critical("Failed saving file \"%s\"\n", path);
        return false;
    }
    return true;
}

}  // namespace rt_obj
