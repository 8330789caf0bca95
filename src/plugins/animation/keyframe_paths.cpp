/*
 * Turns lists of stored transforms into motion through a KeyframeSpline. Initialisation loads and
 * prepares the spline, evaluation turns scene time into eased progress and writes the matrix found
 * there, and exit empties the spline, so that evaluation fails until the next initialisation. The
 * camera path measures its spline by arc length and moves the current camera by the result, while
 * the two time-stamped types share Keyframes and look their keys up by scene time. Matrix products
 * apply their rightmost factor first.
 */
#include "keyframe_paths.h"

#include <algorithm>
#include <cmath>

#include "matrix_steps.h"
#include "vorn/camera.h"
#include "vorn/transform.h"

namespace vornanim {

namespace {

// Row 7 is the first after the seven header records, and the rows follow the order of CameraPath's
// fields from camera_transform to keys_t. A new parameter needs its row, field and assertion at
// the same place, and later assertions move up by one.
constexpr vornParameter_info kCameraPathTable[] = {
    VORNANIM_HEADER,
    {VORN_TYPE_ARRAY | VORN_TYPE_MATRIX, "camera_transform", ""},
    {VORN_TYPE_FLOAT, "tension", ""},
    {VORN_TYPE_INT, "ease", ""},
    {VORN_TYPE_BOOL, "closed", ""},
    {VORN_TYPE_BOOL, "reverse", "-hide-"},
    {VORN_TYPE_ARRAY | VORN_TYPE_STRING, "cp_names", ""},
    {VORN_TYPE_INT, "target_id", ""},
    {VORN_TYPE_INT, "camera_type", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "keys_p", ":"},
    {VORN_TYPE_STRING, "keys_t", ":"},
    {},
};
VORNANIM_ASSERT_HEADER(kCameraPathTable, CameraPath)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kCameraPathTable, 7, CameraPath, camera_transform)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kCameraPathTable, 8, CameraPath, tension)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kCameraPathTable, 9, CameraPath, ease)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kCameraPathTable, 10, CameraPath, closed)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kCameraPathTable, 11, CameraPath, reverse_path)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kCameraPathTable, 12, CameraPath, cp_names)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kCameraPathTable, 13, CameraPath, target_id)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kCameraPathTable, 14, CameraPath, camera_type)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kCameraPathTable, 15, CameraPath, keys_p)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kCameraPathTable, 16, CameraPath, keys_t)

// The member records of the two keyframe types; the same lists with the header in front check
// the instance records at compile time.
#define VORNANIM_CAMERA_KEYFRAME_MEMBERS                                         \
    {VORN_TYPE_ARRAY | VORN_TYPE_MATRIX, "keyframe_matrices", nullptr},          \
        {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "keyframe_times", nullptr},          \
        {VORN_TYPE_ARRAY | VORN_TYPE_INT, "keyframe_targets", nullptr},          \
        {VORN_TYPE_FLOAT, "tension", nullptr}, {VORN_TYPE_INT, "ease", nullptr}, \
        {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "keys_p", ":"}, {                    \
        VORN_TYPE_STRING, "keys_t", ":"                                          \
    }
#define VORNANIM_OBJECT_KEYFRAME_MEMBERS                                         \
    {VORN_TYPE_ARRAY | VORN_TYPE_MATRIX, "keyframe_matrices", nullptr},          \
        {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "keyframe_times", nullptr},          \
        {VORN_TYPE_FLOAT, "tension", nullptr}, {VORN_TYPE_INT, "ease", nullptr}, \
        {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "keys_p", ":"}, {                    \
        VORN_TYPE_STRING, "keys_t", ":"                                          \
    }

constexpr vornParameter_info kCameraKeyframeCheck[] = {VORNANIM_HEADER, VORNANIM_CAMERA_KEYFRAME_MEMBERS, {}};
constexpr vornParameter_info kObjectKeyframeCheck[] = {VORNANIM_HEADER, VORNANIM_OBJECT_KEYFRAME_MEMBERS, {}};
VORNANIM_ASSERT_HEADER(kCameraKeyframeCheck, CameraKeyframe)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kCameraKeyframeCheck, 7, CameraKeyframe, keyframe_matrices)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kCameraKeyframeCheck, 8, CameraKeyframe, keyframe_times)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kCameraKeyframeCheck, 9, CameraKeyframe, keyframe_targets)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kCameraKeyframeCheck, 10, CameraKeyframe, tension)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kCameraKeyframeCheck, 11, CameraKeyframe, ease)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kCameraKeyframeCheck, 12, CameraKeyframe, keys_p)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kCameraKeyframeCheck, 13, CameraKeyframe, keys_t)
VORNANIM_ASSERT_HEADER(kObjectKeyframeCheck, ObjectKeyframe)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kObjectKeyframeCheck, 7, ObjectKeyframe, keyframe_matrices)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kObjectKeyframeCheck, 8, ObjectKeyframe, keyframe_times)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kObjectKeyframeCheck, 9, ObjectKeyframe, tension)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kObjectKeyframeCheck, 10, ObjectKeyframe, ease)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kObjectKeyframeCheck, 11, ObjectKeyframe, keys_p)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kObjectKeyframeCheck, 12, ObjectKeyframe, keys_t)

