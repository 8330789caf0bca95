/*
 * Applies timed changes to the rendering camera: an eased focal length, an eased f-stop and focus
 * distance, or a choice between two named cameras. The zoom reads the attached camera's record
 * from the render session, splits it into an opening angle and a shift per axis, replaces the
 * angles and writes new half-angles into the active camera. The depth-of-field change goes through
 * the lens shader, while the switch coordinates with other switch events through
 * params->switch_time. A successful evaluate resets params->transform. The installers at the end
 * tie these classes to their parameter tables.
 */
#include "lens_animations.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "keyframe_paths.h"
#include "vorn/camera.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

namespace vornanim {

namespace {

// Rows follow the order of the members in CameraZoom, and the asserts below tie row numbers to
// members. The shared header fills rows 0 to 6, so focal_length1 is row 7 and keys_p row 10. A new
// parameter must go into both the class and the table, with the later numbers moved up.
constexpr vornParameter_info kZoomTable[] = {
    VORNANIM_HEADER,
    {VORN_TYPE_FLOAT, "focal_length1", ""},
    {VORN_TYPE_FLOAT, "focal_length2", ""},
    {VORN_TYPE_INT, "ease", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "keys_p", ":"},
    {VORN_TYPE_STRING, "keys_t", ":"},
    {},
};
VORNANIM_ASSERT_HEADER(kZoomTable, CameraZoom)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kZoomTable, 7, CameraZoom, focal_length1)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kZoomTable, 10, CameraZoom, keys_p)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kZoomTable, 11, CameraZoom, keys_t)

#define VORNANIM_DOF_MEMBERS                                                                    \
    {VORN_TYPE_FLOAT, "fstop1", nullptr}, {VORN_TYPE_FLOAT, "fstop2", nullptr},                 \
        {VORN_TYPE_FLOAT, "focal_dist1", nullptr}, {VORN_TYPE_FLOAT, "focal_dist2", nullptr},   \
        {VORN_TYPE_INT, "ease", nullptr}, {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "keys_p", ":"}, { \
        VORN_TYPE_STRING, "keys_t", ":"                                                         \
    }
constexpr vornParameter_info kDofCheck[] = {VORNANIM_HEADER, VORNANIM_DOF_MEMBERS, {}};
// The same macro fills this compile-time table and the run-time list in dof_members, so these
// checks cover the rows that are really installed.
VORNANIM_ASSERT_HEADER(kDofCheck, CameraDof)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kDofCheck, 7, CameraDof, fstop1)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kDofCheck, 10, CameraDof, focal_dist2)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kDofCheck, 11, CameraDof, ease)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kDofCheck, 12, CameraDof, keys_p)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kDofCheck, 13, CameraDof, keys_t)

constexpr vornParameter_info kSwitchTable[] = {
    VORNANIM_HEADER,
    {VORN_TYPE_STRING, "camera1", ""},
    {VORN_TYPE_STRING, "camera2", ""},
    {},
};
VORNANIM_ASSERT_HEADER(kSwitchTable, CameraSwitchEvent)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kSwitchTable, 7, CameraSwitchEvent, camera1)
VORN_STATIC_ASSERT_ANIMATION_PARAMETER(kSwitchTable, 8, CameraSwitchEvent, camera2)

constexpr double kDegree = M_PI / 180.0;
constexpr uint32_t kRecordTag = 239;

double sin_deg(double a) {
    return std::sin(a * kDegree);
}
double cos_deg(double a) {
    return std::cos(a * kDegree);
}
double tan_deg(double a) {
    return std::tan(a * kDegree);
}
double atan_deg(double x) {
    return std::atan(x) / kDegree;
}

// The angle and shift of one axis from its two half-angles; false when they add up to a
// multiple of 180 degrees.
bool lens_of_axis(double a, double b, double& angle, double& shift) {
    // Equal halves mean a centred lens. Taking them here also lets 0 and 0 through, which the sine
    // test below would reject.
    if (a == b) {
        shift = 0.0;
        angle = a + b;
        return true;
    }
    // Law of sines on a triangle whose base is a window of width 1 and whose apex angle is a + b:
    // base becomes the distance to the window, shift the offset of its centre. Halves of 56.31 and
    // 26.57 degrees give r = 0.901, base = 0.5, shift = 0.25 and angle = 90.
    const double s = sin_deg(a + b);
    // Written as a negated comparison so that NaN fails too.
    if (!(std::fabs(s) > 1e-12)) return false;
    const double r = sin_deg(90.0 - b) / s;
    const double base = r * sin_deg(90.0 - a);
    // A half-angle of exactly 90 degrees puts the apex on the window, and 0.5 / base would divide
    // by zero.
    if (base == 0.0) return false;
    shift = r * cos_deg(90.0 - a) - 0.5;
    angle = 2.0 * atan_deg(0.5 / base);
    return true;
}

