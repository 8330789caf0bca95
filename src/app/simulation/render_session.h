#pragma once
// Renderer sessions of the daylight engine. Every rendering and every simulation starts the
// renderer core afresh: one render object with one scene, the material and daylight plug-ins,
// the photon-mapping module with the progressive sampler when the new rendering method is on,
// and the program's own shaders. A simulation session also gets its sky, sun and scene at once.

#include <cstdint>
#include <string>
#include <vector>

class render_settings;
class vornRender;
class vornIllum_api;
class vornShader;
class SkyShader;
class SkyShaderCreator;
struct vornCore;
struct vornScene;

namespace render {

class ExportModel;
class GeometryProvider;
class SunProviderCreator;

// Process-wide start values from the command line: "-x" asks the core for a copy of every
// session's scene text, "-V <n>" sets the core's verbosity when a session starts. Set once by
// the program's start; read by every session.
void set_scene_text_copy(bool on);
bool scene_text_copy();
void set_verbosity_level(int16_t level);
int16_t verbosity_level();

// An open simulation session. All zero: no session.
struct RenderSession {
    vornRender* render = nullptr;
    vornCore* core = nullptr;
    vornScene* scene = nullptr;
    vornIllum_api* illumination = nullptr;  // "appm"; null when the module is missing
    SkyShader* sky = nullptr;               // owned by the session
    vornShader* sun = nullptr;              // null: no sun

    bool is_open() const { return render != nullptr; }
};

// Starts a renderer: core, render object, scene-text output, plug-ins, the new method's module and
// sampler (with new_method), the program's shaders, the verbosity. On false the outputs may hold
// a render object and a core the caller releases (render first). A core or render object that
// cannot be had is logged as an error and gives false, like any other failure: the sessions run on
// worker threads, which must never end the process. With module_required (renderings) the new
// method's photon module must be found: without it the core renders with a path tracer of its own,
// whose daylight factors read 10 to 40 % off at the quality asked for. The simulation sessions
// trace their own paths (their figures are the same without it) and go on.
bool start_renderer(vornRender*& render, vornCore*& core, const char* scene_text_path, bool session_flag,
                    bool new_method, bool module_required = false, std::string* why = nullptr);

// Releases what start_renderer handed out: exit(3) and the render object, then the core. Both are
// left null; safe with nothing held.
void release_renderer(vornRender*& render, vornCore*& core);

// A simulation session with sky, sun and scene, set up and with the photon-mapping module ready
// ("test.mzl" is the scene-text copy's name). An all-zero record on failure. Without photon_maps
// the module is ready but shoots no photons (for sessions that never read a map: no pass costs
// time, and no map takes memory).
RenderSession open_render_session(ExportModel& model, const render_settings& settings, SkyShaderCreator& sky,
                                  SunProviderCreator& sun, std::vector<GeometryProvider*>& providers,
                                  bool photon_maps = true);

// Wall seconds of the parts of the last open_render_session on the calling thread: the renderer
// started (core, plug-ins, module), the scene written, the set-up (the ray structure built, the
// shaders started), the illumination module made ready. For the benchmarks.
struct SessionOpenTimes {
    double renderer = 0.0, scene = 0.0, setup = 0.0, illumination = 0.0;
};
SessionOpenTimes last_session_open_times();

// Releases the render object, the core and the sky object, and zeroes the record.
void close_render_session(RenderSession& session);
// exit + init of a shader after its parameters were changed, with thread 0's scattered ray.
void reinitialize_shader(RenderSession& session, vornShader* shader);
// A fresh start of the illumination module: reset, then a new frame.
void reset_illumination(RenderSession& session);

}  // namespace render
