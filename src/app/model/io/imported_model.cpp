#include "io/imported_model.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "binary_stream.h"
#include "diagnostics.h"
#include "io/obj_mesh.h"
#include "project_file_search.h"

static_assert(sizeof(vornVectorf) == 12, "vertex lists are stored as packed float triples");
static_assert(sizeof(imported_model::triangle_indices) == 12,
              "index lists are stored as packed int32 triples");

// Project files from this version on keep the model's offset and source scale.
constexpr std::int32_t offset_version = 1002;

namespace {

std::string utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void set3(float out[3], float a, float b, float c) {
    out[0] = a, out[1] = b, out[2] = c;
}

// Lists are stored as a uint32 entry count followed by the entries as one block.
template <typename T>
void write_list(std::ostream& out, const std::vector<T>& list) {
    static_assert(std::is_trivially_copyable_v<T>);
    write_value(out, static_cast<std::uint32_t>(list.size()));
    if (!list.empty())
        out.write(reinterpret_cast<const char*>(list.data()),
                  static_cast<std::streamsize>(list.size() * sizeof(T)));
}

// The count is checked against the bytes that are left before anything is allocated.
template <typename T>
bool read_list(std::istream& in, std::vector<T>& list) {
    static_assert(std::is_trivially_copyable_v<T>);
    list.clear();
    std::uint32_t count = 0;
    if (!read_value(in, count)) return false;
    if (count > stream_bytes_left(in) / sizeof(T)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    list.resize(count);
    const std::streamoff at = in.tellg();
    if (count > 0)
        in.read(reinterpret_cast<char*>(list.data()), static_cast<std::streamsize>(count * sizeof(T)));
    if (!stream_ok(in)) return false;
    // Coordinates and normals are floats through and through.
    if constexpr (std::is_same_v<T, float>)
        return check_stored_numbers(in, at, list.data(), list.size());
    else if constexpr (std::is_same_v<T, vornVectorf>)
        return list.empty() || check_stored_numbers(in, at, &list.data()->x, list.size() * 3);
    return true;
}

void write_material(std::ostream& out, const imported_material& m, bool with_display_name) {
    write_length_prefixed_string(out, m.library_name);
    if (with_display_name) write_length_prefixed_string(out, m.display_name);
    for (float c : m.color) write_value(out, c);
    write_value(out, m.kind);
    write_value(out, m.roughness);
    write_value(out, m.specular);
    write_value(out, m.ior);
    for (float t : m.transmittance) write_value(out, t);
    write_value(out, m.pattern);
    write_length_prefixed_string(out, m.texture_path);
    write_length_prefixed_string(out, m.bump_path);
    write_value(out, m.texture_scale);
    write_value(out, m.custom);
    write_value(out, m.two_sided);
    write_length_prefixed_string(out, m.name);
    write_value(out, m.extra_flag);
    write_value(out, m.glossy_samples);
    write_value(out, m.zone);
}

template <std::size_t N>
void skip_bytes(std::istream& in) {
    char unused[N];
    in.read(unused, N);
}

float read_mean_of_three(std::istream& in) {
    float v[3] = {0, 0, 0};
    for (float& x : v) read_value(in, x);
    return (v[0] + v[1] + v[2]) / 3.0f;
}

bool read_material(std::istream& in, std::int32_t version, imported_material& m, bool with_display_name) {
    read_length_prefixed_string(in, m.library_name);
    if (with_display_name) read_length_prefixed_string(in, m.display_name);
    for (float& c : m.color) read_value(in, c);
    if (version == 32) {
        read_value(in, m.kind);
        read_value(in, m.roughness);
        skip_bytes<5>(in);
        m.specular = read_mean_of_three(in);
        skip_bytes<6 * 4 + 1>(in);
        read_value(in, m.ior);
        skip_bytes<1>(in);
        const float t = read_mean_of_three(in);
        set3(m.transmittance, t, t, t);
    } else if (version == 33) {
        read_value(in, m.kind);
        read_value(in, m.roughness);
        read_value(in, m.specular);
        read_value(in, m.ior);
        float t = 0;
        read_value(in, t);
        set3(m.transmittance, t, t, t);
        read_value(in, m.pattern);
        read_length_prefixed_string(in, m.texture_path);
        read_length_prefixed_string(in, m.bump_path);
        read_value(in, m.texture_scale);
        read_value(in, m.custom);
        read_value(in, m.two_sided);
        read_length_prefixed_string(in, m.name);
    } else if (version >= 34) {
        read_value(in, m.kind);
        read_value(in, m.roughness);
        read_value(in, m.specular);
        read_value(in, m.ior);
        for (float& t : m.transmittance) read_value(in, t);
        read_value(in, m.pattern);
        read_length_prefixed_string(in, m.texture_path);
        read_length_prefixed_string(in, m.bump_path);
        read_value(in, m.texture_scale);
        read_value(in, m.custom);
        read_value(in, m.two_sided);
        read_length_prefixed_string(in, m.name);
        read_value(in, m.extra_flag);
        read_value(in, m.glossy_samples);
        if (version >= 40) read_value(in, m.zone);
    }
    return stream_ok(in);
}

const imported_material* find_entry(const imported_model::material_library_map& library, std::int32_t kind,
                                    const std::string& library_name) {
    const auto list = library.find(kind);
    if (list == library.end()) return nullptr;
    for (const imported_material& entry : list->second)
        if (entry.library_name == library_name) return &entry;
    return nullptr;
}

// Materials without an MTL entry start from these library entries.
struct material_templates {
    imported_material glass;
    imported_material reflectance;
};

const material_templates& templates() {
    static const material_templates t = [] {
        imported_model library_owner;
        library_owner.build_material_library();
        material_templates made;
        if (const imported_material* g =
                find_entry(library_owner.material_library(), glass_surface, "79% transmittance"))
            made.glass = *g;
        if (const imported_material* r =
                find_entry(library_owner.material_library(), plastic, "80% reflectance"))
            made.reflectance = *r;
        return made;
    }();
    return t;
}

constexpr std::string_view design_value_name = "Design value";

// The library name of a design value for the converter's kind of surface ("wall", "floor", ...).
std::string design_value_for(std::string_view kind) {
    static const std::pair<std::string_view, std::string_view> plural[] = {
        {"floor", "floors"},        {"wall", "walls"},   {"ceiling", "ceilings"}, {"roof", "roofs"},
        {"furniture", "furniture"}, {"frame", "frames"}, {"ground", "ground"}};
    for (const auto& [word, words] : plural)
        if (word == kind) return std::string(design_value_name) + " for " + std::string(words);
    return std::string(design_value_name);
}

// Older conversions gave the style's colour as Kd and wrote no entry for unstyled surfaces: the
// colour is what the views paint, and the reflectance no more than 0.5, the design value of walls
// (the kind of surface is not known), in the colour's hue.
constexpr float older_conversion_reflectance = 0.5f;
constexpr float largest_reflectance = 0.9f;

// Within 0 to 1; what is not a number counts as 0.
float within_unit(float v) {
    return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
}

float weighted_reflectance(const float c[3]) {
    return 0.265f * c[0] + 0.67f * c[1] + 0.065f * c[2];
}

std::string stated_reflectance_name(const float c[3]) {
    const int percent = static_cast<int>(std::lround(100.0f * within_unit(weighted_reflectance(c))));
    return std::to_string(percent) + "% reflectance";
}

void older_conversion_fallback(imported_material& m, bool has_entry) {
    if (has_entry) {
        std::copy(m.color, m.color + 3, m.shown_color);
        m.has_shown_color = 1;
        const float y = weighted_reflectance(m.color);
        const float factor = y > older_conversion_reflectance ? older_conversion_reflectance / y : 1.0f;
        for (float& c : m.color) c = std::min(c * factor, largest_reflectance);
    } else {
        set3(m.color, older_conversion_reflectance, older_conversion_reflectance,
             older_conversion_reflectance);
    }
    m.custom = 1;
    m.library_name = std::string(design_value_name) + " (older conversion)";
}

void copy_settings(const imported_material& from, imported_material& to) {
    const std::string name = to.name;
    to = from;
    to.name = name;
}

}  // namespace

bool is_design_value(const imported_material& m) {
    return m.custom && m.library_name.compare(0, design_value_name.size(), design_value_name) == 0;
}

imported_model::imported_model() {
    clear();
}

void imported_model::clear() {
    scale_ = 1.0f;
    offset_[0] = offset_[1] = offset_[2] = 0.0;
    source_scale_ = 1.0;
    units_ = 0;
    clear_geometry();
    materials_.clear();
    library_.clear();
    meshes_.clear();
    ground_material = imported_material{};
}

void imported_model::clear_geometry() {
    vertex_indices.clear();
    normal_indices.clear();
    texture_indices.clear();
    vertices.clear();
    texture_coordinates.clear();
    normals.clear();
    triangle_materials.clear();
}

void imported_model::build_material_library() {
    library_.clear();
    imported_material work;
    work.kind = metal;
    auto add = [this, &work](const char* name, const QString& display) {
        work.library_name = name;
        work.display_name = utf8(display);
        library_[work.kind].push_back(work);
    };
    auto add_named = [this, &work](const std::string& name, const QString& display) {
        work.library_name = name;
        work.display_name = utf8(display);
        library_[work.kind].push_back(work);
    };

    set3(work.color, 0.949f, 0.949f, 0.949f), work.roughness = 0.1f;
    add("Chrome", QObject::tr("Chrome"));
    set3(work.color, 0.937f, 0.941f, 0.941f), work.extra_flag = 1;
    add("Aluminum", QObject::tr("Aluminum"));
    set3(work.color, 0.584f, 0.584f, 0.537f), work.roughness = 0.2f;
    add("Steel", QObject::tr("Steel"));
    set3(work.color, 0.384f, 0.392f, 0.384f), work.roughness = 0.1f;
    add("Titanium", QObject::tr("Titanium"));
    set3(work.color, 0.639f, 0.329f, 0.2f), work.roughness = 0.3f;
    add("Copper", QObject::tr("Copper"));
    set3(work.color, 0.537f, 0.459f, 0.149f), work.roughness = 0.1f;
    add("Brass", QObject::tr("Brass"));
    set3(work.color, 0.929f, 0.784f, 0.0f), work.roughness = 0.01f, work.extra_flag = 0;
    add("Gold", QObject::tr("Gold"));

    static const float glass[] = {0.81f, 0.80f, 0.79f, 0.76f, 0.74f, 0.73f, 0.72f, 0.71f, 0.69f, 0.68f, 0.65f,
                                  0.62f, 0.60f, 0.57f, 0.53f, 0.51f, 0.49f, 0.46f, 0.45f, 0.18f, 0.16f};
    const QString transmittance = QObject::tr("transmittance");
    const QString reflectance = QObject::tr("reflectance");
    // The percentage is truncated from the single-precision product, so 0.53 is named 52%.
    auto glass_entries = [&](std::int32_t kind, std::uint8_t two_sided) {
        work.kind = kind;
        work.two_sided = two_sided;
        if (kind == glass_surface) work.ior = 1.5f;
        for (float t : glass) {
            set3(work.transmittance, t, t, t);
            const float percent = t * 100.0f;
            const int n = static_cast<int>(percent);
            add_named(std::to_string(n) + "% transmittance", QString::number(n) + "% " + transmittance);
        }
    };
    glass_entries(glass_surface, 0);
    glass_entries(glass_solid, 1);

    work.kind = fabric;
    set3(work.color, 0.35f, 0.35f, 0.35f), work.roughness = 0.05f, work.specular = 0.0f, work.pattern = 5;
    work.texture_scale = 0.4f, work.texture_path = "tex/carpet1.zim";
    add("Carpet 1", QObject::tr("Carpet 1"));
    set3(work.color, 0.65f, 0.66f, 0.64f), work.texture_path = "tex/carpet2.zim";
    add("Carpet 2", QObject::tr("Carpet 2"));
    set3(work.color, 0.79f, 0.74f, 0.62f), work.texture_scale = 0.24f, work.texture_path = "tex/carpet3.zim";
    add("Carpet 3", QObject::tr("Carpet 3"));

    work.kind = organic;
    set3(work.color, 0.2f, 0.2f, 0.2f), work.specular = 0.01f, work.pattern = 0, work.texture_path.clear();
    add("Default ground", QObject::tr("Default ground"));
    ground_material = work;
    set3(work.color, 0.08f, 0.11f, 0.06f), work.specular = 0.01f;
    add("Grass", QObject::tr("Grass"));
    set3(work.color, 0.4f, 0.4f, 0.4f), work.specular = 0.01f;
    add("Concrete", QObject::tr("Concrete"));
    set3(work.color, 0.8f, 0.8f, 0.8f), work.specular = 0.01f;
    add("Snow", QObject::tr("Snow"));
    set3(work.color, 0.50390625f, 0.6171875f, 0.73046875f), work.specular = 0.3f, work.pattern = 4;
    work.texture_scale = 65.0f;
    add("Linoleum 1", QObject::tr("Linoleum 1"));
    set3(work.color, 0.72f, 0.42f, 0.1f), work.roughness = 0.03f, work.texture_scale = 80.0f;
    add("Linoleum 2", QObject::tr("Linoleum 2"));

    work.kind = wood;
    set3(work.color, 0.94f, 0.82f, 0.67f), work.roughness = 0.03f, work.specular = 0.15f, work.pattern = 1;
    work.texture_scale = 4.5f, work.texture_path = "tex/wood_floor_1.zim",
    work.bump_path = "tex/wood_floor_1_bump.zim";
    add("Wood floor 1", QObject::tr("Wood floor 1"));
    set3(work.color, 0.9f, 0.59f, 0.31f), work.specular = 0.2f, work.texture_scale = 1.0f;
    work.texture_path = "tex/wood_floor_2.zim", work.bump_path = "tex/wood_floor_2_bump.zim";
    add("Wood floor 2", QObject::tr("Wood floor 2"));
    set3(work.color, 0.39f, 0.26f, 0.18f), work.specular = 0.15f, work.texture_scale = 4.0f;
    work.texture_path = "tex/wood_floor_3.zim", work.bump_path = "tex/wood_floor_3_bump.zim";
    add("Wood floor 3", QObject::tr("Wood floor 3"));
    set3(work.color, 0.82f, 0.63f, 0.38f), work.roughness = 0.02f, work.specular = 0.05f;
    work.texture_path.clear(), work.bump_path.clear();
    add("Pine wood", QObject::tr("Pine wood"));

    work.kind = stone;
    set3(work.color, 0.66f, 0.61f, 0.51f), work.roughness = 0.04f, work.specular = 0.11f, work.pattern = 2;
    work.texture_scale = 2.0f, work.texture_path = "tex/tiles1.zim";
    add("Tiles 1", QObject::tr("Tiles 1"));
    set3(work.color, 0.23f, 0.2f, 0.2f), work.specular = 0.25f, work.texture_scale = 4.0f;
    work.texture_path = "tex/tiles2_d.zim";
    add("Tiles 2", QObject::tr("Tiles 2"));
    set3(work.color, 0.87f, 0.84f, 0.83f), work.roughness = 0.05f, work.specular = 0.3f,
                                           work.texture_scale = 2.0f;
    work.texture_path = "tex/tiles7_d.zim";
    add("Tiles 3", QObject::tr("Tiles 3"));

    auto grey_entries = [&](std::int32_t kind, const char* word, const QString& display_word) {
        work.kind = kind;
        for (int k = 0; k <= 8; ++k) {
            const float g = 0.1f * static_cast<float>(k) + 0.1f;
            set3(work.color, g, g, g);
            const int n = 10 * (k + 1);
            add_named(std::to_string(n) + "% " + word, QString::number(n) + "% " + display_word);
        }
    };
    work.roughness = 0.03f, work.specular = 0.0f, work.pattern = 0, work.texture_path.clear();
    grey_entries(plastic, "reflectance", reflectance);
    work.roughness = 0.0f, work.specular = 0.0f;
    grey_entries(light_diffuser, "transmittance", transmittance);

    work.kind = bsdf;
    set3(work.color, 0.0f, 0.0f, 0.0f), work.roughness = 0.0f;
    add("Default", QObject::tr("Default"));
    work.texture_scale = 1.0f, work.texture_path = "bsdf/skorbel_st_2.0.xml";
    add("Skorbel Edge Glow", QObject::tr("Skorbel Edge Glow"));

    // Texture and BSDF files ship in the program's folder.
    const std::string folder = utf8(program_folder()) + "/";
    for (auto& [kind, entries] : library_) {
        for (imported_material& entry : entries) {
            if (!entry.texture_path.empty()) entry.texture_path.insert(0, folder);
            if (!entry.bump_path.empty()) entry.bump_path.insert(0, folder);
        }
    }
}

void imported_model::material_from_obj(const QString& path, const obj_mesh& mesh, const std::string& name,
                                       imported_material& out) {
    out = name.find("glass") != std::string::npos ? templates().glass : templates().reflectance;

    const auto mtl = std::find_if(mesh.mtl_materials.begin(), mesh.mtl_materials.end(),
                                  [&](const mtl_material& m) { return m.defined_in_mtl && m.name == name; });
    if (mtl != mesh.mtl_materials.end()) {
        set3(out.color, mtl->diffuse[0], mtl->diffuse[1], mtl->diffuse[2]);
        set3(out.transmittance, mtl->transparency[0], mtl->transparency[1], mtl->transparency[2]);
        // Glass exporters give the pane's transmittance as Tf (with d 1); its mean serves all
        // channels. Tf 1 1 1 (the format's default) and 0 0 0, which some exporters write for every
        // material, tell nothing: then the transparency (1 - d, or Tr) stands.
        if (mtl->has_transmission_filter) {
            const float* f = mtl->transmission_filter;
            const float mean = std::clamp((f[0] + f[1] + f[2]) / 3.0f, 0.0f, 1.0f);
            if (mean > 0.0f && mean < 1.0f) set3(out.transmittance, mean, mean, mean);
        }
        out.specular = mtl->specular[0];
        // An exporter's Kd, Ks or Tr beyond 0 to 1 (some write 1.2, or a negative) would make or
        // swallow light: such values stop at the bound.
        for (float& v : out.color) v = within_unit(v);
        for (float& v : out.transmittance) v = within_unit(v);
        out.specular = within_unit(out.specular);
        // An index that is no number keeps the material's own: the project could not hold it.
        if (std::isfinite(mtl->ior) && std::fabs(mtl->ior) <= 1e6f) out.ior = mtl->ior;
        out.texture_scale = 1.0f;
        // The entry says whether light passes: an opaque one is no glass, whatever its name.
        if (out.transmittance[0] > 0 || out.transmittance[1] > 0 || out.transmittance[2] > 0)
            out.kind = glass_surface;
        else if (out.kind == glass_surface)
            out.kind = templates().reflectance.kind;
        // A picture's name starts from its material file's folder; the search of moved files
        // (beside the OBJ, among the program's pictures) comes after.
        const QString mtl_folder =
            QString::fromUtf8(mtl->folder.data(), static_cast<qsizetype>(mtl->folder.size()));
        auto locate = [&path, &mtl_folder](const std::string& map, std::string& target) {
            if (map.empty()) return;
            QString p = QString::fromUtf8(map.data(), static_cast<qsizetype>(map.size()));
            if (!mtl_folder.isEmpty() && QDir::isRelativePath(p)) {
                const QString from_mtl = QDir::cleanPath(mtl_folder + QLatin1Char('/') + p);
                if (QFileInfo(from_mtl).isFile()) {
                    target = utf8(from_mtl);
                    return;
                }
            }
            if (project_file::locate_file(path, p)) target = utf8(p);
        };
        locate(mtl->diffuse_map, out.texture_path);
        locate(mtl->bump_map, out.bump_path);
        out.custom = 1;
        if (mtl->has_shown_colour) {
            // A colour is painted within 0 to 1; what lies beyond, or is no number, stops at the bound.
            for (int k = 0; k < 3; ++k) out.shown_color[k] = within_unit(mtl->shown_colour[k]);
            out.has_shown_color = 1;
        }
        const std::string& source = mtl->reflectance_source;
        if (source.compare(0, 6, "design") == 0) {
            std::string_view kind(source);
            kind.remove_prefix(std::min<std::size_t>(kind.size(), 7));
            out.library_name = design_value_for(kind);
        } else if (source == "stated" && out.kind != glass_surface) {
            // Named by what the file states, not by the library entry it started from.
            out.library_name = stated_reflectance_name(out.color);
        } else if (source.empty() && mesh.from_ifc_converter && out.kind != glass_surface) {
            older_conversion_fallback(out, true);
        }
    } else if (mesh.from_ifc_converter && out.kind != glass_surface) {
        older_conversion_fallback(out, false);
    }
    if (name.size() >= 2 && name[0] == 'w' && name[1] == '_') {
        qDebug() << "Detected zone layer name "
                 << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        out.zone = 1;
    }
    out.name = name;
}

std::vector<imported_material> imported_model::materials_from_obj(const QString& path, const obj_mesh& mesh) {
    // A usemap line (or a usemtl without a name) switches to a number that no name stands for;
    // its triangles get a plain material of their own instead of dropping out of the meshes.
    std::int32_t largest = mesh.max_material_number;
    for (const obj_material_name& n : mesh.material_names)
        largest = std::max<std::int32_t>(largest, n.number);
    std::vector<imported_material> list(static_cast<std::size_t>(std::max(largest + 1, 1)));
    for (const obj_material_name& n : mesh.material_names)
        material_from_obj(path, mesh, n.name, list[n.number]);
    return list;
}

void imported_model::take_geometry(const obj_mesh& mesh) {
    auto triples = [](const std::vector<std::int32_t>& flat, std::size_t triangles, std::int32_t fill) {
        std::vector<triangle_indices> out(triangles, triangle_indices{fill, fill, fill});
        const std::size_t have = std::min(triangles, flat.size() / 3);
        for (std::size_t t = 0; t < have; ++t) out[t] = {flat[3 * t], flat[3 * t + 1], flat[3 * t + 2]};
        return out;
    };
    const std::size_t triangles = mesh.vertex_indices.size() / 3;
    vertex_indices = triples(mesh.vertex_indices, triangles, 0);
    normal_indices = mesh.normal_indices.empty() ? std::vector<triangle_indices>()
                                                 : triples(mesh.normal_indices, triangles, -1);
    texture_indices = triples(mesh.texture_indices, triangles, obj_mesh::no_texture_index);
    vertices.resize(mesh.vertices.size() / 3);
    for (std::size_t i = 0; i < vertices.size(); ++i)
        vertices[i] = {mesh.vertices[3 * i], mesh.vertices[3 * i + 1], mesh.vertices[3 * i + 2]};
    texture_coordinates = mesh.texture_coordinates;
    normals.resize(mesh.normals.size() / 3);
    for (std::size_t i = 0; i < normals.size(); ++i)
        normals[i] = {mesh.normals[3 * i], mesh.normals[3 * i + 1], mesh.normals[3 * i + 2]};
    triangle_materials = mesh.triangle_materials;
    triangle_materials.resize(triangles, 0);
    std::copy(std::begin(mesh.origin), std::end(mesh.origin), offset_);
    source_scale_ = 1.0;
}

bool imported_model::fits_a_project(const obj_mesh& mesh) {
    // The texture coordinates made for a model lie in its file's units, and no scaling changes
    // them: beyond what a project holds, the model could never be saved to open again.
    const double limit = largest_project_number;
    for (std::size_t i = 0; i < mesh.texture_coordinates.size(); ++i) {
        const float v = mesh.texture_coordinates[i];
        if (std::isfinite(v) && std::fabs(v) <= limit) continue;
        read_problem_ =
            QStringLiteral(
                "the model is too large for a project: its texture coordinate %1 is %2, beyond the "
                "%3 a project can hold (is it in millimetres? Scale the file down to metres)")
                .arg(i / 2 + 1)
                .arg(v, 0, 'g')
                .arg(limit, 0, 'g');
        return false;
    }
    return true;
}

bool imported_model::import_obj(const QString& path) {
    obj_mesh mesh;
    const bool read = mesh.read(path, true);
    return import_obj(path, mesh, read);
}

bool imported_model::import_obj(const QString& path, const obj_mesh& mesh, bool read) {
    read_problem_ = mesh.problem;
    if (!read) return false;
    if (!fits_a_project(mesh)) return false;
    if (library_.empty()) build_material_library();
    clear_geometry();
    take_geometry(mesh);
    materials_ = materials_from_obj(path, mesh);
    update_bounds();
    rebuild_meshes();
    return true;
}

bool imported_model::update_from_obj(const QString& path) {
    obj_mesh mesh;
    const bool read = mesh.read(path, true);
    read_problem_ = mesh.problem;
    if (!read) return false;
    if (!fits_a_project(mesh)) return false;
    // A moved model stays where it was: the new geometry is put relative to the same point of the
    // file's coordinates, so that views and sensor positions keep their meaning.
    double frame[3] = {0, 0, 0};
    const bool moved = offset_[0] != 0 || offset_[1] != 0 || offset_[2] != 0;
    if (moved && source_scale_ != 0)
        for (int a = 0; a < 3; ++a) frame[a] = offset_[a] / source_scale_;
    clear_geometry();
    take_geometry(mesh);
    if (moved) {
        const double shift[3] = {offset_[0] - frame[0], offset_[1] - frame[1], offset_[2] - frame[2]};
        for (vornVectorf& v : vertices)
            v = vornVectorf(static_cast<float>(v.x + shift[0]), static_cast<float>(v.y + shift[1]),
                            static_cast<float>(v.z + shift[2]));
        std::copy(std::begin(frame), std::end(frame), offset_);
    }
    std::vector<imported_material> fresh = materials_from_obj(path, mesh);
    for (imported_material& m : fresh) {
        const auto old = std::find_if(materials_.begin(), materials_.end(),
                                      [&](const imported_material& o) { return o.name == m.name; });
        if (old != materials_.end()) copy_settings(*old, m);
    }
    materials_ = std::move(fresh);
    update_bounds();
    rebuild_meshes();
    return true;
}

void imported_model::set_scale(float factor, bool apply) {
    scale_ = factor;
    if (!apply) return;
    for (vornVectorf& v : vertices) v = v * factor;
    for (double& o : offset_) o *= factor;
    source_scale_ *= factor;
    update_bounds();
    rebuild_meshes();
}

void imported_model::get_bounds(float out_centre[3], float out_size[3]) const {
    for (int i = 0; i < 3; ++i) {
        out_centre[i] = centre[i];
        out_size[i] = size[i];
    }
}

bool imported_model::has_zone_materials() const {
    return std::any_of(materials_.begin(), materials_.end(),
                       [](const imported_material& m) { return m.zone != 0; });
}

void imported_model::update_bounds() {
    float lo[3] = {1e8f, 1e8f, 1e8f};
    float hi[3] = {-1e8f, -1e8f, -1e8f};
    for (const vornVectorf& v : vertices) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], v[a]);
            hi[a] = std::max(hi[a], v[a]);
        }
    }
    for (int a = 0; a < 3; ++a) {
        size[a] = hi[a] - lo[a];
        centre[a] = (hi[a] + lo[a]) * 0.5f;
    }
}

