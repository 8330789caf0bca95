// The per-object records: a geometry pass (pointers, counts, matrices, pivot) and a material
// pass (material record, translucency, tangents, rounded edges, light value), then the upload.

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "gpu_geometry.h"
#include "gpu_instances.h"
#include "gpu_material_table.h"
#include "optix_math.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/ray.h"
#include "vorn/shader.h"

namespace {

constexpr uint32_t kModelGroup = 0x20000;
constexpr int kQueryRecord123 = 123;
constexpr int kQueryGeometry126 = 126;
constexpr int kShaderLightValue = 14;
constexpr int kShaderTangents = 4111;

// A missing buffer becomes address 0 in the record.
uint64_t address(const vornGPU_multi_buffer_ptr& b) {
    return b ? reinterpret_cast<uint64_t>(b->pointer()) : 0;
}

// The core's double matrices are kept for row vectors; the programs read them transposed.
void storeMatrix(const vornMatrix& m, float out[16]) {
    // Works on a copy because the transpose is done in place and the matrix is const. Element 12
    // ends up at index 3, for example, and the values are narrowed to float only afterwards.
    double t[16];
    std::memcpy(t, m.e, sizeof t);
    vorn_optix::transpose4x4(t);
    vorn_optix::toFloat4x4(t, out);
}

// The projection matrix of a texture projector of kind 1 or 2 for an object: the identity until
// the texture-mapping code gives the projectors their frames.
vornMatrix projectorMatrix(int /*kind*/, vornScene* /*scene*/, const vornObject* /*object*/) {
    return vornMatrix();
}

// The world-space pivot: from the object's parent node upwards, stopping below the top of the
// hierarchy and below a model group; that node's local centre through the parent's world matrix.
// Centres are cached for one pass: many objects share the node their pivots climb to.
using CentreCache = std::unordered_map<const vornGroup_item*, vornVector>;

vornVector pivotOf(const vornObject* object, CentreCache& centres) {
    const vornGroup_item* parent = object->item ? object->item->parent : nullptr;
    // An object without a parent node uses its own origin, taken to world space by its own
    // transform.
    if (!parent) {
        vornVector p;
        object->transform.transform_pos(vornVector(0.0, 0.0, 0.0), p);
        return p;
    }
    // With root > A > B > object the climb starts at B and moves to A, then stops because A's
    // parent, the root, has no parent itself. If A is a model group, it stays at B.
    const vornGroup_item* node = parent;
    while (node->parent && node->parent->parent && !(node->parent->flags & kModelGroup)) node = node->parent;
    // Only the local centre is cached, not the world point: objects that share this node may have
    // different parents, and each applies its own parent's transform below.
    auto it = centres.find(node);
    if (it == centres.end()) it = centres.emplace(node, node->get_local_center()).first;
    vornVector world;
    parent->transform.transform_pos(it->second, world);
    return world;
}

// Gives an empty string rather than null when the material, surface or name is missing, so the
// result can be put straight into a std::string.
const char* surfaceName(const vornObject* object) {
    const vornShader* s = object->material ? object->material->surface() : nullptr;
    const char* n = s ? vorn_shader_name(s) : nullptr;
    return n ? n : "";
}

}  // namespace

// Rebuilds the records from the scene and ends with materialPass, which completes and uploads them
// again. records_[i] belongs to objects_[i]. The resize keeps existing records, so a field that no
// branch writes holds its earlier value; that is why some fields are cleared explicitly.
void vornGPU_instances::buildRecords(vornScene* scene, vornGPU_materials* materials) {
    record_buffer_.reset();
    const size_t n = objects_.size();
    records_.resize(n);
    CentreCache centres;
    for (size_t i = 0; i < n; ++i) {
        vornObject* object = objects_[i];
        vornGPU_object& r = records_[i];
        r.edgeRadius = 0.0f;
        // Geometry is looked up under the id of source(1), not the object's own id, so objects
        // with the same source point at the same device arrays.
        vornObject* base = object->source(1);
        const uint32_t baseId = base ? static_cast<uint32_t>(base->id) : 0;
        vornGPU_triangle* t = store_ && base ? store_->findTriangle(baseId) : nullptr;
        vornGPU_curve* c = store_ && base ? store_->findCurve(baseId) : nullptr;
        if (t && t->vertices) {
            if (t->flags & VORN_GPU_GEOMETRY_UPLOADED) {
                r.vertices = address(t->vertices);
                r.vertexVectors = address(t->vertexVectors);
                r.normals = address(t->normals);
                r.uvs = address(t->uvs);
                r.indices = address(t->indices);
                // Normals or texture coordinates without an index array of their own are addressed
                // through the vertex indices.
                r.normalIndices = t->normalIndices ? address(t->normalIndices) : r.indices;
                r.uvIndices = t->uvIndices ? address(t->uvIndices) : r.indices;
            }
            r.kind = 1;
            r.points = r.segments = r.vectors = 0;
        } else if (c && c->segments) {
            r.points = address(c->points);
            r.segments = address(c->segments);
            r.vectors = address(c->vectors);
            r.extras = address(c->extras);
            r.kind = 2;
            r.segmentCount = c->segmentCount;
            r.pointCount = c->pointCount;
            r.vectorCount = c->vectorCount;
        }
        r.renderLayer = scene ? vorn_object_render_layer_get(scene, object->id) : object->render_layer;
        r.objectId = object->id;
        // Assigning the whole word also clears bit 2, which makes materialPass ask query 123 again
        // after a rebuild.
        r.flags = (object->material && (object->material->flags & 2u)) ? 1u : 0u;
        r.opacity = object->get_opacity();
        storeMatrix(projectorMatrix(2, scene, object), r.projector2);
        storeMatrix(projectorMatrix(1, scene, object), r.projector1);
        const vornVector pivot = pivotOf(object, centres);
        r.pivot[0] = r.pivot2[0] = static_cast<float>(pivot.x);
        r.pivot[1] = r.pivot2[1] = static_cast<float>(pivot.y);
        r.pivot[2] = r.pivot2[2] = static_cast<float>(pivot.z);
        storeMatrix(object->transform, r.world);
        storeMatrix(object->local_transform, r.local);
        storeMatrix(object->item && object->item->parent ? object->item->parent->transform : vornMatrix(),
                    r.parent);
        r.material = materials && object->material
                         ? materials->recordOf(static_cast<uint32_t>(object->material->id))
                         : 0;
        // materialPass sets this only for meshes whose shader asks for tangents and never clears
        // it, so the reset has to happen here.
        r.tangents = 0;
    }
    const uint64_t bytes = sizeof(vornGPU_object) * uint64_t(n);
    // The buffer is created even with no objects; only the upload is skipped when there are zero
    // bytes.
    record_buffer_ = vornGPU_make_buffer(store_, status_);
    if (bytes) record_buffer_->upload(records_.data(), bytes);
    materialPass(scene, materials);
}

