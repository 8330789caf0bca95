// Texture evaluation: colours and bumps per second of each solid texture (and of spots over four
// levels) at random hits (one thread and all cores, warm object cache), the object-cache lookup
// alone, texture-mapping evaluations per mapping type with and without derivatives and vectors,
// image lookups in modes 1 to 5 on a 2048 x 2048 ".tx" (made by oiiotool and maketx when the
// bench starts), evaluations of the tiled (16 tiles), triplanar (blended), image-sequence
// (cross-fading) and MatCap (image tint) textures over pictures of the scene's image database,
// and the textures that cast rays (occlusion, curvature, contour) at hits in a furnished room,
// each on a new hit and on a hit its memo holds; and the patterns of the plane: Gabor noise
// (defaults and density 10), both lattices with footprint filtering, the mesh pattern with outline
// and jitter, the colour gradient with 2 and 32 stops and the curve colours.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "images/image_sequence.h"
#include "images/matcap.h"
#include "images/tiled_texture.h"
#include "images/triplanar.h"
#include "mapping/image_lookup.h"
#include "mapping/texture_mapping.h"
#include "mapping/texture_space.h"
#include "patterns/brushed_solid.h"
#include "patterns/camouflage.h"
#include "patterns/color_gradient.h"
#include "patterns/curve_randomize.h"
#include "patterns/gabor_noise.h"
#include "patterns/lattice.h"
#include "patterns/mesh_pattern.h"
#include "patterns/scratches_worley.h"
#include "patterns/smoky.h"
#include "patterns/solid_noise.h"
#include "patterns/spots.h"
#include "raycast/contour.h"
#include "raycast/curvature.h"
#include "raycast/occlusion.h"
#include "vorn/hierarchy.h"
#include "vorn/image.h"
#include "vorn/memory.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn/tex_area.h"

// Textures, images and scenes are built outside the timed loops, mostly in function-local statics
// that later runs and other threads reuse. The loops then walk an index through a fixed list of
// rays or lookup areas made by a seeded integer generator, so the inputs repeat from run to run.
// Lists of 4096 entries are indexed with a mask, which works only while their length stays that
// power of two. Setups that need an external tool or a rendered room leave a null pointer or an
// empty list on failure, and their benchmarks check for that and skip.
extern char** environ;

