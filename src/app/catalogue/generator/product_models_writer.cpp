#include "product_models_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "NSaveFile.h"

namespace catalogue {
namespace {

// ---- The table ---------------------------------------------------------------------------------

struct colour_def {
    const char* name;
    int r, g, b;
};

struct frame_def {
    int width_inset, height_inset, glass_width_reduction, glass_height_reduction;
};

enum class look { window, solid_door };

struct product_def {
    const char* code;
    const char* description;
    int columns = 1;
    int rows = 1;
    frame_def frames[2];
    look style = look::window;
    int max_shaft_length = 0;  // mm, light shafts
    int lining_vertices = 4;   // 4 or 6 inner lining vertices
};

struct lining_def {
    int value;
    const char* name;
};

struct family_def {
    const char* name;
    const char* folder;
    int kind;
    int min_pitch, max_pitch;
    int lower_height;
    std::vector<std::array<int, 2>> sizes;  // standard sizes; empty for entered sizes
    std::array<int, 6> range;               // entered sizes: min w, max w, min h, max h, default w, h
    int interior_distance;
    std::vector<lining_def> linings;
    std::vector<colour_def> colours;
    std::vector<product_def> products;
};

struct furniture_def {
    const char* file;
    const char* name;
    double x, y, z;  // size in metres
};

struct furniture_family_def {
    const char* name;
    const char* folder;
    int kind;
    std::vector<furniture_def> pieces;
};

const std::vector<colour_def> roof_colours = {
    {"White", 240, 240, 236}, {"Pine", 205, 160, 100}, {"Anthracite", 62, 64, 68}};
const std::vector<colour_def> facade_colours = {
    {"White", 245, 245, 242}, {"Oak", 150, 110, 70}, {"Anthracite", 62, 64, 68}};
const std::vector<colour_def> furniture_colours = {
    {"Oak", 160, 120, 80}, {"Beech", 215, 175, 125}, {"White", 236, 236, 232}};
const std::vector<lining_def> roof_linings = {{0, "Lining splayed to the pitch"},
                                              {1, "Lining splayed 25 degrees"},
                                              {2, "Straight lining"},
                                              {3, "No lining"}};

std::vector<family_def> families() {
    constexpr std::array<int, 6> none{0, 0, 0, 0, 0, 0};
    const look win = look::window;
    return {
        {"Centre-pivot roof windows",
         "centre_pivot",
         0x1,
         15,
         90,
         0,
         {{550, 780},
          {550, 980},
          {660, 1180},
          {780, 980},
          {780, 1180},
          {780, 1400},
          {940, 1180},
          {1140, 1180},
          {1340, 980}},
         none,
         0,
         roof_linings,
         roof_colours,
         {{"CPR104", "Centre-pivot roof window, wood", 1, 1, {{40, 30, 150, 180}, {30, 20, 120, 140}}},
          {"CPR204",
           "Centre-pivot roof window, polyurethane",
           1,
           1,
           {{40, 30, 160, 190}, {30, 20, 130, 150}}},
          {"CPR304",
           "Centre-pivot roof window, triple pane",
           1,
           1,
           {{44, 34, 170, 200}, {32, 24, 136, 156}}}}},
        {"Top-hung roof windows",
         "top_hung",
         0x1,
         15,
         55,
         0,
         {{550, 780}, {660, 980}, {780, 980}, {780, 1180}, {780, 1400}, {940, 1400}, {1140, 1180}},
         none,
         0,
         roof_linings,
         roof_colours,
         {{"THR106", "Top-hung roof window, wood", 1, 1, {{40, 30, 160, 200}, {30, 20, 130, 160}}},
          {"THR206", "Top-hung roof window, polyurethane", 1, 1, {{40, 30, 170, 210}, {30, 20, 140, 170}}}}},
        {"Roof windows with fixed lower element",
         "lower_element",
         0x81,
         35,
         55,
         0,
         {{660, 1180}, {780, 1180}, {780, 1400}, {940, 1400}},
         none,
         0,
         {roof_linings[0], roof_linings[2]},
         roof_colours,
         {{"LER110",
           "Roof window with fixed lower element, wood",
           1,
           1,
           {{40, 30, 150, 180}, {30, 20, 120, 140}}},
          {"LER210",
           "Roof window with fixed lower element, polyurethane",
           1,
           1,
           {{40, 30, 160, 190}, {30, 20, 130, 150}}}}},
        {"Roof-window combinations",
         "combination",
         0x1,
         15,
         55,
         600,
         {{780, 1180}, {780, 1400}, {940, 1400}},
         none,
         0,
         {roof_linings[0], roof_linings[1]},
         roof_colours,
         {{"CMB220", "Two roof windows above each other", 1, 2, {{40, 30, 150, 180}, {30, 20, 120, 140}}},
          {"CMB221", "Two roof windows side by side", 2, 1, {{40, 30, 150, 180}, {30, 20, 120, 140}}}}},
        {"Vertical elements",
         "vertical",
         0x201,
         30,
         55,
         0,
         {{780, 950}, {940, 950}, {1140, 950}},
         none,
         0,
         {roof_linings[2]},
         roof_colours,
         {{"VEL400", "Vertical element, wood", 1, 1, {{40, 30, 150, 160}, {30, 20, 120, 130}}, win, 0, 6},
          {"VEL500",
           "Vertical element, polyurethane",
           1,
           1,
           {{40, 30, 160, 170}, {30, 20, 130, 140}},
           win,
           0,
           6}}},
        {"Flat-roof windows",
         "flat_roof_window",
         0x101,
         0,
         15,
         0,
         {{600, 600}, {800, 800}, {900, 900}, {1000, 1000}, {1200, 1200}},
         none,
         0,
         {roof_linings[0], roof_linings[2]},
         roof_colours,
         {{"FRW100", "Flat-roof window, flat glass", 1, 1, {{60, 60, 180, 180}, {50, 50, 150, 150}}},
          {"FRW200", "Flat-roof window, curved glass", 1, 1, {{60, 60, 200, 200}, {50, 50, 170, 170}}}}},
        {"Flat-roof domes",
         "flat_roof_dome",
         0x8001,
         0,
         15,
         0,
         {{600, 600}, {900, 900}, {1000, 1000}, {1200, 1200}},
         none,
         0,
         {roof_linings[1], roof_linings[2]},
         roof_colours,
         {{"FRD100", "Flat-roof dome, clear", 1, 1, {{60, 60, 200, 200}, {50, 50, 170, 170}}},
          {"FRD200", "Flat-roof dome, opal", 1, 1, {{60, 60, 220, 220}, {50, 50, 190, 190}}}}},
        {"Light shafts",
         "light_shaft",
         0x41,
         15,
         60,
         0,
         {{350, 350}, {450, 450}, {550, 550}},
         none,
         0,
         {roof_linings[2]},
         roof_colours,
         {{"LSR350", "Light shaft, rigid tube", 1, 1, {{40, 40, 120, 120}, {30, 30, 100, 100}}, win, 2000},
          {"LSF350",
           "Light shaft, flexible tube",
           1,
           1,
           {{40, 40, 120, 120}, {30, 30, 100, 100}},
           win,
           6000}}},
        {"Facade windows",
         "facade_window",
         0x2,
         0,
         90,
         0,
         {},
         {400, 3000, 400, 2500, 1000, 1200},
         200,
         {},
         facade_colours,
         {{"FWF100", "Fixed window", 1, 1, {{20, 20, 100, 100}, {16, 16, 80, 80}}},
          {"FWC200", "Casement window", 1, 1, {{20, 20, 140, 140}, {16, 16, 110, 110}}},
          {"FWT300", "Tilt-turn window", 1, 1, {{20, 20, 150, 150}, {16, 16, 120, 120}}}}},
        {"Doors",
         "door",
         0x4,
         0,
         90,
         0,
         {},
         {700, 2400, 1900, 2500, 1000, 2100},
         200,
         {},
         facade_colours,
         {{"DRS100", "Solid door", 1, 1, {{20, 10, 140, 140}, {16, 8, 110, 110}}, look::solid_door},
          {"DRG200", "Glazed door", 1, 1, {{20, 10, 300, 400}, {16, 8, 260, 340}}},
          {"DRP300", "Patio door", 1, 1, {{20, 10, 160, 160}, {16, 8, 130, 130}}}}},
    };
}

std::vector<furniture_family_def> furniture_families() {
    return {
        {"Home furniture",
         "home",
         0x1000,
         {{"domestic_bed", "Double bed", 1.6, 2.0, 0.5},
          {"domestic_couch", "Couch", 2.0, 0.9, 0.85},
          {"domestic_couch_table_01", "Couch table, long", 1.2, 0.6, 0.45},
          {"domestic_couch_table_02", "Couch table, square", 0.8, 0.8, 0.42},
          {"domestic_dining_table_01", "Dining table for six", 1.6, 0.9, 0.74},
          {"domestic_dining_table_02", "Dining table for eight", 2.0, 1.0, 0.74},
          {"domestic_dining_table_03", "Square dining table", 1.2, 1.2, 0.74}}},
        {"Office furniture",
         "office",
         0x2000,
         {{"office_meeting_table", "Meeting table", 2.4, 1.2, 0.74},
          {"office_work_desk", "Work desk", 1.6, 0.8, 0.72}}},
        {"School furniture",
         "school",
         0x4000,
         {{"school_student_desk", "Student desk", 0.7, 0.5, 0.72},
          {"school_teacher_desk", "Teacher desk", 1.4, 0.7, 0.75}}},
    };
}

// ---- OBJ building ------------------------------------------------------------------------------

enum normal_dir { px = 1, nx, py, ny, pz, nz };

std::string num(double v) {
    if (std::fabs(v) < 5e-7) v = 0.0;  // no "-0.000000"
    // Six decimals with a point whatever the locale (printf would follow the C library's).
    char s[48];
    const std::to_chars_result r = std::to_chars(s, s + sizeof s, v, std::chars_format::fixed, 6);
    return std::string(s, r.ptr);
}

class obj_builder {
public:
    int vertex(double x, double y, double z) {
        vertices.push_back({x, y, z});
        return static_cast<int>(vertices.size());
    }
    // Two triangles a b c and a c d.
    void quad(const char* group, const char* material, int a, int b, int c, int d, normal_dir n) {
        part& p = find(group, material);
        p.faces.push_back({a, b, c, n});
        p.faces.push_back({a, c, d, n});
    }
    void triangle(const char* group, const char* material, int a, int b, int c, normal_dir n) {
        find(group, material).faces.push_back({a, b, c, n});
    }
    void box(const char* group, const char* material, double x0, double x1, double y0, double y1, double z0,
             double z1) {
        const int a = vertex(x0, y0, z0), b = vertex(x1, y0, z0), c = vertex(x1, y1, z0),
                  d = vertex(x0, y1, z0);
        const int e = vertex(x0, y0, z1), f = vertex(x1, y0, z1), g = vertex(x1, y1, z1),
                  h = vertex(x0, y1, z1);
        // No bottom face: furniture stands on the floor.
        quad(group, material, e, f, g, h, pz);
        quad(group, material, a, b, f, e, ny);
        quad(group, material, c, d, h, g, py);
        quad(group, material, b, c, g, f, px);
        quad(group, material, d, a, e, h, nx);
    }
    std::string text(const std::string& header, const std::string& mtl) const {
        std::string out =
            "# " + header + "\n# Written by make_product_models; do not edit.\nmtllib " + mtl + "\n";
        out += "vn 1 0 0\nvn -1 0 0\nvn 0 1 0\nvn 0 -1 0\nvn 0 0 1\nvn 0 0 -1\n";
        for (const auto& v : vertices) out += "v " + num(v[0]) + " " + num(v[1]) + " " + num(v[2]) + "\n";
        std::vector<std::string> groups;
        for (const part& p : parts)
            if (std::find(groups.begin(), groups.end(), p.group) == groups.end()) groups.push_back(p.group);
        for (const std::string& g : groups) {
            out += "g " + g + "\n";
            for (const part& p : parts) {
                if (p.group != g) continue;
                out += "usemtl " + p.material + "\n";
                for (const auto& f : p.faces) {
                    char line[128];
                    std::snprintf(line, sizeof line, "f %d//%d %d//%d %d//%d\n", f[0], f[3], f[1], f[3], f[2],
                                  f[3]);
                    out += line;
                }
            }
        }
        return out;
    }

private:
    struct part {
        std::string group, material;
        std::vector<std::array<int, 4>> faces;
    };
    part& find(const char* group, const char* material) {
        for (part& p : parts)
            if (p.group == group && p.material == material) return p;
        parts.push_back({group, material, {}});
        return parts.back();
    }
    std::vector<std::array<double, 3>> vertices;
    std::vector<part> parts;
};

struct mtl_entry {
    const char* name;
    double r, g, b, dissolve;
};

std::string mtl_text(const std::string& header, const std::vector<mtl_entry>& entries) {
    std::string out = "# " + header + "\n# Written by make_product_models; do not edit.\n";
    for (const mtl_entry& m : entries) {
        out += std::string("newmtl ") + m.name + "\n";
        out += "Ka 0.200000 0.200000 0.200000\n";
        out += "Kd " + num(m.r) + " " + num(m.g) + " " + num(m.b) + "\n";
        out += "Ks 0.000000 0.000000 0.000000\n";
        out += "d " + num(m.dissolve) + "\n";
        out += "illum 1\n";
    }
    return out;
}

// Nominal size of a family's model in mm (the fitting stretches it to the chosen size).
std::array<int, 2> nominal_size(const family_def& f) {
    if (f.sizes.empty()) return {f.range[4], f.range[5]};
    return f.sizes[f.sizes.size() / 2];
}

// A window, door or roof product: frame ring, panes, stretch planes inside the panes and a lining
// box from x = 0, z = 0 whose inner vertices lie 0.1 m into the room. The frame reaches half the
// inset beyond the lining box on each side and is exactly half the glass reduction wide, so that a
// product stretched to any size keeps its frame widths and its glass area.
std::string window_obj(const family_def& f, const product_def& p, const frame_def& fr, std::string& mtl) {
    const auto size = nominal_size(f);
    const double w = size[0] * p.columns / 1000.0;
    const double h = (size[1] + (p.rows > 1 ? f.lower_height : 0)) / 1000.0;
    const double wi = fr.width_inset / 1000.0, hi = fr.height_inset / 1000.0;
    const double gw = fr.glass_width_reduction / 1000.0, gh = fr.glass_height_reduction / 1000.0;
    const double lx = w - wi, lz = h - hi;
    const double x0 = -wi / 2, x1 = lx + wi / 2, z0 = -hi / 2, z1 = lz + hi / 2;
    const double gx0 = x0 + gw / 2, gx1 = x1 - gw / 2, gz0 = z0 + gh / 2, gz1 = z1 - gh / 2;
    obj_builder b;
    const char* frame = "win_frame";
    auto rect = [&](const char* group, const char* material, double ax, double bx, double az, double bz,
                    double y) {
        const int v0 = b.vertex(ax, y, az), v1 = b.vertex(bx, y, az), v2 = b.vertex(bx, y, bz),
                  v3 = b.vertex(ax, y, bz);
        b.quad(group, material, v0, v1, v2, v3, py);
    };
    // Frame ring between the outer edge and the glass edge.
    const int o0 = b.vertex(x0, 0.0, z0), o1 = b.vertex(x1, 0.0, z0), o2 = b.vertex(x1, 0.0, z1),
              o3 = b.vertex(x0, 0.0, z1);
    const int i0 = b.vertex(gx0, 0.0, gz0), i1 = b.vertex(gx1, 0.0, gz0), i2 = b.vertex(gx1, 0.0, gz1),
              i3 = b.vertex(gx0, 0.0, gz1);
    b.quad("frame", frame, o0, o1, i1, i0, py);
    b.quad("frame", frame, o1, o2, i2, i1, py);
    b.quad("frame", frame, o2, o3, i3, i2, py);
    b.quad("frame", frame, o3, o0, i0, i3, py);

    // Panes; two units are parted by a bar in the middle of the glass.
    const double bar = 0.06;
    std::vector<std::array<double, 4>> panes;
    if (p.columns == 2) {
        const double m = (gx0 + gx1) / 2;
        panes = {{gx0, m - bar / 2, gz0, gz1}, {m + bar / 2, gx1, gz0, gz1}};
        rect("frame", frame, m - bar / 2, m + bar / 2, gz0, gz1, 0.0);
    } else if (p.rows == 2) {
        const double m = (gz0 + gz1) / 2;
        panes = {{gx0, gx1, gz0, m - bar / 2}, {gx0, gx1, m + bar / 2, gz1}};
        rect("frame", frame, gx0, gx1, m - bar / 2, m + bar / 2, 0.0);
    } else {
        panes = {{gx0, gx1, gz0, gz1}};
    }
    const bool solid = p.style == look::solid_door;
    const char* pane_group = solid ? "leaf" : "glass";
    for (const auto& q : panes)
        rect(pane_group, solid ? "win_frame_leaf" : "glass", q[0], q[1], q[2], q[3], -0.03);

    // Stretch planes through the middle of each unit's pane.
    auto stretch_x = [&](double sx, double za, double zb) {
        const int a = b.vertex(sx, -0.03, za), c = b.vertex(sx, -0.03, zb), d = b.vertex(sx, -0.05, za);
        b.triangle(pane_group, "stretch_x", a, c, d, px);
    };
    auto stretch_z = [&](double sz, double xa, double xb) {
        const int a = b.vertex(xa, -0.03, sz), c = b.vertex(xb, -0.03, sz), d = b.vertex(xa, -0.05, sz);
        b.triangle(pane_group, "stretch_z", a, c, d, pz);
    };
    if (p.columns == 2)
        for (const auto& q : panes) stretch_x((q[0] + q[1]) / 2, q[2], q[3]);
    else
        stretch_x((gx0 + gx1) / 2, gz0, gz1);
    if (p.rows == 2)
        for (const auto& q : panes) stretch_z((q[2] + q[3]) / 2, q[0], q[1]);
    else
        stretch_z((gz0 + gz1) / 2, gx0, gx1);

    // Lining box from the frame (y = 0) to its inner edge (y = -0.1); every inner vertex faces an
    // outer one of equal x and z across the lining depth.
    const double inner = -0.1;
    std::vector<double> side_z = {0.0, lz};
    if (p.lining_vertices == 6) side_z = {0.0, lz / 2, lz};
    const char* lining = "win_lining";
    std::vector<int> left_o, left_i, right_o, right_i;
    for (double z : side_z) {
        left_o.push_back(b.vertex(0.0, 0.0, z));
        left_i.push_back(b.vertex(0.0, inner, z));
        right_o.push_back(b.vertex(lx, 0.0, z));
        right_i.push_back(b.vertex(lx, inner, z));
    }
    const std::size_t n = side_z.size();
    b.quad("lining", lining, left_o[0], right_o[0], right_i[0], left_i[0], pz);
    b.quad("lining", lining, right_o[n - 1], left_o[n - 1], left_i[n - 1], right_i[n - 1], nz);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        b.quad("lining", lining, left_o[i + 1], left_o[i], left_i[i], left_i[i + 1], px);
        b.quad("lining", lining, right_o[i], right_o[i + 1], right_i[i + 1], right_i[i], nx);
    }

