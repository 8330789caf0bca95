// The scene statements of renderings and simulations: header, options by quality, cameras and
// outputs by result type, work-plane materials, model, sun; and the text the core writes of
// them, read back into the same scene.
#include "scene_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>
#include <utility>

#include "geometry_providers.h"
#include "simulation_test_support.h"
#include "sky_sun.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/scene.h"
#include "vorn/shader.h"
#include "workplane_filter.h"

namespace fs = std::filesystem;
using namespace sim_test;

namespace {

class SceneWriter : public ::testing::Test {
protected:
    SceneWriter() : model(document, geometry) {
        fill_small_house(geometry);
        document.location.sky_type = 12;
        document.location.month = 6;
        document.location.day = 21;
        document.location.hour = 12;
        document.location.minute = 0;
        document.render.quality = 5.0f;
        document.render.new_rendering_method = 1;
        document.render.include_sunlight = 1;
    }
    void set_view(int result_type, int camera_type) {
        document.render.result_type = result_type;
        document.current_camera.type = camera_type;
    }
    Recorder build() {
        Recorder r;
        render::build_render_scene(nullptr, r, model, true, false);
        return r;
    }

    scene document;
    TestGeometry geometry;
    render::ExportModel model;
};

TEST_F(SceneWriter, HeaderLinesComeFirstAfterTheSkyAndSun) {
    set_view(0, 2);
    const Recorder r = build();
    ASSERT_GE(r.lines.size(), 8u);
    // The sun and the sky are defined before any header line.
    EXPECT_EQ(r.lines[0], "shader sun_light");
    const int sky = r.index_of("shader cie2003_sky");
    const int header = r.index_of("text //---tarvell:mzl:20---\n");
    ASSERT_GE(sky, 0);
    EXPECT_GT(header, sky);
    EXPECT_EQ(r.lines[header + 1], "text //---import:mzl:1---\n");
    EXPECT_EQ(r.lines[header + 2], "text //---library:mzl:1---\n");
    // The "Created with" line has no line end of its own.
    EXPECT_EQ(r.lines[header + 3], "text // Created with Skorbel Solmere v.3.1.3.0");
    EXPECT_EQ(r.lines[header + 4], "text // modules\n");
    EXPECT_EQ(r.lines.back(), "end_scene");
    EXPECT_EQ(r.find("module vornrtopt.so", "meter_scale"), nullptr);  // a drawn house has none
    EXPECT_EQ(r.find("module vornrtopt.so", "realtime_trace_level")->values[0], 20);
}

TEST_F(SceneWriter, QualityGivesTraceLevelsAmbientValuesAndSamples) {
    struct Case {
        float quality;
        int trace_level;
        double precision, complexity, feature;
        int samples;
    };
    for (const Case& c :
         {Case{10, 200, 2.5, 11, 1.5, 2048}, Case{0, 20, 0.5, 1, 4, 16}, Case{5, 110, 1.5, 6, 2.75, 512},
          Case{8, 164, 2.1, 9, 2, 819}, Case{4, 92, 1.3, 5, 3, 204}}) {
        SCOPED_TRACE(c.quality);
        document.render.quality = c.quality;
        document.render.result_type = 0;  // a luminance picture
        Recorder r;
        render::write_options(r, document.render, true);
        render::write_image(nullptr, r, document.render, 0, false);
        EXPECT_EQ(r.find("options", "photonmap trace level")->values[0], c.trace_level);
        EXPECT_EQ(r.find("options", "trace level")->values[0], c.trace_level);
        EXPECT_EQ(r.find("options", "ambient trace level")->values[0], c.trace_level);
        EXPECT_NEAR(r.find("options", "ambient precision")->values[0], c.precision, 1e-6);
        EXPECT_NEAR(r.find("options", "ambient complexity")->values[0], c.complexity, 1e-6);
        EXPECT_NEAR(r.find("options", "ambient feature size")->values[0], c.feature, 1e-6);
        EXPECT_EQ(r.find("image", "samples")->values[0], c.samples);
        EXPECT_EQ(r.find("image", "block size")->values[0], 256);
    }
    // The plan view's illuminance and daylight-factor pictures, which the work-plane filter
    // smooths, double their samples every third of the scale where the filter's window reaches as
    // far as those samples want (1 cm pixels); at coarser pixels they take as many as bring the
    // window they want within its reach (at most the image's level); with the pixel size unknown
    // and in other views the image's levels hold. Daylight-factor pictures take three quarters of
    // them (plan_picture_samples).
    for (const auto& [quality, type, camera, pixel, samples] :
         {std::tuple{0.0f, 1, 0, 0.01, 16}, std::tuple{0.0f, 2, 0, 0.01, 12},
          std::tuple{5.0f, 1, 0, 0.01, 45}, std::tuple{10.0f, 1, 0, 0.01, 128},
          std::tuple{5.0f, 1, 0, 0.025, 51}, std::tuple{5.0f, 2, 0, 0.025, 38},
          std::tuple{5.0f, 1, 0, 0.05, 164}, std::tuple{10.0f, 1, 0, 0.1, 456},
          std::tuple{1.0f, 1, 0, 0.1, 51}, std::tuple{10.0f, 1, 0, 0.0, 2048},
          std::tuple{10.0f, 2, 1, 0.01, 2048}, std::tuple{10.0f, 0, 0, 0.01, 2048}}) {
        SCOPED_TRACE(testing::Message() << quality << " " << type << " " << camera << " " << pixel);
        document.render.quality = quality;
        document.render.result_type = type;
        Recorder r;
        render::write_image(nullptr, r, document.render, camera, false, pixel);
        EXPECT_EQ(r.find("image", "samples")->values[0], samples);
    }
    // A higher quality never takes fewer samples at any pixel size (the middle of the scale took
    // 512 at 2.5 cm pixels, the highest 128), and the filter then reaches the window it wants.
    for (double pixel : {0.01, 0.025, 0.05, 0.1}) {
        int previous = 0;
        for (int q = 0; q <= 10; ++q) {
            const int n = render::workplane_picture_samples(static_cast<float>(q), pixel);
            EXPECT_GE(n, previous) << "quality " << q << ", pixels of " << pixel << " m";
            EXPECT_LE(n, render::image_samples(static_cast<float>(q), true));
            if (n < render::image_samples(static_cast<float>(q), true)) {
                EXPECT_EQ(render::workplane_filter_radius(n, pixel),
                          render::workplane_filter_radius(n, 1e-9));
            }
            previous = n;
        }
    }
    // A daylight-factor plan picture takes three quarters of them at every size, rendered at fewer
    // pixels than shown (its camera hits drawing more of the sky) or not: were it so at some sizes
    // only, a smaller picture could take more. An illuminance picture keeps them all.
    for (const auto& [quality, type, step, samples] :
         {std::tuple{0.0f, 2, 3, 12}, std::tuple{5.0f, 2, 2, 34}, std::tuple{0.0f, 2, 1, 12},
          std::tuple{0.0f, 1, 3, 16}}) {
        SCOPED_TRACE(testing::Message() << quality << " " << type << " " << step);
        document.render.quality = quality;
        document.render.result_type = type;
        Recorder r;
        render::write_image(nullptr, r, document.render, 0, false, 0.01, step);
        EXPECT_EQ(r.find("image", "samples")->values[0], samples);
    }
    document.render.result_type = 0;
    // Without the new method the old fixed levels apply.
    document.render.quality = 10;
    document.render.new_rendering_method = 0;
    Recorder r;
    render::write_options(r, document.render, false);
    render::write_image(nullptr, r, document.render, 0, false);
    EXPECT_EQ(r.find("options", "photonmap trace level")->values[0], 200);
    EXPECT_EQ(r.find("options", "trace level")->values[0], 10);
    EXPECT_EQ(r.find("options", "ambient trace level")->values[0], 6);
    EXPECT_EQ(r.find("options", "caustics")->values[0], 0);
    EXPECT_EQ(r.find("image", "samples")->values[0], 16);
    EXPECT_EQ(r.find("image", "block size")->values[0], 8);
}

// The plan view's daylight-factor pictures are rendered at pixels of no less than about 2.5 cm,
// the shown pixels being smaller; illuminance (sun patches), other views, the old method and the
// live link at the shown size.
TEST_F(SceneWriter, PlanPicturesOfSmallPixelsAreRenderedAtFewer) {
    const std::pair<double, int> steps[] = {{0.007, 3}, {0.0125, 2}, {0.025f, 1},
                                            {0.1, 1},   {0.005, 5},  {0.0, 1}};
    for (const auto& [pixel, step] : steps) EXPECT_EQ(render::plan_picture_step(pixel), step) << pixel;
    document.render.width = 2560;
    document.render.height = 1600;
    const int step = render::plan_picture_step(render::plan_pixel_size(model, 2560, 1600));
    ASSERT_GT(step, 1) << render::plan_pixel_size(model, 2560, 1600) << " m";
    for (const auto& [type, camera, method, fewer] :
         {std::tuple{2, 0, 1, true}, std::tuple{1, 0, 1, false}, std::tuple{0, 0, 1, false},
          std::tuple{2, 1, 1, false}, std::tuple{2, 0, 0, false}}) {
        SCOPED_TRACE(testing::Message() << type << " " << camera << " " << method);
        set_view(type, camera);
        document.render.new_rendering_method = method;
        Recorder r;
        render::build_render_scene(nullptr, r, model, method != 0, false);
        EXPECT_EQ(r.find("image", "width")->values[0], fewer ? (2560 + step - 1) / step : 2560);
        EXPECT_EQ(r.find("image", "height")->values[0], fewer ? (1600 + step - 1) / step : 1600);
    }
    int width = 0, height = 0;
    set_view(2, 0);
    EXPECT_EQ(render::plan_picture_render_size(model, document.render, true, false, width, height), step);
    EXPECT_EQ(width, (2560 + step - 1) / step);
    EXPECT_EQ(render::plan_picture_render_size(model, document.render, true, true, width, height), 1);
    EXPECT_EQ(width, 2560) << "the live link";
    EXPECT_EQ(height, 1600);
}

// Whatever the shown size of a view, a daylight-factor plan picture of pixels smaller than about
// 2.5 cm is rendered at pixels of that size: a smaller picture never renders more pixels, or more
// samples, than a larger one (at whole shown pixels a rendered one, 960 x 600 rendered 480 x 300
// where 1280 x 800 rendered 427 x 267).
TEST_F(SceneWriter, SmallerPlanPicturesNeverRenderMore) {
    set_view(2, 0);
    const double metres = render::plan_pixel_size(model, 1, 1);  // the view's larger extent a pixel
    ASSERT_GT(metres, 0.0);
    long long previous = 0, previous_samples = 0;
    for (const int shown : {400, 640, 960, 1280, 1920, 2560, 3200}) {
        SCOPED_TRACE(shown);
        document.render.width = shown;
        document.render.height = shown * 5 / 8;
        int width = 0, height = 0;
        const int step = render::plan_picture_render_size(model, document.render, true, false, width, height);
        Recorder r;
        render::build_render_scene(nullptr, r, model, true, false);
        EXPECT_EQ(r.find("image", "width")->values[0], width);
        const long long samples =
            static_cast<long long>(r.find("image", "samples")->values[0]) * width * height;
        EXPECT_GE(static_cast<long long>(width) * height, previous);
        EXPECT_GE(samples, previous_samples);
        if (metres / shown < render::kPlanPictureDetail) {
            EXPECT_GE(step, 2);
            EXPECT_NEAR(metres / width, render::kPlanPictureDetail, 0.01 * render::kPlanPictureDetail);
        } else {
            EXPECT_EQ(step, 1);
            EXPECT_EQ(width, shown);
        }
        previous = static_cast<long long>(width) * height;
        previous_samples = samples;
    }
}

TEST_F(SceneWriter, PlanViewIlluminanceLooksThroughTheRoofAtTheWorkplane) {
    set_view(1, 0);
    const Recorder r = build();
    const Param* lens_obj = r.find("shader lens_vuo", "obj");
    ASSERT_NE(lens_obj, nullptr);
    EXPECT_EQ(lens_obj->text, "workplane");
    const Param* lens = r.find("camera inside", "lens");
    ASSERT_NE(lens, nullptr);
    EXPECT_GE(lens->shader, 0);
    EXPECT_EQ(r.find("camera inside", "projection")->text, "orthographic");
    EXPECT_EQ(r.find("camera inside", "window")->values.size(), 4u);
    EXPECT_EQ(r.count("output Obrant Illuminance on Workplane glgui rgb"), 1);
    EXPECT_EQ(r.count_prefix("output "), 1);
    // The work plane is written, at the camera's work-plane height, with the illuminance material.
    const int workplane = r.index_of("object workplane");
    ASSERT_GE(workplane, 0);
    EXPECT_EQ(r.index_of("translate 0 0 0.85", workplane), r.index_of("geometry_end", workplane) + 1);
    EXPECT_GE(r.index_of("material_use workplane_mat", workplane), 0);
    // Sky type 12 with sunlight: the sun object closes the scene.
    EXPECT_GE(r.index_of("object sun"), workplane);
    EXPECT_EQ(r.count("material_shader 1 fake0"), 1);
}

TEST_F(SceneWriter, PerspectiveIlluminanceUsesThePixelBuffer) {
    set_view(1, 2);
    const Recorder r = build();
    EXPECT_EQ(r.find("shader pixel_buffer", "irradiance_buffer")->text, "f1-3");
    EXPECT_EQ(r.find("camera inside", "lens"), nullptr);
    EXPECT_NE(r.find("camera inside", "fov"), nullptr);
    const int none = r.index_of("output no output none rgb");
    ASSERT_GE(none, 0);
    EXPECT_EQ(r.index_of("output Obrant Illuminance glgui f1-3"), none + 2);
    EXPECT_EQ(r.index_of("object workplane"), -1);  // no work plane for a perspective luminance view
}

TEST_F(SceneWriter, OutputsAndSunByResultType) {
    struct Case {
        int result, camera;
        const char* output;
        bool workplane;
        bool sun;
    };
    for (const Case& c : {Case{2, 0, "output Obrant Daylight Factor glgui rgb", true, false},
                          Case{2, 2, "output Obrant Daylight Factor glgui rgb", true, false},
                          Case{0, 2, "output Obrant Luminance glgui rgb", false, true},
                          Case{0, 1, "output Obrant Luminance glgui rgb", false, true}}) {
        SCOPED_TRACE(c.output);
        set_view(c.result, c.camera);
        const Recorder r = build();
        EXPECT_EQ(r.count(c.output), 1);
        EXPECT_EQ(r.index_of("object workplane") >= 0, c.workplane);
        EXPECT_EQ(r.index_of("object sun") >= 0, c.sun);
        EXPECT_EQ(r.index_of("shader sun_light") >= 0, c.sun);
    }
    // No sun for an overcast sky, or with sunlight switched off.
    set_view(1, 0);
    document.location.sky_type = 1;
    EXPECT_EQ(build().index_of("object sun"), -1);
    document.location.sky_type = 13;
    document.render.include_sunlight = 0;
    EXPECT_EQ(build().index_of("object sun"), -1);
}

TEST_F(SceneWriter, SkyIsTheReflectionMapAndWorkplaneMaterialsPrecedeTheModel) {
    set_view(0, 2);
    const Recorder r = build();
    const Param* map = r.find("camera inside", "reflection map");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->shader, 1);  // the sun is fake shader 0, the sky 1
    const int accel = r.index_of("accel auto2");
    const int plane = r.index_of("material workplane_mat");
    const int indirect = r.index_of("material workplane_indirect_only_mat");
    const int model_group = r.index_of("group obrant model");
    EXPECT_LT(r.index_of("image"), accel);
    EXPECT_LT(accel, plane);
    EXPECT_LT(plane, indirect);
    EXPECT_LT(indirect, model_group);
    const auto flags = r.all("shader workplane_illuminance", "indirect_illum_only");
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_EQ(flags[0]->values[0], 0);
    EXPECT_EQ(flags[1]->values[0], 1);
    EXPECT_EQ(r.find("camera outside", "projection")->text, "orthographic");
}

