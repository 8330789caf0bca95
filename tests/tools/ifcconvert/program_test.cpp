// The ifcconvert program as the main program starts it, and the main program's import of IFC
// files through it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/personality.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "diagnostics.h"
#include "full_disk.h"
#include "ifc_sdk/ifc_sdk.h"
#include "io/imported_model.h"
#include "io/model_import.h"
#include "process.h"
#include "solids.h"
#include "solmere_test_paths.h"

extern char** environ;

namespace {

std::string data(const std::string& name) {
    return std::string(SOLMERE_TEST_DATA_DIR) + "/ifc/" + name;
}

const std::string converter = std::string(SOLMERE_BIN_DIR) + "/ifcconvert";

std::string b64(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size())).toBase64().toStdString();
}

std::vector<std::string> converter_arguments(const std::string& input, const std::string& output) {
    std::vector<std::string> out;
    for (const QString& a :
         ifc_converter_arguments(QString::fromStdString(input), QString::fromStdString(output)))
        out.push_back(a.toStdString());
    return out;
}

// The error output without the progress meter's lines.
std::string without_meter(const std::string& err) {
    static const std::regex meter(
        R"(------- Started .*|------- Stopped|Meter Limit: -?\d+|Progress: *\d+\.\d\d%)");
    std::string out;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (!std::regex_match(line, meter)) out += line + "\n";
    return out;
}

// Every line a run prints is one of the progress meter's or the remark on design reflectances
// (the small fixtures state none).
void expect_only_meter_lines(const ProcessResult& r) {
    // The progress meter's lines go to the error output with the remarks; nothing to the standard output.
    static const std::regex expected(
        R"(Warning: \d+ of \d+ surfaces state no reflectance and take design values .*|)"
        R"(------- Started .*|------- Stopped|Meter Limit: -?\d+|Progress: *\d+\.\d\d%)");
    std::istringstream err(r.err);
    for (std::string line; std::getline(err, line);) EXPECT_TRUE(std::regex_match(line, expected)) << line;
    EXPECT_EQ(r.out, "");
}

struct Obj {
    std::vector<std::array<double, 3>> v;
    std::vector<std::string> groups;
    std::size_t faces = 0, normals = 0;
};

Obj parse_obj(const std::string& text) {
    Obj o;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("v ", 0) == 0) {
            std::array<double, 3> p{};
            std::istringstream(line.substr(2)) >> p[0] >> p[1] >> p[2];
            o.v.push_back(p);
        } else if (line.rfind("vn ", 0) == 0) {
            ++o.normals;
        } else if (line.rfind("g ", 0) == 0 && line != "g default") {
            o.groups.push_back(line.substr(2));
        } else if (line.rfind("f ", 0) == 0) {
            ++o.faces;
        }
    }
    return o;
}

// The converter writes metres, whatever the file's unit.
void expect_wall_at_ten_metres(const Obj& o) {
    ASSERT_EQ(o.v.size(), 36u);
    EXPECT_EQ(o.faces, 12u);
    EXPECT_EQ(o.normals, 12u);
    for (const auto& p : o.v) {
        EXPECT_TRUE(p[0] >= 8 && p[0] <= 12) << p[0];
        EXPECT_TRUE(p[1] >= -0.1 && p[1] <= 0.1) << p[1];
        EXPECT_TRUE(p[2] >= 0 && p[2] <= 3) << p[2];
    }
    const auto [lo, hi] = std::minmax_element(o.v.begin(), o.v.end());
    EXPECT_EQ((*lo)[0], 8);
    EXPECT_EQ((*hi)[0], 12);
}

TEST(IfcConvertProgram, WithoutBothPathsEndsWithOneAndWritesNothing) {
    TempFolder work;
    const std::vector<std::vector<std::string>> lists = {
        {},
        {"MTE="},              // key 11 only ("11")
        {"MTIgb3V0Lm9iag=="},  // key 12 only ("12 out.obj")
        {"\""},
    };
    for (const auto& args : lists) {
        const ProcessResult r = run_process(converter, args, work.path());
        EXPECT_EQ(r.exit_code, 1);
        // One line says who starts it.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "ifcconvert converts an IFC model to OBJ for the program, which starts it: use "
                  "\"obrant -import <model.ifc> <out.obj>\" or File > Import project.\n");
        EXPECT_TRUE(work.entries().empty());
    }
}

// The decoding as the program sees it: whether the wall file is read and the OBJ file written
// where the items say.
TEST(IfcConvertProgram, ReadsItsPathsFromTheItemsAsDecoded) {
    TempFolder work;
    const std::string wall = data("wall_ifc4_metre.ifc");
    // A decoded item without a blank is its own value: "11" names the file "11".
    write_file(work.file("11"), read_file(wall));
    std::string out = work.file("o.obj");
    // Make "12 <out>" a whole number of Base64 groups, so that one more character is a lone one.
    while ((3 + out.size()) % 3 != 0) out = work.file("x" + out.substr(work.path().size() + 1));
    struct Case {
        const char* what;
        std::vector<std::string> items;
        int exit_code;
    };
    const Case cases[] = {
        {"plain items", {b64("11 " + wall), b64("12 " + out)}, 0},
        {"quoted items lose their first and last byte",
         {"\"" + b64("11 " + wall) + "\"", "\"" + b64("12 " + out) + "!"},
         0},
        {"the later of two inputs wins",
         {b64("11 " + work.file("none.ifc")), b64("11 " + wall), b64("12 " + out)},
         0},
        {"the earlier of two inputs is dropped",
         {b64("11 " + wall), b64("11 " + work.file("none.ifc")), b64("12 " + out)},
         1},
        {"a bare key is its own value", {"MTE=", b64("12 " + out)}, 0},
        {"decoding stops at \"-\", \"_\" and \"=\"",
         {b64("11 " + wall) + "-" + b64("x"), b64("12 " + out) + "_QUJD"},
         0},
        {"a lone leftover character adds nothing", {b64("11 " + wall), b64("12 " + out) + "Q"}, 0},
        {"a lone double quote and other keys are stored, not read",
         {"\"", b64("7 seven"), b64("11 " + wall), b64("12 " + out)},
         0},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(out);
        const ProcessResult r = run_process(converter, c.items, work.path());
        EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
        EXPECT_EQ(file_exists(out), c.exit_code == 0) << c.what;
        if (c.exit_code == 0) {
            EXPECT_EQ(parse_obj(read_file(out)).faces, 12u) << c.what;
        }
        std::filesystem::remove(out);
        std::filesystem::remove(out.substr(0, out.size() - 4) + ".mtl");
        EXPECT_EQ(work.entries(), std::vector<std::string>{"11"}) << c.what;
    }
}

TEST(IfcConvertProgram, LeavesNoPartialFileOnAFullDisk) {
    TempFolder work;
    const auto save = [](const QString& path) {
        return run_process(converter, converter_arguments(data("wall_ifc4_metre.ifc"), path.toStdString()),
                           "")
                   .exit_code == 0;
    };
    full_disk::expect_fails_with_size_limit(QString::fromStdString(work.path()), "out.obj", save);
    full_disk::small_tmpfs disk;
    SOLMERE_NEED_TMPFS(disk);
    full_disk::expect_fails_on_full_tmpfs(disk, "out.obj", save);
}

TEST(IfcConvertProgram, ConvertsAWallToMetres) {
    TempFolder work;
    const ProcessResult r = run_process(
        converter, converter_arguments(data("wall_ifc4_metre.ifc"), work.file("wall.obj")), work.path());
    EXPECT_EQ(r.exit_code, 0);
    expect_only_meter_lines(r);
    EXPECT_NE(r.err.find("Meter Limit: "), std::string::npos);
    const Obj o = parse_obj(read_file(work.file("wall.obj")));
    EXPECT_EQ(o.groups, std::vector<std::string>{"Wall A:2O2Fr$t4X7Zf8NOew3FLOH"});
    expect_wall_at_ten_metres(o);
    EXPECT_EQ(work.entries(), (std::vector<std::string>{"wall.mtl", "wall.obj"}));
}

TEST(IfcConvertProgram, ConvertsAnIfc2x3WallStandardCaseWithoutName) {
    TempFolder work;
    const ProcessResult r = run_process(
        converter, converter_arguments(data("wall_ifc2x3.ifc"), work.file("wall.obj")), work.path());
    EXPECT_EQ(r.exit_code, 0);
    expect_only_meter_lines(r);
    const Obj o = parse_obj(read_file(work.file("wall.obj")));
    EXPECT_EQ(o.groups, std::vector<std::string>{"IfcWallStandardCase:3vB2YO$MX4xv5uCqZZG05x"});
    expect_wall_at_ten_metres(o);
}