void imported_model::rebuild_meshes() {
    meshes_.assign(materials_.size(), material_mesh{});
    const std::size_t coordinate_pairs = texture_coordinates.size() / 2;
    auto widen = [](const vornVectorf& v) { return vornVector(v.x, v.y, v.z); };
    // One pass sorts the triangles into their materials' meshes, keeping file order within each.
    for (std::size_t t = 0; t < vertex_indices.size() && t < triangle_materials.size(); ++t) {
        const std::size_t material = triangle_materials[t];
        if (material >= meshes_.size()) continue;
        const triangle_indices& vi = vertex_indices[t];
        if (std::any_of(vi.begin(), vi.end(), [&](std::int32_t v) {
                return v < 0 || static_cast<std::size_t>(v) >= vertices.size();
            }))
            continue;
        material_mesh& mesh = meshes_[material];
        for (std::int32_t v : vi) mesh.triangles.push_back(widen(vertices[static_cast<std::size_t>(v)]));
        if (!normal_indices.empty() && t < normal_indices.size()) {
            const triangle_indices& ni = normal_indices[t];
            if (std::all_of(ni.begin(), ni.end(), [&](std::int32_t n) {
                    return n != -1 && n >= 0 && static_cast<std::size_t>(n) < normals.size();
                })) {
                for (std::int32_t n : ni)
                    mesh.triangle_normals.push_back(widen(normals[static_cast<std::size_t>(n)]));
            }
        }
        if (t < texture_indices.size()) {
            const triangle_indices& ti = texture_indices[t];
            if (std::all_of(ti.begin(), ti.end(), [&](std::int32_t i) {
                    return i >= 0 && static_cast<std::size_t>(i) < coordinate_pairs;
                })) {
                for (std::int32_t i : ti) {
                    mesh.uvs.push_back(texture_coordinates[2 * static_cast<std::size_t>(i)]);
                    mesh.uvs.push_back(texture_coordinates[2 * static_cast<std::size_t>(i) + 1]);
                }
            }
        }
    }
}

