// Our SketchUp layer as its callers see it: loading and refusing model files, and the answers of
// the calls the converter makes.

#include <SketchUpAPI/sketchup.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sketchup_sdk/layer_state.h"

namespace {

namespace fs = std::filesystem;

class SketchUpLayer : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sketchup_sdk_test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        SUInitialize();
    }
    void TearDown() override {
        if (SUIsValid(model)) SUModelRelease(&model);
        SUTerminate();
        const sketchup_sdk::layer_counts c = sketchup_sdk::counts();
        EXPECT_EQ(c.models, 0u);
        EXPECT_EQ(c.strings, 0u);
        EXPECT_EQ(c.mesh_helpers, 0u);
        EXPECT_EQ(c.initialized, 0);
        fs::remove_all(folder);
    }

    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A model file of the layer's format around the given members.
    static std::string doc(const std::string& members) {
        return R"({"format": "sketchup-layer-model", "version": 1)" +
               (members.empty() ? "" : ", " + members) + "}";
    }
    SUResult load(const std::string& text) {
        if (SUIsValid(model)) SUModelRelease(&model);
        return SUModelCreateFromFileWithStatus(&model, write("m.skp", text).c_str(), nullptr);
    }
    static std::string text_of(SUStringRef s) {
        std::size_t length = 0;
        EXPECT_EQ(SUStringGetUTF8Length(s, &length), SU_ERROR_NONE);
        std::vector<char> buffer(length + 1);
        std::size_t copied = 0;
        EXPECT_EQ(SUStringGetUTF8(s, buffer.size(), buffer.data(), &copied), SU_ERROR_NONE);
        return std::string(buffer.data(), copied);
    }
    SUEntitiesRef root() {
        SUEntitiesRef e = SU_INVALID;
        EXPECT_EQ(SUModelGetEntities(model, &e), SU_ERROR_NONE);
        return e;
    }
    std::vector<SUFaceRef> faces(SUEntitiesRef e) {
        std::size_t n = 0;
        EXPECT_EQ(SUEntitiesGetNumFaces(e, &n), SU_ERROR_NONE);
        std::vector<SUFaceRef> out(n, SUFaceRef SU_INVALID);
        if (n) {
            EXPECT_EQ(SUEntitiesGetFaces(e, n, out.data(), &n), SU_ERROR_NONE);
        }
        out.resize(n);
        return out;
    }

    fs::path folder;
    SUModelRef model = SU_INVALID;
};

// The first bytes SketchUp writes: FF FE FF, a count, "SketchUp Model" in UTF-16LE.
std::string sketchup_header(const std::string& name) {
    std::string out = "\xFF\xFE\xFF";
    out += static_cast<char>(name.size());
    for (char c : name) {
        out += c;
        out += '\0';
    }
    return out + std::string("\xFF\xFE\xFF\x09{22.0.354}", 15) + std::string(64, '\x01');
}