TEST(IfcConvertProgram, ConvertsAFileOfTheKitsWriterWithPathsOfBlanksAndUmlauts) {
    TempFolder work;
    ifc_sdk::ModelWriter writer;
    const std::string a = writer.addWall({"Wall", 10000, 0, 4000, 200, 3000});
    const std::string b = writer.addWall({"Wall", 10000, 5000, 4000, 200, 3000});
    const std::string c = writer.addWall({"", 0, 0, 1000, 100, 1000});
    const std::string in_dir = work.file("Mod elle ä"), out_dir = work.file("Aus gabe ü");
    std::filesystem::create_directory(in_dir);
    std::filesystem::create_directory(out_dir);
    const std::string input = in_dir + "/Haus 中 é.ifc", output = out_dir + "/Haus é.obj";
    write_file(input, writer.text());
    const ProcessResult r = run_process(converter, converter_arguments(input, output), work.path());
    EXPECT_EQ(r.exit_code, 0);
    expect_only_meter_lines(r);
    const Obj o = parse_obj(read_file(output));
    // Two walls of one name are two groups; a wall without a name goes by its type.
    EXPECT_EQ(o.groups, (std::vector<std::string>{"Wall:" + a, "Wall:" + b, "IfcWall:" + c}));
    EXPECT_EQ(o.faces, 36u);
}

// A refusal is one line on the error output: the schema by name, a damaged file with its line.
// Entries of a material file by name.
std::map<std::string, std::string> mtl_entries(const std::string& text) {
    std::map<std::string, std::string> out;
    std::string name;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("newmtl ", 0) == 0)
            name = line.substr(7);
        else if (!name.empty())
            out[name] += line + "\n";
    }
    return out;
}

// The design kind an MTL entry's text gives ("wall", "ceiling", ...), empty when it gives none.
std::string design_kind(const std::string& entry) {
    const std::size_t at = entry.find("reflectance design ");
    return at == std::string::npos ? std::string() : entry.substr(at + 19, entry.find('\n', at) - at - 19);
}

