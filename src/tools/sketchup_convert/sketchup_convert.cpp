#include "sketchup_convert.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "obj_mtl_output.h"

namespace sketchup_convert {

namespace {

// More vertices than the OBJ file's 1-based indices can count.
struct too_many_vertices : std::runtime_error {
    too_many_vertices() : std::runtime_error("the model has more vertices than an OBJ file can index") {}
};

constexpr std::size_t max_vertices = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - 1;

transform from_sdk(const SUTransformation& t) {
    transform out;
    std::copy(std::begin(t.values), std::end(t.values), out.begin());
    return out;
}

// A string the SDK fills; released when it goes.
class sdk_string {
public:
    sdk_string() { SUStringCreate(&ref_); }
    ~sdk_string() {
        if (SUIsValid(ref_)) SUStringRelease(&ref_);
    }
    sdk_string(const sdk_string&) = delete;
    sdk_string& operator=(const sdk_string&) = delete;
    SUStringRef* out() { return &ref_; }
    std::string text() const { return utf8_from_su_string(ref_); }

private:
    SUStringRef ref_ = SU_INVALID;
};

// The mesh of one face; released when it goes.
class mesh_helper {
public:
    explicit mesh_helper(SUFaceRef face) { SUMeshHelperCreate(&ref_, face); }
    ~mesh_helper() {
        if (SUIsValid(ref_)) SUMeshHelperRelease(&ref_);
    }
    mesh_helper(const mesh_helper&) = delete;
    mesh_helper& operator=(const mesh_helper&) = delete;
    SUMeshHelperRef get() const { return ref_; }

private:
    SUMeshHelperRef ref_ = SU_INVALID;
};

// Material names go into lines of both files: a control character would end a line early or
// start a new one, so it is replaced.
std::string line_safe(std::string name) {
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    return name;
}

material_color read_material_color(SUMaterialRef material) {
    material_color out;
    SUColor color{};
    if (SUMaterialGetColor(material, &color) == SU_ERROR_NONE) {
        out.red = std::clamp(color.red / 255.0f, 0.0f, 1.0f);
        out.green = std::clamp(color.green / 255.0f, 0.0f, 1.0f);
        out.blue = std::clamp(color.blue / 255.0f, 0.0f, 1.0f);
    }
    bool use = false;
    if (SUMaterialGetUseOpacity(material, &use) != SU_ERROR_NONE) use = false;
    out.uses_opacity = use;
    double opacity = 1.0;
    if (use && SUMaterialGetOpacity(material, &opacity) == SU_ERROR_NONE)
        out.opacity = static_cast<float>(opacity);
    return out;
}

// The normal of a face placed by p: through the inverse transpose of p's upper 3x3, so that it
// stays at right angles to the placed face, and back to unit length. Left as it is when p does
// not turn, mirror or stretch it, or cannot be inverted.
vec3 place_normal(const transform& p, const SUVector3D& n) {
    const double a = p[0], b = p[4], c = p[8];   // row 0
    const double d = p[1], e = p[5], f = p[9];   // row 1
    const double g = p[2], h = p[6], i = p[10];  // row 2
    if (a == 1 && b == 0 && c == 0 && d == 0 && e == 1 && f == 0 && g == 0 && h == 0 && i == 1)
        return {n.x, n.y, n.z};
    // The cofactor matrix is the inverse transpose times the determinant.
    const double c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
    const double c10 = c * h - b * i, c11 = a * i - c * g, c12 = b * g - a * h;
    const double c20 = b * f - c * e, c21 = c * d - a * f, c22 = a * e - b * d;
    const double det = a * c00 + b * c01 + c * c02;
    if (det == 0.0 || !std::isfinite(det)) return {n.x, n.y, n.z};
    vec3 out = {c00 * n.x + c01 * n.y + c02 * n.z, c10 * n.x + c11 * n.y + c12 * n.z,
                c20 * n.x + c21 * n.y + c22 * n.z};
    const double length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    if (!(length > 0.0) || !std::isfinite(length)) return {n.x, n.y, n.z};
    const double scale = (det < 0.0 ? -1.0 : 1.0) / length;
    // Adding zero turns a negative zero into zero, which "%f" would print as "-0.000000".
    return {out[0] * scale + 0.0, out[1] * scale + 0.0, out[2] * scale + 0.0};
}

void collect_face(SUFaceRef face, std::vector<vec3>& vertices, std::vector<vec3>& normals,
                  face_group_map& face_groups, material_map& material_table, const transform& p,
                  const std::string& layer_name) {
    const SUDrawingElementRef element = SUFaceToDrawingElement(face);
    bool hidden = false;
    SUDrawingElementGetHidden(element, &hidden);
    SULayerRef layer = SU_INVALID;
    SUDrawingElementGetLayer(element, &layer);
    sdk_string face_layer;
    SULayerGetName(layer, face_layer.out());
    if (hidden || face_layer.text() != layer_name) return;

    SUMaterialRef material = SU_INVALID;
    bool painted = SUFaceGetFrontMaterial(face, &material) == SU_ERROR_NONE;
    if (!painted) painted = SUFaceGetBackMaterial(face, &material) == SU_ERROR_NONE;
    std::string group_name = "Default";  // unpainted faces: no entry in the material library
    if (painted) {
        sdk_string name;
        SUMaterialGetName(material, name.out());
        group_name = line_safe(name.text());
        // The first exported face of a name decides its colour.
        if (material_table.find(group_name) == material_table.end())
            material_table.emplace(group_name, read_material_color(material));
    }
    std::vector<triangle>& group = face_groups[group_name];

    const mesh_helper helper(face);
    std::size_t triangle_count = 0, vertex_count = 0;
    SUMeshHelperGetNumTriangles(helper.get(), &triangle_count);
    SUMeshHelperGetNumVertices(helper.get(), &vertex_count);
    std::vector<SUPoint3D> points(vertex_count);
    std::vector<SUVector3D> face_normals(vertex_count);
    std::size_t got_points = 0, got_normals = 0;
    if (vertex_count > 0) {
        SUMeshHelperGetVertices(helper.get(), vertex_count, points.data(), &got_points);
        SUMeshHelperGetNormals(helper.get(), vertex_count, face_normals.data(), &got_normals);
    }
    got_points = std::min(got_points, vertex_count);
    if (vertices.size() + got_points > max_vertices) throw too_many_vertices();

    const std::size_t base = vertices.size();
    for (std::size_t k = 0; k < got_points; ++k) {
        const double x = points[k].x, y = points[k].y, z = points[k].z;
        // Element 15, the homogeneous scale, multiplies the placed point.
        vertices.push_back({(p[0] * x + p[4] * y + p[8] * z + p[12]) * p[15],
                            (p[1] * x + p[5] * y + p[9] * z + p[13]) * p[15],
                            (p[2] * x + p[6] * y + p[10] * z + p[14]) * p[15]});
        // Every vertex has a normal, so that the two lists share their indices.
        normals.push_back(k < got_normals ? place_normal(p, face_normals[k]) : vec3{0.0, 0.0, 0.0});
    }

    if (triangle_count > 0) {
        // A mirroring placement turns the face's winding over while its normal keeps the front
        // side: the triangles are turned back so that both say the same.
        const double linear_det = p[0] * (p[5] * p[10] - p[9] * p[6]) - p[4] * (p[1] * p[10] - p[9] * p[2]) +
                                  p[8] * (p[1] * p[6] - p[5] * p[2]);
        const bool mirrored = linear_det * p[15] < 0.0;
        std::vector<std::size_t> indices(3 * triangle_count);
        std::size_t got_indices = 0;
        SUMeshHelperGetVertexIndices(helper.get(), indices.size(), indices.data(), &got_indices);
        got_indices = std::min(got_indices, indices.size());
        for (std::size_t t = 0; t + 2 < got_indices; t += 3) {
            const std::size_t i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
            if (i0 >= got_points || i1 >= got_points || i2 >= got_points)
                continue;  // not a vertex of this face
            const std::size_t second = mirrored ? i2 : i1, third = mirrored ? i1 : i2;
            group.push_back({static_cast<std::uint32_t>(base + i0), static_cast<std::uint32_t>(base + second),
                             static_cast<std::uint32_t>(base + third)});
        }
    }
}

}  // namespace

transform compose(const transform& p, const transform& t) {
    transform w{};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 4; ++i) {
            double sum = 0.0;
            for (int j = 0; j < 4; ++j) sum += t[4 * k + j] * p[4 * j + i];
            w[4 * k + i] = sum;
        }
    return w;
}