TEST_F(SketchUpLayer, RefusesFilesItCannotRead) {
    struct Case {
        const char* name;
        std::string bytes;
        SUResult code;
        const char* reason;  // part of last_load_error()
    };
    const Case cases[] = {
        {"real SketchUp file", sketchup_header("SketchUp Model"), SU_ERROR_UNSUPPORTED,
         "SketchUp files need the SketchUp SDK, which this build does not include"},
        {"older spelling", sketchup_header("Sketchup Model"), SU_ERROR_UNSUPPORTED, "SketchUp SDK"},
        {"same start, other program", sketchup_header("Other Model"), SU_ERROR_MODEL_INVALID,
         "not a layer-format"},
        {"empty file", "", SU_ERROR_MODEL_INVALID, "not a layer-format"},
        {"not JSON", "model", SU_ERROR_MODEL_INVALID, "not a layer-format"},
        {"other JSON", R"({"faces": []})", SU_ERROR_MODEL_INVALID, "\"format\""},
        {"newer version", R"({"format": "sketchup-layer-model", "version": 2})", SU_ERROR_MODEL_VERSION,
         "newer"},
        {"unknown key", doc(R"("entities": {"face": []})"), SU_ERROR_MODEL_INVALID,
         "entities: unknown key \"face\""},
        {"two points", doc(R"("entities": {"faces": [{"outer_loop": [[0,0,0],[1,0,0]]}]})"),
         SU_ERROR_MODEL_INVALID, "entities.faces[0].outer_loop: needs at least 3 points"},
        {"huge coordinate", doc(R"("entities": {"faces": [{"outer_loop": [[0,0,0],[1e300,0,0],[0,1,0]]}]})"),
         SU_ERROR_MODEL_INVALID, "outer_loop[1]: is out of range"},
        {"number overflow", doc(R"("entities": {"faces": [{"outer_loop": [[0,0,0],[1e999,0,0],[0,1,0]]}]})"),
         SU_ERROR_MODEL_INVALID, ""},
        {"colour byte", doc(R"("materials": [{"name": "a", "color": [0, 256, 0]}])"), SU_ERROR_MODEL_INVALID,
         "materials[0].color[1]: must lie in 0 to 255"},
        {"opacity", doc(R"("materials": [{"name": "a", "opacity": 1.5}])"), SU_ERROR_MODEL_INVALID,
         "opacity"},
        {"unknown material",
         doc(R"("entities": {"faces": [{"outer_loop": [[0,0,0],[1,0,0],[0,1,0]], "front_material": "x"}]})"),
         SU_ERROR_MODEL_INVALID, "no material with the id \"x\""},
        {"unknown layer", doc(R"("entities": {"groups": [{"layer": "x"}]})"), SU_ERROR_MODEL_INVALID,
         "entities.groups[0].layer: no layer \"x\""},
        {"no layers", doc(R"("layers": [])"), SU_ERROR_MODEL_INVALID, "at least one layer"},
        {"two layers of one name", doc(R"("layers": [{"name": "a"}, {"name": "a"}])"), SU_ERROR_MODEL_INVALID,
         "two layers"},
        {"unknown call to fail", doc(R"("layers": [{"name": "a", "fail_calls": ["SUMaterialGetColor"]}])"),
         SU_ERROR_MODEL_INVALID, "cannot be made to fail"},
        {"component inside itself",
         doc(R"("definitions": [{"name": "a", "entities": {"instances": [{"definition": "b"}]}},
                                {"name": "b", "entities": {"instances": [{"definition": "a"}]}}],
               "entities": {"instances": [{"definition": "a"}]})"),
         SU_ERROR_MODEL_INVALID, "contains itself"},
        {"instance with both",
         doc(R"("definitions": [{"name": "a"}], "entities": {"instances": [{"definition": "a", "entities": {}}]})"),
         SU_ERROR_MODEL_INVALID, "either a definition or entities"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(c.bytes), c.code);
        EXPECT_FALSE(SUIsValid(model));
        EXPECT_NE(sketchup_sdk::last_load_error().find(c.reason), std::string::npos)
            << sketchup_sdk::last_load_error();
    }
    EXPECT_EQ(SUModelCreateFromFileWithStatus(&model, (folder / "missing.skp").c_str(), nullptr),
              SU_ERROR_SERIALIZATION);
    EXPECT_EQ(SUModelCreateFromFileWithStatus(&model, folder.c_str(), nullptr), SU_ERROR_SERIALIZATION);
}

TEST_F(SketchUpLayer, RecognisesTheHeaderOnlyAtTheStart) {
    const std::string header = sketchup_header("SketchUp Model");
    const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
    EXPECT_TRUE(sketchup_sdk::is_sketchup_file_header(bytes, header.size()));
    EXPECT_FALSE(sketchup_sdk::is_sketchup_file_header(bytes, 10));  // cut short
    const std::string shifted = " " + header;
    EXPECT_FALSE(sketchup_sdk::is_sketchup_file_header(reinterpret_cast<const unsigned char*>(shifted.data()),
                                                       shifted.size()));
}

