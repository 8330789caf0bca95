#include "ifc_output.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>

#include "atomic_write.h"
#include "ifc_sdk/ifc_sdk.h"

namespace ifc_convert {

namespace {

std::string up_to_zero(std::string s) {
    const std::size_t z = s.find('\0');
    if (z != std::string::npos) s.resize(z);
    return s;
}

// Names go into lines of the file: a line break in one would end its line there.
std::string one_line(std::string s) {
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return s;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Glass as building matter, not glass wool, glass fibre, foam glass or a glazed tile (in those
// languages too: "Laine de verre", "Lana di vetro", "Vidrio celular", "Wełna szklana").
bool glass_matter(const std::string& name) {
    const std::string l = lower(name);
    if (!ifc_sdk::glass_named(l)) return false;
    for (const char* other :
         {"wool",     "wolle",       "fib",      "faser",        "foam",    "schaum", "glazed",
          "glasur",   "laine",       "lana d",   "cellul",       "celular", "mousse", "espans",
          "expandid", "we\xC5\x82n", "pianoszk", "\xC3\xA9mail", "emaill",  "smalt"})
        if (l.find(other) != std::string::npos) return false;
    return true;
}

enum class Glazing { none, of_openings, of_building };

// Windows, doors, plates and curtain walls are glazed by kind. Walls, slabs, roofs, coverings,
// railings, proxies and the parts of elements are glazing where they are glass (a glass partition,
// roof or balustrade); the site, geographic elements and other products are never glazing,
// whatever a viewer's see-through style says.
Glazing glazing_kind(const ifc_sdk::ObjectId& product) {
    if (!product.file) return Glazing::none;
    for (const char* type : {"IfcWindow", "IfcDoor", "IfcPlate", "IfcCurtainWall"})
        if (product.file->isKindOf(product, type)) return Glazing::of_openings;
    const std::string type = product.file->typeName(product);
    for (const char* kind : {"IfcWall", "IfcSlab", "IfcRoof", "IfcCovering", "IfcRailing",
                             "IfcBuildingElementProxy", "IfcBuildingElementPart"})
        if (type.rfind(kind, 0) == 0) return Glazing::of_building;
    return Glazing::none;
}

// A wall or slab whose style is a little see-through (a viewer's look of some percent) is
// opaque: glass elements of this kind say so with more (0.1 written from a float reads as
// 0.1000000015).
constexpr double least_building_transparency = 0.1 + 1e-6;

struct Group {
    std::string label;
    std::vector<std::uint64_t> triangles;  // 1-based numbers over the whole file
};

struct Layout {
    std::vector<Group> groups;
    std::vector<ObjMaterial> materials;
    // Per record, the triangles written twice (empty when none are): the open surfaces of a roof.
    std::vector<std::vector<bool>> sheets;
};

// How far under the roof the ceiling of a roof drawn as a single surface lies.
constexpr double sheet_depth = 0.001;

// The triangles a record's triangle is written as: itself; or, for a sheet of a roof, the roof
// looking up where the file draws it and the ceiling looking down a millimetre under it (the
// renderer gives both sides of a triangle its one material, and a sheet has two). Each is handed
// to `out` as three corners and a normal.
template <typename Out>
void written_triangles(const IfcTriangle& t, bool sheet, Out&& out) {
    if (!sheet) {
        out(t.v[0], t.v[1], t.v[2], t.n);
        return;
    }
    const bool up = t.n[2] >= 0;
    const double length = std::sqrt(t.n[0] * t.n[0] + t.n[1] * t.n[1] + t.n[2] * t.n[2]);
    double top[3], under[3], offset[3];
    for (int k = 0; k < 3; ++k) {
        top[k] = up ? t.n[k] : -t.n[k];
        under[k] = -top[k];
        offset[k] = length > 0 ? under[k] / length * sheet_depth : 0.0;
    }
    const double* v[3] = {t.v[0], t.v[1], t.v[2]};
    if (!up) std::swap(v[0], v[2]);
    out(v[0], v[1], v[2], top);
    double below[3][3];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) below[i][k] = v[2 - i][k] + offset[k];
    out(below[0], below[1], below[2], under);
}

// A name no earlier group of the file has: two products may share a name and a GlobalId, and
// the import tells materials apart by name.
std::string unique_name(std::set<std::string>& taken, const std::string& name) {
    std::string out = name;
    for (int k = 2; !taken.insert(out).second; ++k) out = name + " #" + std::to_string(k);
    return out;
}

const char* side_word(SurfaceKind kind) {
    return kind == SurfaceKind::floor || kind == SurfaceKind::roof ? "top"
           : kind == SurfaceKind::ceiling                          ? "underside"
                                                                   : "side";
}

// One group per record, style and (for opaque faces without a stated reflectance of products
// whose faces differ by direction) kind, in the order they first appear; the first opaque group
// of a record carries the record's label, the others the label and their style's name or side.
Layout make_layout(const std::vector<IfcEntityRecord>& records,
                   const std::vector<ifc_sdk::SurfaceStyle>& styles) {
    Layout out;
    const ifc_sdk::SurfaceStyle no_style;
    std::set<std::string> taken;
    std::uint64_t number = 0;
    for (const IfcEntityRecord& r : records) {
        const std::string base = entityLabel(r.id);
        const ProductSurfaces surfaces(r.id);
        struct Key {
            std::uint32_t style;
            int kind;
            std::size_t group;
        };
        std::vector<Key> group_of;
        std::vector<std::uint32_t> styles_seen;
        std::vector<std::pair<std::uint32_t, ObjMaterial>> material_of_style;
        int opaque = 0, glazed = 0;
        std::vector<bool> sheets;
        for (std::size_t ti = 0; ti < r.triangles.size(); ++ti) {
            const IfcTriangle& t = r.triangles[ti];
            const ifc_sdk::SurfaceStyle& style = t.style < styles.size() ? styles[t.style] : no_style;
            auto known = std::find_if(material_of_style.begin(), material_of_style.end(),
                                      [&](const auto& p) { return p.first == t.style; });
            if (known == material_of_style.end()) {
                material_of_style.emplace_back(t.style, material_for(r.id, style));
                known = material_of_style.end() - 1;
            }
            const ObjMaterial& style_material = known->second;
            // A roof drawn as a single surface has the ceiling of the room below under it; a
            // stated reflectance and glazing are the same on both sides, as is an upright sheet.
            const double back[3] = {-t.n[0], -t.n[1], -t.n[2]};
            const bool sheet = t.open && surfaces.roof() && !style_material.glazing &&
                               !style_material.stated && surfaces.kind(t.n) != surfaces.kind(back);
            if (sheet) {
                if (sheets.empty()) sheets.resize(r.triangles.size());
                sheets[ti] = true;
            }
            written_triangles(
                t, sheet, [&](const double*, const double*, const double*, const double* normal) {
                    ++number;
                    ObjMaterial m = style_material;
                    int kind = -1;
                    if (!m.glazing && !m.stated && surfaces.by_direction())
                        kind = static_cast<int>(surfaces.kind(normal, t.cut));
                    auto it = std::find_if(group_of.begin(), group_of.end(), [&](const Key& k) {
                        return k.style == t.style && k.kind == kind;
                    });
                    if (it == group_of.end()) {
                        const bool style_seen =
                            std::find(styles_seen.begin(), styles_seen.end(), t.style) != styles_seen.end();
                        if (!style_seen) styles_seen.push_back(t.style);
                        if (m.glazing) {
                            m.name = base + " glass" +
                                     (glazed > 0 ? " " + std::to_string(glazed + 1) : std::string());
                            ++glazed;
                        } else {
                            if (kind >= 0) m.kind = static_cast<SurfaceKind>(kind);
                            if (!m.stated)
                                for (double& c : m.reflectance) c = design_reflectance(m.kind);
                            const std::string style_part =
                                opaque == 0 || style_seen
                                    ? std::string()
                                    : " (" +
                                          (style.name.empty() ? "style " + std::to_string(opaque + 1)
                                                              : one_line(up_to_zero(style.name))) +
                                          ")";
                            m.name = base + style_part;
                            if (opaque > 0 && style_seen) m.name += std::string(" ") + side_word(m.kind);
                            ++opaque;
                        }
                        m.name = unique_name(taken, m.name);
                        out.groups.push_back(Group{m.name, {}});
                        out.materials.push_back(std::move(m));
                        group_of.push_back(Key{t.style, kind, out.groups.size() - 1});
                        it = group_of.end() - 1;
                    }
                    out.groups[it->group].triangles.push_back(number);
                });
        }
        out.sheets.push_back(std::move(sheets));
    }
    return out;
}

void append_number(std::string& out, double value, int decimals = 10) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    out.append(buf, r.ec == std::errc() ? r.ptr : buf);
}

void append_index(std::string& out, std::uint64_t value) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

std::string file_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string entityGlobalId(const ifc_sdk::ObjectId& id) {
    std::string text;
    if (!id.file || !id.file->exists(id)) return std::string(1, '\xFF');
    if (!id.file->text(id, "GlobalId", text)) return std::string(1, '\xFF');
    return text;
}

std::string entityName(const ifc_sdk::ObjectId& id) {
    std::string text;
    if (!id.file || !id.file->text(id, "name", text)) return {};
    return text;
}

std::string entityTypeName(const ifc_sdk::ObjectId& id) {
    return id.file ? id.file->typeName(id) : std::string();
}

std::string entityLabel(const ifc_sdk::ObjectId& id) {
    const std::string name = up_to_zero(entityName(id));
    return one_line((name.empty() ? up_to_zero(entityTypeName(id)) : name) + ":" +
                    up_to_zero(entityGlobalId(id)));
}

ObjMaterial material_for(const ifc_sdk::ObjectId& product, const ifc_sdk::SurfaceStyle& style) {
    ObjMaterial m;
    m.has_colour = style.present && style.has_colour;
    if (m.has_colour) std::copy(style.colour, style.colour + 3, m.colour);
    m.kind = ProductSurfaces(product).kind(nullptr);  // by direction: set per face
    m.stated = style.present && style.has_reflectance;
    if (m.stated)
        for (int k = 0; k < 3; ++k)
            m.reflectance[k] = std::clamp(style.reflectance[k], 0.0, largest_reflectance);
    else
        for (double& c : m.reflectance) c = design_reflectance(m.kind);
    const Glazing kind = glazing_kind(product);
    if (kind == Glazing::none) return m;
    bool glass = false;
    if (kind == Glazing::of_openings) {
        glass = style.transparency > 0 ||
                (style.present && (ifc_sdk::glass_named(style.name) || ifc_sdk::glass_named(style.material)));
        if (!style.present && product.file) {
            // An item without a style is glass when everything the product is made of is glass.
            const std::vector<std::string> materials = product.file->materialNames(product);
            glass =
                !materials.empty() && std::all_of(materials.begin(), materials.end(), ifc_sdk::glass_named);
        }
        glass = glass || style.pane;
    } else {
        // By the style's transparency, or, for an item that takes the style of its materials or
        // has none, by everything the element is made of being glass.
        glass = style.transparency > least_building_transparency ||
                (style.present && glass_matter(style.material));
        if (!style.present && product.file) {
            const std::vector<std::string> materials = product.file->materialNames(product);
            glass = !materials.empty() && std::all_of(materials.begin(), materials.end(), glass_matter);
        }
    }
    if (!glass) return m;
    m.glazing = true;
    // Normal transmittance from the style's transparency; without one the program's default glass.
    if (style.transparency > 0) m.transmittance = std::clamp(style.transparency, 0.05, 0.95);
    return m;
}

ReflectanceSummary reflectance_summary(const std::vector<IfcEntityRecord>& records,
                                       const std::vector<ifc_sdk::SurfaceStyle>& styles) {
    ReflectanceSummary summary;
    for (const ObjMaterial& m : make_layout(records, styles).materials) {
        if (m.glazing) continue;
        ++summary.surfaces;
        if (!m.stated) ++summary.design;
    }
    return summary;
}

std::string obj_number(double value) {
    std::string s;
    append_number(s, value);
    return s;
}

namespace {

void append_triple(std::string& out, const char* key, const double v[3]) {
    out += key;
    for (int k = 0; k < 3; ++k) {
        out += ' ';
        append_number(out, v[k], 6);
    }
    out += '\n';
}

// Every material has an entry. An opaque one gives its reflectance as Kd, the colour a viewer
// paints as "colour", and where the reflectance came from as "reflectance stated" or
// "reflectance design <kind>"; glazing gives its colour as Kd and its opacity as d.
std::string mtl_text_of(const Layout& layout) {
    std::string out;
    for (const ObjMaterial& m : layout.materials) {
        if (m.glazing && !(m.transmittance > 0)) continue;  // the program's default glass
        if (out.empty()) out = "# Materials of the IFC model's surface styles\n";
        out += "newmtl " + m.name + "\n";
        if (!m.glazing) {
            append_triple(out, "Kd", m.reflectance);
            if (m.has_colour) append_triple(out, "colour", m.colour);
            out += m.stated ? std::string("reflectance stated\n")
                            : std::string("reflectance design ") + kind_word(m.kind) + "\n";
            continue;
        }
        append_triple(out, "Kd", m.colour);
        {
            // d is the opacity.
            out += "d ";
            append_number(out, 1.0 - m.transmittance, 6);
            out += '\n';
        }
    }
    return out;
}

void write_obj_of(const Layout& layout, const std::vector<IfcEntityRecord>& records,
                  const std::string& material_file, const std::function<void(std::string_view)>& out) {
    std::string buf;
    constexpr std::size_t chunk = 1 << 20;
    const auto flush = [&](bool force) {
        if (buf.size() >= chunk || (force && !buf.empty())) {
            out(buf);
            buf.clear();
        }
    };
    // The stream starts with a line break of its own, before the comment lines.
    buf += "\n";
    buf += "#########\n";
    buf += "## Generated with Vantor IFC to Obj Converter - Tarvell\n";
    buf += "#########\n";
    buf += obj_unit_line;
    buf += '\n';
    if (!material_file.empty()) buf += "mtllib " + material_file + "\n";
    buf += "o IFC.obj\n";
    buf += "g default\n";
    // Every triangle as it is written, in the order of the layout's numbers.
    const auto each_written = [&](const auto& out_triangle) {
        for (std::size_t ri = 0; ri < records.size(); ++ri) {
            const std::vector<bool>& sheets = layout.sheets[ri];
            for (std::size_t ti = 0; ti < records[ri].triangles.size(); ++ti)
                written_triangles(records[ri].triangles[ti], !sheets.empty() && sheets[ti], out_triangle);
        }
    };
    const auto line = [&](const char* key, const double* v) {
        buf += key;
        append_number(buf, v[0]);
        buf += ' ';
        append_number(buf, v[1]);
        buf += ' ';
        append_number(buf, v[2]);
        buf += '\n';
        flush(false);
    };
    each_written([&](const double* a, const double* b, const double* c, const double*) {
        line("v ", a);
        line("v ", b);
        line("v ", c);
    });
    each_written([&](const double*, const double*, const double*, const double* n) { line("vn ", n); });
    for (const Group& g : layout.groups) {
        buf += "g " + g.label + "\nusemtl " + g.label + "\ns off\n";
        for (const std::uint64_t t : g.triangles) {
            buf += "f ";
            for (std::uint64_t k = 3; k >= 1; --k) {
                append_index(buf, 3 * t + 1 - k);
                buf += "//";
                append_index(buf, t);
                buf += k > 1 ? ' ' : '\n';
            }
            flush(false);
        }
    }
    flush(true);
}

}  // namespace

std::string mtl_text(const std::vector<IfcEntityRecord>& records,
                     const std::vector<ifc_sdk::SurfaceStyle>& styles) {
    return mtl_text_of(make_layout(records, styles));
}

void write_obj(const std::vector<IfcEntityRecord>& records, const std::vector<ifc_sdk::SurfaceStyle>& styles,
               const std::string& material_file, const std::function<void(std::string_view)>& out) {
    // The lists first, so that the entity texts are read before anything is written.
    write_obj_of(make_layout(records, styles), records, material_file, out);
}

std::string obj_text(const std::vector<IfcEntityRecord>& records,
                     const std::vector<ifc_sdk::SurfaceStyle>& styles, const std::string& material_file) {
    std::string text;
    write_obj(records, styles, material_file, [&](std::string_view chunk_text) { text.append(chunk_text); });
    return text;
}

std::string IfcObjOutput::materialPath(const std::string& obj_path) {
    // Beside the file actually written: through a link to a regular file that is the file it names.
    std::string path = obj_path;
    struct stat named {
    }, linked{};
    if (::lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode) && ::stat(path.c_str(), &linked) == 0 &&
        S_ISREG(linked.st_mode))
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            path = resolved;
            std::free(resolved);
        }
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    const bool has_suffix = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    // The name goes into the OBJ's mtllib line, which ends at a line break and is split at blanks.
    std::string name = path.substr(start, (has_suffix ? dot : path.size()) - start);
    for (char& c : name)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) c = '_';
    return path.substr(0, start) + name + ".mtl";
}

