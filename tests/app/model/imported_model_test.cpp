/*
 * Drives imported_model through small OBJ and MTL texts, a sample building, and hand-built or
 * patched byte records, and checks the materials, meshes, box and offset that come out. The
 * fixture gives a test its own folder and message log, plus helpers that write an input file,
 * serialise a model and look up materials by name. Import tests write the MTL file beside the OBJ
 * before importing, since the OBJ refers to it by relative path. Record tests depend on the exact
 * field order of the binary layout, so a change to that layout means changing the offsets and
 * writers here too.
 */
#include "io/imported_model.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <functional>

#include "binary_stream.h"
#include "diagnostics.h"
#include "io/imported_floor.h"
#include "message_capture.h"
#include "project_file.h"
#include "scene.h"
#include "solmere_test_paths.h"
#include "test_util.h"

namespace {

// Adjacent literals are joined by the compiler, so the macro has to expand to a string literal.
// Several tests rely on this model having five materials in a fixed order, with the walls first
// and the roof second.
const QString building = SOLMERE_TEST_DATA_DIR "/obj/building.obj";

// googletest constructs a new fixture object for each test, so file names such as plain.obj can be
// reused between tests without one seeing the other's content.
class ImportedModel : public ::testing::Test {
protected:
    // Uses EXPECT rather than ASSERT because ASSERT returns without a value and so needs a void
    // function. The name may contain subfolders, which the caller creates beforehand. Some tests
    // write the same name again and count on the new content replacing the old.
    QString write(const QString& name, const QByteArray& text) {
        const QString p = dir.filePath(name);
        EXPECT_TRUE(put_file(p, text));
        return p;
    }
    // The bytes are exactly what the project file's current version holds for the model. Tests
    // feed them to read, patch them, cut them short, or compare two of them to prove that nothing
    // changed.
    static std::string record_of(const imported_model& m) {
        obinarystream out;
        EXPECT_TRUE(m.write(out, project_file::current_version));
        return out.str();
    }
    // Returns the first match, or null when no material has that name. The pointer refers into the
    // model's own list, so it is good only while the model lives and its materials are not
    // replaced, as an import or update does.
    static const imported_material* material_named(const imported_model& m, const std::string& name) {
        for (const imported_material& x : m.materials())
            if (x.name == name) return &x;
        return nullptr;
    }
    // The kind is needed as well as the name, because the same name occurs under several kinds:
    // "16% transmittance" is both a surface glass and a solid glass. A kind without a list gives
    // null, just like an unknown name.
    static const imported_material* library_entry(const imported_model& m, std::int32_t kind,
                                                  const std::string& name) {
        const auto list = m.material_library().find(kind);
        if (list == m.material_library().end()) return nullptr;
        for (const imported_material& e : list->second)
            if (e.library_name == name) return &e;
        return nullptr;
    }

    // The folder and its files are deleted when the fixture is destroyed, so nothing may use a
    // path from it after the test has ended.
    QTemporaryDir dir;
    // Collects the messages logged while the test runs, so that a test can count them by how they
    // begin.
    message_capture log;
};

void set_color(imported_material& m, float grey) {
    for (float& c : m.color) c = grey;
}

// Works for any three floats, so it also checks transmittances, box sizes and centres.
// EXPECT_FLOAT_EQ allows a few rounding steps, which lets values computed by scaling or averaging
// match plain literals.
void expect_color(const float c[3], float r, float g, float b, const char* what) {
    EXPECT_FLOAT_EQ(c[0], r) << what;
    EXPECT_FLOAT_EQ(c[1], g) << what;
    EXPECT_FLOAT_EQ(c[2], b) << what;
}

TEST_F(ImportedModel, ObjWithoutMaterialsGetsOnePlainMaterial) {
    imported_model m;
    ASSERT_TRUE(m.import_obj(write("plain.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n")));
    ASSERT_EQ(m.materials().size(), 1u);
    const imported_material& only = m.materials()[0];
    EXPECT_TRUE(only.name.empty());
    EXPECT_EQ(only.kind, plastic);
    expect_color(only.color, 0.8f, 0.8f, 0.8f, "colour");
    EXPECT_EQ(only.custom, 0);
    EXPECT_EQ(only.zone, 0);
    EXPECT_FALSE(m.has_zone_materials());
    // Every triangle is in its mesh, with generated texture coordinates and no normals.
    ASSERT_EQ(m.meshes().size(), 1u);
    // The quad is split into two triangles, which gives 2 x 3 = 6 corners, and two texture floats
    // per corner make 12.
    EXPECT_EQ(m.meshes()[0].triangles.size(), 6u);
    EXPECT_EQ(m.meshes()[0].uvs.size(), 12u);
    EXPECT_TRUE(m.meshes()[0].triangle_normals.empty());
    EXPECT_TRUE(m.normal_indices.empty());
    // One entry per triangle, holding the index of its material; both halves of the quad use
    // material 0.
    EXPECT_EQ(m.triangle_materials, (std::vector<std::uint16_t>{0, 0}));
    // The library was built and the ground is its default entry.
    EXPECT_EQ(m.ground_material.library_name, "Default ground");
}

TEST_F(ImportedModel, TrianglesAfterAnUnnamedMaterialSwitchAreKept) {
    // "usemap" (and a bare "usemtl") switch to a material number that no name stands for; the
    // triangles after it are still part of the model, in a plain material of their own.
    const QByteArray head = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // The first text has two triangles and the second has three. The second also repeats the bare
    // switch, so more than one unnamed run has to survive.
    for (const QByteArray& body : {QByteArray("usemtl a\nf 1 2 3\nusemap wood\nf 1 2 3\n"),
                                   QByteArray("f 1 2 3\nusemtl\nf 1 2 3\nusemtl\nf 1 2 3\n")}) {
        imported_model m;
        ASSERT_TRUE(m.import_obj(write("u.obj", head + body)));
        std::size_t shown = 0;
        // A mesh lists three corners per triangle while vertex_indices has one entry per triangle,
        // hence the division. If a run of triangles were dropped, the sum would fall short of the
        // list.
        for (const material_mesh& mesh : m.meshes()) shown += mesh.triangles.size() / 3;
        EXPECT_EQ(shown, m.vertex_indices.size()) << body.constData();
        // These numbers index the material list, so one that equals or exceeds its size would read
        // past the end.
        for (const std::uint16_t t : m.triangle_materials) EXPECT_LT(t, m.materials().size());
        EXPECT_TRUE(m.materials().back().name.empty());
        EXPECT_EQ(m.materials().back().kind, plastic);
        // The record the project file keeps reads back whole.
        ibinarystream in(record_of(m));
        imported_model back;
        ASSERT_TRUE(back.read(in, project_file::current_version));
        EXPECT_EQ(back.meshes().size(), m.meshes().size());
    }
}

TEST_F(ImportedModel, MaterialLibrary) {
    set_program_folder("/opt/solmere");
    imported_model m;
    m.build_material_library();
    // The folder is global, so it is cleared as soon as the library exists. The entries already
    // hold full paths by then, which is why the path checks further down still see /opt/solmere.
    set_program_folder({});

    const std::map<std::int32_t, std::size_t> sizes = {
        {metal, 7}, {plastic, 9}, {glass_surface, 21}, {glass_solid, 21},   {wood, 4},
        {stone, 3}, {fabric, 3},  {organic, 6},        {light_diffuser, 9}, {bsdf, 2}};
    // at() throws when a kind is missing, so an absent list fails the test instead of being
    // counted as empty.
    for (const auto& [kind, count] : sizes) EXPECT_EQ(m.material_library().at(kind).size(), count) << kind;

    // Glass names are the truncated single-precision percentages: 0.53 is named 52%.
    std::vector<std::string> names;
    for (const imported_material& e : m.material_library().at(glass_surface)) names.push_back(e.library_name);
    const std::vector<int> percent = {81, 80, 79, 76, 74, 73, 72, 71, 69, 68, 65,
                                      62, 60, 57, 52, 51, 49, 46, 45, 18, 16};
    // Has to stop the test on a mismatch, because the loop below indexes both lists by the same
    // position. That loop also fixes the order of the entries, from the clearest glass to the
    // darkest.
    ASSERT_EQ(names.size(), percent.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i], std::to_string(percent[i]) + "% transmittance");
    const imported_material* glass = library_entry(m, glass_surface, "52% transmittance");
    ASSERT_NE(glass, nullptr);
    expect_color(glass->transmittance, 0.53f, 0.53f, 0.53f, "52%");
    EXPECT_EQ(glass->display_name, "52% transmittance");
    // 0.53f is slightly below 0.53, so a hundred times it truncates to 52 and no entry carries the
    // rounded name. Saved projects find their entry by this exact text, so naming it 53% would
    // leave their glass without a match.
    EXPECT_EQ(library_entry(m, glass_surface, "53% transmittance"), nullptr);
    EXPECT_EQ(library_entry(m, glass_solid, "16% transmittance")->two_sided, 1);