TEST_F(SceneWriter, ImportedModelScaleByLengthUnit) {
    document.imported_flag = 1;
    geometry.imported = {{"brick", false, rectangle(0, 0, 1, 1, 0)}};
    const std::pair<int, double> units[] = {{0, 1},         {1, 100},       {2, 1000},
                                            {3, 39.370079}, {4, 3.2808399}, {7, 1}};
    for (auto [unit, scale] : units) {
        geometry.unit = unit;
        const Recorder r = build();
        const Param* p = r.find("module vornrtopt.so", "meter_scale");
        ASSERT_NE(p, nullptr);
        EXPECT_NEAR(p->values[0], scale, 1e-5) << unit;
    }
}

TEST_F(SceneWriter, LinkModeWritesNeitherWorkplaneNorRenderEngine) {
    set_view(1, 0);
    Recorder r;
    render::build_render_scene(nullptr, r, model, true, true);
    EXPECT_EQ(r.index_of("object workplane"), -1);
    EXPECT_NE(r.find("shader lens_vuo2", "obj"), nullptr);
    EXPECT_EQ(r.find("module vornrtopt.so", "render_engine"), nullptr);
    EXPECT_EQ(r.count_prefix("attribute process identifier=Solmere, "), 1);
    EXPECT_NE(r.find("shader vorn_envmap", "texture"), nullptr);
    EXPECT_EQ(r.lines.back(), "end_scene");
}

