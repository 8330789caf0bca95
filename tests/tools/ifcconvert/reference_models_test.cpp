// Two real architects' models (tests/data/ifc: the KIT FZK-Haus in IFC4 and the Duplex Apartment
// in IFC2X3) through the ifcconvert program and the main program's import, against the yardsticks
// of an independent IFC geometry engine: summed triangle areas per product type, both faces of
// thin items counted, every opening cut; the glazed part the faces of transparent surface styles
// (and, in the Duplex, the panes of its two skylights, which state no style or material: two
// closed panes of 1.0672 x 1.1192 x 0.0064 m, 4.83 m2).

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "io/imported_model.h"
#include "io/model_import.h"
#include "process.h"
#include "solids.h"
#include "solmere_test_paths.h"

namespace {

using solids::Triangle;

struct TypeYardstick {
    const char* type;
    int products;
    double area, glazed;
};

struct Yardstick {
    const char* file;
    int products;
    double area;
    solids::Point lo, hi;
    std::vector<TypeYardstick> types;
    int fillings;  // windows and doors in openings of their hosts (or of the hosts' parts)
};

const Yardstick yardsticks[] = {
    {"fzk_haus_ifc4.ifc",
     83,
     2051.27,
     {-3, -3, -1},
     {15, 13, 6.318},
     {{"IFCWINDOW", 11, 71.58, 34.06}, {"IFCWALLSTANDARDCASE", 13, 492.56, 0}, {"IFCSLAB", 4, 807.63, 0}},
     16},
    {"duplex_ifc2x3.ifc",
     215,
     4578.51,
     {-0.242, -22.183, -1.55},
     {9.041, 4.383, 6.635},
     {{"IFCWINDOW", 24, 268.59, 114.40 + 4.83},
      {"IFCWALLSTANDARDCASE", 56, 1442.69, 0},
      {"IFCSLAB", 21, 1420.30, 0}},
     38},
};

std::string data(const std::string& name) {
    return std::string(SOLMERE_TEST_DATA_DIR) + "/ifc/" + name;
}

// The instances of the file that matter here: products by GlobalId, and the relations of
// openings.
struct IfcIndex {
    std::map<std::string, std::string> type_of_guid;
    std::map<int, std::string> guid_of;
    std::vector<std::pair<int, int>> voids;  // host, opening
    std::vector<std::pair<int, int>> fills;  // opening, filling
    std::map<int, std::vector<int>> parts;   // whole, parts
};

// One instance of the file: its number, type and arguments (the files hold one per line).
struct Instance {
    int id = 0;
    std::string type, args;
};

std::vector<Instance> instances(const std::string& text) {
    std::vector<Instance> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t eq = line.find('='), open = line.find('(');
        if (line.empty() || line[0] != '#' || eq == std::string::npos || open == std::string::npos ||
            open < eq)
            continue;
        Instance i;
        i.id = std::stoi(line.substr(1, eq - 1));
        std::size_t t = eq + 1;
        while (t < open && line[t] == ' ') ++t;
        i.type = line.substr(t, open - t);
        const std::size_t close = line.rfind(')');
        i.args = line.substr(
            open + 1, close == std::string::npos || close < open ? std::string::npos : close - open - 1);
        out.push_back(std::move(i));
    }
    return out;
}

std::vector<int> references(const std::string& args) {
    std::vector<int> out;
    for (std::size_t i = 0; i < args.size(); ++i)
        if (args[i] == '#' && i + 1 < args.size() && std::isdigit(static_cast<unsigned char>(args[i + 1])))
            out.push_back(std::atoi(args.c_str() + i + 1));
    return out;
}