    // The predicates compare floats with ==, so the expected value must be rounded the same way as
    // the table's. In single precision 0.1f * 8 + 0.1f lands one step above the literal 0.9f, so
    // writing 0.9f there would not match.
    struct Case {
        std::int32_t kind;
        const char* name;
        std::function<bool(const imported_material&)> check;
    } cases[] = {
        {metal, "Chrome", [](auto& e) { return e.roughness == 0.1f && e.extra_flag == 0; }},
        {metal, "Steel", [](auto& e) { return e.roughness == 0.2f && e.extra_flag == 1; }},
        {metal, "Gold",
         [](auto& e) { return e.roughness == 0.01f && e.extra_flag == 0 && e.color[2] == 0.0f; }},
        {plastic, "80% reflectance",
         [](auto& e) { return e.color[0] == 0.1f * 7 + 0.1f && e.roughness == 0.03f; }},
        {plastic, "10% reflectance", [](auto& e) { return e.color[1] == 0.1f && e.pattern == 0; }},
        {light_diffuser, "90% transmittance",
         [](auto& e) { return e.roughness == 0.0f && e.color[0] == 0.1f * 8 + 0.1f; }},
        {fabric, "Carpet 3",
         [](auto& e) {
             return e.texture_scale == 0.24f && e.texture_path == "/opt/solmere/tex/carpet3.zim";
         }},
        {wood, "Wood floor 2",
         [](auto& e) { return e.bump_path == "/opt/solmere/tex/wood_floor_2_bump.zim" && e.pattern == 1; }},
        {wood, "Pine wood", [](auto& e) { return e.texture_path.empty() && e.bump_path.empty(); }},
        {organic, "Linoleum 2",
         [](auto& e) { return e.roughness == 0.03f && e.texture_scale == 80.0f && e.pattern == 4; }},
        {stone, "Tiles 3", [](auto& e) { return e.texture_path == "/opt/solmere/tex/tiles7_d.zim"; }},
        {bsdf, "Skorbel Edge Glow",
         [](auto& e) { return e.texture_path == "/opt/solmere/bsdf/skorbel_st_2.0.xml"; }},
    };
    for (const Case& c : cases) {
        const imported_material* e = library_entry(m, c.kind, c.name);
        // Stops here for a missing entry, since the next line dereferences the pointer.
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_TRUE(c.check(*e)) << c.name;
        EXPECT_EQ(e->kind, c.kind) << c.name;
    }
    EXPECT_EQ(m.ground_material.library_name, "Default ground");
    expect_color(m.ground_material.color, 0.2f, 0.2f, 0.2f, "ground");
    EXPECT_EQ(m.ground_material.kind, organic);
}

TEST_F(ImportedModel, MaterialsOfAnExportedBuilding) {
    imported_model m;
    ASSERT_TRUE(m.import_obj(building));
    ASSERT_EQ(m.materials().size(), 5u);

    const imported_material* wall = material_named(m, "wall");
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->custom, 1);
    EXPECT_EQ(wall->kind, plastic);
    expect_color(wall->color, 0.7f, 0.6f, 0.5f, "wall");
    EXPECT_FLOAT_EQ(wall->specular, 0.25f);
    // The expected path is cleaned because the data folder macro may contain parts such as "..",
    // while the stored texture path is compared as plain text.
    EXPECT_EQ(QString::fromStdString(wall->texture_path),
              QDir::cleanPath(SOLMERE_TEST_DATA_DIR "/obj/brick.png"));

    // No MTL entry: a library material, glass when the name says so.
    const imported_material* roof = material_named(m, "roof");
    EXPECT_EQ(roof->custom, 0);
    EXPECT_EQ(roof->library_name, "80% reflectance");
    const imported_material* pane = material_named(m, "window_glass");
    EXPECT_EQ(pane->custom, 0);
    EXPECT_EQ(pane->kind, glass_surface);
    EXPECT_EQ(pane->library_name, "79% transmittance");
    expect_color(pane->transmittance, 0.79f, 0.79f, 0.79f, "pane");

    const imported_material* tinted = material_named(m, "tinted");
    EXPECT_EQ(tinted->kind, glass_surface);
    EXPECT_EQ(tinted->custom, 1);
    expect_color(tinted->transmittance, 0.75f, 0.75f, 0.75f, "tinted");
    EXPECT_FLOAT_EQ(tinted->ior, 1.52f);

    EXPECT_EQ(material_named(m, "w_floor")->zone, 1);
    EXPECT_TRUE(m.has_zone_materials());
    // The model has one zone material, w_floor, and the message must appear once for it, not once
    // per triangle or per pass over the materials.
    EXPECT_EQ(log.count_starting_with("Detected zone layer name"), 1);

    // One mesh per material; the walls carry normals and texture coordinates.
    ASSERT_EQ(m.meshes().size(), 5u);
    // Eight wall triangles: 8 x 3 = 24 corners with one normal each, and two texture floats per
    // corner give 8 x 6 = 48.
    EXPECT_EQ(m.meshes()[0].triangles.size(), 8u * 3u);
    EXPECT_EQ(m.meshes()[0].triangle_normals.size(), 8u * 3u);
    EXPECT_EQ(m.meshes()[0].uvs.size(), 8u * 6u);
    EXPECT_EQ(m.meshes()[4].triangles.size(), 3u);
    float centre[3], size[3];
    m.get_bounds(centre, size);
    // The box spans 4 x 3 x 2.5 and its centre is exactly half of that, so its lower corner lies
    // at the origin.
    expect_color(size, 4.0f, 3.0f, 2.5f, "size");
    expect_color(centre, 2.0f, 1.5f, 1.25f, "centre");
}