std::string utf8_from_su_string(SUStringRef sdk_string) {
    std::size_t length = 0;
    if (SUStringGetUTF8Length(sdk_string, &length) != SU_ERROR_NONE || length == 0) return std::string();
    // One byte more than the text: room for the closing zero the SDK writes.
    std::vector<char> buffer(length + 1, '\0');
    std::size_t copied = 0;
    if (SUStringGetUTF8(sdk_string, buffer.size(), buffer.data(), &copied) != SU_ERROR_NONE)
        return std::string();
    return std::string(buffer.data(), std::min(copied, length));
}

void collect_entities(SUEntitiesRef entities, std::vector<vec3>& vertices, std::vector<vec3>& normals,
                      face_group_map& face_groups, material_map& material_table, const transform& placement,
                      const std::string& layer_name) {
    // Component instances. Their own layer hides nothing: only each face's layer counts.
    std::size_t count = 0;
    SUEntitiesGetNumInstances(entities, &count);
    if (count > 0) {
        std::vector<SUComponentInstanceRef> instances(count, SUComponentInstanceRef SU_INVALID);
        SUEntitiesGetInstances(entities, count, instances.data(), &count);
        for (std::size_t n = 0; n < std::min(count, instances.size()); ++n) {
            SUTransformation t{};
            std::copy(identity_transform.begin(), identity_transform.end(), t.values);
            SUComponentInstanceGetTransform(instances[n], &t);
            SUComponentDefinitionRef definition = SU_INVALID;
            SUComponentInstanceGetDefinition(instances[n], &definition);
            bool hidden = false;
            SUDrawingElementGetHidden(SUComponentInstanceToDrawingElement(instances[n]), &hidden);
            if (hidden) continue;
            SUEntitiesRef children = SU_INVALID;
            SUComponentDefinitionGetEntities(definition, &children);
            collect_entities(children, vertices, normals, face_groups, material_table,
                             compose(placement, from_sdk(t)), layer_name);
        }
    }

    // Groups; likewise their layer is not read.
    count = 0;
    SUEntitiesGetNumGroups(entities, &count);
    if (count > 0) {
        std::vector<SUGroupRef> groups(count, SUGroupRef SU_INVALID);
        SUEntitiesGetGroups(entities, count, groups.data(), &count);
        for (std::size_t n = 0; n < std::min(count, groups.size()); ++n) {
            SUEntitiesRef children = SU_INVALID;
            SUGroupGetEntities(groups[n], &children);
            SUTransformation g{};
            std::copy(identity_transform.begin(), identity_transform.end(), g.values);
            SUGroupGetTransform(groups[n], &g);
            bool hidden = false;
            SUDrawingElementGetHidden(SUGroupToDrawingElement(groups[n]), &hidden);
            if (hidden) continue;
            collect_entities(children, vertices, normals, face_groups, material_table,
                             compose(placement, from_sdk(g)), layer_name);
        }
    }

    // The list's own faces.
    count = 0;
    SUEntitiesGetNumFaces(entities, &count);
    if (count > 0) {
        std::vector<SUFaceRef> faces(count, SUFaceRef SU_INVALID);
        SUEntitiesGetFaces(entities, count, faces.data(), &count);
        for (std::size_t n = 0; n < std::min(count, faces.size()); ++n)
            collect_face(faces[n], vertices, normals, face_groups, material_table, placement, layer_name);
    }
}