IfcIndex index_ifc(const std::string& text) {
    IfcIndex ix;
    for (const Instance& i : instances(text)) {
        if (i.args.size() > 24 && i.args[0] == '\'' && i.args[23] == '\'') {
            ix.type_of_guid[i.args.substr(1, 22)] = i.type;
            ix.guid_of[i.id] = i.args.substr(1, 22);
        }
        const std::vector<int> r = references(i.args);
        if (i.type == "IFCRELVOIDSELEMENT" && r.size() >= 2) ix.voids.emplace_back(r[r.size() - 2], r.back());
        if (i.type == "IFCRELFILLSELEMENT" && r.size() >= 2) ix.fills.emplace_back(r[r.size() - 2], r.back());
        if (i.type == "IFCRELAGGREGATES" && r.size() >= 3) ix.parts[r[1]].assign(r.begin() + 2, r.end());
    }
    return ix;
}

// The file with its site, and so every product placed relative to it, moved by (dx, dy).
std::string moved_by_its_site(const std::string& text, double dx, double dy) {
    const std::vector<Instance> all = instances(text);
    std::map<int, const Instance*> by_id;
    for (const Instance& i : all) by_id[i.id] = &i;
    int site_placement = 0;
    for (const Instance& i : all)
        if (i.type == "IFCSITE") site_placement = references(i.args).at(1);  // after the owner history
    const Instance* local = by_id.at(site_placement);
    const Instance* axis = by_id.at(references(local->args).back());
    const int point = references(axis->args).front();
    // The axis placement gets a location of its own: its point may serve other placements.
    const std::string old_line = "#" + std::to_string(axis->id);
    std::string out = text;
    const std::size_t at =
        out.find(old_line + "=") != std::string::npos ? out.find(old_line + "=") : out.find(old_line + " =");
    const std::size_t ref = out.find("#" + std::to_string(point), out.find('(', at));
    out.replace(ref, std::to_string(point).size() + 1, "#9999999");
    char moved[128];
    std::snprintf(moved, sizeof moved, "#9999999=IFCCARTESIANPOINT((%.1f,%.1f,0.));\n", dx, dy);
    out.insert(out.rfind("ENDSEC;"), moved);
    return out;
}

// A group's label is "<Name or type>:<GlobalId>", possibly followed by " glass" or a style.
std::string guid_of_label(const std::string& label) {
    const std::size_t colon = label.rfind(':');
    return colon == std::string::npos ? std::string() : label.substr(colon + 1, 22);
}

// An imported model's triangles per product, and the glazed area of each.
struct Imported {
    imported_model model;
    std::map<std::string, std::vector<Triangle>> triangles;  // by GlobalId
    std::map<std::string, double> glazed;
    std::string obj, mtl;  // the converter's files as written
};

void import(const std::string& obj_path, Imported& out) {
    ASSERT_TRUE(obj_states_metres(QString::fromStdString(obj_path)));
    ASSERT_TRUE(out.model.import_obj(QString::fromStdString(obj_path)));
    const double* offset = out.model.offset();
    for (std::size_t i = 0; i < out.model.materials().size(); ++i) {
        const imported_material& m = out.model.materials()[i];
        const std::string guid = guid_of_label(m.name);
        const auto& tris = out.model.meshes()[i].triangles;
        std::vector<Triangle>& into = out.triangles[guid];
        for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
            Triangle tri;
            for (int k = 0; k < 3; ++k) {
                const vornVector& p = tris[t + static_cast<std::size_t>(k)];
                tri[k] = {p.x + offset[0], p.y + offset[1], p.z + offset[2]};
            }
            into.push_back(tri);
            if (m.kind == glass_surface) out.glazed[guid] += solids::area({tri});
        }
    }
}

// Runs the converter as the main program does.
std::string convert(const std::string& input, const std::string& output,
                    const std::map<std::string, std::string>& environment = {}) {
    std::vector<std::string> args;
    for (const QString& a :
         ifc_converter_arguments(QString::fromStdString(input), QString::fromStdString(output)))
        args.push_back(a.toStdString());
    // With other addresses, under an address-space limit too (as containers and CI jobs set).
    const std::string program = std::string(SOLMERE_BIN_DIR) + "/ifcconvert";
    if (!environment.empty() && !address_sanitizer && file_exists("/usr/bin/prlimit")) {
        args.insert(args.begin(), {"--as=16000000000", "--", program});
        const ProcessResult r = run_process("/usr/bin/prlimit", args, "", environment);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return r.err;
    }
    const ProcessResult r = run_process(program, args, "", environment);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.err;
}