TEST_F(ImportedModel, MaterialFromMtlValues) {
    // The expected kind and transmittance for one MTL text; an opaque result has transmittance 0.
    // The colour is not listed because every case must end as 1 0 0, including the one whose Kd of
    // 1.5 -0.2 0 is clamped to it.
    struct Case {
        const char* mtl;
        std::int32_t kind;
        float transmittance;
    } cases[] = {
        {"newmtl red\nKd 1 0 0\n", plastic, 0.0f},
        {"newmtl red\nKd 1 0 0\nd 0.5\n", glass_surface, 0.5f},
        // Tf is the transmittance where it is given, whatever d says, its mean when the three differ.
        {"newmtl red\nKd 1 0 0\nTf 0.6 0.6 0.6\nd 1.0\n", glass_surface, 0.6f},
        {"newmtl red\nKd 1 0 0\nd 1.0\nTf 0.5 0.6 0.7\n", glass_surface, 0.6f},
        {"newmtl red\nKd 1 0 0\nTf 0.6\nd 0.2\n", glass_surface, 0.6f},
        // The format's default filters, which exporters write for opaque materials too, say nothing.
        {"newmtl red\nKd 1 0 0\nTf 1 1 1\nd 1\n", plastic, 0.0f},
        {"newmtl red\nKd 1 0 0\nTf 0 0 0\nd 0.5\n", glass_surface, 0.5f},
        {"newmtl red\nKd 1 0 0\nTf xyz 0.5 0.5 0.5\nd 1\n", plastic, 0.0f},
        // A material file that says a "glass" lets no light through makes it opaque.
        {"newmtl red glass\nKd 1 0 0\n", plastic, 0.0f},
        {"newmtl red glass\nKd 1 0 0\nd 0.25\n", glass_surface, 0.75f},
        // Values beyond 0 to 1 would make or swallow light: they stop at the bound.
        {"newmtl red\nKd 1.5 -0.2 0\nTr 1.4\n", glass_surface, 1.0f},
    };
    for (const Case& c : cases) {
        // The same two files are rewritten for each case, and a new model imports them, so no
        // setting carries over from the case before.
        write("red.mtl", c.mtl);
        // Skips the seven characters of "newmtl " and takes the rest of the first line. That keeps
        // a name with a space whole: the fourth word of the OBJ's usemtl line matters for "red
        // glass", whose name alone would suggest glass.
        const QByteArray name = QByteArray(c.mtl).mid(7).split('\n').front();
        imported_model m;
        ASSERT_TRUE(m.import_obj(
            write("red.obj", "mtllib red.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl " + name + "\nf 1 2 3\n")));
        ASSERT_EQ(m.materials().size(), 1u);
        const imported_material& red = m.materials()[0];
        EXPECT_EQ(red.kind, c.kind) << c.mtl;
        expect_color(red.color, 1, 0, 0, c.mtl);
        // In the glass case d 0.25 means a quarter opaque, so 1 - 0.25 = 0.75 passes through. Tf
        // 0.5 0.6 0.7 averages to 0.6, a single Tf value stands for all three channels, and Tr 1.4
        // stops at 1.
        expect_color(red.transmittance, c.transmittance, c.transmittance, c.transmittance, c.mtl);
        EXPECT_EQ(red.custom, 1);
    }
}