constexpr vornParameter_info kHeader[] = {VORNANIM_HEADER};

// The basis with the columns a, b, c.
vornMatrix basis(const vornVector& a, const vornVector& b, const vornVector& c) {
    vornMatrix m;
    const vornVector cols[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        m.e[4 * k] = cols[k].x;
        m.e[4 * k + 1] = cols[k].y;
        m.e[4 * k + 2] = cols[k].z;
    }
    return m;
}

// An item that is neither a group nor holds an object counts as visible. CameraPath asks this only
// at initialisation, so a target hidden later stays the target.
bool hidden(const vornGroup_item* item) {
    if (item->kind == VORN_ITEM_GROUP) return (item->flags & VORN_GROUP_FLAG_800) != 0;
    if (item->object) return (item->object->flags & VORN_OBJECT_DELETED) != 0;
    return false;
}

// Installer of a type whose table is a member list.
template <class T>
class MemberListInstaller final : public AnimationInstaller<T> {
public:
    // The base gets no table because the list builds it on demand. Only a reference to the list is
    // kept, so the list must outlive the installer; the function-local statics below see to that,
    // as a list is complete before its installer and therefore destroyed after it.
    MemberListInstaller(const AnimationMemberList& members, int availability)
        : AnimationInstaller<T>(nullptr, 0, availability), members_(members) {}
    const vornParameter_info* parameter_info() const override { return members_.table(); }

private:
    const AnimationMemberList& members_;
};

const AnimationMemberList& camera_keyframe_members() {
    static const AnimationMemberList list{VORNANIM_CAMERA_KEYFRAME_MEMBERS};
    return list;
}
const AnimationMemberList& object_keyframe_members() {
    static const AnimationMemberList list{VORNANIM_OBJECT_KEYFRAME_MEMBERS};
    return list;
}

}  // namespace

const vornParameter_info* AnimationMemberList::table() const {
    // The terminator is appended to members_ itself, so a second run would leave two. For
    // ObjectKeyframe the result is 7 header records, 6 members and 1 terminator, 14 in all. table_
    // does not change afterwards, so the returned pointer lasts as long as the list.
    std::call_once(built_, [this] {
        members_.push_back({});
        table_.assign(std::begin(kHeader), std::end(kHeader));
        table_.insert(table_.end(), members_.begin(), members_.end());
    });
    return table_.data();
}

// ---- camera_path ----------------------------------------------------------------------------

bool CameraPath::init_impl(vornScene& scene) {
    // Initialisation may run again, so the old target is dropped first. When the id finds no item
    // or a hidden one, move_for takes its rotation from the spline even with camera_type 1.
    target_item = nullptr;
    if (target_id != -1) {
        vornGroup_item* item = vorn_group_item_from_id(&scene, target_id);
        if (item && !hidden(item)) target_item = item;
    }
    tension = std::clamp(tension, -1.0f, 1.0f);
    // The settings come before the keys because add already reads the scale setting, and prepare
    // comes last because it needs all keys. With fewer than two transforms it fails, and evaluate
    // and info then refuse.
    spline.clear();
    spline.set_closed(closed);
    spline.set_tension(tension);
    spline.set_mode(KeyframeSpline::MODE_ARC_LENGTH);
    spline.set_weighted_tangents(true);
    spline.set_keep_scale(false);
    for (uint32_t i = 0; i < camera_transform.size(); ++i) spline.add(camera_transform[i]);
    valid = spline.prepare();
    return valid;
}

bool CameraPath::exit(vornScene&) {
    spline.clear();
    valid = false;
    return true;
}

double CameraPath::progress(float time) const {
    const double u = ease_value(time, start_time, duration, ease, &keys_p, keys_t);
    return reverse_path ? 1.0 - u : u;
}