// The remarks of a conversion but the one on design reflectances (neither file states any), without
// the progress meter's lines.
// The lines of a text, without their line ends.
std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string other_remarks(const std::string& err) {
    std::string out;
    for (const std::string& line : text_lines(err)) {
        const bool meter = line.rfind("------- ", 0) == 0 || line.rfind("Meter Limit: ", 0) == 0 ||
                           line.rfind("Progress: ", 0) == 0;
        if (!meter && line.find("surfaces state no reflectance and take design values") == std::string::npos)
            out += line + "\n";
    }
    return out;
}

// Each model converted and imported once for all the tests.
const Imported& converted(const std::string& name) {
    static TempFolder folder;
    static std::map<std::string, std::unique_ptr<Imported>> done;
    auto& slot = done[name];
    if (!slot) {
        slot = std::make_unique<Imported>();
        const std::string obj = folder.file(name + ".obj");
        // No other remarks: every opening cut, every item drawn.
        EXPECT_EQ(other_remarks(convert(data(name), obj)), "");
        import(obj, *slot);
        slot->obj = read_file(obj);
        slot->mtl = read_file(folder.file(name + ".mtl"));
    }
    return *slot;
}

// How far the farthest corner of a lies from the nearest corner of b.
double farthest_corner(const std::vector<Triangle>& a, const std::vector<Triangle>& b) {
    // Corners of b by millimetre cell; a corner of a looks in its cell and the neighbours.
    std::map<std::array<long long, 3>, std::vector<solids::Point>> cells;
    const auto cell = [](const solids::Point& p, int k) {
        return static_cast<long long>(std::floor(p[k] * 1000));
    };
    for (const Triangle& t : b)
        for (const solids::Point& p : t) cells[{cell(p, 0), cell(p, 1), cell(p, 2)}].push_back(p);
    double worst = 0;
    for (const Triangle& t : a)
        for (const solids::Point& p : t) {
            double nearest = 1e300;
            for (long long dx = -1; dx <= 1; ++dx)
                for (long long dy = -1; dy <= 1; ++dy)
                    for (long long dz = -1; dz <= 1; ++dz) {
                        const auto it = cells.find({cell(p, 0) + dx, cell(p, 1) + dy, cell(p, 2) + dz});
                        if (it == cells.end()) continue;
                        for (const solids::Point& q : it->second)
                            nearest =
                                std::min(nearest, std::max({std::fabs(p[0] - q[0]), std::fabs(p[1] - q[1]),
                                                            std::fabs(p[2] - q[2])}));
                    }
            worst = std::max(worst, nearest);
        }
    return worst;
}

double relative(double a, double b) {
    return std::fabs(a - b) / b;
}

class ReferenceModel : public ::testing::TestWithParam<Yardstick> {};

TEST_P(ReferenceModel, HasTheYardsticksProductsAreasAndGlazing) {
    const Yardstick& y = GetParam();
    const Imported& m = converted(y.file);
    const IfcIndex ix = index_ifc(read_file(data(y.file)));
    std::map<std::string, std::set<std::string>> products;
    std::map<std::string, double> area, glazed;
    double total = 0;
    solids::Box box;
    for (const auto& [guid, tris] : m.triangles) {
        ASSERT_TRUE(ix.type_of_guid.count(guid)) << guid;
        const std::string& type = ix.type_of_guid.at(guid);
        products[type].insert(guid);
        products["all"].insert(guid);
        const double a = solids::area(tris);
        area[type] += a;
        total += a;
        if (m.glazed.count(guid)) glazed[type] += m.glazed.at(guid);
        for (const Triangle& t : tris)
            for (const solids::Point& p : t) box.add(p);
    }
    EXPECT_EQ(static_cast<int>(products["all"].size()), y.products);
    EXPECT_LT(relative(total, y.area), 0.01) << total;
    for (const TypeYardstick& t : y.types) {
        EXPECT_EQ(static_cast<int>(products[t.type].size()), t.products) << t.type;
        EXPECT_LT(relative(area[t.type], t.area), 0.01) << t.type << " " << area[t.type];
        if (t.glazed > 0) {
            EXPECT_LT(relative(glazed[t.type], t.glazed), 0.01) << t.type << " " << glazed[t.type];
        }
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(box.lo[k], y.lo[k], 0.002) << k;
        EXPECT_NEAR(box.hi[k], y.hi[k], 0.002) << k;
    }
}