// A picture named with folders is found from its material file's folder, wherever the program
// runs, as exporters write it (a "textures" folder beside the files, or beside an MTL file kept
// in another folder than the OBJ).
TEST_F(ImportedModel, PicturesAreFoundFromTheirMaterialFilesFolder) {
    const QDir root(dir.path());
    // The folders have to exist first, because the pictures and material files are written
    // straight into them.
    for (const char* folder : {"obj", "obj/textures", "lib/maps"}) ASSERT_TRUE(root.mkpath(folder));
    // The content is plain text, so a correct path here shows that the import resolves picture
    // names without having to decode the picture.
    for (const char* picture : {"obj/textures/wood.png", "lib/maps/stone.png", "lib/maps/stone bump.png"})
        write(picture, "not really a picture");
    // The -s option and its three numbers stand before the file name and must be skipped, or they
    // would become part of the path.
    write("obj/a.mtl", "newmtl wood\nKd 0.5 0.5 0.5\nmap_Kd -s 1 1 1 textures/wood.png\n");
    // The bump picture's name contains a space, so the name has to run to the end of the line and
    // not stop at the first word.
    write("lib/b.mtl", "newmtl stone\nKd 0.5 0.5 0.5\nmap_Kd maps/stone.png\nmap_bump maps/stone bump.png\n");
    // Both mtllib lines count. The second leads from obj to lib, and the pictures it names are
    // then looked up under lib, not under the OBJ's folder. The expected paths have the ".."
    // already resolved.
    const QString obj = write("obj/m.obj",
                              "mtllib a.mtl\nmtllib ../lib/b.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                              "usemtl wood\nf 1 2 3\nusemtl stone\nf 1 2 3\n");
    imported_model m;
    ASSERT_TRUE(m.import_obj(obj));
    const imported_material* wood = material_named(m, "wood");
    const imported_material* stone = material_named(m, "stone");
    ASSERT_TRUE(wood && stone);
    EXPECT_EQ(wood->texture_path, root.filePath("obj/textures/wood.png").toStdString());
    EXPECT_EQ(stone->texture_path, root.filePath("lib/maps/stone.png").toStdString());
    EXPECT_EQ(stone->bump_path, root.filePath("lib/maps/stone bump.png").toStdString());
}

// The IFC converter's materials: Kd is the reflectance (stated, or the design value of the kind of
// surface), "colour" what a viewer paints. Files the converter wrote before gave the viewer's
// colour as Kd, and no entry for unstyled surfaces: neither comes in brighter than the design
// value of walls. Any other OBJ keeps its Kd as it is.
TEST_F(ImportedModel, ConvertedIfcSurfacesTakeTheirReflectanceNotTheViewersColour) {
    // The same triangle is repeated under six materials, so the three OBJ files built from this
    // text differ only in their header and material library. Neither library has an entry for
    // "Window glass", which must become glass by its name alone.
    const QByteArray faces =
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl wall\nf 1 2 3\nusemtl floor\nf 1 2 3\n"
        "usemtl brick\nf 1 2 3\nusemtl unstyled\nf 1 2 3\nusemtl Window glass\nf 1 2 3\n"
        "usemtl site\nf 1 2 3\n";
    // To an OBJ reader these are comment lines, yet they decide how Kd is treated. The last import
    // below uses the same materials without them and keeps its colours untouched.
    const QByteArray header =
        "\n#########\n## Generated with Vantor IFC to Obj Converter - Tarvell\n#########\n";
    write("now.mtl",
          "newmtl wall\nKd 0.5 0.5 0.5\ncolour 1 1 1\nreflectance design wall\n"
          "newmtl floor\nKd 0.2 0.2 0.2\ncolour 0.9 0.8 0.7\nreflectance design floor\n"
          "newmtl brick\nKd 0.3 0.1 0.1\ncolour 0.6 0.2 0.2\nreflectance stated\n"
          "newmtl unstyled\nKd 0.5 0.5 0.5\nreflectance design frame\n"
          "newmtl site\nKd 0.2 0.2 0.2\nreflectance design ground\n");
    imported_model now;
    ASSERT_TRUE(now.import_obj(write("now.obj", header + "mtllib now.mtl\n" + faces)));
    const imported_material* wall = material_named(now, "wall");
    ASSERT_TRUE(wall);
    expect_color(wall->color, 0.5f, 0.5f, 0.5f, "wall");
    // Two colours are kept: color is the reflectance used as the material's value, and view_color
    // is what is shown. Without a "colour" line, as for unstyled below, the shown colour falls
    // back to the reflectance.
    expect_color(wall->view_color(), 1, 1, 1, "wall shown");
    EXPECT_TRUE(is_design_value(*wall));
    EXPECT_EQ(wall->library_name, "Design value for walls");
    expect_color(material_named(now, "floor")->color, 0.2f, 0.2f, 0.2f, "floor");
    // With the weights used for the older floor below, brick is 0.265 x 0.3 + 0.67 x 0.1 + 0.065 x
    // 0.1 = 0.153, which is where its name of 15% comes from.
    const imported_material* brick = material_named(now, "brick");
    expect_color(brick->color, 0.3f, 0.1f, 0.1f, "brick");
    EXPECT_FALSE(is_design_value(*brick));
    // A stated reflectance is named by its value, not by the library entry it started from.
    EXPECT_EQ(brick->library_name, "15% reflectance");
    EXPECT_EQ(material_named(now, "site")->library_name, "Design value for ground");
    expect_color(material_named(now, "unstyled")->view_color(), 0.5f, 0.5f, 0.5f, "unstyled shown");
    EXPECT_EQ(material_named(now, "Window glass")->kind, glass_surface);

    // Brick's weighted reflectance of 0.153 is under the 0.5 for walls, so it must pass unchanged,
    // while the wall at 1 and the floor at about 0.82 must come down. There are no entries for
    // unstyled and site.
    write("old.mtl", "newmtl wall\nKd 1 1 1\nnewmtl floor\nKd 0.9 0.8 0.7\nnewmtl brick\nKd 0.3 0.1 0.1\n");
    imported_model old;
    ASSERT_TRUE(old.import_obj(write("old.obj", header + "mtllib old.mtl\n" + faces)));
    expect_color(material_named(old, "wall")->color, 0.5f, 0.5f, 0.5f, "older white");
    expect_color(material_named(old, "wall")->view_color(), 1, 1, 1, "older white shown");
    const imported_material* old_floor = material_named(old, "floor");
    // The floor's weighted value in the file is 0.265 x 0.9 + 0.67 x 0.8 + 0.065 x 0.7 = 0.82. One
    // factor of 0.5 / 0.82, about 0.61, on all three channels meets both this limit and the hue
    // check that follows.
    EXPECT_NEAR(0.265f * old_floor->color[0] + 0.67f * old_floor->color[1] + 0.065f * old_floor->color[2],
                0.5f, 1e-6);
    EXPECT_GT(old_floor->color[0], old_floor->color[2]);  // the hue stays
    expect_color(material_named(old, "brick")->color, 0.3f, 0.1f, 0.1f, "older dark");
    expect_color(material_named(old, "unstyled")->color, 0.5f, 0.5f, 0.5f, "older without entry");
    EXPECT_TRUE(is_design_value(*material_named(old, "unstyled")));
    EXPECT_EQ(material_named(old, "Window glass")->kind, glass_surface);

    // This OBJ reads the same old.mtl but lacks the header, so white stays 1 and the material
    // without an entry gets the usual 0.8 default instead of 0.5.
    imported_model other;
    ASSERT_TRUE(other.import_obj(write("other.obj", "mtllib old.mtl\n" + faces)));
    expect_color(material_named(other, "wall")->color, 1, 1, 1, "another program's OBJ");
    expect_color(material_named(other, "unstyled")->color, 0.8f, 0.8f, 0.8f, "another program's default");

    // A designer's change is saved and read back; a design value still says so after a reload.
    scene project;
    project.imported_flag = 1;
    // This copies the model, so the edits below leave the one imported above as it was.
    project.imported = now;
    for (imported_material& m : project.imported.materials())
        if (m.name == "floor") {
            // The library name changes along with the colour. On load a name that matches a
            // library entry brings that entry's values with it, so an edited colour needs a name
            // that matches none in order to last.
            set_color(m, 0.35f);
            m.library_name = "Custom";
        }
    const QString saved = dir.filePath("designer.vuo");
    ASSERT_TRUE(project_file::write(saved, &project));
    scene reopened;
    ASSERT_TRUE(project_file::read(saved, &reopened));
    expect_color(material_named(reopened.imported, "floor")->color, 0.35f, 0.35f, 0.35f, "designer's floor");
    EXPECT_FALSE(is_design_value(*material_named(reopened.imported, "floor")));
    EXPECT_TRUE(is_design_value(*material_named(reopened.imported, "wall")));
    expect_color(material_named(reopened.imported, "wall")->color, 0.5f, 0.5f, 0.5f, "wall reopened");
    // This is a global and not part of the fixture, so a new test object does not reset it. It is
    // set back to 1 here for the tests that run later in the same process.
    model_checks_enabled = 1;
}

TEST_F(ImportedModel, ZoneLayerNames) {
    // The rule is the lower-case prefix "w_": the two characters alone are enough, "w" is too
    // short, a capital W does not match, and "w_" later in the name does not count.
    const std::pair<const char*, int> cases[] = {
        {"w_floor", 1}, {"w_", 1}, {"w", 0}, {"W_floor", 0}, {"floor_w_", 0}};
    for (const auto& [name, zone] : cases) {
        imported_model m;
        const QByteArray obj = QByteArray("v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl ") + name + "\nf 1 2 3\n";
        ASSERT_TRUE(m.import_obj(write("z.obj", obj)));
        EXPECT_EQ(m.materials()[0].zone, zone) << name;
        EXPECT_EQ(m.has_zone_materials(), zone == 1) << name;
    }
}

TEST_F(ImportedModel, UpdateKeepsTheSettingsOfSameNamedMaterials) {
    imported_model m;
    ASSERT_TRUE(m.import_obj(
        write("v1.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl roof\nf 1 2 3\nusemtl wall\nf 1 3 2\n")));
    // The user picks the library's copper for the roof.
    imported_material& roof = m.materials()[0];
    // The assignment below replaces the whole material, its name included. The name is put back
    // because the update matches old and new materials by name, and without it the copper would be
    // lost.
    const std::string name = roof.name;
    roof = *library_entry(m, metal, "Copper");
    roof.name = name;

    // The new file has roof second instead of first, drops wall and adds door. Matching by
    // position would give door the copper; matching by name gives it the default for a new
    // material.
    ASSERT_TRUE(m.update_from_obj(
        write("v2.obj", "v 0 0 0\nv 2 0 0\nv 0 2 0\nv 2 2 0\nusemtl door\nf 2 4 3\nusemtl roof\nf 1 2 3\n")));
    ASSERT_EQ(m.materials().size(), 2u);
    EXPECT_EQ(m.materials()[0].name, "door");
    EXPECT_EQ(m.materials()[0].library_name, "80% reflectance");
    EXPECT_EQ(m.materials()[1].name, "roof");
    EXPECT_EQ(m.materials()[1].library_name, "Copper");
    EXPECT_EQ(m.materials()[1].kind, metal);
    EXPECT_FLOAT_EQ(m.materials()[1].roughness, 0.3f);
    EXPECT_EQ(m.vertices.size(), 4u);
    EXPECT_EQ(m.meshes().size(), 2u);
    float centre[3], size[3];
    m.get_bounds(centre, size);
    EXPECT_EQ(size[0], 2.0f);

    // A file that cannot be read leaves the model as it was.
    EXPECT_FALSE(m.update_from_obj(dir.filePath("gone.obj")));
    // A plain import has to hold back as well: it may not clear the old geometry before the new
    // file has proved readable.
    EXPECT_FALSE(m.import_obj(dir.filePath("gone.obj")));
    EXPECT_EQ(m.materials().size(), 2u);
    EXPECT_EQ(m.vertices.size(), 4u);
}

TEST_F(ImportedModel, ScaleMultipliesThePositions) {
    imported_model m;
    ASSERT_TRUE(m.import_obj(write("wide.obj", "v 0 0 0\nv 10000 0 0\nv 0 5000 200\nf 1 2 3\n")));
    float centre[3], size[3];
    // With true the factor is applied to the vertices at once, and the box and the meshes follow:
    // 10000 x 0.001 = 10, and the mesh corner checked below must agree with the box.
    m.set_scale(0.001f, true);
    m.get_bounds(centre, size);
    EXPECT_FLOAT_EQ(size[0], 10.0f);
    EXPECT_FLOAT_EQ(size[1], 5.0f);
    EXPECT_FLOAT_EQ(m.scale(), 0.001f);
    EXPECT_FLOAT_EQ(static_cast<float>(m.meshes()[0].triangles[1].x), 10.0f);
    m.set_scale(0.001f, true);  // applying twice multiplies twice
    m.get_bounds(centre, size);
    EXPECT_FLOAT_EQ(size[0], 0.01f);
    m.set_scale(3.0f, false);  // stored only
    m.get_bounds(centre, size);
    EXPECT_FLOAT_EQ(size[0], 0.01f);
    EXPECT_EQ(m.scale(), 3.0f);

    // With no vertices the box keeps its inside-out start, a minimum of 1e8 and a maximum of -1e8.
    // The size is then -2e8 and the centre 0, so a negative size marks an empty model.
    imported_model empty;
    empty.update_bounds();
    empty.get_bounds(centre, size);
    expect_color(size, -2e8f, -2e8f, -2e8f, "empty size");
    expect_color(centre, 0, 0, 0, "empty centre");
}

// Surveyed coordinates: the model keeps near the origin, the offset in its record, the scale
// applies to both, and an update keeps the frame of the model it updates.
TEST_F(ImportedModel, FarModelsKeepTheirOffset) {
    imported_model m;
    ASSERT_TRUE(m.import_obj(write("far.obj",
                                   "v 458000.25 5439000.5 0\nv 458010.25 5439000.5 0\n"
                                   "v 458000.25 5439020.5 3\nf 1 2 3\n")));
    // A float near 5439000 moves in steps of 0.5, so finer detail would be lost there. The offset
    // is kept in double precision and the vertices hold only the small remainder, here 0.25 and
    // 10.25.
    EXPECT_EQ(m.offset()[0], 458000.0);
    EXPECT_EQ(m.offset()[1], 5439000.0);
    EXPECT_EQ(m.vertices[1].x, 10.25f);
    // Offset and vertices must shrink together, 458000 to 229000 and 10.25 to 5.125, or the model
    // would move relative to its surveyed position.
    m.set_scale(0.5f, true);
    EXPECT_EQ(m.offset()[0], 229000.0);
    EXPECT_EQ(m.source_scale(), 0.5);
    EXPECT_EQ(m.vertices[1].x, 5.125f);

    imported_model back;
    ibinarystream in(record_of(m));
    ASSERT_TRUE(back.read(in, project_file::current_version));
    EXPECT_EQ(back.offset()[1], 2719500.0);
    EXPECT_EQ(back.source_scale(), 0.5);
    // Older files have no offset.
    obinarystream old;
    ASSERT_TRUE(m.write(old, 1001));
    // The difference is four doubles of 8 bytes each, the three offsets and the source scale.
    // Version 1001 is written without them and reads back with an offset of zero.
    EXPECT_EQ(old.str().size() + 4 * 8, record_of(m).size());
    imported_model older;
    ibinarystream old_in(old.str());
    ASSERT_TRUE(older.read(old_in, 1001));
    EXPECT_EQ(older.offset()[0], 0.0);

    // A newer version of the file a metre further east: same frame, in the file's units.
    imported_model u;
    ASSERT_TRUE(u.import_obj(write("far.obj",
                                   "v 458000.25 5439000.5 0\nv 458010.25 5439000.5 0\n"
                                   "v 458000.25 5439020.5 3\nf 1 2 3\n")));
    ASSERT_TRUE(u.update_from_obj(write("far2.obj",
                                        "v 458001.25 5439000.5 0\nv 458011.25 5439000.5 0\n"
                                        "v 458001.25 5439020.5 3\nf 1 2 3\n")));
    // The offset is not chosen anew for the second file. It stays at 458000, so the metre shows up
    // in the vertex, 458001.25 - 458000 = 1.25, and anything placed around the old model still
    // lines up.
    EXPECT_EQ(u.offset()[0], 458000.0);
    EXPECT_EQ(u.vertices[0].x, 1.25f);

    // Not finite: a damaged record.
    std::string bad = record_of(m);
    const double nan = std::nan("");
    // 32 bytes from the end is the first of the four doubles that version 1001 lacks. A NaN there
    // would spread into every position worked out from it, so the read has to refuse the record.
    bad.replace(bad.size() - 32, 8, reinterpret_cast<const char*>(&nan), 8);
    imported_model damaged;
    ibinarystream bad_in(bad);
    EXPECT_FALSE(damaged.read(bad_in, project_file::current_version));
}

TEST_F(ImportedModel, RecordRoundTripsByteForByte) {
    imported_model m;
    ASSERT_TRUE(m.import_obj(building));
    // Units, scale and ground are all moved off their starting values, so that a field left out of
    // the record would show up as a difference after loading.
    m.set_units(2);
    m.set_scale(0.5f, true);
    m.ground_material = *library_entry(m, organic, "Grass");
    const std::string first = record_of(m);

    imported_model again;
    ibinarystream in(first);
    ASSERT_TRUE(again.read(in, project_file::current_version));
    // The reader must consume exactly what the writer produced. In a project file other data
    // follows, and one byte too few or too many would shift everything after it.
    EXPECT_EQ(stream_bytes_left(in), 0u);
    EXPECT_EQ(record_of(again), first);
    EXPECT_EQ(again.units(), 2);
    EXPECT_EQ(again.scale(), 0.5f);
    EXPECT_EQ(again.ground_material.display_name, "Grass");
    EXPECT_EQ(again.materials().size(), 5u);
    EXPECT_EQ(again.materials()[0].display_name, "Custom");
    EXPECT_EQ(again.materials()[1].display_name, "80% reflectance");
    EXPECT_EQ(again.meshes().size(), 5u);
    EXPECT_EQ(again.meshes()[0].uvs, m.meshes()[0].uvs);

    // A material without a library name becomes custom on the first load; after that it is stable.
    imported_model plain;
    ASSERT_TRUE(plain.import_obj(write("plain.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")));
    // The first load changes the custom flag, so the record of plain may differ from that of
    // second. The comparison therefore starts one step later, between second and third.
    imported_model second, third;
    ibinarystream a(record_of(plain));
    ASSERT_TRUE(second.read(a, project_file::current_version));
    EXPECT_EQ(second.materials()[0].custom, 1);
    const std::string saved = record_of(second);
    ibinarystream b(saved);
    ASSERT_TRUE(third.read(b, project_file::current_version));
    EXPECT_EQ(record_of(third), saved);
}

// A vertex the reader takes for damage (beyond 1e18, its faces dropped) stays out of the model's
// box: clamped to the float's largest it made the box's size overflow, and the floor height and
// the workplane laid out from the box were no numbers.
TEST_F(ImportedModel, AVertexTakenForDamageStaysOutOfTheBox) {
    imported_model m;
    // The two bad vertices fail differently: -7e40 does not fit a float at all, while 7e37 fits
    // but is past the limit. The second one also belongs to no face, so dropping faces alone would
    // not keep it out.
    ASSERT_TRUE(m.import_obj(write("damaged.obj",
                                   "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 -7e40\nv 2 2 7e37\n"
                                   "f 1 2 3\nf 2 4 3\n")));
    float centre[3], size[3];
    m.get_bounds(centre, size);
    for (int a = 0; a < 3; ++a) {
        EXPECT_TRUE(std::isfinite(centre[a]) && std::isfinite(size[a])) << a;
        // The sound vertices span at most 1 on an axis. The bound of 2 leaves it open whether the
        // ordinary x and y of the bad vertices are counted.
        EXPECT_LE(size[a], 2.0f) << a;
    }
    EXPECT_TRUE(std::isfinite(lowest_floor_height(m)));
}

// The model's box is taken from its vertices on load, not from the numbers stored beside them: a
// damaged record whose box is off or turned inside out (within the stored-number limits) laid the
// renderer's workplane and ground out from it.
TEST_F(ImportedModel, TheBoxComesFromTheVerticesOnLoad) {
    imported_model m;
    ASSERT_TRUE(m.import_obj(write("box.obj", "v 1 2 3\nv 11 2 3\nv 1 7 5\nf 1 2 3\n")));
    float centre[3], size[3];
    // The vertices give a centre of 6, 4.5, 4 and a size of 10, 5, 2. These values are distinctive
    // enough to be searched for in the record's bytes.
    m.get_bounds(centre, size);
    std::string record = record_of(m);
    // The box follows the material records: six floats, found by their bytes.
    std::string box(reinterpret_cast<const char*>(centre), sizeof centre);
    box.append(reinterpret_cast<const char*>(size), sizeof size);
    const std::size_t at = record.find(box);
    ASSERT_NE(at, std::string::npos);
    // The pattern must occur only once, or the patch below could land on other data and the test
    // would prove nothing about the box.
    ASSERT_EQ(record.find(box, at + 1), std::string::npos);
    // Three kinds of damage: a negative size, a centre far off to the side with the right size,
    // and the right centre with no size at all. Each row is as long as the bytes it replaces, so
    // the rest of the record stays in place.
    const float damaged[][6] = {{0, 0, 0, -10, -5, -2}, {5e6f, -3, 4, 10, 5, 2}, {6, 4.5f, 4, 0, 0, 0}};
    for (const auto& d : damaged) {
        std::string bytes = record;
        bytes.replace(at, box.size(), reinterpret_cast<const char*>(d), sizeof d);
        imported_model again;
        ibinarystream in(bytes);
        // The load must succeed, because the vertices are intact and the stored box is simply not
        // used.
        ASSERT_TRUE(again.read(in, project_file::current_version));
        float c[3], s[3];
        again.get_bounds(c, s);
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(c[a], centre[a]) << d[0] << " " << d[3];
            EXPECT_EQ(s[a], size[a]) << d[0] << " " << d[3];
        }
    }
}

