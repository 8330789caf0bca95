#include "surface_material.h"

#include <QCoreApplication>
#include <algorithm>
#include <mutex>

#include "binary_stream.h"

surface_material::surface_material(const QString& name, const float c[3], const float s[3], float r,
                                   std::int32_t mode, const std::string& texture, std::int32_t mask,
                                   float scale, const std::string& bump, const std::string& extra)
    : roughness(r),
      texture_mode(mode),
      texture_path(texture),
      element_mask(mask),
      texture_scale(scale),
      bump_path(bump),
      extra_map_path(extra),
      name_(name) {
    std::copy(c, c + 3, colour);
    std::copy(s, s + 3, specular);
}

bool surface_material::read(std::istream& in) {
    for (float& v : colour) read_value(in, v);
    for (float& v : specular) read_value(in, v);
    read_value(in, roughness);
    read_value(in, texture_mode);
    read_length_prefixed_string(in, texture_path);
    read_value(in, element_mask);
    read_value(in, texture_scale);
    read_length_prefixed_string(in, bump_path);
    read_length_prefixed_string(in, extra_map_path);
    std::uint8_t flag = 0;
    read_value(in, flag);
    user_defined = flag != 0;
    read_utf8(in, name_);
    return stream_ok(in);
}

bool surface_material::write(std::ostream& out) const {
    for (float v : colour) write_value(out, v);
    for (float v : specular) write_value(out, v);
    write_value(out, roughness);
    write_value(out, texture_mode);
    write_length_prefixed_string(out, texture_path);
    write_value(out, element_mask);
    write_value(out, texture_scale);
    write_length_prefixed_string(out, bump_path);
    write_length_prefixed_string(out, extra_map_path);
    write_value(out, static_cast<std::uint8_t>(user_defined ? 1 : 0));
    write_utf8(out, name_);
    return stream_ok(out);
}

bool surface_material::operator==(const surface_material& o) const {
    return std::equal(colour, colour + 3, o.colour) && std::equal(specular, specular + 3, o.specular) &&
           roughness == o.roughness && texture_mode == o.texture_mode && texture_path == o.texture_path &&
           element_mask == o.element_mask && texture_scale == o.texture_scale && bump_path == o.bump_path &&
           extra_map_path == o.extra_map_path && user_defined == o.user_defined && name_ == o.name_;
}

glass_material::glass_material(const QString& name, float t) : name_(name) {
    std::fill(transmittance, transmittance + 3, t);
}

bool glass_material::read(std::istream& in) {
    for (float& v : transmittance) read_value(in, v);
    std::uint8_t flag = 0;
    read_value(in, flag);
    user_defined = flag != 0;
    read_utf8(in, name_);
    return stream_ok(in);
}

bool glass_material::write(std::ostream& out) const {
    for (float v : transmittance) write_value(out, v);
    write_value(out, static_cast<std::uint8_t>(user_defined ? 1 : 0));
    write_utf8(out, name_);
    return stream_ok(out);
}

bool glass_material::operator==(const glass_material& o) const {
    return std::equal(transmittance, transmittance + 3, o.transmittance) && user_defined == o.user_defined &&
           name_ == o.name_;
}

