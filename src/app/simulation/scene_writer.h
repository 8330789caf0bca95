#pragma once
// The statements of a renderer scene as the daylight engine defines it: the header lines, the
// modules, options, cameras and image with its outputs, the acceleration structure, the work
// plane materials, the model and other geometry, and the sun. The core builds its scene from the
// statements and writes them as scene text (".mzl") when the session asked for a copy.

#include <vector>

class render_settings;
class vornScene_api;
struct vornScene;
class SkyShader;

namespace render {

class ExportModel;
class GeometryProvider;
struct SunHolder;

constexpr int scene_text_version = 20;

// Everything a render task needs: the sun (when the project wants it) and the sky are defined
// first, then the scene with the model and, for plan views and daylight factor, the work plane.
void build_render_scene(vornScene* scene, vornScene_api& api, ExportModel& model, bool new_method, bool link);

// The scene proper. scene may be null (a writer without a core scene); sky and sun may be null.
void write_scene(vornScene* scene, vornScene_api& api, ExportModel& model, const render_settings& settings,
                 SkyShader* sky, const SunHolder* sun, std::vector<GeometryProvider*>& providers,
                 bool new_method, bool link);

void write_options(vornScene_api& api, const render_settings& settings, bool new_method);
void write_cameras(vornScene_api& api, ExportModel& model, const render_settings& settings, SkyShader* sky,
                   bool link);
// pixel_size: metres a pixel of the plan view's picture (plan_pixel_size), 0 when not known;
// picture_step: shown pixels a rendered one spans each way (plan_picture_render_size).
void write_image(vornScene* scene, vornScene_api& api, const render_settings& settings, int camera_type,
                 bool link, double pixel_size = 0.0, int picture_step = 1);
void write_workplane_materials(vornScene_api& api);
void write_sun_object(const SunHolder* sun, vornScene_api& api);

// Values the quality setting (0 to 10) gives.
int photonmap_trace_level(float quality);
int image_samples(float quality, bool new_method);
// Samples a pixel of the plan view's illuminance or daylight-factor picture of pixels of
// `pixel_size` metres, which the work-plane filter smooths over its neighbours
// (workplane_filter.h): 16 at quality 0, doubling every third of the scale up to 128, where the
// filter's window reaches as far as those samples want (pixels of a few centimetres); at larger
// pixels as many as that window, its reach taken in metres, asks for, never more than the image's
// samples (and those with the size unknown, 0). Each doubling narrows the window and lowers the
// spread.
int workplane_picture_samples(float quality, double pixel_size);

// Metres a pixel of the project camera's picture of width x height pixels spans: the larger of
// the view window's two extents over its pixels.
double plan_pixel_size(ExportModel& model, int width, int height);

// An illuminance or daylight-factor picture of the plan view: the light on the work plane.
bool is_workplane_picture(const render_settings& settings, int camera_type);

// The work plane's daylight-factor picture is rendered at pixels of about kPlanPictureDetail and spread over
// the shown pixels (upsample_workplane_picture): the work-plane filter averages the light over
// kWorkplaneFilterReach either side anyway, and at four rendered pixels either side its window
// still holds as many samples as at the shown pixels.
inline constexpr double kPlanPictureDetail = 0.025;  // metres
// How many shown pixels of `pixel_size` metres a rendered pixel spans each way: 1 where they are
// that large already, or the size is not known (0).
int plan_picture_step(double pixel_size);
// The size at which the picture of `settings` (shown at their width x height) is rendered: for a
// daylight-factor plan picture of the new method outside the live link whose shown pixels are
// smaller than kPlanPictureDetail, pixels of about that size (the same number for every shown size
// of the view, a fraction of a shown pixel at the edges rounded up), else the same. Returns the
// shown pixels a rendered one spans each way, rounded up (at least 2 where fewer are rendered), or 1.
int plan_picture_render_size(ExportModel& model, const render_settings& settings, bool new_method, bool link,
                             int& width, int& height);

// A daylight-factor plan picture takes three quarters of the work plane's samples at every size
// (plan_picture_samples; at some sizes only, a smaller picture could take more), and one rendered
// at fewer pixels trades them for sky draws: each camera hit draws the sky on kPlanPictureSkyStrata x
// kPlanPictureSkyStrata strata (twice that many directions; the illumination module's option 5) where the
// frame's budget gave 2 x 2. The sky seen through the windows is most of a pixel's noise and a shadow ray
// costs little beside a camera path with its photon passes: on the example house at 1280 x 800 and quality 0,
// 12 samples and 3 x 3 strata spread by 2.97 % between two runs against 3.03 % for 16 and 2 x 2, at four
// fifths of the time.
inline constexpr int kPlanPictureSkyStrata = 3;
int plan_picture_samples(int workplane_samples);
// Photons a pass of its caustic map (option 6; 500,000 otherwise): under the overcast sky the
// light that reaches the plane by a glossy bounce is faint and smooth, and of half a million
// paths a pass about 300 were kept; a fifth of them leave the picture's spread as it was.
inline constexpr int kPlanPictureCausticPhotons = 100000;

}  // namespace render