void IfcObjOutput::write(const std::vector<IfcEntityRecord>& records,
                         const std::vector<ifc_sdk::SurfaceStyle>& styles) {
    // The lists once, read before anything is written. Both files are written whole before either
    // replaces its older one, so a failed run leaves the earlier OBJ and MTL files as they were;
    // the material file goes in place first, so that the OBJ file never names one that is not there.
    const Layout layout = make_layout(records, styles);
    const std::string materials = mtl_text_of(layout);
    const std::string mtl_path = materialPath(path_);
    const auto failure = [](const atomic_write::file& f) {
        return OutputError("Could not write " + f.target() +
                           (f.failed() ? ": " + f.reason() : std::string()));
    };
    atomic_write::file mtl, file;
    if (!materials.empty() && !(mtl.create(mtl_path) && mtl.append(materials) && mtl.finish()))
        throw failure(mtl);
    if (!file.create(path_)) throw failure(file);
    bool ok = true;
    write_obj_of(
        layout, records, materials.empty() ? std::string() : file_name(mtl_path),
        [&](std::string_view chunk_text) { ok = ok && file.append(chunk_text.data(), chunk_text.size()); });
    if (!ok || !file.finish()) throw failure(file);
    if (!materials.empty() && !mtl.commit()) throw failure(mtl);
    if (!file.commit()) throw failure(file);
}

}  // namespace ifc_convert