bool imported_model::indices_fit() const {
    const std::size_t triangles = vertex_indices.size();
    if (texture_indices.size() != triangles || triangle_materials.size() != triangles) return false;
    if (!normal_indices.empty() && normal_indices.size() != triangles) return false;
    const std::size_t coordinate_pairs = texture_coordinates.size() / 2;
    for (const triangle_indices& tri : vertex_indices)
        for (std::int32_t v : tri)
            if (v < 0 || static_cast<std::size_t>(v) >= vertices.size()) return false;
    for (const triangle_indices& tri : normal_indices)
        for (std::int32_t n : tri)
            if (n != -1 && (n < 0 || static_cast<std::size_t>(n) >= normals.size())) return false;
    for (const triangle_indices& tri : texture_indices)
        for (std::int32_t i : tri)
            if (i >= 0 && static_cast<std::size_t>(i) >= coordinate_pairs) return false;
    return true;
}

QString imported_model::unstorable_number(double limit) const {
    const auto fits = [limit](double v) { return std::isfinite(v) && std::fabs(v) <= limit; };
    const QString beyond = QStringLiteral(", beyond the %1 a project can hold").arg(limit, 0, 'g');
    // Lengths are the model's own units: too large, they are most likely millimetres left unscaled.
    const QString scale_down =
        QStringLiteral(" (is the model in millimetres? Scale it down under Scale/Units and save again)");
    for (std::size_t i = 0; i < vertices.size(); ++i)
        for (int a = 0; a < 3; ++a)
            if (!fits(vertices[i][a]))
                return QStringLiteral("the imported model's vertex %1 has the coordinate %2 = %3")
                           .arg(i + 1)
                           .arg(QLatin1Char("xyz"[a]))
                           .arg(vertices[i][a], 0, 'g') +
                       beyond + scale_down;
    for (int a = 0; a < 3; ++a)
        if (!fits(size[a]) || !fits(centre[a]))
            return QStringLiteral("the imported model is %1 units across in %2, centred at %3")
                       .arg(size[a], 0, 'g')
                       .arg(QLatin1Char("xyz"[a]))
                       .arg(centre[a], 0, 'g') +
                   beyond + scale_down;
    for (std::size_t i = 0; i < texture_coordinates.size(); ++i)
        if (!fits(texture_coordinates[i]))
            return QStringLiteral("the imported model's texture coordinate %1 is %2")
                       .arg(i / 2 + 1)
                       .arg(texture_coordinates[i], 0, 'g') +
                   beyond +
                   QStringLiteral(
                       " (it was made in the units of the model's file; import the file "
                       "scaled down to metres)");
    for (std::size_t i = 0; i < normals.size(); ++i)
        for (int a = 0; a < 3; ++a)
            if (!fits(normals[i][a]))
                return QStringLiteral("the imported model's normal %1 is %2")
                           .arg(i + 1)
                           .arg(normals[i][a], 0, 'g') +
                       beyond;
    if (!fits(scale_))
        return QStringLiteral("the imported model's scale factor is %1").arg(scale_, 0, 'g') + beyond;
    for (std::size_t i = 0; i <= materials_.size(); ++i) {
        const imported_material& m = i < materials_.size() ? materials_[i] : ground_material;
        const float values[] = {m.color[0],         m.color[1],     m.color[2],         m.roughness,
                                m.specular,         m.ior,          m.transmittance[0], m.transmittance[1],
                                m.transmittance[2], m.texture_scale};
        for (float v : values)
            if (!fits(v))
                return QStringLiteral("the material \"%1\" holds the number %2")
                           .arg(QString::fromUtf8(m.name.data(), static_cast<qsizetype>(m.name.size())))
                           .arg(v, 0, 'g') +
                       beyond;
    }
    return {};
}

