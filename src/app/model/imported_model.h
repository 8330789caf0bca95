#pragma once
// Imported geometry that replaces the drawn house.
// Placeholder: the material records and bounds that the project file and the scene use; the
// geometry, the material library and the stored record come with the import work. Until then a
// project that holds an imported model can be neither read nor written.

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

enum imported_material_kind : std::int32_t {
    metal = 0,
    plastic = 1,
    glass_surface = 2,
    glass_solid = 3,
    wood = 4,
    stone = 5,
    fabric = 6,
    organic = 7,
    light_diffuser = 8,
    bsdf = 9,
};

struct imported_material {
    std::string name;
    std::string library_name;
    std::string display_name;
    std::int32_t kind = plastic;
    float color[3] = {0.8f, 0.8f, 0.8f};
    float roughness = 0.0f;
    float specular = 0.0f;
    float ior = 1.5f;
    float transmittance[3] = {0.8f, 0.8f, 0.8f};
    std::uint8_t two_sided = 0;
    std::uint8_t extra_flag = 0;
    std::int32_t glossy_samples = 8;
    std::int32_t pattern = 6;
    std::string texture_path;
    std::string bump_path;
    float texture_scale = 1.0f;
    std::uint8_t custom = 0;
    std::uint8_t zone = 0;
};

class imported_model {
public:
    void clear() {
        materials.clear();
        ground_material = imported_material{};
        scale = 1.0f;
        units = 0;
        for (int i = 0; i < 3; ++i) centre[i] = size[i] = 0.0f;
    }
    void get_bounds(float out_centre[3], float out_size[3]) const {
        for (int i = 0; i < 3; ++i) {
            out_centre[i] = centre[i];
            out_size[i] = size[i];
        }
    }

    bool read(std::istream& in, std::int32_t version) {
        (void)in, (void)version;
        return false;
    }
    bool write(std::ostream& out, std::int32_t version) const {
        (void)out, (void)version;
        return false;
    }

    std::vector<imported_material> materials;
    imported_material ground_material;
    float centre[3] = {0, 0, 0};
    float size[3] = {0, 0, 0};
    float scale = 1.0f;
    std::int32_t units = 0;
};