TEST_F(SketchUpLayer, NestingAndPlacedSizeAreBounded) {
    // 65 groups inside each other.
    std::string nested = R"({"faces": [{"outer_loop": [[0,0,0],[1,0,0],[0,1,0]]}]})";
    for (int i = 0; i < 65; ++i) nested = R"({"groups": [{"entities": )" + nested + "}]}";
    EXPECT_EQ(load(doc(R"("entities": )" + nested)), SU_ERROR_MODEL_INVALID);
    EXPECT_NE(sketchup_sdk::last_load_error().find("nest too deeply"), std::string::npos);

    // Components placing 100 copies of each other: a small file that would place 2 x 10^7 points.
    std::string loop = "[";
    for (int i = 0; i < 2000; ++i)
        loop += (i ? "," : "") + std::string("[") + std::to_string(i % 2) + "," + std::to_string(i) + ",0]";
    loop += "]";
    auto hundred = [](const std::string& of) {
        std::string list = "[";
        for (int i = 0; i < 100; ++i)
            list += (i ? "," : "") + std::string(R"({"definition": ")") + of + "\"}";
        return list + "]";
    };
    const std::string defs = R"("definitions": [{"name": "d0", "entities": {"faces": [{"outer_loop": )" +
                             loop + R"(}]}}, {"name": "d1", "entities": {"instances": )" + hundred("d0") +
                             R"(}}, {"name": "d2", "entities": {"instances": )" + hundred("d1") + "}}";
    EXPECT_EQ(load(doc(defs + R"(], "entities": {"instances": [{"definition": "d2"}]})")),
              SU_ERROR_MODEL_INVALID);
    EXPECT_NE(sketchup_sdk::last_load_error().find("places more than"), std::string::npos);
    // 2 x 10^5 points are fine.
    EXPECT_EQ(load(doc(defs.substr(0, defs.rfind(R"(, {"name": "d2")")) +
                       R"(], "entities": {"instances": [{"definition": "d1"}]})")),
              SU_ERROR_NONE)
        << sketchup_sdk::last_load_error();
}

TEST_F(SketchUpLayer, NeedsInitialisingAndAnEmptyHandle) {
    SUTerminate();
    EXPECT_EQ(load(doc("")), SU_ERROR_GENERIC);
    SUInitialize();
    ASSERT_EQ(load(doc("")), SU_ERROR_NONE);
    SUModelRef other = model;
    EXPECT_EQ(SUModelCreateFromFileWithStatus(&other, write("n.skp", doc("")).c_str(), nullptr),
              SU_ERROR_OVERWRITE_VALID);
    SUModelLoadStatus status = SUModelLoadStatus_Success_MoreRecent;
    SUModelRef fresh = SU_INVALID;
    EXPECT_EQ(SUModelCreateFromFileWithStatus(&fresh, write("n.skp", doc("")).c_str(), &status),
              SU_ERROR_NONE);
    EXPECT_EQ(status, SUModelLoadStatus_Success);
    EXPECT_EQ(SUModelRelease(&fresh), SU_ERROR_NONE);
    EXPECT_FALSE(SUIsValid(fresh));
    EXPECT_EQ(SUModelRelease(&fresh), SU_ERROR_INVALID_INPUT);
}