    const colour_def& c = f.colours.front();
    // The stretch planes are markers only: they need no material entry.
    std::vector<mtl_entry> materials = {{"glass", 0.6, 0.7, 0.75, 0.35},
                                        {"win_frame", c.r / 255.0, c.g / 255.0, c.b / 255.0, 1},
                                        {"win_lining", 0.9, 0.9, 0.88, 1}};
    if (solid) materials.push_back({"win_frame_leaf", c.r / 255.0, c.g / 255.0, c.b / 255.0, 1});
    mtl = mtl_text(p.code, materials);
    return b.text(std::string(p.code) + " " + p.description, std::string(p.code) + ".mtl");
}

// Furniture: boxes standing on z = 0, centred on x and y, exactly as large as the stated size.
std::string furniture_obj(const furniture_def& d, std::string& mtl) {
    obj_builder b;
    const double hx = d.x / 2, hy = d.y / 2;
    const std::string name = d.file;
    if (name == "domestic_bed") {
        b.box("base", "wood", -hx, hx, -hy, hy, 0.0, d.z * 0.6);
        b.box("mattress", "fabric", -hx + 0.02, hx - 0.02, -hy + 0.02, hy - 0.02, d.z * 0.6, d.z);
    } else if (name == "domestic_couch") {
        b.box("seat", "fabric", -hx, hx, -hy, hy, 0.0, 0.45);
        b.box("back", "fabric", -hx, hx, hy - 0.2, hy, 0.45, d.z);
    } else {
        // Tables and desks: a top on a pedestal.
        const double top = 0.03;
        b.box("top", "wood", -hx, hx, -hy, hy, d.z - top, d.z);
        b.box("pedestal", "metal", -hx * 0.3, hx * 0.3, -hy * 0.3, hy * 0.3, 0.0, d.z - top);
    }
    const colour_def& c = furniture_colours.front();
    mtl = mtl_text(d.file, {{"fabric", 0.45, 0.45, 0.5, 1},
                            {"metal", 0.3, 0.3, 0.32, 1},
                            {"wood", c.r / 255.0, c.g / 255.0, c.b / 255.0, 1}});
    return b.text(std::string(d.file) + " " + d.name, name + ".mtl");
}

// ---- Files -------------------------------------------------------------------------------------

bool write_file(const QString& path, const std::string& text, QString* error) {
    const QByteArray data = QByteArray::fromStdString(text);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error) *error = QStringLiteral("%1: cannot create the folder").arg(path);
        return false;
    }
    // Whole or not at all, every write checked; a device or a pipe is written in place.
    QString reason;
    if (!NSaveFile::save(path, data, &reason)) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, reason);
        return false;
    }
    return true;
}