bool imported_model::write(std::ostream& out, std::int32_t version) const {
    // A record the reader would reject is never written.
    if (!indices_fit() || materials_.size() > static_cast<std::size_t>(INT32_MAX)) {
        out.setstate(std::ios::failbit);
        return false;
    }
    write_list(out, vertex_indices);
    write_list(out, normal_indices);
    write_list(out, texture_indices);
    write_list(out, vertices);
    write_list(out, texture_coordinates);
    write_list(out, normals);
    write_list(out, triangle_materials);
    write_value(out, static_cast<std::int32_t>(materials_.size()));
    for (const imported_material& m : materials_) write_material(out, m, false);
    for (float c : centre) write_value(out, c);
    for (float s : size) write_value(out, s);
    write_value(out, scale_);
    write_value(out, units_);
    write_material(out, ground_material, true);
    if (version == 0 || version >= offset_version) {
        for (double o : offset_) write_value(out, o);
        write_value(out, source_scale_);
    }
    return stream_ok(out);
}

bool imported_model::read(std::istream& in, std::int32_t version) {
    clear();
    build_material_library();

    if (!read_list(in, vertex_indices) || !read_list(in, normal_indices) || !read_list(in, texture_indices) ||
        !read_list(in, vertices) || !read_list(in, texture_coordinates) || !read_list(in, normals) ||
        !read_list(in, triangle_materials))
        return false;

    // The smallest material record (the oldest layout) is a name length and a colour.
    constexpr std::size_t smallest_material_record = 4 + 3 * 4;
    std::int32_t count = 0;
    if (!read_count(in, count, smallest_material_record)) return false;
    materials_.resize(static_cast<std::size_t>(count));
    for (imported_material& m : materials_)
        if (!read_material(in, version, m, false)) return false;

    for (float& c : centre) read_value(in, c);
    for (float& s : size) read_value(in, s);
    read_value(in, scale_);
    read_value(in, units_);
    if (version >= 42) read_material(in, version, ground_material, true);
    if (version >= offset_version) {
        // Checked for finiteness only: surveyed coordinates in millimetres exceed what the
        // checks of the stored numbers allow for a building's own lengths.
        for (double& o : offset_) in.read(reinterpret_cast<char*>(&o), sizeof o);
        in.read(reinterpret_cast<char*>(&source_scale_), sizeof source_scale_);
        if (stream_ok(in) &&
            !(std::isfinite(offset_[0]) && std::isfinite(offset_[1]) && std::isfinite(offset_[2]) &&
              std::isfinite(source_scale_) && source_scale_ > 0))
            in.setstate(std::ios::failbit);
    }
    if (!stream_ok(in)) return false;
    // Indices that point past their lists mean a damaged record: using them would read out of bounds.
    if (!indices_fit()) {
        in.setstate(std::ios::failbit);
        return false;
    }

    // The box is the vertices': a damaged record's stored one would misplace the renderer's
    // workplane and ground. A model without vertices keeps what was stored.
    if (!vertices.empty()) update_bounds();
    rebuild_meshes();
    refresh_from_library();
    return true;
}

void imported_model::refresh_from_library() {
    // Library materials take the program's current values; the name and zone flag stay the file's.
    for (imported_material& m : materials_) {
        if (m.custom) {
            m.display_name = utf8(QObject::tr("Custom"));
            continue;
        }
        if (library_.find(m.kind) == library_.end()) continue;
        if (const imported_material* entry = find_entry(library_, m.kind, m.library_name)) {
            const std::uint8_t zone = m.zone;
            copy_settings(*entry, m);
            m.zone = zone;
        } else {
            m.custom = 1;
            m.display_name = utf8(QObject::tr("Custom"));
        }
    }
}