TEST_F(SceneWriter, TwoSessionsNeverShareAShaderId) {
    std::vector<int> ids;
    for (int round = 0; round < 2; ++round) {
        Session s;
        register_stand_ins(s.scene());
        set_view(1, 0);
        render::build_render_scene(s.scene(), s.api(), model, true, false);
        // Every shader of the session that was defined with an id.
        for (int k = 0; k < vorn_material_count(s.scene()); ++k) {
            vornMaterial* m = vorn_material_get(s.scene(), k + 1);
            if (m && m->surface() && vorn_shader_id(m->surface()) > 0)
                ids.push_back(vorn_shader_id(m->surface()));
        }
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_GT(ids.size(), 20u);
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

// ---- scene text through the core ----------------------------------------------------------------

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct SceneCounts {
    int objects = 0, materials = 0, shaders = 0, triangles = 0;
};

SceneCounts counts(vornScene* scene) {
    SceneCounts c;
    c.objects = vorn_object_count(scene);
    c.materials = vorn_material_count(scene);
    for (int i = 0; i < c.objects; ++i)
        c.triangles += static_cast<int>(vorn_object_get(scene, i)->index_count / 3);
    for (int k = 1; k <= c.materials; ++k)
        if (vorn_material_get(scene, k)->surface()) ++c.shaders;
    return c;
}

TEST_F(SceneWriter, SceneTextOfASmallHouseReadsBackIntoTheSameScene) {
    set_view(1, 0);
    geometry.add_furniture({"undefined", "chrome", "wood"}, 1, 1, 0, 30);
    const fs::path dir = fs::temp_directory_path() / ("obrant_sim_text_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path path = dir / "Render job.mzl";

    SceneCounts written;
    {
        Session s;
        register_stand_ins(s.scene());
        ASSERT_TRUE(s.render->set_scene_output(1, path.c_str(), false));
        render::build_render_scene(s.scene(), s.api(), model, true, false);
        written = counts(s.scene());
        ASSERT_NE(vorn_camera_get(s.scene()), nullptr);
        EXPECT_NE(vorn_camera_get(s.scene())->lens, nullptr);
    }
    const std::string text = read_all(path);
    EXPECT_EQ(text.substr(0, text.find('\n')), "//---tarvell:mzl:20---");
    EXPECT_NE(text.find("// Created with Skorbel Solmere v.3.1.3.0"), std::string::npos);

    Session s;
    register_stand_ins(s.scene());
    const fs::path again = dir / "again.mzl";
    ASSERT_TRUE(s.render->set_scene_output(1, again.c_str(), false));
    ASSERT_TRUE(s.render->parse(path.c_str(), 0, false, nullptr)) << s.render->last_error();
    s.render->exit(VORN_EXIT_ALL);
    const SceneCounts read = counts(s.scene());
    // The core writes the scene it read as the same statements: as many shaders as before.
    auto shader_statements = [](const std::string& t) {
        int n = 0;
        for (size_t at = t.find("shader \""); at != std::string::npos; at = t.find("shader \"", at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(shader_statements(read_all(again)), shader_statements(text));
    EXPECT_GT(shader_statements(text), 15);
    EXPECT_EQ(read.objects, written.objects);
    EXPECT_EQ(read.materials, written.materials);
    EXPECT_EQ(read.shaders, written.shaders);
    EXPECT_EQ(read.triangles, written.triangles);
    // floor, outer walls, window glass, roof, ceiling, three furniture parts, work plane, sun.
    EXPECT_EQ(read.objects, 10);
    EXPECT_NE(vorn_object_find(s.scene(), "workplane"), nullptr);
    vornCamera* cam = vorn_camera_get(s.scene());
    ASSERT_NE(cam, nullptr);
    EXPECT_STREQ(cam->name, "inside");
    ASSERT_NE(cam->lens, nullptr);
    EXPECT_STREQ(vorn_shader_name(cam->lens), "lens_vuo");
    ASSERT_NE(cam->environment, nullptr);
    EXPECT_STREQ(vorn_shader_name(cam->environment), "cie2003_sky");
    EXPECT_EQ(s.scene()->options.samples, 51);
    EXPECT_EQ(s.scene()->options.photonmap_trace_level, 110);
    fs::remove_all(dir);
}

}  // namespace