// The windows and doors of the file's openings that lie inside the solid of the wall (or roof, or
// its layers) whose opening they fill, in the converted model m: none, and every filling looked at.
void expectNoFillingInItsHost(const IfcIndex& ix, const Imported& m, int fillings) {
    const auto triangles = [&](int id) {
        std::vector<Triangle> out;
        const auto guid = ix.guid_of.find(id);
        if (guid == ix.guid_of.end()) return out;
        const auto it = m.triangles.find(guid->second);
        if (it != m.triangles.end()) out = it->second;
        return out;
    };
    int checked = 0;
    for (const auto& [opening, filling] : ix.fills)
        for (const auto& [host, voided] : ix.voids) {
            if (voided != opening) continue;
            std::vector<Triangle> solid = triangles(host);
            if (const auto p = ix.parts.find(host); p != ix.parts.end())
                for (int part : p->second) {
                    const auto t = triangles(part);
                    solid.insert(solid.end(), t.begin(), t.end());
                }
            const std::vector<Triangle> fill = triangles(filling);
            ASSERT_FALSE(fill.empty()) << filling;
            ASSERT_FALSE(solid.empty()) << host;
            EXPECT_EQ(solids::filling_points_in_host(fill, solid), 0) << "#" << filling << " in #" << host;
            ++checked;
        }
    EXPECT_EQ(checked, fillings);
}

// No window or door lies inside the solid of the wall (or roof) whose opening it fills.
TEST_P(ReferenceModel, CutsEveryOpening) {
    const Yardstick& y = GetParam();
    expectNoFillingInItsHost(index_ifc(read_file(data(y.file))), converted(y.file), y.fillings);
}

// The model as exports that write no openings for their windows and doors give it: every opening
// that a window or door fills, and the filling, left out. Each window and door then cuts the wall
// (or roof slab) it stands in, about as its opening did.
TEST_P(ReferenceModel, CutsTheHostsOfWindowsAndDoorsWithoutOpenings) {
    const Yardstick& y = GetParam();
    const std::string text = read_file(data(y.file));
    const IfcIndex ix = index_ifc(text);
    std::set<int> filled;
    for (const auto& [opening, filling] : ix.fills) filled.insert(opening);
    std::string bare;
    for (const std::string& line : text_lines(text)) {
        const std::vector<Instance> one = instances(line);
        const bool left_out =
            !one.empty() &&
            (one[0].type == "IFCRELFILLSELEMENT" ||
             (one[0].type == "IFCRELVOIDSELEMENT" && filled.count(references(one[0].args).back())));
        if (!left_out) bare += line + "\n";
    }
    TempFolder work;
    write_file(work.file("bare.ifc"), bare);
    EXPECT_EQ(other_remarks(convert(work.file("bare.ifc"), work.file("bare.obj"))), "");
    Imported m;
    import(work.file("bare.obj"), m);
    expectNoFillingInItsHost(ix, m, y.fillings);
    // The walls as with their openings: the cuts as large as the openings were.
    const Imported& original = converted(y.file);
    for (const auto& [guid, tris] : original.triangles) {
        if (ix.type_of_guid.at(guid).rfind("IFCWALL", 0) == 0) {
            EXPECT_LT(relative(solids::area(m.triangles[guid]), solids::area(tris)), 0.01) << guid;
        }
    }
}