namespace {

// The SDK and the model for one run, given back on every way out.
class sdk_session {
public:
    sdk_session() { SUInitialize(); }
    ~sdk_session() {
        if (SUIsValid(model)) SUModelRelease(&model);
        SUTerminate();
    }
    sdk_session(const sdk_session&) = delete;
    sdk_session& operator=(const sdk_session&) = delete;
    SUModelRef model = SU_INVALID;
};

std::string load_failure_reason(SUResult result) {
    switch (result) {
        case SU_ERROR_UNSUPPORTED:
            return "SketchUp files need the SketchUp SDK, which this build does not include";
        case SU_ERROR_SERIALIZATION:
            return "the file cannot be read";
        case SU_ERROR_MODEL_INVALID:
            return "the file is not a model that can be read";
        case SU_ERROR_MODEL_VERSION:
            return "the model was saved by a newer version of SketchUp";
        default:
            return "the model cannot be opened (error " + std::to_string(static_cast<int>(result)) + ")";
    }
}

}  // namespace

bool convert_model(const std::string& input_path, const std::string& output_path, std::string& failure) {
    sdk_session sdk;
    // Narrow paths here are already the UTF-8 the SDK expects.
    SUModelLoadStatus status = SUModelLoadStatus_Success;
    const SUResult opened = SUModelCreateFromFileWithStatus(&sdk.model, input_path.c_str(), &status);
    if (opened != SU_ERROR_NONE || SUIsInvalid(sdk.model)) {
        failure = "Could not read " + input_path + ": " + load_failure_reason(opened);
        return false;
    }

    SUEntitiesRef entities = SU_INVALID;
    SUModelGetEntities(sdk.model, &entities);
    std::size_t count = 0;
    SUModelGetNumLayers(sdk.model, &count);
    std::vector<SULayerRef> layers(count, SULayerRef SU_INVALID);
    if (count > 0) SUModelGetLayers(sdk.model, count, layers.data(), &count);
    layers.resize(std::min(count, layers.size()));

    collected_model model;
    try {
        // One pass per visible layer, each taking only the faces on that layer.
        for (const SULayerRef layer : layers) {
            bool visible = true;  // a layer whose visibility cannot be read counts as visible
            SULayerGetVisibility(layer, &visible);
            if (!visible) continue;
            std::string name;
            {
                sdk_string text;
                SULayerGetName(layer, text.out());
                name = text.text();
            }
            collect_entities(entities, model.vertices, model.normals, model.face_groups, model.material_table,
                             identity_transform, name);
        }
    } catch (const std::exception& e) {
        failure = "Could not read " + input_path + ": " + e.what();
        return false;
    }
    return write_obj_and_mtl(model, output_path, failure);
}

}  // namespace sketchup_convert