// Refreshes the material-dependent fields and uploads the whole array. It does not need a fresh
// geometry pass: it looks up the material pointer again, creates the buffer if there is none, and
// stops at the shorter of the two arrays.
void vornGPU_instances::materialPass(vornScene* scene, vornGPU_materials* materials) {
    info_flag126_ = 0;
    for (size_t i = 0; i < objects_.size() && i < records_.size(); ++i) {
        vornObject* object = objects_[i];
        vornGPU_object& r = records_[i];
        vornShader* surface = object->material ? object->material->surface() : nullptr;
        const std::string name = surfaceName(object);
        const uint32_t materialFlags = object->material ? object->material->flags : 0;
        r.material = materials && object->material
                         ? materials->recordOf(static_cast<uint32_t>(object->material->id))
                         : 0;
        // Replaces bit 0 alone; bit 2 must survive, as it records that query 123 has been
        // answered.
        r.flags = (r.flags & ~1u) | ((materialFlags & 2u) ? 1u : 0u);
        if (name == "vorn_translucent2") r.flags |= 1u;
        vornObject* base = object->source(1);
        if (base && (base->flags & VORN_OBJECT_TRIMESH)) {
            int32_t answer[4] = {};
            // The shader's return value decides, not the contents of answer. Tangents are
            // requested from the store last, so meshes that do not need them never cause that
            // call.
            if (name == "vorn_generic" &&
                vorn_call_info_shader(nullptr, surface, kShaderTangents, answer) != 0 && store_)
                r.tangents = reinterpret_cast<uint64_t>(store_->tangentsFor(static_cast<uint32_t>(base->id)));
            int32_t flag126[4] = {};
            // One mesh with a nonzero answer raises the flag for the whole set; it is reset at the
            // start of the pass.
            if (base->info(nullptr, kQueryGeometry126, flag126) && flag126[0] != 0) info_flag126_ = 1;
            float edges[2] = {0.0f, 0.0f};
            // The object's own rounded edges take precedence over those of its source.
            vornObject* edged =
                object->has_rounded_edges() ? object : (base->has_rounded_edges() ? base : nullptr);
            if (edged && edged->info(nullptr, VORN_OBJECT_QUERY_ROUNDED_EDGES, edges)) {
                r.edgeRadius = edges[0];
                // The angle comes in degrees and is stored as its cosine: 60 becomes 0.5.
                r.edgeCosine = static_cast<float>(std::cos(edges[1] * 0.017453292));
            } else {
                r.edgeRadius = 0.0f;
            }
        }
        if (name != "vorn_mesh_light") {
            r.light = (materialFlags & 0x10000u) ? 1.0f : 0.0f;
        } else if (scene) {
            // The shader gets a primary ray whose hit object is this one, so it can tell which
            // light is meant. The ray must be released on every path that obtained it; value is a
            // local copy and outlives it.
            vornRay* ray = vorn_get_primary_ray(scene, 0, 0);
            float value = r.light;
            int answered = 0;
            if (ray) {
                ray->hit_object = object;
                answered = vorn_call_info_shader(ray, surface, kShaderLightValue, &value);
                vorn_release_primary_ray(scene, ray);
            }
            if (answered) {
                r.light = value;
            } else {
                // With no answer from the shader, the light value is the mesh area times the
                // square of the transform's scale: area 2 at scale 3 gives 18. If there is no mesh
                // either, the earlier value stays.
                vornTrimesh mesh;
                if (base && base->get_trimesh(mesh)) {
                    const double s = vorn_optix::maxAxisScale(object->transform.e);
                    r.light = static_cast<float>(double(mesh.get_mesh_area()) * s * s);
                }
            }
        }
        // Asked until it succeeds once; bit 2 then suppresses the query until buildRecords
        // rewrites the flags.
        if (!(r.flags & 4u) && object->info(nullptr, kQueryRecord123, &r.info123)) r.flags |= 4u;
    }
    const uint64_t bytes = sizeof(vornGPU_object) * uint64_t(records_.size());
    if (!record_buffer_) record_buffer_ = vornGPU_make_buffer(store_, status_);
    // The buffer only grows, so its device address stays put when the records still fit.
    if (record_buffer_->size < bytes) record_buffer_->resize(bytes);
    if (bytes && record_buffer_->data && !vornGPU_failed(status_))
        checkCuda(status_, cudaMemcpy(record_buffer_->data, records_.data(), bytes, cudaMemcpyHostToDevice));
}