TEST_F(ImportedModel, DamagedRecordsFailTheLoad) {
    imported_model m;
    ASSERT_TRUE(m.import_obj(building));
    const std::string record = record_of(m);

    // Tries every proper prefix of the record, the empty one included. No field may be treated as
    // optional at this version, so stopping at any byte has to be an error and not a shorter
    // model.
    for (std::size_t cut = 0; cut < record.size(); ++cut) {
        imported_model r;
        ibinarystream in(record.substr(0, cut));
        EXPECT_FALSE(r.read(in, project_file::current_version)) << "cut at " << cut;
    }

    // Overwrites four bytes of a copy, so the cases stay independent of each other. The caller has
    // to keep at + 4 within the record; memcpy is used because the position need not be aligned.
    auto patched = [&record](std::size_t at, std::uint32_t value) {
        std::string copy = record;
        std::memcpy(copy.data() + at, &value, sizeof(value));
        return copy;
    };
    const std::size_t triangles = m.vertex_indices.size();
    const std::size_t first_index = 4;
    // The record opens with a 4-byte count and then 12 bytes per triangle, three 32-bit indices.
    // The count of the normal indices comes straight after, and its first index 4 bytes later.
    const std::size_t normal_count_at = 4 + triangles * 12;
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"huge vertex index count", patched(0, 0xFFFFFFFFu)},
        {"count past the end", patched(0, static_cast<std::uint32_t>(triangles + 1))},
        {"huge normal index count", patched(normal_count_at, 0x40000000u)},
        {"vertex index past the vertices", patched(first_index, 8)},
        {"negative vertex index", patched(first_index, 0xFFFFFFFFu)},
        {"normal index past the normals", patched(normal_count_at + 4, 1000)},
        {"normal index below -1", patched(normal_count_at + 4, 0xFFFFFFFEu)},
    };
    // Counts have to be checked against the bytes left before memory is reserved: 0x40000000
    // entries of 12 bytes wrap to 0 in 32-bit arithmetic and would look harmless. For normals -1
    // is allowed and means none, so 0xFFFFFFFE, which is -2, is the first bad value below; a
    // vertex index may not even be -1.
    for (const Case& c : cases) {
        imported_model r;
        ibinarystream in(c.bytes);
        EXPECT_FALSE(r.read(in, project_file::current_version)) << c.what;
    }

    // A material count that cannot fit.
    imported_model empty;
    std::string bare = record_of(empty);
    // With no geometry the record starts with seven zero counts of 4 bytes, so the material count
    // sits at byte 28.
    const std::size_t count_at = 7 * 4;
    for (std::uint32_t bad : {0xFFFFFFFFu, 0x10000000u}) {
        std::string copy = bare;
        std::memcpy(copy.data() + count_at, &bad, 4);
        imported_model r;
        ibinarystream in(copy);
        EXPECT_FALSE(r.read(in, project_file::current_version)) << bad;
    }

    // A model whose indices do not fit its lists is never written.
    imported_model broken;
    // The three lists have one entry each, so their lengths agree. What is wrong is the content:
    // the indices point into a vertex list that is empty.
    broken.vertex_indices.push_back({0, 1, 2});
    broken.texture_indices.push_back({-1, -1, -1});
    broken.triangle_materials.push_back(0);
    obinarystream out;
    EXPECT_FALSE(broken.write(out));
}