// The inverse of lens_of_axis: the tangent of a half-angle is 2 * tan(angle / 2) times the
// distance from the lens axis to that window edge. An angle of 90 with shift 0.25 gives atan(1.5)
// = 56.31 and atan(0.5) = 26.57.
void half_angles_of_axis(double angle, double shift, double& first, double& second) {
    if (shift == 0.0) {
        first = second = angle / 2.0;
        return;
    }
    const double k = tan_deg(90.0 - angle / 2.0);
    first = atan_deg(2.0 / k * std::fabs(shift + 0.5));
    // With a shift of 0.5 or more either way, both edges lie on one side of the axis and one
    // half-angle turns negative: angle 90 and shift 0.75 give 68.2 and -26.57.
    if (!(shift + 0.5 > 0.0)) first = -first;
    second = atan_deg(std::fabs(shift - 0.5) * 2.0 / k);
    if (!(shift - 0.5 < 0.0)) second = -second;
}

const AnimationMemberList& dof_members() {
    static const AnimationMemberList list{VORNANIM_DOF_MEMBERS};
    return list;
}

// The base gets a null table, so the override is what supplies the rows, from a static list that
// outlives the installer's callers.
class DofInstaller final : public AnimationInstaller<CameraDof> {
public:
    DofInstaller() : AnimationInstaller<CameraDof>(nullptr, 0, 1536) {}
    const vornParameter_info* parameter_info() const override { return dof_members().table(); }
};

}  // namespace

vornCamera* active_camera(vornScene* scene) {
    vornCamera* named = vorn_camera_get(scene, "active");
    return named ? named : vorn_camera_get(scene);
}

// ---- camera_zoom ----------------------------------------------------------------------------

bool zoomed_half_angles(const vornRT_camera& record, double f, double out[4]) {
    const float* h = record.half_angles;
    const bool all_equal = h[0] == h[1] && h[1] == h[2] && h[2] == h[3];
    // The first flag found in this order wins, so the order matters when several are set. Without
    // a flag the panoramic field decides, then the angles: four equal halves give 0x4000, anything
    // else 0x2000.
    uint32_t kind = 0;
    for (uint32_t bit : {0x1000u, 0x2000u, 0x4000u, 0x10000u, 0x8000u})
        if (record.flags & bit) {
            kind = bit;
            break;
        }
    if (kind == 0 && record.panoramic) kind = 0x10000u;
    if (kind == 0) kind = h[0] != h[1] ? 0x2000u : (all_equal ? 0x4000u : 0x2000u);

    double angle[2], shift[2];
    if (all_equal) {
        angle[0] = angle[1] = record.fov;
        shift[0] = shift[1] = 0.0;
    } else if (!lens_of_axis(h[0], h[1], angle[0], shift[0]) ||
               !lens_of_axis(h[2], h[3], angle[1], shift[1])) {
        return false;
    }
    // This kind keeps the ratio between the tangents of the two axes and scales their diagonal to
    // 25.4558, which is 18 times the square root of 2. With equal axes th * d is therefore 18, the
    // same result as the other branch: f = 18 gives 90 degrees, f = 52.5 about 37.85.
    if (kind == 0x2000u) {
        const double th = tan_deg(angle[0] / 2.0), tv = tan_deg(angle[1] / 2.0);
        const double len = std::sqrt(th * th + tv * tv);
        if (!(len > 0.0)) return false;
        const double d = 25.4558441227 / len;
        angle[0] = 2.0 * atan_deg(th * d / f);
        angle[1] = 2.0 * atan_deg(tv * d / f);
    } else {
        angle[0] = angle[1] = 2.0 * atan_deg(18.0 / f);
    }
    half_angles_of_axis(angle[0], shift[0], out[0], out[1]);
    half_angles_of_axis(angle[1], shift[1], out[2], out[3]);
    // A NaN focal length, for one, ends here. The output is already overwritten by then, so
    // callers may use it only after true.
    for (int k = 0; k < 4; ++k)
        if (!std::isfinite(out[k])) return false;
    return true;
}

bool CameraZoom::evaluate(vornScene* scene, vornAnimation_parameters* params, const void*) {
    if (!is_selected_at(*this, params->time)) return false;
    vornRT_api* api = vorn_get_rt_api(scene);
    vornCamera* active = active_camera(scene);
    if (!api || !active || !attached || attached->kind != VORN_ITEM_CAMERA) return false;
    vornRT_camera record;
    record.id = 0xFFFFFFFFu;
    record.mask = kRecordTag;
    if (!api->camera_get(static_cast<unsigned>(attached->id), record)) return false;
    const float u = ease_value(params->time, start_time, duration, ease, &keys_p, keys_t);
    const double f = focal_length1 + (focal_length2 - focal_length1) * u;
    double half[4];
    // A lens whose angles cannot be taken apart is left as it is.
    if (!zoomed_half_angles(record, f, half)) return false;
    // The record and the helpers work in degrees, the camera stores radians.
    for (int k = 0; k < 4; ++k) active->half_angles[k] = static_cast<float>(half[k] * kDegree);
    if (active->orthographic) {
        const vornVector d = active->direction;
        const float dist = static_cast<float>((active->position - active->target).length());
        // The squared length of the direction, so a unit vector leaves the window size unchanged.
        const float dir2 = static_cast<float>(d.x * d.x + d.y * d.y + d.z * d.z);
        const float w = std::tan(static_cast<float>((half[2] + half[3]) * kDegree) / 2.0f) * dist * dir2;
        const float r = static_cast<float>(scene->options.height) / static_cast<float>(scene->options.width);
        active->window[0] = -w * r;
        active->window[1] = w * r;
        active->window[2] = -w;
        active->window[3] = w;
    }
    vorn_camera_use(scene, "active");
    vorn_render_update(scene);
    params->transform = vornMatrix();
    return true;
}