// Opaque surfaces take the reflectance their style states, else their design values by kind; a
// pane told only by a material list is glass;
// two windows of one GlobalId and name keep their own panes; a product placed on a grid is left
// out with a note.
TEST(IfcConvertProgram, GivesEachSurfaceItsOwnMaterial) {
    TempFolder work;
    const ProcessResult r = run_process(
        converter, converter_arguments(data("windows_and_grid.ifc"), work.file("w.obj")), work.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::map<std::string, std::string> mtl = mtl_entries(read_file(work.file("w.mtl")));
    const auto entry = [&](const std::string& name) {
        const auto it = mtl.find(name);
        return it == mtl.end() ? std::string("(none)") : it->second;
    };
    EXPECT_EQ(entry("List window:3WinList00000000000001"),
              "Kd 0.500000 0.500000 0.500000\nreflectance design frame\n");
    // The default glass of the import: no entry, "glass" in the name.
    EXPECT_EQ(entry("List window:3WinList00000000000001 glass"), "(none)");
    EXPECT_NE(read_file(work.file("w.obj")).find("\ng List window:3WinList00000000000001 glass\n"),
              std::string::npos);
    EXPECT_EQ(entry("Twin:3WinSame00000000000001 glass"), "Kd 0.500000 0.600000 0.700000\nd 0.700000\n");
    EXPECT_EQ(entry("Twin:3WinSame00000000000001 glass #2"), "Kd 0.500000 0.600000 0.700000\nd 0.400000\n");
    const std::string white = "colour 1.000000 1.000000 1.000000\n";
    EXPECT_EQ(entry("Floor:3SlabFloor000000000001 top"),
              "Kd 0.200000 0.200000 0.200000\n" + white + "reflectance design floor\n");
    EXPECT_EQ(entry("Floor:3SlabFloor000000000001 underside"),
              "Kd 0.700000 0.700000 0.700000\n" + white + "reflectance design ceiling\n");
    EXPECT_EQ(entry("Floor:3SlabFloor000000000001"),
              "Kd 0.500000 0.500000 0.500000\n" + white + "reflectance design wall\n");
    EXPECT_EQ(entry("Ceiling:3CoverCeil00000000001"),
              "Kd 0.700000 0.700000 0.700000\n" + white + "reflectance design ceiling\n");
    EXPECT_NE(
        r.err.find("Warning: IfcColumn \"Grid column\" (GlobalId 3ColGrid00000000000001) is left out: it is "
                   "placed on a grid (IfcGridPlacement)"),
        std::string::npos)
        << r.err;
    // A stated diffuse reflectance stands; a diffuse factor of the viewer's white is no statement.
    EXPECT_EQ(entry("Rendered:3WallRender00000000001"),
              "Kd 0.600000 0.500000 0.400000\n" + white + "reflectance stated\n");
    EXPECT_EQ(entry("Lit:3WallLight000000000001"),
              "Kd 0.300000 0.300000 0.300000\n" + white + "reflectance stated\n");
    EXPECT_EQ(entry("Painted:3WallFactor0000000001"),
              "Kd 0.500000 0.500000 0.500000\n" + white + "reflectance design wall\n");
    EXPECT_NE(r.err.find("Warning: 6 of 8 surfaces state no reflectance and take design values"),
              std::string::npos);
}

// A window that names neither styles nor materials (a skylight of a reference model among them)
// has its panes told by their shape: the thin, wide shell is the default glass, the bars the
// frame. A door's leaf, as thin, stays opaque.
TEST(IfcConvertProgram, FindsThePanesOfAWindowOfNoStyleOrMaterialByTheirShape) {
    TempFolder work;
    const ProcessResult r = run_process(
        converter, converter_arguments(data("unstyled_window.ifc"), work.file("w.obj")), work.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string obj = read_file(work.file("w.obj"));
    const std::size_t glass = obj.find("\ng Shell window:3WinShell0000000000001 glass\n");
    ASSERT_NE(glass, std::string::npos) << obj;
    // The pane's two faces of 0.9 x 0.84 m (an open shell of two faces) are the group's four
    // triangles.
    const std::size_t next = obj.find("\ng ", glass + 1);
    const std::string pane = obj.substr(glass, next == std::string::npos ? std::string::npos : next - glass);
    std::size_t faces = 0;
    for (std::size_t at = pane.find("\nf "); at != std::string::npos; at = pane.find("\nf ", at + 1)) ++faces;
    EXPECT_EQ(faces, 4u) << pane;
    const std::map<std::string, std::string> mtl = mtl_entries(read_file(work.file("w.mtl")));
    ASSERT_TRUE(mtl.count("Shell window:3WinShell0000000000001"));
    EXPECT_EQ(mtl.at("Shell window:3WinShell0000000000001"),
              "Kd 0.500000 0.500000 0.500000\nreflectance design frame\n");
    EXPECT_EQ(obj.find("Plain door:3DoorPlain000000000001 glass"), std::string::npos);
    EXPECT_TRUE(mtl.count("Plain door:3DoorPlain000000000001"));
}

// A panel without a style of its own, of a material named glass whose style gives a tint and no
// transparency, is glass as it is without that style.
TEST(IfcConvertProgram, TakesAPanelOfAGlassMaterialForGlassWhateverTheMaterialsStyle) {
    TempFolder work;
    const ProcessResult r = run_process(
        converter, converter_arguments(data("glass_material_style.ifc"), work.file("g.obj")), work.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(parse_obj(read_file(work.file("g.obj"))).groups,
              std::vector<std::string>{"Panel:3GlassM000000000Plat01 glass"});
}

// Walls, roof slabs, railings and proxies of glass are glazing as windows are: by the transparency
// of their style, or by their materials all being glass. A wall whose style is only slightly
// see-through, a terrain and a column made see-through for viewing, and an insulation of glass
// wool stay opaque.
TEST(IfcConvertProgram, TakesGlassWallsRoofsAndRailingsForGlazing) {
    TempFolder work;
    const ProcessResult r = run_process(
        converter, converter_arguments(data("glass_elements.ifc"), work.file("g.obj")), work.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(parse_obj(read_file(work.file("g.obj"))).groups,
              (std::vector<std::string>{
                  "Glass wall:3GlassE000000000Wall01 glass", "Glass roof:3GlassE000000000Roof01 glass",
                  "Glass railing:3GlassE000000000Rail01 glass", "Glass screen:3GlassE000000000Prox01 glass",
                  "Painted wall:3GlassE000000000Wall02", "Terrain:3GlassE000000000Site01",
                  "Ghosted column:3GlassE000000000Colu01", "Insulation:3GlassE000000000Cove01"}));
    const std::map<std::string, std::string> mtl = mtl_entries(read_file(work.file("g.mtl")));
    const auto entry = [&](const std::string& name) {
        const auto it = mtl.find(name);
        return it == mtl.end() ? std::string("(none)") : it->second;
    };
    EXPECT_EQ(entry("Glass wall:3GlassE000000000Wall01 glass"),
              "Kd 0.600000 0.800000 0.900000\nd 0.300000\n");
    EXPECT_EQ(entry("Glass roof:3GlassE000000000Roof01 glass"),
              "Kd 0.500000 0.700000 0.800000\nd 0.200000\n");
    // Glass by their materials alone: the default glass of the import.
    EXPECT_EQ(entry("Glass railing:3GlassE000000000Rail01 glass"), "(none)");
    EXPECT_EQ(entry("Glass screen:3GlassE000000000Prox01 glass"), "(none)");
    EXPECT_EQ(entry("Painted wall:3GlassE000000000Wall02"),
              "Kd 0.500000 0.500000 0.500000\ncolour 1.000000 1.000000 1.000000\nreflectance design wall\n");
    EXPECT_EQ(
        entry("Terrain:3GlassE000000000Site01"),
        "Kd 0.200000 0.200000 0.200000\ncolour 0.400000 0.600000 0.300000\nreflectance design ground\n");
    EXPECT_EQ(entry("Ghosted column:3GlassE000000000Colu01"),
              "Kd 0.500000 0.500000 0.500000\ncolour 0.800000 0.800000 0.800000\nreflectance design wall\n");
    EXPECT_EQ(entry("Insulation:3GlassE000000000Cove01"),
              "Kd 0.500000 0.500000 0.500000\nreflectance design wall\n");

    // The import lets light through the four and through nothing else.
    imported_model model;
    ASSERT_TRUE(model.import_obj(QString::fromStdString(work.file("g.obj"))));
    std::map<std::string, float> transmittance;
    for (const imported_material& m : model.materials())
        if (m.kind == glass_surface) transmittance[m.name] = m.transmittance[0];
    const std::map<std::string, float> expected = {{"Glass wall:3GlassE000000000Wall01 glass", 0.7f},
                                                   {"Glass roof:3GlassE000000000Roof01 glass", 0.8f},
                                                   {"Glass railing:3GlassE000000000Rail01 glass", 0.79f},
                                                   {"Glass screen:3GlassE000000000Prox01 glass", 0.79f}};
    ASSERT_EQ(transmittance.size(), expected.size());
    for (const auto& [name, t] : expected) EXPECT_NEAR(transmittance[name], t, 1e-6) << name;
}

// Glass named in French, Italian, Spanish, Portuguese and Polish is glass as "Glass" and "Glas" are
// (a window's pane told so in a material list too), their glass wools and fibres are not; a
// panel see-through only by the opacity of its face set's colour map lets that much through, a
// wall coloured opaque so stays a wall.
TEST(IfcConvertProgram, TakesGlassOfOtherLanguagesAndColourMapsForGlazing) {
    TempFolder work;
    const ProcessResult r = run_process(
        converter, converter_arguments(data("glass_languages.ifc"), work.file("g.obj")), work.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(
        parse_obj(read_file(work.file("g.obj"))).groups,
        (std::vector<std::string>{
            "French window:3GlassL000000000Wind01 glass", "Italian panel:3GlassL000000000Plat01 glass",
            "Spanish railing:3GlassL000000000Rail01 glass", "Portuguese screen:3GlassL000000000Prox01 glass",
            "Polish partition:3GlassL000000000Wall01 glass", "French insulation:3GlassL000000000Cove01",
            "Italian insulation:3GlassL000000000Cove02", "Spanish fibre board:3GlassL000000000Prox02",
            "Listed window:3GlassL000000000Wind02 glass", "Listed window:3GlassL000000000Wind02",
            "Coloured panel:3GlassL000000000Plat02 glass", "Coloured wall:3GlassL000000000Wall02"}));
    const std::map<std::string, std::string> mtl = mtl_entries(read_file(work.file("g.mtl")));
    ASSERT_TRUE(mtl.count("Coloured panel:3GlassL000000000Plat02 glass"));
    EXPECT_EQ(mtl.at("Coloured panel:3GlassL000000000Plat02 glass"),
              "Kd 0.600000 0.800000 0.900000\nd 0.300000\n");
}

// A railing of glass and steel and a window of glass and aluminium take the style of the material
// Glass: the window's pane is glass and the railing opaque, whichever the file writes first.
TEST(IfcConvertProgram, KeepsThePaneOfAWindowGlassBesideARailingOfTheSameGlass) {
    const std::string text = read_file(data("shared_glass_style.ifc"));
    std::string railing_last = text;
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"#113=IFCRAILING", "#313=IFCRAILING"}, {"(#113)", "(#313)"}})
        railing_last.replace(railing_last.find(from), from.size(), to);
    for (const auto& [order, ifc] :
         {std::pair<const char*, std::string>{"railing first", text}, {"railing last", railing_last}}) {
        TempFolder work;
        write_file(work.file("s.ifc"), ifc);
        const ProcessResult r =
            run_process(converter, converter_arguments(work.file("s.ifc"), work.file("s.obj")), work.path());
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::vector<std::string> groups = parse_obj(read_file(work.file("s.obj"))).groups;
        std::sort(groups.begin(), groups.end());
        EXPECT_EQ(groups, (std::vector<std::string>{"Balustrade:3ShareG000000000Rail01",
                                                    "Window:3ShareG000000000Wind01",
                                                    "Window:3ShareG000000000Wind01 glass"}))
            << order;
    }
}

// The design kinds of each product's entries of an MTL file, by the product's label (whichever
// entry carries the bare label); an entry without a kind counts as "none".
std::map<std::string, std::set<std::string>> surface_kinds(const std::string& mtl) {
    std::map<std::string, std::set<std::string>> kinds;
    for (const auto& [name, text] : mtl_entries(mtl)) {
        const std::string kind = design_kind(text);
        kinds[name.substr(0, name.find(':'))].insert(kind.empty() ? std::string("none") : kind);
    }
    return kinds;
}

using Kinds = std::set<std::string>;

// The surface kinds of the products of a fixture, converted in a folder of its own; empty (after
// a failure naming the converter's error output) when the conversion fails.
std::map<std::string, Kinds> converted_kinds(const std::string& fixture) {
    TempFolder work;
    const ProcessResult r =
        run_process(converter, converter_arguments(data(fixture), work.file("m.obj")), work.path());
    EXPECT_EQ(r.exit_code, 0) << fixture << ": " << r.err;
    if (r.exit_code != 0) return {};
    return surface_kinds(read_file(work.file("m.mtl")));
}

// An element exported part by part (IfcBuildingElementPart) has the surfaces of the element: a
// roof's layers are roof on top and the ceiling below, a floor slab's floor and ceiling.
TEST(IfcConvertProgram, GivesTheLayersOfAnElementItsSurfaces) {
    std::map<std::string, Kinds> kinds = converted_kinds("element_parts.ifc");
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds["Roof layer 1"], (Kinds{"roof", "ceiling"}));
    EXPECT_EQ(kinds["Roof layer 2"], (Kinds{"roof", "ceiling"}));
    EXPECT_EQ(kinds["Floor layer"], (Kinds{"floor", "ceiling", "wall"}));
    // A layer of a slab of an IfcRoof.
    EXPECT_EQ(kinds["Pitched layer"], (Kinds{"roof", "ceiling"}));
    EXPECT_EQ(kinds["Wall layer"], (Kinds{"wall"}));
    EXPECT_EQ(kinds.size(), 5u);
}

// A slab whose occurrence states no predefined type takes its type object's: one typed ROOF is a
// roof whose underside is a ceiling, however steep; the same slab untyped has walls there.
TEST(IfcConvertProgram, TakesASlabsPredefinedTypeFromItsType) {
    std::map<std::string, Kinds> kinds = converted_kinds("typed_roof_slab.ifc");
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds["Typed roof slab"], (Kinds{"roof", "ceiling"}));
    // Untyped, the broad faces are walls (the edges, tilted 30 degrees, floor and ceiling).
    EXPECT_EQ(kinds["Plain slab"], (Kinds{"floor", "ceiling", "wall"}));
}

