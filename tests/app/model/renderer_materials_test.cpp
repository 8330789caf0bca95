/*
 * Checks which shaders the model_export functions emit for library materials, thin glass and
 * imported materials. A recording_api stands in for the renderer: it stores the shader statements
 * it receives in order, and the tests then compare shader types, parameters and the returned id. A
 * textured material becomes a small graph in which later shaders refer to earlier ones by id, so
 * the order of definition matters as much as the content. Ids come from a counter that outlives a
 * single recorder, so tests compare them with recorded ids and not with fixed numbers.
 */
#include "mesh/renderer_materials.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "imported_model.h"
#include "surface_material.h"
#include "vorn/scene_api.h"

namespace {

// A scene-definition interface that records the shader statements it receives.
class recording_api : public vornScene_api {
public:
    // One recorded parameter. Numeric kinds are widened to double so that one vector can hold them
    // all; strings go to text and leave values empty.
    struct parameter_call {
        std::string name;
        int type = 0;
        std::vector<double> values;  // colours, numbers, integers and shader ids
        std::string text;
    };
    // One shader with its parameters in the order they arrived. It stays open until shader_end
    // sets ended.
    struct shader_record {
        std::string type;
        int id = 0;
        std::vector<parameter_call> parameters;
        bool ended = false;
    };

    bool shader_define(const char* type, int id) override {
        std::lock_guard<std::mutex> lock(mutex_);
        shaders.push_back({type, id, {}, false});
        return true;
    }
    // The type code decides how the untyped pointer is read, so each case must match what the
    // sender passes: 1 is three floats, 3 one float, 6, 7 and 23 an int. An unknown code fails the
    // test, and the parameter is still recorded without a value.
    void parameter(const char* name, int type, const void* value) override {
        parameter_call p{name, type, {}, {}};
        switch (type) {
            case 1: {
                const float* c = static_cast<const float*>(value);
                p.values.assign(c, c + 3);
                break;
            }
            case 3:
                p.values.push_back(*static_cast<const float*>(value));
                break;
            case 6:
            case 7:
            case 23:
                p.values.push_back(*static_cast<const int*>(value));
                break;
            case 10:
                // For strings the value points to a char pointer, not to the characters, hence the
                // extra dereference. The text is copied, so the record does not depend on the
                // sender's buffer.
                p.text = *static_cast<const char* const*>(value);
                break;
            default:
                ADD_FAILURE() << "unexpected type code " << type;
        }
        // These asserts return from the function on failure, which keeps back() from being called
        // on an empty vector.
        ASSERT_FALSE(shaders.empty());
        ASSERT_FALSE(shaders.back().ended) << "parameter outside a shader definition";
        shaders.back().parameters.push_back(p);
    }
    void shader_end() override {
        ASSERT_FALSE(shaders.empty());
        shaders.back().ended = true;
    }

    std::vector<std::string> types() const {
        std::vector<std::string> t;
        for (const shader_record& s : shaders) t.push_back(s.type);
        return t;
    }
    std::vector<std::string> parameter_names(std::size_t shader) const {
        std::vector<std::string> n;
        for (const parameter_call& p : shaders.at(shader).parameters) n.push_back(p.name);
        return n;
    }
    // Gives the first parameter of that name, or null if it was not sent. The pointer refers into
    // the recorded vectors, so don't keep it across further shader statements. A shader index out
    // of range throws from at().
    const parameter_call* find(std::size_t shader, const std::string& name) const {
        for (const parameter_call& p : shaders.at(shader).parameters)
            if (p.name == name) return &p;
        return nullptr;
    }
    // Every shader ended, and every shader reference names a shader defined before it.
    void expect_well_formed() const {
        std::set<int> defined;
        for (const shader_record& s : shaders) {
            EXPECT_TRUE(s.ended) << s.type;
            for (const parameter_call& p : s.parameters) {
                if (p.type == 23) {
                    EXPECT_TRUE(defined.count(static_cast<int>(p.values[0]))) << s.type << " " << p.name;
                }
            }
            // The id is added only after the shader's own parameters are checked, so a shader that
            // refers to itself fails just like one that refers to a later shader.
            defined.insert(s.id);
        }
    }

