/*
 * Turns the parameters of an image texture shader and the transforms of an object into the words
 * and the matrix G that describe its mapping. The constructor reads the parameters;
 * setupObjectTransform() then leaves O, F and their inverses in the members, and
 * setupDeviceMapping() combines them, so it has to run last. The projection number selects the
 * formula there, with textureSize(), textureTransform() and rigidMapping() supplying shared parts.
 * A null kindName marks a shader that could not be read.
 */
#include "gpu_texture_mapping.h"

#include <cmath>
#include <cstring>

#include "affine.h"
#include "mapping/texture_space.h"
#include "vorn/hierarchy.h"
#include "vorn/image.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

namespace vorn::optix {

namespace {

constexpr uint32_t kNodeStopsClimb = 0x20000;
constexpr double kPi = 3.14159265358979323846;

const vornParameter_entry* findEntry(const vornParameter_edit& list, const char* name, int32_t type) {
    // Name and type must both match, so an int entry does not answer a float query of the same
    // name; the first match wins.
    for (const vornParameter_entry& e : list.entries)
        if (e.type == type && std::strncmp(e.name, name, sizeof e.name) == 0) return &e;
    return nullptr;
}

bool readInt(const vornParameter_edit& list, const char* name, int32_t& out) {
    // When the entry is missing, the output keeps its old value; the other read functions work the
    // same way.
    const vornParameter_entry* e = findEntry(list, name, VORN_TYPE_INT);
    if (e) std::memcpy(&out, e->value, 4);
    return e != nullptr;
}

bool readFloat(const vornParameter_edit& list, const char* name, float& out) {
    const vornParameter_entry* e = findEntry(list, name, VORN_TYPE_FLOAT);
    if (e) std::memcpy(&out, e->value, 4);
    return e != nullptr;
}

bool readBool(const vornParameter_edit& list, const char* name, bool& out) {
    const vornParameter_entry* e = findEntry(list, name, VORN_TYPE_BOOL);
    if (e) out = e->value[0] != 0;
    return e != nullptr;
}

bool readString(const vornParameter_edit& list, const char* name, const char*& out) {
    const vornParameter_entry* e = findEntry(list, name, VORN_TYPE_STRING);
    // The entry holds a pointer and only that is copied, so the text has to outlive its use
    // through this object.
    if (e) std::memcpy(&out, e->value, sizeof out);
    return e != nullptr;
}

vornMatrix inverse(const vornMatrix& m) {
    vornMatrix r = m;
    r.invert();  // a singular matrix stays as it is
    return r;
}

vornVector pos(const vornMatrix& m, const vornVector& p) {
    vornVector out;
    m.transform_pos(p, out);
    return out;
}

vornVector dir(const vornMatrix& m, const vornVector& v) {
    vornVector out;
    m.transform_dir(v, out);
    return out;
}

}  // namespace

ImageTextureMapping::ImageTextureMapping(vornScene* scene_, vornParameter_edit* parameters_)
    : scene(scene_), parameters(parameters_) {
    const char* definition = parameters && parameters->target
                                 ? vorn_shader_definition(static_cast<const vornShader*>(parameters->target))
                                 : nullptr;
    if (!definition) {
        kindName = nullptr;
        return;
    }
    kindName = definition;
    if (!readParameters()) {
        // A single missing parameter makes the whole shader count as unreadable, though fields
        // read successfully keep their new values.
        kindName = nullptr;
        parameters = nullptr;
    }
}

bool ImageTextureMapping::readParameters() {
    if (!parameters) return false;
    const vornParameter_edit& list = *parameters;
    bool all = list.findMatrix("transform_obj_to_uv", transformObjToUv);
    // The read stands to the left of the && so that it still runs after an earlier one failed; the
    // other way round, the first miss would skip all the rest.
    all = list.findMatrix("transform", transform) && all;
    all = readInt(list, "project", projection) && all;
    all = readFloat(list, "scale_u", scaleU) && all;
    all = readFloat(list, "scale_v", scaleV) && all;
    all = readFloat(list, "shift_u", shiftU) && all;
    all = readFloat(list, "shift_v", shiftV) && all;
    all = readFloat(list, "texture_depth", depth) && all;
    all = readFloat(list, "angle", angle) && all;
    all = readFloat(list, "dpi", dpi) && all;
    all = readBool(list, "wrap", wrap) && all;
    all = readBool(list, "two_sided", twoSided) && all;
    all = readString(list, "texture", texture) && all;
    all = readString(list, "texture2", texture2) && all;
    return all;
}

bool ImageTextureMapping::isBumpmapNormal() const {
    return kindName && std::strcmp(kindName, "texture_bumpmap_normal") == 0;
}

bool ImageTextureMapping::isNormalmapNormal() const {
    return kindName && std::strcmp(kindName, "texture_normalmap_normal") == 0;
}

int ImageTextureMapping::valueKind() const {
    if (!parameters || !kindName) return 0;
    // Tested before the names, so these projections give 3 for any readable shader.
    if (projection >= 9 && projection <= 11) return 3;
    if (std::strcmp(kindName, "texture_rgb") == 0 || isNormalmapNormal() || isBumpmapNormal()) return 1;
    if (std::strcmp(kindName, "texture_rgba") == 0) return 2;
    return 0;
}

void ImageTextureMapping::setupObjectTransform(const vornObject* object) {
    if (!object) return;
    // The object's own transform is a value of the core's object record; without a hierarchy
    // node the node's world transform counts as the identity.
    const vornGroup_item* node = object->item;
    const vornMatrix W = node ? object->local_transform * node->transform : object->local_transform;
    O = W * transformObjToUv;
    if (projection != 8 && node) {
        // Climbs to the ancestor just below the root, or just below a parent with the stop flag.
        // For root > A > B > node the climb ends at A; with the flag on A it ends at B.
        const vornGroup_item* top = node;
        while (top->parent && top->parent->parent && !(top->parent->flags & kNodeStopsClimb))
            top = top->parent;
        const vornVector c = pos(node->transform, top->get_local_center());
        O.translate(-c.x, -c.y, -c.z);
    }
    // Has to follow the translation above, or O and Oinv would disagree about the centre.
    Oinv = inverse(O);
    vorn::tex::ModelProjector projector(scene, vornMatrix());
    vorn::tex::CacheData entry;
    projector.fill(object, entry);
    F = entry.M;
    Finv = inverse(F);
}

float ImageTextureMapping::textureSize() const {
    float size;
    if (dpi > 0.0f) {
        // Stays 1 when there is no texture or it cannot be loaded. Otherwise the image is loaded
        // just for its width and released again.
        float width = 1.0f;
        if (texture && scene) {
            if (vornImage* image = vorn_image_load(scene, texture, true, nullptr)) {
                width = static_cast<float>(image->width);
                vorn_image_free(scene, image, false);
            }
        }
        float unit = scene ? scene->options.meter_scale : 1.0f;
        if (!(unit > 0.0f)) unit = 1.0f;
        // Pixels over dpi are inches, and 0.0254 converts them to metres: 600 pixels at 300 dpi
        // with a unit of 1 give 0.0508.
        size = width / dpi * unit * 0.0254f;
    } else {
        size = scene ? scene->options.texture_scale : 1.0f;
        if (size == 0.0f || std::isnan(size)) size = 1.0f;
    }
    if (!std::isfinite(size)) size = 1.0f;
    return size;
}

void ImageTextureMapping::textureTransform(vornMatrix& out) const {
    const double size = textureSize();
    out.make_identity();
    // Projection 6 leaves the u shift out because its angle formula in setupDeviceMapping() adds
    // it.
    out.translate(projection == 6 ? 0.0 : -static_cast<double>(shiftU), -static_cast<double>(shiftV), 0.0);
    // Rotation and scaling sit between shifts of -0.5 and +0.5, so they act about the tile's
    // centre. At size 1 and angle 0, a scaleU of 2 takes u = 1.5 to (1.5 - 0.5) / 2 + 0.5 = 1.
    out.translate(-0.5, -0.5, 0.0);
    out.rotate_deg(0.0, 0.0, angle);
    out.scale(1.0 / (size * scaleU), 1.0 / (size * scaleV), 1.0);
    out.translate(0.5, 0.5, 0.0);
    out = out * transform;
}

float ImageTextureMapping::rigidMapping() {
    const vornMatrix V = Finv * O;
    AffineDecomposition d = decomposeAffine(V);
    // The largest scale is read before the stretch is removed, since G is composed without it.
    // Callers get the reciprocal, 0.25 for a scale of 4, to put the size back into their words.
    const double k = d.S.largest_scale_factor();
    vornMatrix unused;
    d.removeStretch(unused);
    d.compose(G);
    return static_cast<float>(1.0 / k);
}

bool ImageTextureMapping::setupDeviceMapping() {
    // Leaves before the scales change sign, so these projections keep them as read.
    if (parameters && kindName && projection >= 9 && projection <= 11) return false;
    int32_t flags = 0;
    // The sign moves from the member into a flag: -2 becomes 2 plus the mirror bit. The method
    // therefore expects the scales as read, since a second call would find them positive and set
    // no mirror bit.
    if (!(scaleU >= 0.0f)) {
        flags = kMappingMirrorU;
        scaleU = -scaleU;
    }
    if (!(scaleV >= 0.0f)) {
        flags |= kMappingMirrorV;
        scaleV = -scaleV;
    }
    if (wrap) flags |= kMappingWrap;
    if (twoSided) flags |= kMappingTwoSided;
    if (!(dpi <= 0.0f)) flags |= kMappingDpi;
    words.flags = flags;

    switch (projection) {
        case 3:
        case 7:
            words.kind = projection == 3 ? 4 : 5;
            words.scaleU = scaleU, words.scaleV = scaleV;
            words.shiftU = shiftU, words.shiftV = shiftV;
            words.angle = angle;
            return true;
        case 4: {
            words.kind = 1;
            // Besides returning the factor, this sets G. With a factor of 0.25, a shiftU of 0.5
            // becomes (0.5 + 0.5) * 0.25 = 0.25.
            const float s = rigidMapping();
            const float size = textureSize();
            words.angle = angle;
            words.scaleU = s * scaleU * size;
            words.scaleV = s * scaleV * size;
            words.shiftU = (shiftU + 0.5f) * s;
            words.shiftV = (shiftV + 0.5f) * s;
            return true;
        }
        case 5:
            words.kind = 3;
            // Called only for G; the returned factor is not applied to the words of this
            // projection.
            rigidMapping();
            words.scaleU = scaleU, words.scaleV = scaleV;
            words.shiftU = shiftU + 0.5f;
            words.shiftV = shiftV + 0.5f;
            words.angle = angle;
            return true;
        case 0:
        case 1:
        case 2:
        case 8: {
            // These axes serve projections 0 and 8; 1 and 2 replace them below.
            vornVectorf r0{0, 1, 0}, r1{0, 0, 1}, r2{1, 0, 0};
            if (projection == 1) r0 = {1, 0, 0}, r1 = {0, 0, 1}, r2 = {0, 1, 0};
            if (projection == 2) r0 = {1, 0, 0}, r1 = {0, 1, 0}, r2 = {0, 0, 1};
            const vornMatrix A = vorn::tex::basisMatrix(r0, r1, r2);
            vornMatrix T;
            textureTransform(T);
            // Leads from tile coordinates back through the texture transform, the projection axes
            // and the object to the space of F. The scales are already non-negative here, so
            // mirroring is left to the flags.
            const vornMatrix P = inverse(T) * A * Oinv * F;
            const vornVector o = pos(P, {0.5, 0.5, 0.0});
            vornVector eu = dir(P, {1.0, 0.0, 0.0}), ev = dir(P, {0.0, 1.0, 0.0});
            // The lengths of the transformed unit steps in u and v become the scale words, so they
            // are taken before normalising.
            const double lu = eu.length(), lv = ev.length();
            eu.normalize();
            ev.normalize();
            const vornVector n = eu.cross(ev);
            G = translationMatrix(-o) * axesMatrix(ev, n, eu);
            words.kind = 0;
            // Shift and angle are already part of the matrix through textureTransform(); passing
            // them on would apply them twice.
            words.shiftU = words.shiftV = words.angle = 0.0f;
            words.scaleU = static_cast<float>(lu);
            words.scaleV = static_cast<float>(lv);
            words.depth = projection == 8 ? static_cast<float>(dir(P, {0.0, 0.0, depth}).length()) : 0.0f;
            return true;
        }
        case 6: {
            const vornMatrix P = Oinv * F;
            vornMatrix T;
            textureTransform(T);
            const vornMatrix Ti = inverse(T);
            const vornVector m = pos(Ti, {0.5, 0.5, 0.0});
            // One unit of t is a full turn: with no shift, t = 0 gives pi, 0.5 gives 0 and 1 gives
            // -pi.
            auto theta = [&](double t) { return kPi - (shiftU + t) * 2.0 * kPi; };
            const vornVector b1 = dir(P, {std::cos(theta(m.x)), m.y, std::sin(theta(m.x))});
            const vornVector d1 = dir(Ti, {0.0, 1.0, 0.0});
            const vornVector b2 = dir(P, {-2.0 * kPi * d1.x * std::sin(theta(d1.x)), d1.y,
                                          2.0 * kPi * d1.x * std::cos(theta(d1.x))});
            const vornVector d2 = dir(Ti, {1.0, 0.0, 0.0});
            const vornVector b3 = dir(P, {-2.0 * kPi * d2.x * std::sin(theta(d2.x)), d2.y,
                                          2.0 * kPi * d2.x * std::cos(theta(d2.x))});
            vornVector a = dir(P, {0.0, 1.0, 0.0});
            a.normalize();
            const vornVector o = pos(P, {0.0, 0.0, 0.0});
            // The axis must have unit length by now for k to be the part of b1 along it.
            // Subtracting that part leaves w perpendicular to the axis, and k returns in the
            // translation of G.
            const double k = a.dot(b1);
            vornVector w{b1.x - a.x * k, b1.y - a.y * k, b1.z - a.z * k};
            w.normalize();
            G = translationMatrix(-o) * axesMatrix(w, a, w.cross(a)) *
                translationMatrix({0.0, static_cast<double>(shiftV) - k, 0.0});
            words.kind = 2;
            words.shiftU = words.shiftV = 0.0f;
            words.angle = angle;
            words.scaleFactor = static_cast<float>(P.largest_scale_factor());
            // Of b3 and b2, which stem from unit steps in u and v, only the lengths are used.
            words.scaleU = static_cast<float>(b3.length());
            words.scaleV = static_cast<float>(b2.length());
            return true;
        }
        default:
            return false;
    }
}

}  // namespace vorn::optix