namespace surface_material_library {
namespace {

struct library {
    std::vector<surface_material> surfaces;
    std::vector<glass_material> glasses;
};

library& the_library() {
    static library l;
    return l;
}

QString tr(const char* text) {
    return QCoreApplication::translate("surface_material_library", text);
}

void fill(library& l) {
    using namespace element_bits;
    struct entry {
        const char* name;
        float colour[3];
        float specular[3];
        float roughness;
        std::int32_t mode;
        std::int32_t mask;
    };
    // Plain reflectances; entries with texture maps come with the program's texture files.
    const entry entries[] = {
        {"Light floor", {0.55f, 0.45f, 0.35f}, {0.04f, 0.04f, 0.04f}, 0.2f, 0, element_bits::floor},
        {"Dark floor", {0.2f, 0.16f, 0.12f}, {0.04f, 0.04f, 0.04f}, 0.2f, 0, element_bits::floor},
        {"Linoleum 1", {0.45f, 0.4f, 0.35f}, {0.03f, 0.03f, 0.03f}, 0.3f, 4, element_bits::floor},
        {"Ground", {0.2f, 0.2f, 0.2f}, {0, 0, 0}, 0.0f, 0, exterior_ground},
        {"Grass", {0.1f, 0.18f, 0.06f}, {0, 0, 0}, 0.0f, 0, exterior_ground},
        {"White paint", {0.85f, 0.85f, 0.85f}, {0, 0, 0}, 0.0f, 0, 458},
        {"Grey paint", {0.5f, 0.5f, 0.5f}, {0, 0, 0}, 0.0f, 0, 458},
        {"White frame",
         {0.8f, 0.8f, 0.8f},
         {0.05f, 0.05f, 0.05f},
         0.1f,
         0,
         roof_window_frame | facade_window_frame},
        {"Pine frame",
         {0.55f, 0.4f, 0.25f},
         {0.05f, 0.05f, 0.05f},
         0.2f,
         0,
         roof_window_frame | facade_window_frame},
        // Appended entries: defaults are taken by index and projects relink by name, so the list
        // only grows at its end.
        {"Light grey paint", {0.7f, 0.7f, 0.68f}, {0, 0, 0}, 0.0f, 0, 458},
        {"Anthracite frame",
         {0.12f, 0.12f, 0.13f},
         {0.05f, 0.05f, 0.05f},
         0.1f,
         0,
         roof_window_frame | facade_window_frame},
        {"Paving", {0.3f, 0.28f, 0.26f}, {0, 0, 0}, 0.0f, 0, exterior_ground},
    };
    for (const entry& e : entries)
        l.surfaces.emplace_back(tr(e.name), e.colour, e.specular, e.roughness, e.mode, std::string(), e.mask,
                                1.0f, std::string(), std::string());
    // Panes are named by their transmittance in per cent.
    for (int percent : {80, 70, 60, 50})
        l.glasses.emplace_back(QStringLiteral("%1%").arg(percent), static_cast<float>(percent) / 100.0f);
}

}  // namespace

void initialize() {
    static std::once_flag once;
    std::call_once(once, [] { fill(the_library()); });
}

const std::vector<surface_material>& surfaces() {
    initialize();
    return the_library().surfaces;
}

const std::vector<glass_material>& glasses() {
    initialize();
    return the_library().glasses;
}

const surface_material* find_surface(const QString& name) {
    for (const surface_material& m : surfaces())
        if (m.name() == name) return &m;
    return nullptr;
}

const glass_material* find_glass(const QString& name) {
    for (const glass_material& m : glasses())
        if (m.name() == name) return &m;
    return nullptr;
}

}  // namespace surface_material_library

surface_material_set::surface_material_set() {
    reset_to_defaults();
}

void surface_material_set::reset_to_defaults() {
    namespace lib = surface_material_library;
    const auto& s = lib::surfaces();
    // Library indices of the default of each slot, in slot order.
    constexpr int defaults[surface_slot_count] = {0, 3, 5, 7, 5, 7, 7, 5, 5, 5, 6};
    for (int i = 0; i < surface_slot_count; ++i) surfaces[i] = s[defaults[i]];
    glass[roof_window_pane] = lib::glasses()[0];
    glass[facade_pane] = lib::glasses()[0];
}

bool surface_material_set::read(std::istream& in, std::int32_t) {
    for (glass_material& g : glass)
        if (!g.read(in)) return false;
    for (surface_material& s : surfaces)
        if (!s.read(in)) return false;
    // A library material takes the library's current values; user-defined ones stay as stored.
    for (glass_material& g : glass)
        if (!g.user_defined)
            if (const glass_material* l = surface_material_library::find_glass(g.name())) g = *l;
    for (surface_material& s : surfaces)
        if (!s.user_defined)
            if (const surface_material* l = surface_material_library::find_surface(s.name())) s = *l;
    return stream_ok(in);
}

bool surface_material_set::write(std::ostream& out, std::int32_t) const {
    for (const glass_material& g : glass)
        if (!g.write(out)) return false;
    for (const surface_material& s : surfaces)
        if (!s.write(out)) return false;
    return stream_ok(out);
}