// Builds a record with no geometry and one material written by the given layout writer.
std::string old_record(const std::function<void(std::ostream&)>& material) {
    obinarystream out;
    // The counts of the seven geometry lists, all empty; the material count follows them.
    for (int i = 0; i < 7; ++i) write_value(out, std::uint32_t{0});
    write_value(out, std::int32_t{1});
    material(out);
    for (int i = 0; i < 6; ++i) write_value(out, 1.5f);  // centre and size
    write_value(out, 0.25f);                             // scale
    write_value(out, std::int32_t{3});                   // units
    return out.str();
}

TEST_F(ImportedModel, OlderMaterialLayouts) {
    // Version 31: the library name and colour only; the rest keeps a new material's defaults,
    // and the library refresh of kind 1 then finds the entry.
    std::string bytes = old_record([](std::ostream& o) {
        // The colour of 0.9 deliberately disagrees with the name. Reading back 0.4 shows that the
        // library's value replaced the stored one.
        write_length_prefixed_string(o, "40% reflectance");
        for (float c : {0.9f, 0.9f, 0.9f}) write_value(o, c);
    });
    imported_model m31;
    ibinarystream in31(bytes);
    ASSERT_TRUE(m31.read(in31, 31));
    EXPECT_EQ(m31.materials()[0].custom, 0);
    expect_color(m31.materials()[0].color, 0.4f, 0.4f, 0.4f, "v31");
    EXPECT_EQ(m31.units(), 3);
    EXPECT_EQ(m31.ground_material.library_name, "Default ground");

    // Version 32: averaged specular and transmittance, unused bytes between.
    bytes = old_record([](std::ostream& o) {
        // No library entry has this name, so the stored colour is kept and the material becomes
        // custom. The skipped bytes and floats hold odd values, so that a reader taking one of
        // them for a real field would show it.
        write_length_prefixed_string(o, "My metal");
        for (float c : {0.1f, 0.2f, 0.3f}) write_value(o, c);
        write_value(o, std::int32_t{metal});
        write_value(o, 0.4f);
        o.write("\x01\x02\x03\x04\x05", 5);
        for (float s : {0.1f, 0.2f, 0.3f}) write_value(o, s);
        for (int i = 0; i < 6; ++i) write_value(o, 9.0f);
        o.put('\x07');
        write_value(o, 1.7f);
        o.put('\x08');
        for (float t : {0.3f, 0.6f, 0.9f}) write_value(o, t);
    });
    imported_model m32;
    ibinarystream in32(bytes);
    ASSERT_TRUE(m32.read(in32, 32));
    ASSERT_EQ(stream_bytes_left(in32), 0u);
    const imported_material& a = m32.materials()[0];
    EXPECT_EQ(a.kind, metal);
    EXPECT_FLOAT_EQ(a.roughness, 0.4f);
    // The three stored values are averaged, (0.1 + 0.2 + 0.3) / 3 = 0.2 for specular and (0.3 +
    // 0.6 + 0.9) / 3 = 0.6 for the transmittance.
    EXPECT_FLOAT_EQ(a.specular, 0.2f);
    EXPECT_FLOAT_EQ(a.ior, 1.7f);
    expect_color(a.transmittance, 0.6f, 0.6f, 0.6f, "v32");
    EXPECT_EQ(a.custom, 1);  // no library entry of that name
    EXPECT_EQ(a.display_name, "Custom");
    expect_color(a.color, 0.1f, 0.2f, 0.3f, "v32 colour");

    // Version 33: one transmittance value, then the texture fields and the name.
    bytes = old_record([](std::ostream& o) {
        write_length_prefixed_string(o, "");
        for (float c : {0.5f, 0.5f, 0.5f}) write_value(o, c);
        write_value(o, std::int32_t{wood});
        // Roughness, specular, refractive index and transmittance in that order. The single
        // transmittance is spread over all three channels.
        for (float v : {0.1f, 0.2f, 1.4f, 0.35f}) write_value(o, v);
        write_value(o, std::int32_t{1});
        write_length_prefixed_string(o, "oak.png");
        write_length_prefixed_string(o, "");
        write_value(o, 2.0f);
        o.put('\x01');
        o.put('\x00');
        write_length_prefixed_string(o, "floor");
    });
    imported_model m33;
    ibinarystream in33(bytes);
    ASSERT_TRUE(m33.read(in33, 33));
    ASSERT_EQ(stream_bytes_left(in33), 0u);
    const imported_material& b = m33.materials()[0];
    EXPECT_EQ(b.name, "floor");
    EXPECT_EQ(b.texture_path, "oak.png");
    expect_color(b.transmittance, 0.35f, 0.35f, 0.35f, "v33");
    EXPECT_FLOAT_EQ(b.ior, 1.4f);
    EXPECT_EQ(b.texture_scale, 2.0f);
    // This layout does not store the sample count, so the value is a new material's default.
    EXPECT_EQ(b.glossy_samples, 8);

    // Versions 34 to 39: the full layout without the zone flag; no ground before 42.
    const imported_material full;
    const std::string old = old_record([&](std::ostream& o) {
        write_length_prefixed_string(o, "mine");
        for (float c : full.color) write_value(o, c);
        write_value(o, full.kind);
        for (float v : {full.roughness, full.specular, full.ior}) write_value(o, v);
        for (float t : full.transmittance) write_value(o, t);
        write_value(o, full.pattern);
        write_length_prefixed_string(o, "");
        write_length_prefixed_string(o, "");
        write_value(o, full.texture_scale);
        o.put('\x01');
        o.put('\x00');
        write_length_prefixed_string(o, "w_zone");
        o.put('\x00');
        write_value(o, std::int32_t{16});
    });
    imported_model m39;
    ibinarystream in39(old);
    ASSERT_TRUE(m39.read(in39, 39));
    ASSERT_EQ(stream_bytes_left(in39), 0u);
    EXPECT_EQ(m39.materials()[0].glossy_samples, 16);
    // The name begins with "w_", but the flag is not worked out again from the name when loading;
    // it keeps its default.
    EXPECT_EQ(m39.materials()[0].zone, 0);  // only stored from version 40
}