// Swapping the ends alone would play the same easing from the other end, so the ease and its key
// curve are turned round as well.
void CameraZoom::reverse() {
    std::swap(focal_length1, focal_length2);
    ease = ease_reverse(ease);
    reverse_curve(keys_p, keys_t);
}

// ---- camera_dof -----------------------------------------------------------------------------

bool CameraDof::evaluate(vornScene* scene, vornAnimation_parameters* params, const void*) {
    if (!is_selected_at(*this, params->time)) return false;
    vornCamera* active = active_camera(scene);
    if (!active || !active->lens) return false;
    const char* lens_name = vorn_shader_name(active->lens);
    if (!lens_name || std::strcmp(lens_name, "rtrt_dof_effect") != 0) return false;
    vornRay* ray = vorn_get_primary_ray(scene, 0, 1);
    if (!ray) return false;
    vornLens_block values{};
    // The block is read before it is changed, so its other fields go back to the lens as they
    // came. From here on every exit must release the ray.
    if (vorn_call_info_shader(ray, active->lens, 4116, &values) == 0) {
        vorn_release_primary_ray(scene, ray);
        return false;
    }
    const float u = ease_value(params->time, start_time, duration, ease, &keys_p, keys_t);
    values.fstop = fstop1 + (fstop2 - fstop1) * u;
    values.focus_distance = focal_dist1 + (focal_dist2 - focal_dist1) * u;
    const int answered = vorn_call_info_shader(ray, active->lens, 4117, &values);
    vorn_release_primary_ray(scene, ray);
    if (answered == 0) return false;
    params->transform = vornMatrix();
    return true;
}

void CameraDof::reverse() {
    std::swap(fstop1, fstop2);
    std::swap(focal_dist1, focal_dist2);
    ease = ease_reverse(ease);
    reverse_curve(keys_p, keys_t);
}

// ---- camera_switch_event --------------------------------------------------------------------

bool CameraSwitchEvent::evaluate(vornScene* scene, vornAnimation_parameters* params, const void*) {
    if ((flags & 0x300) || (params->result_flags & 0x300)) return false;
    // A switch_time of -1 means no event has claimed the switch yet. After that only a later event
    // that has already started may take over: at time 6, an event at 5 overrides one at 2, but not
    // the reverse.
    const float s = start_time, last = params->switch_time;
    if (!(last == -1.0f || (last < s && s < params->time))) return false;
    params->switch_time = s;
    if (!camera1 || !camera2) {
        vorn_warning("Missing cameras!\n");
        return false;
    }
    // The start time itself still belongs to camera1, so moving time back to or before it selects
    // camera1 again.
    const char* name = params->time <= s ? camera1 : camera2;
    vornCamera* camera = vorn_camera_get(scene, name);
    vornCamera* active = active_camera(scene);
    // A camera that no set-up has prepared yet is not switched away from.
    if (!active || !active->ready) return false;
    if (!camera) {
        vorn_critical("Could not find camera %s\n", name);
        return false;
    }
    if (vornRT_api* api = vorn_get_rt_api(scene)) {
        vornRT_camera record;
        record.id = 0xFFFFFFFFu;
        record.mask = kRecordTag;
        // The session is asked first, so a camera that is already active is not switched to again
        // on each evaluation.
        const bool known = api->camera_get_active(record);
        if (!known || record.id != static_cast<uint32_t>(camera->id))
            api->camera_switch(static_cast<unsigned>(camera->id));
    } else if (vorn_camera_get(scene) != camera) {
        // Without a session the scene's own current camera is the one that renders.
        vorn_camera_use(scene, camera->name);
    }
    params->result_flags |= VORN_ANIMATION_RESULT_CAMERA_SWITCHED;
    // The switch moves no camera: the core composes what an animation answers true with.
    params->transform = vornMatrix();
    return true;
}

// The installers are function statics, built on the first call and valid until the program ends.
// Callers must not delete them.
const vornInstaller* camera_zoom_installer() {
    static const AnimationInstaller<CameraZoom> installer(kZoomTable, 0, 1536);
    return &installer;
}
const vornInstaller* camera_dof_installer() {
    static const DofInstaller installer;
    return &installer;
}
const vornInstaller* camera_switch_event_installer() {
    static const AnimationInstaller<CameraSwitchEvent> installer(kSwitchTable);
    return &installer;
}

}  // namespace vornanim