QJsonArray colours_json(const std::vector<colour_def>& colours) {
    QJsonArray a;
    for (const colour_def& c : colours)
        a.append(QJsonObject{{"name", c.name}, {"r", c.r}, {"g", c.g}, {"b", c.b}});
    return a;
}

QString stem(const QString& folder, const char* top, const char* family, const char* file, int generation) {
    return QStringLiteral("%1/%2/%3/%4%5")
        .arg(folder, QLatin1String(top), QLatin1String(family), QLatin1String(file),
             generation ? QStringLiteral("_V22") : QString());
}

}  // namespace

bool write_product_models(const QString& folder, QString* error) {
    QJsonArray families_json;
    for (const family_def& f : families()) {
        QJsonArray products;
        for (const product_def& p : f.products) {
            QJsonObject o{
                {"name", p.code},
                {"description", p.description},
                {"kind", f.kind},
                {"columns", p.columns},
                {"rows", p.rows},
                {"lower_height", f.lower_height},
                {"min_pitch", f.min_pitch},
                {"max_pitch", f.max_pitch},
                {"model",
                 QStringLiteral(":/catalogue/%1/%2.obj").arg(QLatin1String(f.folder), QLatin1String(p.code))},
                {"colours", colours_json(f.colours)}};
            QJsonArray frames;
            for (const frame_def& fr : p.frames)
                frames.append(QJsonArray{fr.width_inset, fr.height_inset, fr.glass_width_reduction,
                                         fr.glass_height_reduction});
            o.insert("frames", frames);
            if (p.max_shaft_length > 0) o.insert("max_shaft_length", p.max_shaft_length);
            if (p.style == look::solid_door) o.insert("glazed", false);
            if (!f.linings.empty()) {
                QJsonArray linings;
                for (const lining_def& l : f.linings)
                    linings.append(QJsonObject{{"value", l.value}, {"name", l.name}});
                o.insert("linings", linings);
            }
            if (!f.sizes.empty()) {
                QJsonArray sizes;
                for (const auto& s : f.sizes) sizes.append(QJsonArray{s[0], s[1]});
                o.insert("sizes", sizes);
            } else {
                o.insert("size_range", QJsonObject{{"min_width", f.range[0]},
                                                   {"max_width", f.range[1]},
                                                   {"min_height", f.range[2]},
                                                   {"max_height", f.range[3]},
                                                   {"width", f.range[4]},
                                                   {"height", f.range[5]}});
                o.insert("interior_distance", f.interior_distance);
            }
            products.append(o);
            for (int g = 0; g < 2; ++g) {
                const QString s = stem(folder, "catalogue", f.folder, p.code, g);
                std::string mtl;
                const std::string obj = window_obj(f, p, p.frames[g], mtl);
                if (!write_file(s + ".obj", obj, error) || !write_file(s + ".mtl", mtl, error)) return false;
            }
        }
        families_json.append(
            QJsonObject{{"name", f.name}, {"folder", f.folder}, {"kind", f.kind}, {"products", products}});
    }
    for (const furniture_family_def& f : furniture_families()) {
        QJsonArray products;
        for (const furniture_def& d : f.pieces) {
            products.append(QJsonObject{
                {"name", d.name},
                {"kind", f.kind},
                {"model",
                 QStringLiteral(":/furniture/%1/%2.obj").arg(QLatin1String(f.folder), QLatin1String(d.file))},
                {"colours", colours_json(furniture_colours)},
                {"dimensions", QJsonArray{d.x, d.y, d.z}}});
            for (int g = 0; g < 2; ++g) {
                const QString s = stem(folder, "furniture", f.folder, d.file, g);
                std::string mtl;
                const std::string obj = furniture_obj(d, mtl);
                if (!write_file(s + ".obj", obj, error) || !write_file(s + ".mtl", mtl, error)) return false;
            }
        }
        families_json.append(QJsonObject{{"name", f.name},
                                         {"folder", f.folder},
                                         {"kind", f.kind},
                                         {"furniture", true},
                                         {"products", products}});
    }
    const QJsonObject table{{"format", 1}, {"families", families_json}};
    return write_file(folder + "/catalogue/products.json",
                      QJsonDocument(table).toJson(QJsonDocument::Indented).toStdString(), error);
}

}  // namespace catalogue