TEST_F(ImportedModel, LibraryMaterialsTakeTheCurrentTableValues) {
    imported_model writer;
    writer.build_material_library();
    // Each material gets the same stale colour, so afterwards the colour alone tells whether the
    // load took the library's values or kept the stored ones.
    auto add = [&writer](std::int32_t kind, const char* library_name, const char* name, std::uint8_t zone) {
        imported_material mat;
        mat.kind = kind;
        mat.library_name = library_name;
        mat.name = name;
        mat.zone = zone;
        mat.color[0] = 0.123f;  // a value the table no longer has
        writer.materials().push_back(mat);
    };
    add(metal, "Copper", "w_roof", 1);
    add(glass_surface, "52% transmittance", "pane", 0);
    add(glass_surface, "53% transmittance", "other pane", 0);
    // No library list exists for this kind, which is a different case from a known kind with an
    // unknown name.
    add(42, "Copper", "unknown kind", 0);

    imported_model m;
    ibinarystream in(record_of(writer));
    ASSERT_TRUE(m.read(in, project_file::current_version));
    const auto& mats = m.materials();
    EXPECT_FLOAT_EQ(mats[0].color[0], 0.639f);
    // Only the look comes from the library. Name and zone belong to the model and must survive the
    // refresh.
    EXPECT_EQ(mats[0].name, "w_roof");
    EXPECT_EQ(mats[0].zone, 1);
    EXPECT_EQ(mats[0].display_name, "Copper");
    EXPECT_EQ(mats[1].custom, 0);
    EXPECT_FLOAT_EQ(mats[1].transmittance[0], 0.53f);
    EXPECT_EQ(mats[2].custom, 1);
    EXPECT_EQ(mats[2].display_name, "Custom");
    EXPECT_FLOAT_EQ(mats[2].color[0], 0.123f);
    // An unknown kind is left as it was stored: it is not marked custom and gets no display name,
    // unlike the 53% glass above, which becomes custom.
    EXPECT_EQ(mats[3].custom, 0);
    EXPECT_TRUE(mats[3].display_name.empty());
    EXPECT_FLOAT_EQ(mats[3].color[0], 0.123f);
}

TEST_F(ImportedModel, ProjectWithAnImportedModelRoundTrips) {
    scene first;
    first.imported_flag = 1;
    ASSERT_TRUE(first.imported.import_obj(building));
    first.imported.set_scale(0.001f, true);
    const QString a = dir.filePath("a.vuo"), b = dir.filePath("b.vuo"), c = dir.filePath("c.vuo");
    ASSERT_TRUE(project_file::write(a, &first));

    scene second, third;
    ASSERT_TRUE(project_file::read(a, &second));
    EXPECT_EQ(second.imported_flag, 1);
    EXPECT_EQ(second.imported.materials().size(), 5u);
    ASSERT_TRUE(project_file::write(b, &second));
    ASSERT_TRUE(project_file::read(b, &third));
    ASSERT_TRUE(project_file::write(c, &third));
    EXPECT_EQ(file_bytes(b), file_bytes(c));
    // Stronger than the check before it: even the first load and save may change nothing. That
    // holds because the building's materials are either custom or named after a library entry, so
    // loading does not turn one into custom.
    EXPECT_EQ(file_bytes(a), file_bytes(b));
    model_checks_enabled = 1;
}

}  // namespace