// The second run under an allocator that hands out other addresses (no thread cache, every
// block above a page mapped on its own, fresh memory filled): the output depends on the input only.
const std::map<std::string, std::string> other_addresses = {
    {"GLIBC_TUNABLES", "glibc.malloc.tcache_count=0:glibc.malloc.mmap_threshold=4096"},
    {"MALLOC_PERTURB_", "165"}};

TEST_P(ReferenceModel, TwoRunsWriteTheSameBytes) {
    const Yardstick& y = GetParam();
    TempFolder again;
    convert(data(y.file), again.file(std::string(y.file) + ".obj"), other_addresses);
    EXPECT_TRUE(read_file(again.file(std::string(y.file) + ".obj")) == converted(y.file).obj);
    EXPECT_TRUE(read_file(again.file(std::string(y.file) + ".mtl")) == converted(y.file).mtl);
}

// The model moved by its site to surveyed coordinates (458 km east, 5,439 km north) imports with
// the same areas and the same shape as where the architect drew it.
TEST_P(ReferenceModel, ImportsTheSameAtSurveyedCoordinates) {
    const Yardstick& y = GetParam();
    const std::string text = moved_by_its_site(read_file(data(y.file)), 458000, 5439000);
    TempFolder work;
    write_file(work.file("moved.ifc"), text);
    EXPECT_EQ(other_remarks(convert(work.file("moved.ifc"), work.file("moved.obj"))), "");
    Imported moved;
    import(work.file("moved.obj"), moved);
    EXPECT_GT(moved.model.offset()[1], 5e6);  // kept near the origin, the offset in its record

    const Imported& original = converted(y.file);
    ASSERT_EQ(moved.triangles.size(), original.triangles.size());
    // The same shape: the same areas, and every corner of either model within a millimetre of a
    // corner of the other (the order of the triangles may differ).
    const solids::Point shift = {458000, 5439000, 0};
    for (const auto& [guid, tris] : original.triangles) {
        const auto& other = moved.triangles.at(guid);
        EXPECT_LT(relative(solids::area(other), solids::area(tris)), 1e-4) << guid;
        std::vector<Triangle> back = other;
        for (Triangle& t : back)
            for (solids::Point& p : t)
                for (int k = 0; k < 3; ++k) p[k] -= shift[k];
        EXPECT_LT(farthest_corner(back, tris), 0.001) << guid;
        EXPECT_LT(farthest_corner(tris, back), 0.001) << guid;
    }
}

// The FZK house's attic lies under two ROOF slabs: their faces that look down are the attic's
// ceiling and take the design value of ceilings, their tops and edges that of roofs.
TEST(ReferenceModelRoof, TheUndersidesOfTheRoofSlabsAreCeilings) {
    const Imported& m = converted("fzk_haus_ifc4.ifc");
    const std::set<std::string> roof_slabs = {"07Enbsqm9C7AQC9iyBwfSD", "2IxUUNUVPB6Ob$eicCfP2N"};
    double ceiling_area = 0, roof_area = 0;
    for (std::size_t i = 0; i < m.model.materials().size(); ++i) {
        const imported_material& mat = m.model.materials()[i];
        if (!roof_slabs.count(guid_of_label(mat.name))) continue;
        const auto& tris = m.model.meshes()[i].triangles;
        for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
            const vornVector &a = tris[t], &b = tris[t + 1], &c = tris[t + 2];
            const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
            const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
            const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
            const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
            if (!(length > 0)) continue;
            const bool down = nz / length < -0.05;
            (down ? ceiling_area : roof_area) += length / 2;
            EXPECT_NEAR(mat.color[1], down ? 0.7f : 0.2f, 1e-6) << mat.name;
            EXPECT_EQ(mat.library_name, down ? "Design value for ceilings" : "Design value for roofs")
                << mat.name;
        }
    }
    EXPECT_GT(ceiling_area, 50.0);
    EXPECT_GT(roof_area, ceiling_area);
}

INSTANTIATE_TEST_SUITE_P(Yardsticks, ReferenceModel, ::testing::ValuesIn(yardsticks), [](const auto& info) {
    std::string name = info.param.file;
    return name.substr(0, name.find('_'));
});

}  // namespace