// The plates, rafters, purlins and truss members that make up a roof (an IfcRoof, or a ROOF slab
// exported element by element) are roof above and the ceiling below, at 30 degrees as at 60, and
// their sides walls; the same elements elsewhere keep the values of walls.
TEST(IfcConvertProgram, GivesThePlatesAndMembersOfARoofItsSurfaces) {
    std::map<std::string, Kinds> kinds = converted_kinds("roof_members.ifc");
    ASSERT_FALSE(kinds.empty());
    for (const char* part :
         {"Roof plate", "Steep plate", "Rafter", "Purlin", "Truss chord", "Sheathing", "Stud"})
        EXPECT_EQ(kinds[part], (Kinds{"roof", "ceiling", "wall"})) << part;
    EXPECT_EQ(kinds["Free plate"], (Kinds{"wall"}));
    EXPECT_EQ(kinds["Stringer"], (Kinds{"wall"}));
    EXPECT_EQ(kinds.size(), 9u);
}

// Coverings by their predefined type (or their type object's, where they state none, NOTDEFINED
// or USERDEFINED) and what they cover: the roofing of
// a roof drawn only by it, and linings stating no type that cover or make up a roof, are roof
// above and the ceiling below; those of a slab have its floor, ceiling and edges; ceilings are
// ceilings however steep, floorings floors, the cladding of a wall a wall.
TEST(IfcConvertProgram, GivesTheCoveringsOfRoofsAndSlabsTheirSurfaces) {
    std::map<std::string, Kinds> kinds = converted_kinds("roof_coverings.ifc");
    ASSERT_FALSE(kinds.empty());
    const std::map<std::string, Kinds> expected = {
        {"Roofing", {"roof", "ceiling"}},
        {"Aggregated lining", {"roof", "ceiling"}},
        {"Lining", {"roof", "ceiling"}},
        {"Roof deck", {"roof", "ceiling"}},
        {"Sloped ceiling", {"ceiling"}},
        {"Typed lining", {"ceiling"}},
        // USERDEFINED names its kind in words: the type object's CEILING says which it is.
        {"Suspended ceiling", {"ceiling"}},
        {"Flooring", {"floor"}},
        {"Cladding", {"wall"}},
        // Of a floor slab, stating no other type: the slab's faces.
        {"Screed", {"floor", "ceiling", "wall"}},
        {"Insulation", {"floor", "ceiling", "wall"}}};
    EXPECT_EQ(kinds, expected);
}

// The triangles of an OBJ file, each with the material it uses.
struct ObjTriangle {
    std::string material;
    std::array<std::array<double, 3>, 3> p;
};

std::vector<ObjTriangle> obj_triangles(const std::string& text) {
    std::vector<std::array<double, 3>> v;
    std::vector<ObjTriangle> out;
    std::string material;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("v ", 0) == 0) {
            std::array<double, 3> p{};
            std::istringstream(line.substr(2)) >> p[0] >> p[1] >> p[2];
            v.push_back(p);
        } else if (line.rfind("usemtl ", 0) == 0) {
            material = line.substr(7);
        } else if (line.rfind("f ", 0) == 0) {
            ObjTriangle t{material, {}};
            std::istringstream corners(line.substr(2));
            for (auto& corner : t.p) {
                std::size_t index = 0;
                std::string item;
                corners >> item;
                index = std::stoul(item.substr(0, item.find('/')));
                corner = v.at(index - 1);
            }
            out.push_back(t);
        }
    }
    return out;
}

// Where a vertical line through (x, y) meets the triangles: the heights and the materials met,
// from the lowest up.
std::vector<std::pair<double, std::string>> vertical_hits(const std::vector<ObjTriangle>& tris, double x,
                                                          double y) {
    std::vector<std::pair<double, std::string>> hits;
    for (const ObjTriangle& t : tris) {
        const auto& [a, b, c] = t.p;
        const double d = (b[1] - c[1]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[1] - c[1]);
        if (std::fabs(d) < 1e-12) continue;
        const double u = ((b[1] - c[1]) * (x - c[0]) + (c[0] - b[0]) * (y - c[1])) / d;
        const double w = ((c[1] - a[1]) * (x - c[0]) + (a[0] - c[0]) * (y - c[1])) / d;
        if (u < 0 || w < 0 || u + w > 1) continue;
        hits.emplace_back(u * a[2] + w * b[2] + (1 - u - w) * c[2], t.material);
    }
    std::sort(hits.begin(), hits.end());
    return hits;
}

