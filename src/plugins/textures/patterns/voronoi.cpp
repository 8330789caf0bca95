/*
 * Colours a hit by the cell it falls in, mixing in the neighbouring cell's colour near a border.
 * init prepares the reciprocals and an empty frame cache; evaluate builds the lookup point, asks
 * the core for the two nearest feature points and hands their distances and ids to blended. The
 * cached frames belong to the node, and releaseFrames is the single place that frees them, whether
 * called from init, exit or the destructor.
 */
#include "patterns/voronoi.h"

#include "mapping/installer.h"
#include "mapping/shared.h"
#include "vorn/memory.h"
#include "vorn/noise.h"
#include "vorn/ray.h"
#include "vorn/threads.h"

namespace vorn::tex {

extern constexpr vornParameter_info kVoronoiParameters[] = {
    {VORN_TYPE_COLOR, "color_1", "-nobump-:inside color"},
    {VORN_TYPE_COLOR, "color_2", "-nobump-:in between color"},
    {VORN_TYPE_FLOAT, "scale", "-spin,0,5,0.1-:"},
    {VORN_TYPE_FLOAT, "blend", "-spin,0,1,0.1--limit,0,inf-:"},
    {VORN_TYPE_FLOAT, "position_scale", ""},
    {VORN_TYPE_BOOL, "use_position_as_offset", ""},
    {VORN_TYPE_COLOR, "position", ""},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_MATRIX, "transform_obj_to_uv", "transformation matrix"},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kVoronoiParameters, 0, Voronoi, color_1)
VORN_STATIC_ASSERT_PARAMETER(kVoronoiParameters, 3, Voronoi, blend)
VORN_STATIC_ASSERT_PARAMETER(kVoronoiParameters, 6, Voronoi, position)
VORN_STATIC_ASSERT_PARAMETER(kVoronoiParameters, 8, Voronoi, transform_obj_to_uv)

Voronoi::Voronoi()
    : color_1{0.9f, 0.53f, 0.07f},
      color_2{0.8f, 0.8f, 0.8f},
      scale(1.0f),
      blend(0.0f),
      position_scale(1.0f),
      use_position_as_offset(1),
      position{0.0f, 0.0f, 0.0f},
      sync(0) {
    transform_obj_to_uv.make_identity();
    // releaseFrames walks these lists, even on the first init, so they must be null from the
    // start.
    for (auto& h : frames.heads) h.store(nullptr, std::memory_order_relaxed);
}

Voronoi::~Voronoi() {
    // exit releases the frames; a node destroyed without it must not keep them alive either.
    releaseFrames();
}

// Frees without taking the lock, so no thread may be evaluating the node meanwhile. Heads and lock
// are reset to null, which lets exit and the destructor both call it.
void Voronoi::releaseFrames() {
    for (auto& head : frames.heads) {
        ObjectFrame* frame = head.load(std::memory_order_relaxed);
        while (frame) {
            // The link lives inside the frame, so it is read before the frame is destroyed.
            ObjectFrame* next = frame->next.load(std::memory_order_relaxed);
            frame->~ObjectFrame();
            vorn_free(frame);
            frame = next;
        }
        head.store(nullptr, std::memory_order_relaxed);
    }
    if (frames.lock) vorn_lock_free(frames.lock);
    frames.lock = nullptr;
}

int Voronoi::init(vornRay&) {
    inverseScale = scale > 0.0f ? 1.0f / scale : 1.0f;
    inverseBlend = blend > 0.0f ? 1.0f / blend : 1.0f;
    // A second init without exit (a material edit during rendering) drops the earlier cache first.
    releaseFrames();
    frames.lock = vorn_lock_alloc();
    frames.transform = transform_obj_to_uv;
    return 1;
}

void Voronoi::exit(vornRay*) {
    releaseFrames();
}

float Voronoi::cellValue(uint32_t id) {
    // The unsigned product wraps modulo 2^32 by design. The half step added below keeps a hash of
    // 0 just above 0.
    const uint32_t h = 1586653321u * id + 2081239990u;
    return static_cast<float>(h) * 2.3283064e-10f + 1.1641532e-10f;
}

vornColor Voronoi::cellColor(uint32_t id) const {
    return lerp3(cellValue(id), color_2, color_1);
}

vornColor Voronoi::blended(const float* F, const uint32_t* id) const {
    if (!(blend > 0.0f)) return cellColor(id[0]);
    const vornColor A = cellColor(id[0]), B = cellColor(id[1]);
    // With F[0] <= F[1], r is never positive: it is 0 on the border, where both colours weigh one
    // half, so the two sides meet without a jump. With blend 0.2 and distances 0.45 and 0.5, r is
    // -0.25, s is 0.25 and the neighbour's weight is about 0.16.
    const float r = (F[0] - F[1]) * inverseBlend;
    if (!(r >= -0.5f)) return A;
    if (r > 0.5f) return B;
    const float s = r + 0.5f;
    const float w = (3.0f - (s + s)) * (s * s);
    return lerp3(w, A, B);
}

int Voronoi::evaluate(vornColor& out, vornRay& ray) {
    vornVectorf P{position.r * position_scale, position.g * position_scale, position.b * position_scale};
    if (use_position_as_offset && frames.lock) {
        if (const ObjectFrame* frame = Projection::objectFrame(&frames, ray)) {
            const vornVectorf hit{static_cast<float>(ray.hit_point.x), static_cast<float>(ray.hit_point.y),
                                  static_cast<float>(ray.hit_point.z)};
            vornVectorf H;
            frame->M.transform_pos(hit, H);
            P.x += H.x - frame->centre.x, P.y += H.y - frame->centre.y, P.z += H.z - frame->centre.z;
        }
    }
    // Scaling comes after the offset, so it acts on position and hit alike.
    P.x *= inverseScale, P.y *= inverseScale, P.z *= inverseScale;
    float F[2] = {0.0f, 0.0f};
    vornVectorf delta[2];
    uint32_t id[2] = {0u, 0u};
    vorn_cellular(P, 2, F, delta, id);
    out = blended(F, id);
    return 1;
}

const vornInstaller* voronoiInstaller() {
    static const TextureInstaller<Voronoi> installer(kVoronoiParameters, VORN_TYPE_COLOR, kTextureFlags,
                                                     0x600);
    return &installer;
}

void registerVoronoi(vornScene* scene) {
    vorn_register_shader(scene, "vorn_voronoi", voronoiInstaller());
}

}  // namespace vorn::tex