    std::vector<shader_record> shaders;

private:
    std::mutex mutex_;
};

using names = std::vector<std::string>;

// Builds a library material with fixed colours, roughness 0.25 and texture scale 2. Tests vary the
// type, the two paths and the name, since these decide which graph is built.
surface_material library_material(std::int32_t type, const std::string& texture, const std::string& bump_path,
                                  const char* name = "Plain") {
    const float colour[3] = {0.6f, 0.5f, 0.4f};
    const float specular[3] = {0.1f, 0.1f, 0.1f};
    return surface_material(QString::fromUtf8(name), colour, specular, 0.25f, type, texture, 511, 2.0f,
                            bump_path, std::string());
}

TEST(RendererMaterials, WoodFloorDefinesTextureNormalMapPlasticAndBumpMap) {
    recording_api api;
    const int id = model_export::add_surface_material(api, library_material(1, "", "oak_bump.zim"));
    EXPECT_EQ(api.types(), (names{"texmap", "texture_bumpmap_normal", "vorn_plastic", "vorn_bumpmap"}));
    api.expect_well_formed();
    // The returned id belongs to the outermost shader, the bump map that wraps the plastic.
    // Returning the plastic's id would lose the bump effect.
    EXPECT_EQ(id, api.shaders[3].id);
    EXPECT_EQ(api.parameter_names(0),
              (names{"texture", "project", "filter", "scale", "world_space", "wrap", "bilinear"}));
    EXPECT_EQ(api.find(0, "texture")->text, "");  // an empty path is still sent
    EXPECT_EQ(api.find(0, "scale")->values[0], 2.0);
    EXPECT_EQ(api.find(1, "texture")->text, "oak_bump.zim");
    // The bump strength sits on the normal map texture; the wrapping bump map shader further down
    // keeps a neutral 1.0.
    EXPECT_EQ(api.find(1, "bump_scale")->values[0], -2.0);
    EXPECT_EQ(api.parameter_names(2), (names{"diffuse", "specular", "specular_transmission", "fresnel",
                                             "glossy_samples", "roughness"}));
    EXPECT_EQ(api.find(2, "diffuse")->type, 1);  // no texture: the plain colour
    EXPECT_FLOAT_EQ(api.find(2, "diffuse")->values[0], 0.6f);
    EXPECT_EQ(api.find(2, "glossy_samples")->values[0], 4.0);
    // The bump map shader ties the graph together: one reference to the normal map, one to the
    // plastic it modifies.
    EXPECT_EQ(api.find(3, "bumpmap")->values[0], api.shaders[1].id);
    EXPECT_EQ(api.find(3, "shader")->values[0], api.shaders[2].id);
    EXPECT_EQ(api.find(3, "bump_scale")->values[0], 1.0);

    // With a texture the plastic takes its colour from the texture shader.
    recording_api textured;
    model_export::add_surface_material(textured, library_material(1, "oak.zim", ""));
    // The same parameter name now carries code 23, a shader reference, in place of code 1, a
    // colour.
    EXPECT_EQ(textured.find(2, "diffuse")->type, 23);
    EXPECT_EQ(textured.find(2, "diffuse")->values[0], textured.shaders[0].id);
}

TEST(RendererMaterials, SurfaceMaterialGraphsByType) {
    struct Case {
        const char* what;
        surface_material material;
        names shaders;
        // It is the last shader in every row, because a shader can only refer to ones already
        // defined.
        std::size_t result;  // index of the shader whose id is returned
    } cases[] = {
        {"carpet",
         library_material(5, "carpet.zim", ""),
         {"texture_bumpmap_normal", "texmap", "vorn_diffuse", "vorn_bumpmap"},
         3},
        {"tiles",
         library_material(2, "tiles.zim", ""),
         {"texmap", "texture_bumpmap_normal", "vorn_plastic", "vorn_bumpmap"},
         3},
        {"linoleum", library_material(4, "", ""), {"speckle", "vorn_plastic"}, 1},
        {"plain", library_material(0, "", ""), {"vorn_plastic"}, 0},
        {"textured type 3",
         library_material(3, "wall.zim", ""),
         {"texmap", "texture_bumpmap_normal", "vorn_plastic", "vorn_bumpmap"},
         3},
    };
    for (const Case& c : cases) {
        recording_api api;
        const int id = model_export::add_surface_material(api, c.material);
        EXPECT_EQ(api.types(), c.shaders) << c.what;
        EXPECT_EQ(id, api.shaders.at(c.result).id) << c.what;
        api.expect_well_formed();
    }

    // The textured row for other types: colour scale 1.3, the roughness as bump scale, no filtering.
    recording_api other;
    model_export::add_surface_material(other, library_material(3, "wall.zim", ""));
    // The recorder widened a float, so the expected value must go through float too: 1.3f as a
    // double is not equal to the double 1.3.
    EXPECT_EQ(other.find(0, "color_scale")->values[0], static_cast<double>(1.3f));
    EXPECT_EQ(other.find(0, "bilinear"), nullptr);
    EXPECT_EQ(other.find(1, "bump_scale")->values[0], 0.25);
    EXPECT_EQ(other.find(1, "bilinear"), nullptr);

    // Carpet: the diffuse shader reads the second texture shader.
    recording_api carpet;
    model_export::add_surface_material(carpet, library_material(5, "carpet.zim", ""));
    EXPECT_EQ(carpet.find(2, "diffuse")->values[0], carpet.shaders[1].id);
    EXPECT_EQ(carpet.find(3, "shader")->values[0], carpet.shaders[2].id);
    // The same seven parameters as the wood floor's texture, but with world_space last. The
    // comparison is sensitive to order.
    EXPECT_EQ(carpet.parameter_names(1),
              (names{"texture", "project", "filter", "scale", "wrap", "bilinear", "world_space"}));
}

// Within one type, the material's name can select different constants. This also covers
// user-defined materials, where the type is ignored.
TEST(RendererMaterials, NamedLibraryEntriesAndCustomMaterials) {
    for (const char* name : {"Tiles 1", "Tiles 2"}) {
        recording_api api;
        model_export::add_surface_material(api, library_material(2, "t.zim", "", name));
        // Tiles 1 gets a bump scale of -2 and any other name in this loop, here Tiles 2, gets -5.
        EXPECT_EQ(api.find(1, "bump_scale")->values[0], std::string(name) == "Tiles 1" ? -2.0 : -5.0) << name;
        EXPECT_EQ(api.find(1, "texture")->text, "t.zim");  // no bump path: the texture is the map
    }
    for (const char* name : {"Linoleum 1", "Linoleum 2"}) {
        recording_api api;
        model_export::add_surface_material(api, library_material(4, "", "", name));
        const double expected = std::string(name) == "Linoleum 1" ? 0.5 : 0.3;
        // Index 1 is the green component. EXPECT_FLOAT_EQ narrows both sides to float, so the
        // recorded 0.3f matches the double 0.3; an exact comparison would fail.
        EXPECT_FLOAT_EQ(api.find(0, "color1")->values[1], expected) << name;
        EXPECT_FLOAT_EQ(api.find(0, "color2")->values[0], 0.6f);
        EXPECT_EQ(api.find(1, "diffuse")->values[0], api.shaders[0].id);
    }
    // A user-defined material is plain whatever its type.
    surface_material custom = library_material(1, "", "");
    custom.user_defined = true;
    recording_api api;
    model_export::add_surface_material(api, custom);
    EXPECT_EQ(api.types(), names{"vorn_plastic"});
    custom.texture_path = "/home/me/brick.jpg";
    recording_api textured;
    model_export::add_surface_material(textured, custom);
    EXPECT_EQ(textured.types(), (names{"texmap", "texture_bumpmap_normal", "vorn_plastic", "vorn_bumpmap"}));
    // The colour scale marks the general textured graph; the wood floor's texture has no such
    // parameter, though the shader types are the same.
    EXPECT_TRUE(textured.find(0, "color_scale"));
}

TEST(RendererMaterials, ThinGlass) {
    recording_api api;
    const float t[3] = {0.8f, 0.8f, 0.8f};
    const int id = model_export::add_thin_glass(api, t);
    EXPECT_EQ(api.types(), names{"vorn_thin_glass"});
    EXPECT_EQ(id, api.shaders[0].id);
    EXPECT_FLOAT_EQ(api.find(0, "transmittance")->values[2], 0.8f);
    EXPECT_EQ(api.find(0, "ior")->values[0], 1.5);
    // The absorbing slab is the shader's default law and is not written; the other law is.
    EXPECT_EQ(api.find(0, "pane law"), nullptr);
    recording_api fresnel;
    model_export::add_thin_glass(fresnel, t, 1);
    // Has to be an ASSERT, as the next line dereferences the result.
    ASSERT_NE(fresnel.find(0, "pane law"), nullptr);
    EXPECT_EQ(fresnel.find(0, "pane law")->values[0], 1.0);
}

// Builds an imported material with distinct values, so a mixed-up field shows in the output. No
// texture or bump path is set; tests that need one add it. Pattern 6 is the default because it
// selects no special floor graph in these tests.
imported_material imported(std::int32_t kind, std::int32_t pattern = 6) {
    imported_material m;
    m.kind = kind;
    m.pattern = pattern;
    m.color[0] = 0.3f;
    m.specular = 0.2f;
    m.roughness = 0.1f;
    m.ior = 1.52f;
    return m;
}

TEST(RendererMaterials, ImportedMaterialsByKind) {
    {
        imported_material glass = imported(glass_solid);
        glass.two_sided = 1;
        recording_api api;
        model_export::add_imported_material(api, glass, true);
        EXPECT_EQ(api.types(), names{"vorn_window_glass"});
        EXPECT_EQ(api.parameter_names(0), (names{"transmission", "ior", "two sided"}));
        // The flag is sent with code 7, while the integer sample count further down uses code 6,
        // even though both are read as int.
        EXPECT_EQ(api.find(0, "two sided")->type, 7);
        EXPECT_EQ(api.find(0, "two sided")->values[0], 1.0);
        EXPECT_FLOAT_EQ(api.find(0, "ior")->values[0], 1.52f);
    }
    struct Case {
        const char* what;
        imported_material material;
        names shaders;
    } cases[] = {
        {"metal", imported(metal), {"vorn_metal"}},
        {"surface glass", imported(glass_surface), {"vorn_thin_glass"}},
        {"light diffuser", imported(light_diffuser), {"vorn_light_diffuser"}},
        {"bsdf", imported(bsdf), {"vorn_rad_bsdf"}},
        {"unknown kind", imported(12), {"vorn_plastic"}},
        {"wood without maps", imported(wood, 1), {"vorn_plastic"}},
        {"tiles", imported(stone, 2), {"texmap", "texture_bumpmap_normal", "vorn_plastic", "vorn_bumpmap"}},
        {"linoleum", imported(plastic, 4), {"speckle", "vorn_plastic"}},
        {"carpet", imported(fabric, 5), {"texture_bumpmap_normal", "texmap", "vorn_diffuse", "vorn_bumpmap"}},
    };
    for (const Case& c : cases) {
        recording_api api;
        const int id = model_export::add_imported_material(api, c.material, true);
        EXPECT_EQ(api.types(), c.shaders) << c.what;
        EXPECT_EQ(id, api.shaders.back().id) << c.what;
        api.expect_well_formed();
    }
    recording_api red;
    model_export::add_imported_material(red, imported(12), true);
    // The fallback for an unknown kind is pure red, not the material's own colour, whose red is
    // 0.3.
    EXPECT_EQ(red.find(0, "diffuse")->values, (std::vector<double>{1, 0, 0}));

    recording_api metal_api;
    imported_material m = imported(metal);
    m.glossy_samples = 16;
    // Metal writes its own sample count even when the last argument is false, unlike the plain
    // plastic in the next test.
    model_export::add_imported_material(metal_api, m, false);
    EXPECT_EQ(metal_api.find(0, "glossy_samples")->type, 6);
    EXPECT_EQ(metal_api.find(0, "glossy_samples")->values[0], 16.0);

    recording_api carpet;
    model_export::add_imported_material(carpet, imported(fabric, 5), true);
    // The texture shader is still defined here, but the diffuse shader does not refer to it.
    EXPECT_EQ(carpet.find(2, "diffuse")->type, 1);  // no texture path: the colour

    imported_material wood_maps = imported(wood, 1);
    wood_maps.texture_path = "oak.jpg";
    wood_maps.bump_path = "oak_n.jpg";
    recording_api wood_api;
    model_export::add_imported_material(wood_api, wood_maps, true);
    EXPECT_EQ(wood_api.types(), (names{"texmap", "texture_bumpmap_normal", "vorn_plastic", "vorn_bumpmap"}));
}

// With the last argument false the plastic is written without glossy_samples; with true it gets 4.
// Wood with pattern 6 is used to show that the kind alone does not select the wood graph.
TEST(RendererMaterials, PlainImportedPlasticAndTheGlossyFlag) {
    recording_api preview;
    const int id = model_export::add_imported_material(preview, imported(wood, 6), false);
    EXPECT_EQ(preview.types(), names{"vorn_plastic"});
    EXPECT_EQ(id, preview.shaders[0].id);
    EXPECT_EQ(preview.parameter_names(0),
              (names{"diffuse", "specular", "specular_transmission", "roughness", "fresnel"}));
    // The imported material has a single specular number, 0.2, which is sent as a colour; the
    // green component is checked to show that it was spread.
    EXPECT_FLOAT_EQ(preview.find(0, "specular")->values[1], 0.2f);

    recording_api render;
    model_export::add_imported_material(render, imported(wood, 6), true);
    EXPECT_EQ(render.find(0, "glossy_samples")->values[0], 4.0);

    imported_material textured = imported(organic, 6);
    textured.texture_path = "leaf.png";
    recording_api api;
    model_export::add_imported_material(api, textured, true);
    EXPECT_EQ(api.types(), (names{"texmap", "texture_bumpmap_normal", "vorn_plastic", "vorn_bumpmap"}));
    // As with library materials, the roughness, here 0.1, serves as the bump scale when there is a
    // texture.
    EXPECT_FLOAT_EQ(api.find(1, "bump_scale")->values[0], 0.1f);
    EXPECT_EQ(api.find(2, "diffuse")->values[0], api.shaders[0].id);
}

TEST(RendererMaterials, ShaderIdsAreNeverReused) {
    // Ids come from one process-wide counter shared by every thread and every interface.
    constexpr int threads = 8, per_thread = 500;
    // Sized before the threads start, so no reallocation happens while they run. Each worker
    // appends only to its own inner vector and has its own recorder, so the shader id counter is
    // the only thing they contend for.
    std::vector<std::vector<int>> ids(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&ids, t] {
            recording_api api;
            for (int i = 0; i < per_thread; ++i) {
                const int id = api.shader_new("vorn_plastic");
                api.shader_end();
                ids[t].push_back(id);
            }
        });
    // All workers must be joined before their vectors are read.
    for (std::thread& w : workers) w.join();
    std::set<int> all;
    for (const auto& list : ids) {
        // Other threads may take ids in between, so a thread's list can have gaps, but it must
        // still rise.
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
        all.insert(list.begin(), list.end());
    }
    // The set drops duplicates, so 8 times 500 calls must leave exactly 4000 entries; a single
    // reused id would give 3999.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(threads * per_thread));
    EXPECT_GT(*all.begin(), 0);

    recording_api later;
    // Ids taken by the export functions come from the same counter as shader_new, so a new
    // recorder continues above the highest id seen. The temporary array lives until the end of the
    // full expression, long enough for the call.
    EXPECT_GT(model_export::add_thin_glass(later, std::array<float, 3>{1, 1, 1}.data()), *all.rbegin());
}

}  // namespace