// A roof drawn as a single surface (an open shell, a face set that is not closed) is the ceiling
// of the room below it and roof above, whichever way its faces are wound, as a roof slab is: a
// ray from below meets a ceiling, one from above the roof, a millimetre apart. A sheet outside
// any roof, the glazing of a roof and an upright sheet of one stay one surface.
TEST(IfcConvertProgram, GivesARoofOfOneSurfaceACeilingBelowAndRoofAbove) {
    TempFolder work, again;
    const ProcessResult r =
        run_process(converter, converter_arguments(data("roof_sheets.ifc"), work.file("m.obj")), work.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string obj = read_file(work.file("m.obj")), mtl = read_file(work.file("m.mtl"));
    std::map<std::string, Kinds> kinds = surface_kinds(mtl);
    for (const char* roof : {"Sheet roof", "Downward roof", "Roofing sheet"})
        EXPECT_EQ(kinds[roof], (Kinds{"roof", "ceiling"})) << roof;
    EXPECT_EQ(kinds["Canopy"], (Kinds{"wall"}));
    EXPECT_EQ(kinds["Roof pane"], (Kinds{"none"}));  // glazing
    const std::map<std::string, std::string> entries = mtl_entries(mtl);
    const auto kind_of = [&](const std::string& material) { return design_kind(entries.at(material)); };
    const std::vector<ObjTriangle> tris = obj_triangles(obj);
    // The sheet roof's slope twice, its upright fascia (alike on both sides) once.
    EXPECT_EQ(std::count_if(tris.begin(), tris.end(),
                            [](const ObjTriangle& t) { return t.material.rfind("Sheet roof:", 0) == 0; }),
              6);
    struct Case {
        double x, y, z;  // a point on the surface
        const char* below;
        const char* above;
    };
    for (const Case& c :
         {Case{1, 1.7320508, 4, "ceiling", "roof"}, Case{11, 1.7320508, 4, "ceiling", "roof"},
          Case{21, 1, 3, "ceiling", "roof"}, Case{31, 1, 3, "wall", "wall"}, Case{41, 1, 3, "", ""}}) {
        const auto hits = vertical_hits(tris, c.x, c.y);
        ASSERT_FALSE(hits.empty()) << c.x;
        EXPECT_EQ(kind_of(hits.front().second), c.below) << c.x;
        EXPECT_EQ(kind_of(hits.back().second), c.above) << c.x;
        EXPECT_NEAR(hits.back().first, c.z, 1e-6) << c.x;
        if (std::string(c.below) == c.above) {
            EXPECT_EQ(hits.size(), 1u) << c.x;
        } else {
            // Two sheets, not one in the other's plane: the ceiling a millimetre under the roof.
            ASSERT_EQ(hits.size(), 2u) << c.x;
            const double slope = c.z > 3 ? std::cos(M_PI / 6) : 1.0;
            EXPECT_NEAR(hits.back().first - hits.front().first, 0.001 / slope, 1e-6) << c.x;
        }
    }
    ASSERT_EQ(run_process(converter, converter_arguments(data("roof_sheets.ifc"), again.file("m.obj")),
                          again.path())
                  .exit_code,
              0);
    EXPECT_TRUE(read_file(again.file("m.obj")) == obj);
    EXPECT_TRUE(read_file(again.file("m.mtl")) == mtl);
}

// A closed B-rep or face set some of whose faces are wound the wrong way is drawn as the solid it is, its
// faces looking out: a ray from below meets the slab's underside as ceiling, one from above its top as roof
// or floor, each once.
TEST(IfcConvertProgram, TurnsTheWronglyWoundFacesOfAClosedShellOutwards) {
    TempFolder work, again;
    const ProcessResult r =
        run_process(converter, converter_arguments(data("wound_faces.ifc"), work.file("m.obj")), work.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string obj = read_file(work.file("m.obj")), mtl = read_file(work.file("m.mtl"));
    const std::map<std::string, std::string> entries = mtl_entries(mtl);
    const auto kind_of = [&](const std::string& material) { return design_kind(entries.at(material)); };
    const std::vector<ObjTriangle> tris = obj_triangles(obj);
    for (const auto& [x, above] :
         {std::pair<double, const char*>{0.3, "roof"}, {5.3, "floor"}, {10.3, "floor"}, {15.3, "floor"}}) {
        const auto hits = vertical_hits(tris, x, 0.4);  // off the diagonals of the faces
        ASSERT_EQ(hits.size(), 2u) << x;
        EXPECT_NEAR(hits.front().first, 0, 1e-6) << x;
        EXPECT_EQ(kind_of(hits.front().second), "ceiling") << x;
        EXPECT_NEAR(hits.back().first, 0.2, 1e-6) << x;
        EXPECT_EQ(kind_of(hits.back().second), above) << x;
    }
    ASSERT_EQ(run_process(converter, converter_arguments(data("wound_faces.ifc"), again.file("m.obj")),
                          again.path())
                  .exit_code,
              0);
    EXPECT_TRUE(read_file(again.file("m.obj")) == obj);
    EXPECT_TRUE(read_file(again.file("m.mtl")) == mtl);
}

// The summed area of each product's triangles, by the GlobalId of its groups' labels.
std::map<std::string, double> areas_by_guid(const std::vector<ObjTriangle>& tris) {
    std::map<std::string, double> out;
    for (const ObjTriangle& t : tris) {
        const std::size_t colon = t.material.rfind(':');
        solids::Triangle s;
        for (int k = 0; k < 3; ++k) s[k] = t.p[k];
        out[t.material.substr(colon + 1, 22)] += solids::area({s});
    }
    return out;
}

std::vector<solids::Triangle> triangles_of(const std::vector<ObjTriangle>& tris, const std::string& guid) {
    std::vector<solids::Triangle> out;
    for (const ObjTriangle& t : tris)
        if (t.material.find(":" + guid) != std::string::npos) out.push_back({t.p[0], t.p[1], t.p[2]});
    return out;
}

// A window or door standing wholly within a wall, with no opening of its own, cuts the wall by its
// box through the wall's thickness (along x, turned along y, on the wall's foot), so that light
// passes; a window against a wall's face or standing on a parapet leaves that wall whole, and one
// standing in an opening it does not fill leaves the opening as the file draws it. The same bytes
// in every run.
TEST(IfcConvertProgram, CutsWallsWhereWindowsWithoutOpeningsStand) {
    TempFolder work, again;
    const ProcessResult r = run_process(
        converter, converter_arguments(data("unfilled_windows.ifc"), work.file("m.obj")), work.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(without_meter(r.err).find("is not cut"), std::string::npos) << r.err;
    const std::string obj = read_file(work.file("m.obj"));
    const std::vector<ObjTriangle> tris = obj_triangles(obj);
    std::map<std::string, double> area = areas_by_guid(tris);
    // A wall 6 x 3 x 0.2 m; a hole w x h through it takes 2wh of its faces and adds its sides.
    const double whole = 2 * 6 * 3 + 2 * 6 * 0.2 + 2 * 3 * 0.2;
    const double window_hole = whole - 2 * 1.5 * 1.2 + 2 * (1.5 + 1.2) * 0.2;
    const double door_hole = whole - 2 * 0.9 * 2.1 + (0.9 + 2 * 2.1) * 0.2 - 0.9 * 0.2;
    const std::pair<const char*, double> walls[] = {
        {"3Loose0000000000WallA1", window_hole},
        {"3Loose0000000000WallB1", door_hole},
        {"3Loose0000000000WallC1", whole},
        {"3Loose0000000000WallD1", 2 * 6 * 0.9 + 2 * 6 * 0.2 + 2 * 0.9 * 0.2},
        {"3Loose0000000000WallE1", window_hole}};
    for (const auto& [wall, expected] : walls) EXPECT_NEAR(area[wall], expected, 1e-4) << wall;
    // A wall drawn by its layers alone: each layer d thick loses the window's face and gains the
    // hole's sides, the first two layers that the window stands across and the third alike.
    EXPECT_EQ(area.count("3Loose0000000000WallF1"), 0u);
    for (const auto& [layer, d] : {std::pair<const char*, double>{"3Loose000000000LayerF1", 0.1},
                                   {"3Loose000000000LayerF2", 0.06},
                                   {"3Loose000000000LayerF3", 0.04}})
        EXPECT_NEAR(area[layer], 2 * 6 * 3 + 2 * 6 * d + 2 * 3 * d - 2 * 1.5 * 1.2 + 2 * (1.5 + 1.2) * d,
                    1e-4)
            << layer;
    for (const auto& [filling, host] :
         {std::pair<const char*, const char*>{"3Loose0000000000WindA1", "3Loose0000000000WallA1"},
          {"3Loose00000000000Door1", "3Loose0000000000WallB1"},
          {"3Loose0000000000WindF1", "3Loose000000000LayerF1"},
          {"3Loose0000000000WindF1", "3Loose000000000LayerF2"}}) {
        const auto fill = triangles_of(tris, filling);
        ASSERT_FALSE(fill.empty()) << filling;
        EXPECT_EQ(solids::filling_points_in_host(fill, triangles_of(tris, host)), 0) << filling;
    }
    ASSERT_EQ(run_process(converter, converter_arguments(data("unfilled_windows.ifc"), again.file("m.obj")),
                          again.path())
                  .exit_code,
              0);
    EXPECT_TRUE(read_file(again.file("m.obj")) == obj);
    EXPECT_TRUE(read_file(again.file("m.mtl")) == read_file(work.file("m.mtl")));
}

// A roof drawn as a single surface is cut by its openings as a solid roof is: the skylight's pane
// lies in a hole of the roof and of the ceiling under it, the rest of the sheet stays both.
TEST(IfcConvertProgram, CutsTheOpeningsOfARoofOfOneSurface) {
    TempFolder work;
    const ProcessResult r = run_process(
        converter, converter_arguments(data("sheet_roof_skylight.ifc"), work.file("m.obj")), work.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(without_meter(r.err).find("is not cut"), std::string::npos) << r.err;
    const std::vector<ObjTriangle> tris = obj_triangles(read_file(work.file("m.obj")));
    // The sheet of 4 x 4 m, less the upright opening of 1 m2 in plan where it crosses the slope,
    // written as roof and as ceiling.
    EXPECT_NEAR(areas_by_guid(tris)["3SkyLt0000000000Roof01"], 2 * (16 - 1 / std::cos(M_PI / 6)), 1e-4);
    for (const auto& [x, y, roof] : {std::tuple<double, double, bool>{2, 1.732051, false},
                                     {2.4, 2.1, false},
                                     {0.5, 1.732051, true},
                                     {3.5, 0.5, true}}) {
        const auto hits = vertical_hits(tris, x, y);
        const auto on_roof = std::count_if(
            hits.begin(), hits.end(), [](const auto& h) { return h.second.rfind("Sheet roof:", 0) == 0; });
        EXPECT_EQ(on_roof, roof ? 2 : 0) << x << " " << y;
    }
}

// The reveal of a skylight cut through a roof 30 cm thick (a ROOF slab, an IfcRoof drawn by its
// own body) is a wall, as the reveal of a window in a wall is, not roof: the light well is not as
// dark as a roof. The roof's top stays roof, its underside ceiling and its outer edges roof. The
// same bytes in every run.
TEST(IfcConvertProgram, GivesTheRevealsOfOpeningsInARoofTheSurfaceOfWalls) {
    TempFolder work, again;
    const ProcessResult r = run_process(
        converter, converter_arguments(data("roof_skylight_reveals.ifc"), work.file("m.obj")), work.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(without_meter(r.err).find("is not cut"), std::string::npos) << r.err;
    const std::string obj = read_file(work.file("m.obj")), mtl = read_file(work.file("m.mtl"));
    const std::map<std::string, std::string> entries = mtl_entries(mtl);
    const auto kind_of = [&](const std::string& material) {
        const std::string& text = entries.at(material);
        const std::size_t at = text.find("reflectance design ");
        return at == std::string::npos ? std::string() : text.substr(at + 19, text.find('\n', at) - at - 19);
    };
    std::map<std::pair<std::string, std::string>, double> area;  // by GlobalId and kind
    for (const ObjTriangle& t : obj_triangles(obj)) {
        const std::string kind = kind_of(t.material);
        const std::string guid = t.material.substr(t.material.rfind(':') + 1, 22);
        area[{guid, kind}] += solids::area({{t.p[0], t.p[1], t.p[2]}});
        if (kind != "wall") continue;
        // On the opening's sides, 1 x 1 m around the middle of the roof at (2, 2) or (8, 2).
        const double cx = guid == "3Reveal000000000Slab01" ? 2 : 8;
        for (const auto& p : t.p) {
            EXPECT_NEAR(std::max(std::fabs(p[0] - cx), std::fabs(p[1] - 2)), 0.5, 1e-9) << guid;
            EXPECT_TRUE(p[2] > 3 - 1e-9 && p[2] < 3.3 + 1e-9) << guid;
        }
    }
    for (const char* guid : {"3Reveal000000000Slab01", "3Reveal000000000Roof01"}) {
        EXPECT_NEAR((area[{guid, "roof"}]), 16 - 1 + 4 * 4 * 0.3, 1e-6) << guid;  // top, outer edges
        EXPECT_NEAR((area[{guid, "ceiling"}]), 16 - 1, 1e-6) << guid;
        EXPECT_NEAR((area[{guid, "wall"}]), 4 * 1 * 0.3, 1e-6) << guid;
    }
    EXPECT_EQ(area.size(), 6u);
    ASSERT_EQ(
        run_process(converter, converter_arguments(data("roof_skylight_reveals.ifc"), again.file("m.obj")),
                    again.path())
            .exit_code,
        0);
    EXPECT_TRUE(read_file(again.file("m.obj")) == obj);
    EXPECT_TRUE(read_file(again.file("m.mtl")) == mtl);
}

// A model of which nothing can be drawn is no success: the converter says why and writes nothing.
TEST(IfcConvertProgram, FailsWhenNothingCanBeDrawn) {
    TempFolder work;
    const ProcessResult r =
        run_process(converter, converter_arguments(data("grid_only.ifc"), work.file("g.obj")), work.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("placed on a grid (IfcGridPlacement)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Error loading file: no product of the model could be drawn"), std::string::npos)
        << r.err;
    EXPECT_TRUE(work.entries().empty());
}

// Booleans (openings cut, clippings): the same bytes from a run under an address-space limit (as
// containers and CI jobs set) and an allocator that hands out other addresses.
TEST(IfcConvertProgram, WritesTheSameBytesWhateverTheAddresses) {
    const std::map<std::string, std::string> other_addresses = {
        {"GLIBC_TUNABLES", "glibc.malloc.tcache_count=0:glibc.malloc.mmap_threshold=4096"},
        {"MALLOC_PERTURB_", "165"}};
    if (!file_exists("/usr/bin/prlimit")) GTEST_SKIP() << "prlimit is not installed";
    for (const char* name : {"wall_openings.ifc", "geometry.ifc"}) {
        TempFolder a, b;
        ASSERT_EQ(
            run_process(converter, converter_arguments(data(name), a.file("m.obj")), a.path()).exit_code, 0);
        std::vector<std::string> limited = {"--as=16000000000", "--", converter};
        for (const std::string& item : converter_arguments(data(name), b.file("m.obj")))
            limited.push_back(item);
        if (address_sanitizer) limited.erase(limited.begin(), limited.begin() + 3);
        ASSERT_EQ(run_process(address_sanitizer ? converter : "/usr/bin/prlimit", limited, b.path(),
                              other_addresses)
                      .exit_code,
                  0);
        EXPECT_TRUE(read_file(a.file("m.obj")) == read_file(b.file("m.obj"))) << name;
        EXPECT_TRUE(read_file(a.file("m.mtl")) == read_file(b.file("m.mtl"))) << name;
    }
}

// Openings flush with both faces of their wall and a door on its foot are the borderline cuts
// (with faces 14 micrometres beyond the wall's, runs at other addresses wrote other files):
// twenty runs of each, every process at the addresses the system gives it, write one OBJ and MTL.
TEST(IfcConvertProgram, CutsFlushOpeningsTheSameInEveryRun) {
    std::ifstream aslr("/proc/sys/kernel/randomize_va_space");
    int randomised = 0;
    if (!(aslr >> randomised) || randomised == 0 || (personality(0xffffffff) & ADDR_NO_RANDOMIZE))
        GTEST_SKIP() << "address-space randomisation is off here";
    for (const char* name : {"flush_openings.ifc", "near_flush_openings.ifc"}) {
        std::set<std::string> outputs;
        for (int run = 0; run < 20; ++run) {
            TempFolder work;
            const auto r =
                run_process(converter, converter_arguments(data(name), work.file("m.obj")), work.path());
            ASSERT_EQ(r.exit_code, 0) << r.err;
            EXPECT_EQ(r.err.find("is not cut"), std::string::npos) << r.err;
            outputs.insert(read_file(work.file("m.obj")) + '\n' + read_file(work.file("m.mtl")));
        }
        EXPECT_EQ(outputs.size(), 1u) << name;
    }
}

TEST(IfcConvertProgram, RefusesFilesItCannotReadWithItsReason) {
    TempFolder work;
    const std::string wall = read_file(data("wall_ifc4_metre.ifc"));
    const std::string cut = wall.substr(0, wall.size() * 2 / 3);
    write_file(work.file("cut.ifc"), cut);
    std::mt19937 random(73);
    std::string noise(10000, '\0');
    for (char& ch : noise) ch = static_cast<char>(random());
    noise[0] = '#';  // not a blank, so that the damage is on the first line
    write_file(work.file("noise.ifc"), noise);
    write_file(
        work.file("header_only.ifc"),
        "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n");
    // IFC++ takes a comment out to its close, inside strings too: one never closed is refused.
    std::string open_comment = wall;
    open_comment.insert(open_comment.find("DATA;\n") + 6, "\n\n/* never closed\n");
    write_file(work.file("open_comment.ifc"), open_comment);
    const std::string comment_line =
        std::to_string(4 + std::count(wall.begin(), wall.begin() + wall.find("DATA;\n"), '\n'));
    const std::string cut_line = std::to_string(1 + std::count(cut.begin(), cut.end(), '\n'));
    const std::pair<std::string, std::string> cases[] = {
        {work.file("missing.ifc"), "Error loading file: Can't open file\n"},
        {work.file("cut.ifc"), "Error loading file: File internal error (line " + cut_line +
                                   ": the file breaks off before its closing END-ISO-10303-21;)\n"},
        {work.file("noise.ifc"),
         "Error loading file: File internal error (line 1: the file does not begin with ISO-10303-21;)\n"},
        {work.file("open_comment.ifc"), "Error loading file: File internal error (line " + comment_line +
                                            ": a comment opens here and is never closed)\n"},
        {work.file("header_only.ifc"),
         "Error loading file: File internal error (the file holds no instances)\n"},
        {data("schema_ifc4x3.ifc"),
         "Error loading file: Unsupported file version (IFC4X3); IFC2X3 and IFC4 files can be read\n"},
    };
    for (const auto& [input, reason] : cases) {
        TempFolder out;
        const ProcessResult r =
            run_process(converter, converter_arguments(input, out.file("o.obj")), out.path());
        EXPECT_EQ(r.exit_code, 1) << input;
        EXPECT_EQ(without_meter(r.err), reason) << input;
        EXPECT_TRUE(out.entries().empty()) << input;
    }
}

// The main program with the real converter in its folder.
class ObrantIfcImport : public ::testing::Test {
protected:
    ProcessResult import(const std::string& input, const std::string& output) {
        return run_process(std::string(SOLMERE_BIN_DIR) + "/obrant", {"-import", input, output}, home.path(),
                           {{"HOME", home.path()},
                            {"XDG_CONFIG_HOME", home.file(".config")},
                            {"QT_QPA_PLATFORM", "offscreen"}});
    }
    TempFolder home;
};

TEST_F(ObrantIfcImport, ImportsAnIfcWallAsMetresThroughTheConverter) {
    const std::string input = home.file("wall.ifc"), output = home.file("out.obj");
    write_file(input, read_file(data("wall_ifc4_metre.ifc")));
    const ProcessResult r = import(input, output);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Obj o = parse_obj(read_file(output));
    EXPECT_EQ(o.groups, std::vector<std::string>{"Wall A:2O2Fr$t4X7Zf8NOew3FLOH"});

    // The output is in metres and says so: the main window applies no scale to it.
    EXPECT_TRUE(obj_states_metres(QString::fromStdString(output)));
    imported_model model;
    ASSERT_TRUE(model.import_obj(QString::fromStdString(output)));
    float centre[3], size[3];
    model.get_bounds(centre, size);
    EXPECT_NEAR(centre[0] - size[0] / 2, 8.0f, 1e-4);
    EXPECT_NEAR(centre[0] + size[0] / 2, 12.0f, 1e-4);
    EXPECT_NEAR(size[1], 0.2f, 1e-5);
    EXPECT_NEAR(size[2], 3.0f, 1e-4);
}

// Metres, the material file beside the output under its name, and the converter's remarks on the
// error output.
TEST_F(ObrantIfcImport, WritesMetresAndMaterialsAndTellsWhatCouldNotBeCut) {
    const std::string input = home.file("walls.ifc"), output = home.file("Walls out.obj");
    write_file(input, read_file(data("wall_openings.ifc")));
    const ProcessResult r = import(input, output);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("The model was imported with these remarks:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("is not cut into IfcWall \"Wall C\""), std::string::npos) << r.err;
    const std::string obj = read_file(output);
    EXPECT_NE(obj.find("\nmtllib Walls_out.mtl\n"), std::string::npos);
    EXPECT_NE(read_file(home.file("Walls_out.mtl"))
                  .find("newmtl Window B:3Wind00000000000000B01 glass\nKd 0.600000 "
                        "0.800000 0.900000\nd 0.300000\n"),
              std::string::npos);
    imported_model model;
    ASSERT_TRUE(model.import_obj(QString::fromStdString(output)));
    float centre[3], size[3];
    model.get_bounds(centre, size);
    EXPECT_NEAR(size[2], 3.0f, 1e-5);  // metres
    int glass = 0;
    for (const imported_material& m : model.materials()) {
        if (m.kind != glass_surface) continue;
        ++glass;
        // The pane's transparency; the plate, glass by its material's name, the default glass.
        const float expected = m.name == "Window B:3Wind00000000000000B01 glass" ? 0.7f : 0.79f;
        EXPECT_FLOAT_EQ(m.transmittance[0], expected) << m.name;
    }
    EXPECT_EQ(glass, 2);
}

// An output link to a file elsewhere: the OBJ is written where the link leads, and its materials
// beside it.
TEST_F(ObrantIfcImport, PutsTheMaterialsBesideTheObjALinkLeadsTo) {
    const std::string input = home.file("walls.ifc");
    write_file(input, read_file(data("wall_openings.ifc")));
    TempFolder elsewhere;
    write_file(elsewhere.file("real model.obj"), "old");
    std::filesystem::create_symlink(elsewhere.file("real model.obj"), home.file("link.obj"));
    const ProcessResult r = import(input, home.file("link.obj"));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_symlink(home.file("link.obj")));
    EXPECT_NE(read_file(elsewhere.file("real model.obj")).find("\nmtllib real_model.mtl\n"),
              std::string::npos);
    EXPECT_TRUE(file_exists(elsewhere.file("real_model.mtl")));
    EXPECT_FALSE(file_exists(home.file("link.mtl")));
}

TEST_F(ObrantIfcImport, ReportsAnUnreadableIfcFile) {
    const std::string input = home.file("broken.ifc"), output = home.file("out.obj");
    write_file(input, "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n#1=IFCWALL(");
    const ProcessResult r = import(input, output);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("Could not import model:"), std::string::npos) << r.err;
    const std::string reason =
        "Error loading file: File internal error (line 6: the file breaks off before its closing "
        "END-ISO-10303-21;)";
    EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(output));

    // The main window's import path tells the user the converter's reason and code.
    QStringList shown;
    set_program_folder(QString::fromStdString(SOLMERE_BIN_DIR));
    set_message_hook([&](message_kind, const QString&, const QString& text, void*) { shown << text; });
    {
        model_import job(QString::fromStdString(input), true);
        EXPECT_FALSE(job.succeeded());
    }
    set_message_hook(nullptr);
    set_program_folder(QString());
    EXPECT_EQ(shown, QStringList{QStringLiteral("Could not import \"%1\": its converter ifcconvert could not "
                                                "convert it.\n")
                                     .arg(QString::fromStdString(input)) +
                                 QString::fromStdString(reason)});
}

// An output name with a blank and a line break: the material file is named with underscores and
// the OBJ's mtllib line stays one line naming it; through a link to a file elsewhere both go
// where the link leads.
TEST(IfcConvertProgram, NamesItsMaterialFileSafelyBesideTheObjItWrites) {
    TempFolder work;
    const std::string odd = work.file("Haus\nneu 2.obj");
    const ProcessResult r =
        run_process(converter, converter_arguments(data("wall_openings.ifc"), odd), work.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(read_file(odd).find("\nmtllib Haus_neu_2.mtl\n"), std::string::npos);
    EXPECT_TRUE(file_exists(work.file("Haus_neu_2.mtl")));

    TempFolder elsewhere;
    write_file(elsewhere.file("real.obj"), "old");
    std::filesystem::create_symlink(elsewhere.file("real.obj"), work.file("link.obj"));
    const ProcessResult l = run_process(
        converter, converter_arguments(data("wall_openings.ifc"), work.file("link.obj")), work.path());
    ASSERT_EQ(l.exit_code, 0) << l.err;
    EXPECT_TRUE(std::filesystem::is_symlink(work.file("link.obj")));
    EXPECT_NE(read_file(elsewhere.file("real.obj")).find("\nmtllib real.mtl\n"), std::string::npos);
    EXPECT_TRUE(file_exists(elsewhere.file("real.mtl")));
    EXPECT_FALSE(file_exists(work.file("link.mtl")));
}

// A file of cases the converter leaves out, each named with the element and the reason in words:
// Booleans nested 80 deep, an instance that refers to a number beyond 32 bits, mapped items ten
// deep of eight each (a thousand million boxes from a few kilobytes, refused before anything is
// built); the site is ground.
TEST(IfcConvertProgram, NamesWhatItLeavesOutAndWhy) {
    std::ostringstream f;
    f << "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','',(''),(''),'','','');\n"
         "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n"
         "#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9M',$,'P',$,$,$,$,(#20),#10);\n#10=IFCUNITASSIGNMENT((#11));\n"
         "#11=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n"
         "#20=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#21,$);\n#21=IFCAXIS2PLACEMENT3D(#22,$,$);"
         "\n"
         "#22=IFCCARTESIANPOINT((0.,0.,0.));\n#23=IFCDIRECTION((0.,0.,1.));\n"
         "#24=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,1.,1.);\n#25=IFCEXTRUDEDAREASOLID(#24,#21,#23,1.);\n"
         "#26=IFCLOCALPLACEMENT($,#21);\n";
    // Booleans nested 80 deep.
    for (int i = 0; i < 80; ++i)
        f << "#" << 1000 + i << "=IFCBOOLEANRESULT(.UNION.," << (i ? "#" + std::to_string(999 + i) : "#25")
          << ",#25);\n";
    f << "#30=IFCSHAPEREPRESENTATION(#20,'Body','CSG',(#1079));\n#31=IFCPRODUCTDEFINITIONSHAPE($,$,(#30));\n"
         "#32=IFCWALL('3Deep00000000000000001',$,'Deep',$,$,#26,#31,$,$);\n";
    // A reference beyond 32 bits.
    f << "#40=IFCSHAPEREPRESENTATION(#20,'Body','SweptSolid',(#25,#99999999999));\n"
         "#41=IFCPRODUCTDEFINITIONSHAPE($,$,(#40));\n"
         "#42=IFCWALL('3Far000000000000000001',$,'Far',$,$,#26,#41,$,$);\n";
    // Mapped items ten deep, eight each.
    f << "#2000=IFCSHAPEREPRESENTATION(#20,'Body','SweptSolid',(#25));\n";
    for (int level = 1; level <= 10; ++level) {
        const int map = 2000 + 20 * level, rep = map + 1;
        f << "#" << map << "=IFCREPRESENTATIONMAP(#21,#" << (level == 1 ? 2000 : map - 19) << ");\n";
        f << "#" << rep << "=IFCSHAPEREPRESENTATION(#20,'Body','MappedRepresentation',(";
        for (int k = 0; k < 8; ++k) f << (k ? "," : "") << "#" << rep + 1 + k;
        f << "));\n";
        for (int k = 0; k < 8; ++k) f << "#" << rep + 1 + k << "=IFCMAPPEDITEM(#" << map << ",#2500);\n";
    }
    f << "#2500=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#22,$,$);\n"
         "#50=IFCPRODUCTDEFINITIONSHAPE($,$,(#2201));\n"
         "#51=IFCBUILDINGELEMENTPROXY('3Many00000000000000001',$,'Many',$,$,#26,#50,$,$);\n";
    // A site, and a sound wall.
    f << "#60=IFCSHAPEREPRESENTATION(#20,'Body','SweptSolid',(#25));\n#61=IFCPRODUCTDEFINITIONSHAPE($,$,(#60)"
         ");\n"
         "#62=IFCSITE('3Site00000000000000001',$,'Site',$,$,#26,#61,$,.ELEMENT.,$,$,$,$,$);\n"
         "ENDSEC;\nEND-ISO-10303-21;\n";
    TempFolder work;
    write_file(work.file("cases.ifc"), f.str());
    const ProcessResult r =
        run_process(converter, converter_arguments(work.file("cases.ifc"), work.file("c.obj")), work.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string err = without_meter(r.err);
    EXPECT_NE(err.find("Warning: Damaged, left out: line "), std::string::npos) << err;
    EXPECT_NE(err.find(": #40 refers to an instance numbered beyond 2147483647 and is left out"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("IfcWall \"Deep\" (GlobalId 3Deep00000000000000001) is left out, item #1079 "
                       "(IfcBooleanResult, line "),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("): its geometry nests more than 64 instances deep"), std::string::npos) << err;
    EXPECT_EQ(err.find("damaged"), std::string::npos) << err;  // deep nesting is no damage
    EXPECT_NE(err.find("IfcBuildingElementProxy \"Many\" (GlobalId 3Many00000000000000001) is left out: its "
                       "mapped items (IfcMappedItem) within mapped items expand to more than 200000 items"),
              std::string::npos)
        << err;
    const std::map<std::string, std::string> mtl = mtl_entries(read_file(work.file("c.mtl")));
    ASSERT_TRUE(mtl.count("Site:3Site00000000000000001")) << read_file(work.file("c.mtl"));
    EXPECT_EQ(mtl.at("Site:3Site00000000000000001"),
              "Kd 0.200000 0.200000 0.200000\nreflectance design ground\n");
}

// A running import ended by SIGTERM or SIGINT: the program ends its converter and removes its
// temporary folder before it ends by the signal. A copy of the program beside a stand-in
// converter that waits, with its temporary files in a folder of the test's own.
TEST(ObrantIfcImportStopped, EndsItsConverterAndRemovesItsTemporaryFolder) {
    for (const int sig : {SIGTERM, SIGINT}) {
        TempFolder programs, tmp, home;
        std::filesystem::copy_file(std::string(SOLMERE_BIN_DIR) + "/obrant", programs.file("obrant"));
        const std::string pid_file = home.file("converter.pid");
        write_file(programs.file("ifcconvert"), "#!/bin/sh\necho $$ > '" + pid_file + "'\nexec sleep 60\n");
        std::filesystem::permissions(programs.file("ifcconvert"), std::filesystem::perms::owner_all);
        std::filesystem::permissions(programs.file("obrant"), std::filesystem::perms::owner_all);
        write_file(home.file("model.ifc"), read_file(data("wall_ifc4_metre.ifc")));

        std::vector<std::string> env = {"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.file(".config"),
                                        "QT_QPA_PLATFORM=offscreen", "TMPDIR=" + tmp.path()};
        std::vector<std::string> args = {programs.file("obrant"), "-import", home.file("model.ifc"),
                                         home.file("out.obj")};
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t program = 0;
        ASSERT_EQ(posix_spawn(&program, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        // Mid-run: once the converter has started.
        pid_t converter_pid = 0;
        for (int i = 0; i < 600 && converter_pid == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::string text = file_exists(pid_file) ? read_file(pid_file) : std::string();
            if (!text.empty() && text.back() == '\n') converter_pid = std::atoi(text.c_str());
        }
        ASSERT_GT(converter_pid, 0);
        EXPECT_FALSE(tmp.entries().empty());  // the import's private folder
        ASSERT_EQ(kill(program, sig), 0);
        int status = 0;
        ASSERT_EQ(waitpid(program, &status, 0), program);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_NE(kill(converter_pid, 0), 0);  // ended and reaped by the program
        EXPECT_TRUE(tmp.entries().empty());
        EXPECT_FALSE(file_exists(home.file("out.obj")));
    }
}

}  // namespace

// The import with stand-in converters: what a converter says on its error output reaches the
// user, bounded, and its output's unit decides the scale.
class ConverterSays : public ::testing::Test {
protected:
    void SetUp() override {
        set_program_folder(QString::fromStdString(programs.path()));
        set_message_hook([this](message_kind kind, const QString&, const QString& text, void*) {
            kinds.push_back(kind);
            shown << text;
        });
    }
    void TearDown() override {
        set_message_hook(nullptr);
        set_program_folder(QString());
    }
    // An "ifcconvert" that runs the shell lines with the output path in $out.
    void converter(const std::string& body) {
        const std::string path = programs.file("ifcconvert");
        write_file(path, "#!/bin/sh\nout=$(printf '%s' \"$4\" | base64 -d | cut -d' ' -f2-)\n" + body + "\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        write_file(input, "ISO-10303-21;\n");
    }
    TempFolder programs, files;
    const std::string input = files.file("model.ifc");
    QStringList shown;
    std::vector<message_kind> kinds;
};

TEST_F(ConverterSays, ItsReasonWithAFailure) {
    converter(
        "echo 'Error loading file: Unsupported file version (IFC4X3); IFC2X3 and IFC4 files can be read' "
        ">&2\n"
        "exit 1");
    model_import job(QString::fromStdString(input), true);
    EXPECT_FALSE(job.succeeded());
    EXPECT_EQ(shown, QStringList{QStringLiteral("Could not import \"%1\": its converter ifcconvert could not "
                                                "convert it.\nError loading file: Unsupported file version "
                                                "(IFC4X3); IFC2X3 and IFC4 files can be read")
                                     .arg(QString::fromStdString(input))});
    EXPECT_EQ(kinds, std::vector<message_kind>{message_kind::critical});
}

TEST_F(ConverterSays, ItsWarningsAfterASuccess) {
    converter(
        "printf '\\n## Units: metres\\nv 0 0 0\\n' > \"$out\"\n"
        "echo 'Warning: Opening \"O\" (GlobalId x) is not cut into IfcWall \"W\" (GlobalId y): why.' >&2");
    model_import job(QString::fromStdString(input), true);
    EXPECT_TRUE(job.succeeded());
    EXPECT_EQ(job.scale_to_metres(), 1.0f);
    EXPECT_EQ(shown,
              QStringList{QStringLiteral("The model was imported with these remarks:\nOpening \"O\" "
                                         "(GlobalId x) is not cut into IfcWall \"W\" (GlobalId y): why.")});
    EXPECT_EQ(kinds, std::vector<message_kind>{message_kind::warning});
}

// The progress meter's lines never count as remarks; once a conversion has run a few seconds they
// go to the progress hook (which -import prints), a line every tenth of the way.
TEST_F(ConverterSays, ItsProgressApartFromItsRemarks) {
    converter(
        "printf '\\n## Units: metres\\nv 0 0 0\\n' > \"$out\"\n"
        "echo '------- Started Loading IFC file' >&2; echo 'Meter Limit: 100' >&2; echo 'Progress: 5.00%' "
        ">&2\n"
        "sleep 4\n"
        "echo '------- Started Vectorizing' >&2; echo 'Progress: 12.00%' >&2; echo 'Progress: 15.00%' >&2\n"
        "echo 'Progress: 31.50%' >&2; echo '------- Stopped' >&2\n"
        "echo 'Warning: a remark' >&2");
    std::vector<std::pair<QString, int>> told;
    set_converter_progress([&](const QString& step, int percent) { told.emplace_back(step, percent); });
    model_import job(QString::fromStdString(input), true);
    set_converter_progress(nullptr);
    EXPECT_TRUE(job.succeeded());
    EXPECT_EQ(shown, QStringList{QStringLiteral("The model was imported with these remarks:\na remark")});
    EXPECT_EQ(told, (std::vector<std::pair<QString, int>>{{QStringLiteral("Vectorizing"), 12},
                                                          {QStringLiteral("Vectorizing"), 31}}));
}

// What an older converter wrote has no unit line: millimetres, as the main window has always
// scaled them.
TEST_F(ConverterSays, NoUnitLineMeansMillimetres) {
    converter("printf 'v 0 0 0\\nv 1000 0 0\\n' > \"$out\"");
    model_import job(QString::fromStdString(input), true);
    ASSERT_TRUE(job.succeeded());
    EXPECT_EQ(job.scale_to_metres(), 0.001f);
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(ConverterSays, NoMoreThanAScreenful) {
    converter(
        "i=0; while [ $i -lt 20000 ]; do echo \"Warning: line $i of a talkative converter\" >&2; i=$((i+1)); "
        "done\n"
        "exit 1");
    model_import job(QString::fromStdString(input), true);
    ASSERT_EQ(shown.size(), 1);
    const QStringList lines = shown[0].split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), 1 + 25 + 1);  // the failure, 25 lines, "..."
    EXPECT_EQ(lines[1], QStringLiteral("line 0 of a talkative converter"));
    EXPECT_EQ(lines[26], QStringLiteral("..."));
}