namespace {

// 100 objects, each turned and moved, with a ray per hit point.
struct Hits {
    std::vector<vornObject> objects;
    std::vector<vornRay> rays;
    // The rays keep pointers into the objects vector, so it gets its full size here and must not
    // grow later.
    Hits() : objects(100), rays(4096) {
        for (int i = 0; i < 100; ++i) {
            objects[i].id = i;
            objects[i].transform.rotate_deg(0, 0, i * 3.6);
            objects[i].transform.translate(i * 0.1, -i * 0.05, 1.0);
        }
        uint32_t s = 99u;
        for (vornRay& r : rays) {
            // Unsigned arithmetic wraps at 2^32, which makes this a repeatable sequence; every
            // field of a ray is cut from the same value s.
            s = s * 1664525u + 1013904223u;
            r.hit_object = &objects[s % 100];
            // The shifts bound the point: x stays below 16.78, y below 10.49 and z at or below
            // 2.55.
            r.hit_point = {(s >> 8) * 1e-6, (s >> 12) * 1e-5, (s & 0xff) * 0.01};
        }
    }
};

Hits& hits() {
    static Hits h;
    return h;
}

template <class T>
T& texture() {
    // One instance per type T serves both the evaluate and bump benchmarks and all their threads.
    // The language runs this initializer once and makes other threads wait, so none of them sees a
    // texture before init and the warming pass are done. It is held by pointer and never deleted,
    // so no destructor runs at exit.
    static T* t = [] {
        auto* tex = new T();
        tex->texture_space = 1;
        vornRay ray;
        tex->init(ray);
        for (vornRay& r : hits().rays) {
            vornColor c;
            tex->evaluate(c, r);  // warm the cache
        }
        return tex;
    }();
    return *t;
}

template <class T>
void BM_Evaluate(benchmark::State& state) {
    T& tex = texture<T>();
    // Thread k starts 97 x k rays further on, so threads do not walk the same rays in step; the
    // index grows freely and the mask brings it back into 0 to 4095.
    size_t i = state.thread_index() * 97;
    for (auto _ : state) {
        vornColor c;
        tex.evaluate(c, hits().rays[i++ & 4095]);
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations());
}

template <class T>
void BM_Bump(benchmark::State& state) {
    T& tex = texture<T>();
    size_t i = state.thread_index() * 97;
    for (auto _ : state) {
        vornVectorf b;
        tex.bump(b, hits().rays[i++ & 4095]);
        benchmark::DoNotOptimize(b);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CacheLookup(benchmark::State& state) {
    static vorn::tex::ModelProjector cache(nullptr, vornMatrix{});
    // Every object is looked up once before timing, so the timed lookups ask only for objects the
    // projector has already met. The projector is static and therefore shared by all threads of
    // the run.
    for (vornObject& o : hits().objects) cache.lookup(&o);
    size_t i = state.thread_index() * 97;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&cache.lookup(&hits().objects[i++ % 100]));
    }
    state.SetItemsProcessed(state.iterations());
}

// A unit quad with UVs for the UV-set mapping, and rays on it.
struct UvHits {
    vornVectorf vertices[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    int32_t indices[6] = {0, 1, 2, 0, 2, 3};
    float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    vornObject object;
    std::vector<vornRay> rays;
    UvHits() : rays(4096) {
        object.id = 7;
        object.geometry = VORN_GEOMETRY_TRIANGLES;
        // The object points at arrays inside this same struct, so a copied UvHits would still
        // refer to the original's arrays; it is kept only in statics.
        object.vertices = vertices, object.vertex_count = 4;
        object.indices = indices, object.index_count = 6;
        object.uvs = uvs, object.uv_count = 4;
        uint32_t s = 5u;
        for (vornRay& r : rays) {
            s = s * 1664525u + 1013904223u;
            // b is a fraction of a, so it never exceeds a and the point stays in the first
            // triangle. With a = 0.8 and a fraction of 0.5, b is 0.4, and the weights u = 0.4 and
            // v = 0.4 on corners (1,0) and (1,1) give (0.8, 0.4), the hit point set below.
            const float a = (s >> 8) * (1.0f / 16777216.0f), b = (s & 0xffff) * (1.0f / 65536.0f) * a;
            r.hit = true, r.hit_object = &object, r.primitive = 0;
            r.u = a - b, r.v = b;
            r.hit_point = {a, b, 0};
            r.normal = r.geometric_normal = {0, 0, 1};
            r.type = VORN_RAY_DIFFUSE;
            r.footprint_width = 0.001f;
            r.hit_distance = 1.0;
        }
    }
};

// Mapping evaluations of one type (range(0)), with derivatives and vectors when range(1) is 1.
void BM_Mapping(benchmark::State& state) {
    static UvHits uvHits;
    const int type = static_cast<int>(state.range(0));
    const bool full = state.range(1) != 0;
    vorn::tex::MappingParameters p;
    p.uv_projection = type;
    p.uv_flags = 60 | (type == vorn::tex::kMappingCamera ? vorn::tex::kUvCameraProjector : 0);
    vorn::tex::TextureMapping m;
    vornRay init;
    p.setupMapping(init, 0.5f, 0.5f, m);
    // The objects of hits() carry no texture coordinates, so the UV-set mapping takes the rays on
    // the quad instead.
    std::vector<vornRay>& rays = type == vorn::tex::kMappingUvSet ? uvHits.rays : hits().rays;
    // These rays are shared with the other benchmarks and leave Hits without a normal, footprint
    // or distance, so the fields are filled in here before timing. The values stay in the shared
    // rays afterwards.
    for (vornRay& r : hits().rays) {
        r.normal = {0.3, 0.5, 0.81};
        r.footprint_width = 0.001f;
        r.hit_distance = 1.0;
        r.type = VORN_RAY_DIFFUSE;
    }
    size_t i = 0;
    for (auto _ : state) {
        // A new area in each iteration keeps the results of one evaluation from reaching the next;
        // its flags choose how much work evaluate is asked to do.
        vornTex_area area;
        area.flags = full ? VORN_TEX_AREA_WANT_DERIVATIVES | VORN_TEX_AREA_WANT_VECTORS : 0;
        benchmark::DoNotOptimize(m.evaluate(rays[i++ & 4095], area));
        benchmark::DoNotOptimize(area);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(full ? "derivatives and vectors" : "coordinates");
}

bool run(std::vector<std::string> args) {
    // The pointers refer to the strings of args, a by-value copy that is not touched again before
    // the spawn, and the list must end in a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The program is searched for on PATH and inherits this process's environment. The result is
    // true only if the child started, ended by itself and returned 0, so a missing tool and a
    // failing tool look the same to the caller.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A 2048 x 2048 checker as a ".tx" in a scene's image base.
struct BigTexture {
    vornCore* core = vorn_init();
    vornRender* render = nullptr;
    vornImage* image = nullptr;
    std::filesystem::path dir;
    BigTexture() {
        render = vorn_get_render(core);
        if (!render) return;
        render->init(VORN_INIT_FLAGS, nullptr);
        // The process id in the name keeps two benchmark runs at the same time out of each other's
        // folder.
        dir = std::filesystem::temp_directory_path() / ("vorn_texture_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const std::string exr = (dir / "checker.exr").string(), tx = (dir / "checker.tx").string();
        // The steps depend on each other: maketx runs only if the picture was written, and the
        // load happens only if both tools succeeded. Otherwise image stays null, which
        // BM_ImageLookup takes as the sign to skip.
        if (run({"oiiotool", "--pattern", "checker:width=32:height=32", "2048x2048", "3", "-d", "half", "-o",
                 exr}) &&
            run({"maketx", exr, "-o", tx}))
            image = vorn_image_load(render->scene(), tx.c_str(), true, nullptr);
    }
    ~BigTexture() {
        // The overload with an error code does not throw, which matters in a destructor that runs
        // at exit.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Image lookups in filtering mode range(0) at random coordinates, footprints of 1 to 8 texels.
void BM_ImageLookup(benchmark::State& state) {
    // Static, so the tools run once and all five modes share the picture.
    static BigTexture big;
    if (!big.image) {
        state.SkipWithError("no .tx made (oiiotool, maketx)");
        return;
    }
    vorn::tex::ImageLookup lookup;
    lookup.setFiltering(nullptr, static_cast<int>(state.range(0)));
    // The image is prepared for the mode the lookup holds after setFiltering, not for the raw
    // argument, so the two steps must keep this order.
    if (!big.image->initFiltering(lookup.mode)) {
        state.SkipWithError("the mode cannot be set up");
        return;
    }
    std::vector<vornTex_area> areas(4096);
    uint32_t s = 11u;
    for (vornTex_area& a : areas) {
        s = s * 1664525u + 1013904223u;
        a.u = (s >> 8) * (1.0f / 16777216.0f);
        a.v = (s & 0xffff) * (1.0f / 65536.0f);
        // The top three bits give 0 to 7, so the width is 1 to 8 texels of a 2048-wide image: a
        // value of 3 gives 4 / 2048, about 0.00195. The next three bits do the same for v.
        a.dudx = (1 + (s >> 29)) / 2048.0f;
        a.dvdy = (1 + ((s >> 26) & 7)) / 2048.0f;
    }
    vornRay ray;
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(lookup.lookup(big.image, areas[i++ & 4095], ray));
    state.SetItemsProcessed(state.iterations());
}

// ---- the image textures over a scene's image database ---------------------------------------

// A started core whose scene holds small pictures by name.
struct PictureScene {
    vornCore* core = vorn_init();
    vornRender* render = nullptr;
    PictureScene() {
        render = vorn_get_render(core);
        if (render) render->init(VORN_INIT_FLAGS, nullptr);
    }
    vornScene* scene() const { return render ? render->scene() : nullptr; }
    // A 64 x 64 RGBA ramp tinted by c, under the name.
    void add(const char* name, float r, float g, float b) {
        // The ramp runs from 0 at pixel (0, 0) to 1 at (63, 63), because 63 + 63 = 126. Pixels lie
        // row by row with four floats each, so pixel (x, y) starts at float 4 x (64y + x).
        vornImage* image = vorn_image_create_rgba_float(64, 64);
        auto* p = static_cast<float*>(image->data);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const float k = (x + y) / 126.0f;
                float* q = p + 4 * (64 * y + x);
                q[0] = r * k, q[1] = g * k, q[2] = b * k, q[3] = 1.0f;
            }
        vorn_image_db_add(scene(), name, image);
    }
    // Carries the scene into init, so that a texture can reach the pictures added under their
    // names. The setups therefore add their pictures first and call init last.
    vornRay initRay() const {
        vornRay ray;
        ray.scene = scene();
        return ray;
    }
};

PictureScene& pictureScene() {
    // All image benchmarks share this one scene, so each picture needs a name of its own across
    // them.
    static PictureScene s;
    return s;
}

// The unit quad of UvHits with its texture coordinates scaled by k, looked at from above.
UvHits& planeHits(float k) {
    static UvHits one, four;
    UvHits& h = k == 1.0f ? one : four;
    // Scaling happens once: uvs[2] starts at 1, becomes 4 on the first call with k = 4, and then
    // matches k, so later calls do not multiply again. There is one scaled set only, so callers
    // must keep to 1 and a single other value; asking for 2 after 4 would leave 8.
    if (k != 1.0f && h.uvs[2] != k)
        for (float& uv : h.uvs) uv *= k;
    for (vornRay& r : h.rays) {
        r.direction = {0, 0, -1};
        r.scene = pictureScene().scene();
    }
    return h;
}

template <class T>
void BM_ImageTexture(benchmark::State& state, T& texture, std::vector<vornRay>& rays) {
    // Callers pass a texture that has been through init and a list of 4096 rays, as the mask below
    // assumes that length.
    size_t i = 0;
    for (auto _ : state) {
        vornColor c[2];  // room for an RGBA result
        texture.evaluate(c[0], rays[i++ & 4095]);
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations());
}

// 4 x 4 tiles over UVs 0-4.
void BM_TiledTexture(benchmark::State& state) {
    static std::vector<std::string> names;
    static std::vector<char*> pointers;
    static std::vector<int32_t> us, vs;
    static vorn::tex::TiledTexture* tiled = [] {
        for (int i = 0; i < 16; ++i) {
            names.push_back("tile" + std::to_string(i));
            pictureScene().add(names.back().c_str(), 0.2f + 0.05f * i, 0.5f, 1.0f - 0.05f * i);
            // Tile i goes to column i % 4 and row i / 4, so tile 6 lies at u = 2, v = 1.
            us.push_back(i % 4);
            vs.push_back(i / 4);
        }
        // The pointers are taken only after the last name is added, because a growing vector can
        // move its strings. The vectors are static because the texture's arrays refer to their
        // storage.
        for (auto& n : names) pointers.push_back(n.data());
        auto* t = new vorn::tex::TiledTexture();
        t->textures = {pointers.data(), 16};
        t->tileu = {us.data(), 16};
        t->tilev = {vs.data(), 16};
        t->filter = 1;
        vornRay ray = pictureScene().initRay();
        t->init(ray);
        return t;
    }();
    BM_ImageTexture(state, *tiled, planeHits(4.0f).rays);
}

// Three axis images blended over random normals.
void BM_Triplanar(benchmark::State& state) {
    static vorn::tex::Triplanar* triplanar = [] {
        pictureScene().add("axisX", 1.0f, 0.2f, 0.2f);
        pictureScene().add("axisY", 0.2f, 1.0f, 0.2f);
        pictureScene().add("axisZ", 0.2f, 0.2f, 1.0f);
        auto* t = new vorn::tex::Triplanar();
        t->texture[0] = "axisX", t->texture[1] = "axisY", t->texture[2] = "axisZ";
        vornRay ray = pictureScene().initRay();
        t->init(ray);
        return t;
    }();
    static std::vector<vornRay> rays = [] {
        // Works on a copy, so the random normals do not change the rays the other benchmarks
        // share.
        std::vector<vornRay> r = hits().rays;
        uint32_t s = 3u;
        for (vornRay& ray : r) {
            s = s * 1664525u + 1013904223u;
            // Each byte maps to a range from -1 to just under 1: 0 gives -1, 128 gives 0 and 192
            // gives 0.5. Three bytes of 128 give a zero vector with no direction, which the
            // fallback to +z below replaces.
            vornVector n{(s >> 8 & 0xff) / 128.0 - 1.0, (s >> 16 & 0xff) / 128.0 - 1.0,
                         (s >> 24) / 128.0 - 1.0};
            if (n.normalize() == 0.0) n = {0, 0, 1};
            ray.normal = ray.geometric_normal = n;
            ray.type = VORN_RAY_DIFFUSE;
        }
        return r;
    }();
    BM_ImageTexture(state, *triplanar, rays);
}

// Four frames, cross-fading between two of them, on the object's UVs.
void BM_ImageSequence(benchmark::State& state) {
    static std::vector<std::string> names{"frame0", "frame1", "frame2", "frame3"};
    static std::vector<char*> pointers;
    static vorn::tex::ImageSequence* sequence = [] {
        for (int i = 0; i < 4; ++i) pictureScene().add(names[i].c_str(), 0.25f * (i + 1), 0.5f, 0.3f);
        // As with the tiles, the names are complete before their pointers are taken, and both
        // vectors are static so that they outlive this setup.
        for (auto& n : names) pointers.push_back(n.data());
        auto* t = new vorn::tex::ImageSequence();
        t->frames = {pointers.data(), 4};
        t->map.uv_projection = vorn::tex::kMappingUvSet;
        t->blend_frames = 1;
        // The time is set before init and belongs to the whole shared scene, not to this texture
        // alone.
        pictureScene().scene()->options.animation_time = 0.3;
        vornRay ray = pictureScene().initRay();
        t->init(ray);
        return t;
    }();
    BM_ImageTexture(state, *sequence, planeHits(1.0f).rays);
    // The label comes from the texture's own state, so the report shows whether a second frame was
    // really in play.
    state.SetLabel(sequence->next ? "cross-fade" : "no second frame");
}

// The sphere image tinted by an image on the object's UVs.
void BM_Matcap(benchmark::State& state) {
    static vorn::tex::Matcap* matcap = [] {
        pictureScene().add("sphere", 0.9f, 0.8f, 0.7f);
        pictureScene().add("tint", 0.3f, 0.6f, 0.9f);
        auto* t = new vorn::tex::Matcap();
        t->matcap = "sphere";
        t->texture = "tint";
        // Mode and both picture names are set before init, and the pictures are already in the
        // scene by then.
        t->mode = vorn::tex::kMatcapTexture;
        vornRay ray = pictureScene().initRay();
        t->init(ray);
        return t;
    }();
    BM_ImageTexture(state, *matcap, planeHits(1.0f).rays);
}

// A room of 5 x 4 x 3 m with a table, two chairs and a shelf (boxes of one material), and 1024
// camera hits on it seen from the door.
struct Room {
    vornCore* core = vorn_init();
    vornRender* render = nullptr;
    // Occlusion with 8 samples, curvature with 8 and 64, contour of quality 1.
    vornShader* textures[4] = {};
    std::vector<vornRay> hits;

    static void box(vornScene_api& api, vornVectorf lo, vornVectorf hi) {
        const vornVectorf c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z},
                                  {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                                  {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                 {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
        std::vector<vornVectorf> v;
        // Each face becomes two triangles split along its first diagonal, with no shared corners:
        // 6 faces x 6 = 36 vertices, so the index list is simply 0 to 35.
        for (const auto& f : faces)
            for (int k : {0, 1, 2, 0, 2, 3}) v.push_back(c[f[k]]);
        std::vector<int32_t> idx(v.size());
        for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<int32_t>(i);
        // The counter gives every box its own object name across all calls.
        static int count = 0;
        const std::string name = "box " + std::to_string(count++);
        api.object_begin(name.c_str(), true);
        api.geometry_begin("triangles");
        const vornPacked_array pv{v.data(), static_cast<int64_t>(v.size())},
            pi{idx.data(), static_cast<int64_t>(idx.size())};
        api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
        api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
        api.geometry_end();
        api.material_use("room");
        api.object_end();
    }

    // A sample count of 0 or a null intName leaves that parameter unset. The shader is fetched
    // before shader_end, while it is still the current one.
    vornShader* texture(const char* type, int32_t samples, int32_t intSetting, const char* intName) {
        vornScene_api& api = *render->scene_api();
        api.shader_begin(0, type);
        if (samples > 0) api.parameter("samples", VORN_TYPE_INT, &samples);
        if (intName) api.parameter(intName, VORN_TYPE_INT, &intSetting);
        vornShader* t = api.shader_current();
        api.shader_end();
        return t;
    }

    Room() {
        render = vorn_get_render(core);
        // Each early return leaves hits empty, which BM_RoomTexture checks before it evaluates
        // anything.
        if (!render) return;
        render->init(VORN_INIT_FLAGS, nullptr);
        vornScene* scene = render->scene();
        vornScene_api& api = *render->scene_api();
        // The order of the build matters: texture types are registered before shaders of those
        // types are begun, the material is made before the boxes that use it by name, and the
        // scene is closed and set up before any ray is traced.
        vorn::tex::registerOcclusionTex(scene);
        vorn::tex::registerCurvature(scene);
        vorn::tex::registerContourTex(scene);
        textures[0] = texture("vorn_occlusion_tex", 8, 0, "fast");
        textures[1] = texture("vorn_curvature", 8, 0, "adaptive_radius");
        textures[2] = texture("vorn_curvature", 64, 0, "adaptive_radius");
        textures[3] = texture("vorn_contour_tex", 0, 1, "contour quality");
        api.material_begin("room", false);
        api.material_shader(1, textures[0]);
        api.material_end();
        // The slabs are 0.1 thick and lie outside the 5 x 4 x 3 space, so the inner measures stay
        // exact.
        box(api, {0, 0, -0.1f}, {5, 4, 0});  // floor, ceiling and walls
        box(api, {0, 0, 3}, {5, 4, 3.1f});
        box(api, {-0.1f, 0, 0}, {0, 4, 3});
        box(api, {5, 0, 0}, {5.1f, 4, 3});
        box(api, {0, -0.1f, 0}, {5, 0, 3});
        box(api, {0, 4, 0}, {5, 4.1f, 3});
        box(api, {1.7f, 1.6f, 0.71f}, {3.3f, 2.5f, 0.75f});  // table top and legs
        for (float x : {1.75f, 3.2f})
            for (float y : {1.65f, 2.4f}) box(api, {x, y, 0}, {x + 0.05f, y + 0.05f, 0.71f});
        for (float x : {2.0f, 2.7f}) {  // chairs: seat and back
            box(api, {x, 1.1f, 0}, {x + 0.45f, 1.55f, 0.45f});
            box(api, {x, 1.05f, 0.45f}, {x + 0.45f, 1.1f, 0.95f});
        }
        box(api, {0.3f, 3.6f, 0}, {2.3f, 4, 2.0f});  // shelf
        api.camera_begin("door");
        const vornVector position{2.5, 0.3, 1.6}, direction{0, 1, -0.25}, up{0, 0, 1};
        api.parameter("position", VORN_TYPE_VECTOR, &position);
        api.parameter("direction", VORN_TYPE_VECTOR, &direction);
        api.parameter("up", VORN_TYPE_VECTOR, &up);
        api.camera_end();
        api.end_scene();
        if (!render->setup(VORN_SETUP_ALL)) return;
        vornRay* r = vorn_get_primary_ray(scene, 1, VORN_RAY_CAMERA);
        for (int i = 0; i < 32; ++i)
            for (int j = 0; j < 32; ++j) {
                r->origin = position;
                // Subtracting 15.5 centres the 32 x 32 grid on the view: sideways it runs from
                // -0.775 to 0.775, and the vertical part from -0.87 to 0.37 around the camera's
                // tilt of -0.25.
                r->direction = {(i - 15.5) / 20.0, 1.0, -0.25 + (j - 15.5) / 25.0};
                r->direction.normalize();
                r->max_distance = 1e20;
                // One ray object is reused for the whole grid, so each hit is stored as a copy;
                // rays that miss are left out, and the list may be shorter than 1024.
                if (r->intersect()) hits.push_back(*r);
            }
    }
};

Room& room() {
    static Room r;
    return r;
}

// Texture range(0) of the room at its hits, each evaluation with a hit stamp of its own; with
// range(1) 1, one hit evaluated again and again (the memo answers after the first).
void BM_RoomTexture(benchmark::State& state) {
    Room& r = room();
    vornShader* t = r.textures[state.range(0)];
    if (!t || r.hits.empty()) {
        state.SkipWithError("no room");
        return;
    }
    const bool memo = state.range(1) != 0;
    uint32_t stamp = 1u << 30;
    size_t i = 0;
    vornColor c;
    // Evaluates the hit once before timing, so that even the first timed call can be answered from
    // the memo.
    if (memo) t->evaluate(c, r.hits[0]);
    for (auto _ : state) {
        vornRay& ray = r.hits[memo ? 0 : i++ % r.hits.size()];
        // Raising the stamp before each evaluation makes every call look like a new hit, even when
        // the index comes round to the same ray.
        if (!memo) ray.hit_stamp = ++stamp;
        t->evaluate(c, ray);
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations());
    // The names follow the order of Room::textures and must change together with it.
    static const char* names[] = {"occlusion 8", "curvature 8", "curvature 64", "contour 1"};
    state.SetLabel(std::string(names[state.range(0)]) + (memo ? ", memo hit" : ""));
}

// Hits on a plane facing +z with a footprint (the lattices filter over it), on curve objects with
// tags for the curve colours.
struct PlaneHits {
    vornObject curves;
    std::vector<vornRay> rays;
    PlaneHits() : rays(4096) {
        // The rays point at this member, so the struct must stay where it was built; it lives in a
        // static.
        curves.id = 7;
        curves.flags = VORN_OBJECT_CURVES;
        uint32_t s = 41u;
        for (vornRay& r : rays) {
            s = s * 1664525u + 1013904223u;
            r.hit = true;
            r.type = 0;
            r.hit_object = &curves;
            // x runs from -8 to about 8.78 and y from -6.5 to about 6.61, all in the plane z = 0.
            // The shift binds tighter than the mask, so y takes 16 bits starting at bit 4.
            r.hit_point = {(s >> 8) * 1e-6 - 8.0, (s >> 4 & 0xffff) * 2e-4 - 6.5, 0.0};
            r.normal = {0, 0, 1};
            r.geometric_normal = {0, 0, -1};
            r.direction = {0.2, -0.1, -1};
            r.footprint_width = 0.004f;
            r.curve_tag = static_cast<int32_t>(s % 5000);
            r.curve_length = 2.0f;
            // The arc length is at most 255 x 0.007 = 1.785, so it stays within the curve length
            // of 2.
            r.curve_arc_length = (s & 0xff) * 0.007f;
        }
    }
};

// Separate from planeHits(k), which returns hits on the textured quad; these rays are shared by
// all threads and only read after construction.
PlaneHits& planeHits() {
    static PlaneHits h;
    return h;
}

void setStops(vorn::tex::ColorGradientNode& t, int n) {
    // Each stop takes 16 bytes for four colour floats and 4 bytes in each of the other arrays. n
    // must be at least 2, since the locations divide by n - 1; with 32 stops they run from 0 to 31
    // / 31 = 1.
    t.stop_colors = {vorn_malloc(16 * n), n};
    t.stop_location = {vorn_malloc(4 * n), n};
    t.stop_slope_left = {vorn_malloc(4 * n), n};
    t.stop_slope_right = {vorn_malloc(4 * n), n};
    for (int i = 0; i < n; ++i) {
        float* c = static_cast<float*>(t.stop_colors.data) + 4 * i;
        // The three cycles of 3, 5 and 2 make neighbouring stops differ: stop 7 gets (0.5, 0.5,
        // 1).
        c[0] = (i % 3) * 0.5f, c[1] = (i % 5) * 0.25f, c[2] = (i % 2) * 1.0f, c[3] = 1.0f;
        static_cast<float*>(t.stop_location.data)[i] = static_cast<float>(i) / static_cast<float>(n - 1);
        static_cast<float*>(t.stop_slope_left.data)[i] = 0.5f;
        static_cast<float*>(t.stop_slope_right.data)[i] = 1.5f;
    }
}

// The pattern benchmarks: a set-up texture, evaluated over the plane's hits.
vornShader* pattern(int which) {
    using namespace vorn::tex;
    // The size has to cover each value of the registered range 0 to 7, and the label list in
    // BM_Pattern follows the same numbering.
    static vornShader* made[8] = {};
    static std::once_flag once[8];
    // Several threads may ask for the same pattern at once. One of them builds it while the others
    // wait, and after call_once returns, the pointer is ready for all of them.
    std::call_once(once[which], [which] {
        vornRay ray;
        vornShader* t = nullptr;
        switch (which) {
            case 0:
                t = new GaborNoise();
                break;
            case 1: {
                auto* g = new GaborNoise();
                g->density = 10.0f;
                t = g;
                break;
            }
            case 2: {
                auto* l = new LatticeCircular();
                l->jitter = 0.3f, l->distort = 0.2f;
                t = l;
                break;
            }
            case 3: {
                auto* l = new LatticePolygon();
                l->sides = 6, l->shape_rotation = 15.0f;
                t = l;
                break;
            }
            case 4: {
                auto* m = new MeshPattern();
                m->m.show_outline = 1, m->m.jitter = 0.5f, m->m.falloff = 0.3f, m->m.mesh = 3;
                t = m;
                break;
            }
            case 5:
            case 6: {
                auto* g = new ColorGradientNode();
                g->transform_obj_to_uv.make_identity();
                g->gradient_type = 2;
                g->scale = 12.0f;  // the hits span the stops
                // Only case 6 fills in stops; case 5 keeps those the node starts with, and the two
                // are otherwise equal.
                if (which == 6) setStops(*g, 32);
                t = g;
                break;
            }
            default: {
                auto* c = new CurveRandomize();
                c->f.map[0] = 0.3f, c->f.map[1] = 0.5f, c->f.map[2] = 0.2f, c->f.hue = 0.2f;
                t = c;
                break;
            }
        }
        // Runs after the switch, so the settings made there are in place when the texture prepares
        // itself.
        t->init(ray);
        made[which] = t;
    });
    return made[which];
}

void BM_Pattern(benchmark::State& state) {
    vornShader* t = pattern(static_cast<int>(state.range(0)));
    std::vector<vornRay>& rays = planeHits().rays;
    size_t i = state.thread_index() * 97;
    for (auto _ : state) {
        float c[4];
        // The copy also keeps threads from writing to one shared ray, and its cost is part of the
        // measured time.
        vornRay ray = rays[i++ & 4095];  // the evaluation may write the ray's differentials
        t->evaluate(*reinterpret_cast<vornColor*>(c), ray);
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations());
    static const char* names[] = {"gabor noise",
                                  "gabor noise, density 10",
                                  "lattice circular, filtered",
                                  "lattice hexagon, filtered",
                                  "mesh, outline and jitter",
                                  "gradient, 2 stops",
                                  "gradient, 32 stops",
                                  "curve colours"};
    state.SetLabel(names[state.range(0)]);
}

// Registers four runs per texture, colour and bump on one thread and on one thread per processor.
// Wall-clock time is used so that the rates reflect throughput over all threads.
#define TEXTURE_BENCH(T)                                               \
    BENCHMARK_TEMPLATE(BM_Evaluate, T)->Threads(1)->UseRealTime();     \
    BENCHMARK_TEMPLATE(BM_Evaluate, T)->ThreadPerCpu()->UseRealTime(); \
    BENCHMARK_TEMPLATE(BM_Bump, T)->Threads(1)->UseRealTime();         \
    BENCHMARK_TEMPLATE(BM_Bump, T)->ThreadPerCpu()->UseRealTime();

TEXTURE_BENCH(vorn::tex::Granite)
TEXTURE_BENCH(vorn::tex::Leather)
TEXTURE_BENCH(vorn::tex::Marble)
TEXTURE_BENCH(vorn::tex::Noise)
TEXTURE_BENCH(vorn::tex::Smoky)

struct SpotsFourLevels : vorn::tex::Spots {
    // A type of its own gives this variant a separate instance in texture<T>(), and the
    // constructor sets the levels before init is called there.
    SpotsFourLevels() { levels = 4; }
};
TEXTURE_BENCH(vorn::tex::ScratchesWorley)
TEXTURE_BENCH(vorn::tex::Camouflage)
TEXTURE_BENCH(vorn::tex::BrushedSolid)
TEXTURE_BENCH(vorn::tex::Spots)
TEXTURE_BENCH(SpotsFourLevels)
BENCHMARK(BM_CacheLookup)->Threads(1)->UseRealTime();
// The same lookups from 16 threads on one projector show what sharing it costs against the
// single-thread run.
BENCHMARK(BM_CacheLookup)->Threads(16)->UseRealTime();
// Six mapping types, each with and without derivatives and vectors, make 12 runs.
BENCHMARK(BM_Mapping)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}});
BENCHMARK(BM_ImageLookup)->DenseRange(1, 5);
// The first number picks the texture and the second the memo case; the contour texture is run on
// new hits only.
BENCHMARK(BM_RoomTexture)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({3, 0});
BENCHMARK(BM_TiledTexture);
BENCHMARK(BM_Triplanar);
BENCHMARK(BM_ImageSequence);
BENCHMARK(BM_Matcap);
BENCHMARK(BM_Pattern)->DenseRange(0, 7)->UseRealTime();
// The second registration repeats all eight patterns with one thread per processor, over the same
// textures and rays.
BENCHMARK(BM_Pattern)->DenseRange(0, 7)->ThreadPerCpu()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