bool CameraPath::move_for(const vornVector& p, const vornQuat& q, const vornVector& e, const vornVector& dir,
                          const vornVector& up, vornMatrix& m) const {
    const vornVector at = e + p;
    if (camera_type == 1 && target_item) {
        vornVector d = target_center - at;
        if (!(d.normalize() > 0.0)) return false;
        // side is d crossed with the y axis, and new_up is the y axis less its part along d, so
        // the aimed camera does not roll. For d = (0.6, 0.8, 0), new_up is (-0.48, 0.36, 0) and
        // becomes (-0.8, 0.6, 0) when normalised.
        vornVector side(-d.z, 0.0, d.x);
        vornVector new_up(-d.x * d.y, d.x * d.x + d.z * d.z, -d.z * d.y);
        // Looking straight up or down leaves no vertical plane to turn in.
        if (!(new_up.normalize() > 0.0) || !(side.normalize() > 0.0)) return false;
        // The inverse of the current basis takes dir and up to the axes, and the new basis takes
        // them on to d and new_up. It exists only while dir and up are not parallel.
        vornMatrix old_basis = basis(dir, up, up.cross(dir));
        if (!old_basis.invert()) return false;
        m = column_product(column_product(translation(at), basis(d, new_up, side)), old_basis,
                           translation(-e));
        return true;
    }
    // The camera is brought to the origin, turned by q and set down at e + p, so it turns about
    // its own position and not about the scene's origin.
    m = column_product(translation(at), quat_to_matrix(q), translation(-e));
    return true;
}

bool CameraPath::move_at(double u, const vornVector& e, const vornVector& dir, const vornVector& up,
                         vornMatrix& m) const {
    vornVector p;
    vornQuat q;
    if (!spline.evaluate(u, p, q)) return false;
    return move_for(p, q, e, dir, up, m);
}

bool CameraPath::evaluate(vornScene* scene, vornAnimation_parameters* params, const void*) {
    if (!valid || params->time < start_time) return false;
    // The centre is read afresh at each evaluation so that the camera keeps facing a moving
    // target. move_for uses it, so it has to be set before move_at.
    if (target_item) target_center = model_center(target_item);
    const vornCamera* cam = vorn_camera_get(scene);
    if (!cam) return false;
    vornVector e, dir, up;
    cam->get_position_direction_up(e, dir, up);
    vornMatrix m;
    if (!move_at(progress(params->time), e, dir, up, m)) return false;
    // Undoing the last key's move makes the camera's present place stand for the end of the path.
    // While progress is 1, m equals to_last and the product is the identity, so a reversed flight
    // starts without a jump.
    if (reverse_path) {
        const SplineKey& last = spline.key(spline.key_count() - 1);
        vornMatrix to_last;
        if (!move_for({last.position[0], last.position[1], last.position[2]},
                      {last.rotation[0], last.rotation[1], last.rotation[2], last.rotation[3]}, e, dir, up,
                      to_last) ||
            !to_last.invert())
            return false;
        m = column_product(m, to_last);
    }
    params->transform = m;
    return true;
}

int CameraPath::info(vornScene&, vornAnimation_info query, void* data) {
    if (static_cast<int32_t>(query) != CAMERA_PATH_INFO || !data || !valid) return 0;
    auto* record = static_cast<CameraPathInfo*>(data);
    const int64_t keys = spline.key_count();
    // Queries 0 and 2 need an index that names a key, query 1 needs one that does not, such as -1.
    const bool key_index = record->index >= 0 && record->index < keys;
    // A key's time is found by running progress backwards. A key at 0.25 of a reversed path is
    // reached at eased value 0.75, so with start_time 2, duration 4 and an even easing it is
    // passed at 5.
    auto passing_time = [&] {
        double f = spline.key_fraction(static_cast<uint32_t>(record->index));
        if (reverse_path) f = 1.0 - f;
        record->time = ease_inverse(static_cast<float>(f), start_time, duration, ease);
    };
    switch (record->query) {
        case 0:
            // Only the keys' own times are known; an index outside them answers nothing.
            if (!key_index) return 0;
            passing_time();
            return 1;
        case 1: {
            if (key_index) return 0;
            // Here time is the input, and the answer is the spline's own pose, without the
            // camera's position or the aim that move_for adds.
            vornVector p;
            vornQuat q;
            if (!spline.evaluate(progress(record->time), p, q)) return 0;
            record->transform = column_product(translation(p), quat_to_matrix(q));
            return 1;
        }
        case 2:
            if (!target_item || camera_type != 1 || !key_index) return 0;
            passing_time();
            record->center = model_center(target_item);
            return 1;
        default:
            return 0;
    }
}

// Playing an easing e(t) backwards needs e(1 - t). The flag alone would give 1 - e(t), which keeps
// a slow start at the start, so the easing and its curve are turned round with it.
void CameraPath::reverse() {
    reverse_path = !reverse_path;
    ease = ease_reverse(ease);
    reverse_curve(keys_p, keys_t);
}

// ---- camera_keyframe and object_keyframe ----------------------------------------------------