TEST_F(SketchUpLayer, AnswersFromTheModel) {
    ASSERT_EQ(load(doc(R"(
        "layers": [{"name": "Layer0"}, {"name": "Möbel", "visible": false},
                   {"name": "Broken", "visible": false, "fail_calls": ["SULayerGetVisibility"]}],
        "materials": [{"name": "Brick", "color": [51, 102, 153], "use_opacity": true, "opacity": 0.5},
                      {"name": "Plain"},
                      {"name": "Brick", "id": "brick-2", "fail_calls": ["SUMaterialGetColor", "SUMaterialGetUseOpacity"]}],
        "definitions": [{"name": "Chair", "entities": {"faces": [{"outer_loop": [[0,0,0],[1,0,0],[0,1,0]]}]}}],
        "entities": {
          "instances": [{"definition": "Chair", "hidden": true, "layer": "Möbel",
                         "transform": [2,0,0,0, 0,2,0,0, 0,0,2,0, 5,6,7,1]}],
          "groups": [{"entities": {"faces": [{"outer_loop": [[0,0,0],[0,0,1],[0,1,1],[0,1,0]]}]}}],
          "faces": [{"outer_loop": [[10,20,30],[20,20,30],[10,30,30]], "front_material": "Brick",
                     "back_material": "brick-2", "layer": "Möbel"},
                    {"outer_loop": [[0,0,0],[1,0,0],[0,1,0]], "back_material": "Plain",
                     "fail_calls": ["SUFaceGetBackMaterial"]}]})")),
              SU_ERROR_NONE)
        << sketchup_sdk::last_load_error();

    std::size_t n = 0;
    ASSERT_EQ(SUModelGetNumLayers(model, &n), SU_ERROR_NONE);
    ASSERT_EQ(n, 3u);
    std::vector<SULayerRef> layers(n, SULayerRef SU_INVALID);
    ASSERT_EQ(SUModelGetLayers(model, n, layers.data(), &n), SU_ERROR_NONE);
    SUStringRef name = SU_INVALID;
    EXPECT_EQ(SULayerGetName(layers[1], &name), SU_ERROR_INVALID_OUTPUT);  // needs a created string
    ASSERT_EQ(SUStringCreate(&name), SU_ERROR_NONE);
    ASSERT_EQ(SULayerGetName(layers[1], &name), SU_ERROR_NONE);
    EXPECT_EQ(text_of(name), "Möbel");
    // A buffer too small keeps its last byte for the closing zero.
    char small[3] = {'x', 'x', 'x'};
    std::size_t copied = 99;
    ASSERT_EQ(SUStringGetUTF8(name, sizeof small, small, &copied), SU_ERROR_NONE);
    EXPECT_EQ(copied, 2u);
    EXPECT_EQ(std::string(small), "M\xC3");
    bool visible = true;
    EXPECT_EQ(SULayerGetVisibility(layers[1], &visible), SU_ERROR_NONE);
    EXPECT_FALSE(visible);
    visible = true;
    EXPECT_EQ(SULayerGetVisibility(layers[2], &visible), SU_ERROR_GENERIC);
    EXPECT_TRUE(visible);  // a failed call leaves its output as it was

    const SUEntitiesRef top = root();
    ASSERT_EQ(SUEntitiesGetNumInstances(top, &n), SU_ERROR_NONE);
    ASSERT_EQ(n, 1u);
    SUComponentInstanceRef instance = SU_INVALID;
    ASSERT_EQ(SUEntitiesGetInstances(top, 1, &instance, &n), SU_ERROR_NONE);
    SUTransformation t{};
    ASSERT_EQ(SUComponentInstanceGetTransform(instance, &t), SU_ERROR_NONE);
    EXPECT_EQ(t.values[0], 2.0);
    EXPECT_EQ(t.values[13], 6.0);
    EXPECT_EQ(t.values[15], 1.0);
    bool hidden = false;
    ASSERT_EQ(SUDrawingElementGetHidden(SUComponentInstanceToDrawingElement(instance), &hidden),
              SU_ERROR_NONE);
    EXPECT_TRUE(hidden);
    SULayerRef layer = SU_INVALID;
    ASSERT_EQ(SUDrawingElementGetLayer(SUComponentInstanceToDrawingElement(instance), &layer), SU_ERROR_NONE);
    EXPECT_EQ(layer.ptr, layers[1].ptr);
    SUComponentDefinitionRef definition = SU_INVALID;
    ASSERT_EQ(SUComponentInstanceGetDefinition(instance, &definition), SU_ERROR_NONE);
    SUEntitiesRef chair = SU_INVALID;
    ASSERT_EQ(SUComponentDefinitionGetEntities(definition, &chair), SU_ERROR_NONE);
    EXPECT_EQ(faces(chair).size(), 1u);

    ASSERT_EQ(SUEntitiesGetNumGroups(top, &n), SU_ERROR_NONE);
    ASSERT_EQ(n, 1u);
    SUGroupRef group = SU_INVALID;
    ASSERT_EQ(SUEntitiesGetGroups(top, 1, &group, &n), SU_ERROR_NONE);
    ASSERT_EQ(SUGroupGetTransform(group, &t), SU_ERROR_NONE);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t.values[i], i % 5 == 0 ? 1.0 : 0.0);  // identity by default
    SUEntitiesRef inside = SU_INVALID;
    ASSERT_EQ(SUGroupGetEntities(group, &inside), SU_ERROR_NONE);
    ASSERT_EQ(SUDrawingElementGetLayer(SUGroupToDrawingElement(group), &layer), SU_ERROR_NONE);
    EXPECT_EQ(layer.ptr, layers[0].ptr);  // the first layer by default

    // The square in the group: two triangles, the normal along -x for every vertex.
    SUMeshHelperRef mesh = SU_INVALID;
    ASSERT_EQ(SUMeshHelperCreate(&mesh, faces(inside).at(0)), SU_ERROR_NONE);
    std::size_t triangles = 0, vertices = 0;
    SUMeshHelperGetNumTriangles(mesh, &triangles);
    SUMeshHelperGetNumVertices(mesh, &vertices);
    EXPECT_EQ(triangles, 2u);
    ASSERT_EQ(vertices, 4u);
    std::vector<SUPoint3D> points(4);
    std::vector<SUVector3D> normals(4);
    std::vector<std::size_t> indices(6);
    ASSERT_EQ(SUMeshHelperGetVertices(mesh, 4, points.data(), &n), SU_ERROR_NONE);
    EXPECT_EQ(points[2].z, 1.0);
    ASSERT_EQ(SUMeshHelperGetNormals(mesh, 4, normals.data(), &n), SU_ERROR_NONE);
    for (const SUVector3D& v : normals) {
        EXPECT_DOUBLE_EQ(v.x, -1.0);
        EXPECT_EQ(v.y, 0.0);
    }
    ASSERT_EQ(SUMeshHelperGetVertexIndices(mesh, 6, indices.data(), &n), SU_ERROR_NONE);
    EXPECT_EQ(n, 6u);
    ASSERT_EQ(SUMeshHelperRelease(&mesh), SU_ERROR_NONE);

    const std::vector<SUFaceRef> list = faces(top);
    ASSERT_EQ(list.size(), 2u);
    SUMaterialRef brick = SU_INVALID, other = SU_INVALID;
    ASSERT_EQ(SUFaceGetFrontMaterial(list[0], &brick), SU_ERROR_NONE);
    ASSERT_EQ(SUMaterialGetName(brick, &name), SU_ERROR_NONE);
    EXPECT_EQ(text_of(name), "Brick");
    SUColor color{};
    ASSERT_EQ(SUMaterialGetColor(brick, &color), SU_ERROR_NONE);
    EXPECT_EQ(color.red, 51);
    EXPECT_EQ(color.green, 102);
    EXPECT_EQ(color.blue, 153);
    EXPECT_EQ(color.alpha, 255);
    bool use = false;
    double opacity = 0.0;
    EXPECT_EQ(SUMaterialGetUseOpacity(brick, &use), SU_ERROR_NONE);
    EXPECT_TRUE(use);
    EXPECT_EQ(SUMaterialGetOpacity(brick, &opacity), SU_ERROR_NONE);
    EXPECT_EQ(opacity, 0.5);
    // The second "Brick": same name, its own failures.
    ASSERT_EQ(SUFaceGetBackMaterial(list[0], &other), SU_ERROR_NONE);
    EXPECT_NE(other.ptr, brick.ptr);
    ASSERT_EQ(SUMaterialGetName(other, &name), SU_ERROR_NONE);
    EXPECT_EQ(text_of(name), "Brick");
    EXPECT_EQ(SUMaterialGetColor(other, &color), SU_ERROR_GENERIC);
    EXPECT_EQ(SUMaterialGetUseOpacity(other, &use), SU_ERROR_GENERIC);
    // Unpainted front, a back whose call fails.
    SUMaterialRef none = SU_INVALID;
    EXPECT_EQ(SUFaceGetFrontMaterial(list[1], &none), SU_ERROR_NO_DATA);
    EXPECT_EQ(SUFaceGetBackMaterial(list[1], &none), SU_ERROR_GENERIC);
    EXPECT_FALSE(SUIsValid(none));
    ASSERT_EQ(SUStringRelease(&name), SU_ERROR_NONE);
}

TEST_F(SketchUpLayer, InvalidHandlesFailWithoutTouchingOutputs) {
    std::size_t n = 7;
    EXPECT_EQ(SUModelGetNumLayers(model, &n), SU_ERROR_INVALID_INPUT);
    EXPECT_EQ(SUEntitiesGetNumFaces(SUEntitiesRef SU_INVALID, &n), SU_ERROR_INVALID_INPUT);
    EXPECT_EQ(n, 7u);
    bool hidden = true;
    EXPECT_EQ(SUDrawingElementGetHidden(SUFaceToDrawingElement(SUFaceRef SU_INVALID), &hidden),
              SU_ERROR_INVALID_INPUT);
    EXPECT_TRUE(hidden);
    SUMeshHelperRef mesh = SU_INVALID;
    EXPECT_EQ(SUMeshHelperCreate(&mesh, SUFaceRef SU_INVALID), SU_ERROR_INVALID_INPUT);
    EXPECT_EQ(SUMeshHelperGetNumTriangles(mesh, &n), SU_ERROR_INVALID_INPUT);
    EXPECT_EQ(n, 7u);
}

}  // namespace
