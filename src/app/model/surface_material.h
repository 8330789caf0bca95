#pragma once
// Materials of the drawn house's elements and the built-in surface material library they are
// chosen from. The house keeps one surface_material_set: two panes and eleven surface slots.

#include <QString>
#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

// Element bits matched against a material's element_mask: a library entry is offered for an
// element when the two share a bit.
namespace element_bits {
constexpr std::int32_t floor = 1;
constexpr std::int32_t wall = 2;
constexpr std::int32_t ceiling = 8;
constexpr std::int32_t roof_window_frame = 16;
constexpr std::int32_t facade_window_frame = 32;
constexpr std::int32_t roof_window_lining = 64;
constexpr std::int32_t facade_window_lining = 128;
constexpr std::int32_t exterior_ground = 512;
constexpr std::int32_t custom_object = 510;
constexpr std::int32_t any = 511;  // no element, or a pane
}  // namespace element_bits

class surface_material {
public:
    surface_material() = default;
    surface_material(const QString& name, const float colour[3], const float specular[3], float roughness,
                     std::int32_t texture_mode, const std::string& texture_path, std::int32_t element_mask,
                     float texture_scale, const std::string& bump_path, const std::string& extra_map_path);

    QString name() const { return name_; }
    void set_name(const QString& name) { name_ = name; }
    // Offered for an element of the given bits?
    bool offered_for(std::int32_t element) const { return (element & element_mask) != 0; }

    bool read(std::istream& in);
    bool write(std::ostream& out) const;
    bool operator==(const surface_material& o) const;

    float colour[3] = {1.0f, 1.0f, 1.0f};
    float specular[3] = {0.0f, 0.0f, 0.0f};
    float roughness = 0.0f;
    // How the renderer export uses the maps: 1 wood floor, 2 tiles, 4 linoleum, 5 carpet, else plain.
    std::int32_t texture_mode = 0;
    std::string texture_path;
    std::int32_t element_mask = element_bits::any;
    float texture_scale = 1.0f;
    std::string bump_path;
    std::string extra_map_path;
    bool user_defined = false;  // defined in the custom surface dialog; never relinked

private:
    QString name_;
};

class glass_material {
public:
    glass_material() = default;
    glass_material(const QString& name, float transmittance);

    QString name() const { return name_; }
    void set_name(const QString& name) { name_ = name; }

    bool read(std::istream& in);
    bool write(std::ostream& out) const;
    bool operator==(const glass_material& o) const;

    float transmittance[3] = {0.0f, 0.0f, 0.0f};
    bool user_defined = false;

private:
    QString name_;
};

// The built-in library. Filled once; the lists keep their order, so entries are reached by index.
namespace surface_material_library {
void initialize();
const std::vector<surface_material>& surfaces();
const std::vector<glass_material>& glasses();
const surface_material* find_surface(const QString& name);
const glass_material* find_glass(const QString& name);
}  // namespace surface_material_library

class surface_material_set {
public:
    enum surface_slot {
        floor = 0,
        exterior_ground,
        wall,
        door_frame,
        ceiling,
        roof_window_frame,
        facade_window_frame,
        roof_window_lining,
        facade_window_lining,
        door_lining,
        custom_object,
        surface_slot_count
    };
    enum glass_slot { roof_window_pane = 0, facade_pane, glass_slot_count };

    surface_material_set();
    void reset_to_defaults();

    // The record of the project file: the two panes, then the eleven surfaces. Library
    // materials are relinked to the library entry of the same name after reading.
    bool read(std::istream& in, std::int32_t version);
    bool write(std::ostream& out, std::int32_t version) const;

    std::array<glass_material, glass_slot_count> glass;
    std::array<surface_material, surface_slot_count> surfaces;
};