bool Keyframes::init(AnimationType& a, vornArray<vornMatrix>& matrices, vornArray<float>& times,
                     float& tension) {
    // Keys are looked up at start_time + u * duration, so a zero duration would hold the lookup at
    // start_time.
    if (a.duration == 0.0f) a.duration = 1.0f;
    // Both arrays are cut in the animation itself: 5 matrices with 3 times leave 3 of each. The
    // times must not decrease, as the spline finds its key by binary search.
    const uint32_t n = std::min(matrices.size(), times.size());
    matrices.resize(n);
    times.resize(n);
    tension = std::clamp(tension, -1.0f, 1.0f);
    spline.clear();
    spline.set_keep_scale(true);
    spline.set_tension(tension);
    spline.set_mode(KeyframeSpline::MODE_TIME);
    spline.set_weighted_tangents(true);
    spline.set_closed(false);
    for (uint32_t i = 0; i < n; ++i) spline.add(matrices[i], times[i]);
    valid = spline.prepare();
    a.flags |= VORN_ANIMATION_REPLACES;
    return valid;
}

bool Keyframes::transform_at(const AnimationType& a, int ease, const vornArray<float>& keys_p,
                             const char* keys_t, float time, vornMatrix& out) const {
    if (!valid) return false;
    // The easing bends the time, and the keys are read at the bent scene time. With start_time 2,
    // duration 4 and u = 0.25, x is 3, halfway between keys at 2 and 4. Outside the key times the
    // nearest end key holds.
    const float u = ease_value(time, a.start_time, a.duration, ease, &keys_p, keys_t);
    // In single precision, as the times are: a keyframe's own time then lands on it exactly.
    const float x = a.start_time + u * a.duration;
    vornVector p, s;
    vornQuat q;
    if (!spline.evaluate_at(x, p, q, s)) return false;
    vornMatrix scale;
    scale.e[0] = s.x;
    scale.e[5] = s.y;
    scale.e[10] = s.z;
    vornMatrix m = column_product(translation(p), quat_to_matrix(q), scale);
    if (a.attached && a.attached->kind == VORN_ITEM_GROUP) m = column_product(a.attached->base_transform, m);
    out = m;
    return true;
}

bool CameraKeyframe::init_impl(vornScene&) {
    return keys.init(*this, keyframe_matrices, keyframe_times, tension);
}
bool CameraKeyframe::exit(vornScene&) {
    keys.clear();
    return true;
}
bool CameraKeyframe::evaluate(vornScene*, vornAnimation_parameters* params, const void*) {
    if (keyframe_times.size() == 0 || keyframe_matrices.size() == 0 ||
        !keys.transform_at(*this, ease, keys_p, keys_t, params->time, params->transform)) {
        params->transform = vornMatrix();
        return false;
    }
    return true;
}
int CameraKeyframe::info(vornScene&, vornAnimation_info query, void* data) {
    if (static_cast<int32_t>(query) != KEYFRAME_INFO || !data) return 0;
    auto* record = static_cast<KeyframeInfo*>(data);
    return keys.transform_at(*this, ease, keys_p, keys_t, record->time, record->transform) ? 1 : 0;
}

// Also used when keyframes exist but give no transform, for instance when there is just one. A
// group answers with its animation transform followed by its base matrix.
vornMatrix ObjectKeyframe::fallback() const {
    if (!attached) return vornMatrix();
    if (attached->kind == VORN_ITEM_GROUP)
        return column_product(attached->base_transform, attached->animation_transform);
    if (attached->object) return attached->object->transform;
    return vornMatrix();
}
bool ObjectKeyframe::init_impl(vornScene&) {
    return keys.init(*this, keyframe_matrices, keyframe_times, tension);
}
bool ObjectKeyframe::exit(vornScene&) {
    keys.clear();
    return true;
}
bool ObjectKeyframe::evaluate(vornScene*, vornAnimation_parameters* params, const void*) {
    if (keyframe_times.size() == 0 || keyframe_matrices.size() == 0 ||
        !keys.transform_at(*this, ease, keys_p, keys_t, params->time, params->transform)) {
        params->transform = fallback();
        return false;
    }
    return true;
}
int ObjectKeyframe::info(vornScene&, vornAnimation_info query, void* data) {
    if (static_cast<int32_t>(query) != KEYFRAME_INFO || !data) return 0;
    auto* record = static_cast<KeyframeInfo*>(data);
    return keys.transform_at(*this, ease, keys_p, keys_t, record->time, record->transform) ? 1 : 0;
}

const vornInstaller* camera_path_installer() {
    static const AnimationInstaller<CameraPath> installer(kCameraPathTable, 0, 1536);
    return &installer;
}
// The keyframe installers take a member list instead of a finished table, and the table is put
// together at the first parameter_info call.
const vornInstaller* camera_keyframe_installer() {
    static const MemberListInstaller<CameraKeyframe> installer(camera_keyframe_members(), 3072);
    return &installer;
}
const vornInstaller* object_keyframe_installer() {
    static const MemberListInstaller<ObjectKeyframe> installer(object_keyframe_members(), 2560);
    return &installer;
}

}  // namespace vornanim
