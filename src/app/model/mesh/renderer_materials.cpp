#include "mesh/renderer_materials.h"

#include <QCoreApplication>
#include <string>

#include "imported_model.h"
#include "surface_material.h"
#include "vorn/scene_api.h"

namespace model_export {
namespace {

// One shader definition: the shader is defined on construction and ended by end().
class shader_definition {
public:
    shader_definition(vornScene_api& api, const char* type) : api_(api), id_(api.shader_new(type)) {}
    int id() const { return id_; }

    shader_definition& colour(const char* name, const float rgb[3]) {
        api_.parameter(name, colour_type, rgb);
        return *this;
    }
    shader_definition& colour(const char* name, float r, float g, float b) {
        const float rgb[3] = {r, g, b};
        return colour(name, rgb);
    }
    shader_definition& number(const char* name, float value) {
        api_.parameter(name, float_type, &value);
        return *this;
    }
    shader_definition& integer(const char* name, int value) {
        api_.parameter(name, int_type, &value);
        return *this;
    }
    shader_definition& on(const char* name) { return flag(name, true); }
    shader_definition& flag(const char* name, bool value) {
        const int v = value ? 1 : 0;
        api_.parameter(name, switch_type, &v);
        return *this;
    }
    shader_definition& text(const char* name, const std::string& value) {
        const char* s = value.c_str();
        api_.parameter(name, text_type, &s);
        return *this;
    }
    // The parameter takes its value from an earlier shader (or refers to it).
    shader_definition& link(const char* name, int shader) {
        api_.parameter(name, shader_type, &shader);
        return *this;
    }
    int end() {
        api_.shader_end();
        return id_;
    }

private:
    vornScene_api& api_;
    int id_;
};

// Colour texture blocks.
int texture_a(vornScene_api& api, const std::string& path, float scale) {
    return shader_definition(api, "texmap")
        .text("texture", path)
        .integer("project", 2)
        .integer("filter", 3)
        .number("scale", scale)
        .on("world_space")
        .on("wrap")
        .on("bilinear")
        .end();
}

int texture_b(vornScene_api& api, const std::string& path, float scale) {
    return shader_definition(api, "texmap")
        .text("texture", path)
        .integer("project", 2)
        .integer("filter", 3)
        .number("scale", scale)
        .on("wrap")
        .on("bilinear")
        .on("world_space")
        .end();
}

int texture_c(vornScene_api& api, const std::string& path, float scale) {
    return shader_definition(api, "texmap")
        .text("texture", path)
        .integer("project", 2)
        .integer("filter", 3)
        .number("scale", scale)
        .on("world_space")
        .on("wrap")
        .number("color_scale", 1.3f)
        .end();
}

// Normal-map blocks; the C form has no bilinear filtering.
int normal_map(vornScene_api& api, const std::string& path, float scale, float bump_scale, bool bilinear) {
    shader_definition s(api, "texture_bumpmap_normal");
    s.text("texture", path)
        .integer("project", 2)
        .integer("filter", 3)
        .number("scale", scale)
        .on("world_space")
        .number("bump_scale", bump_scale)
        .on("wrap");
    if (bilinear) s.on("bilinear");
    return s.end();
}

int bump(vornScene_api& api, int normal_map_shader, int surface_shader) {
    return shader_definition(api, "vorn_bumpmap")
        .link("bumpmap", normal_map_shader)
        .link("shader", surface_shader)
        .number("bump_scale", 1.0f)
        .end();
}

// The plastic surface; diffuse_texture < 0 takes the colour.
int plastic_shader(vornScene_api& api, int diffuse_texture, const float colour[3], const float specular[3],
                   float roughness) {
    shader_definition s(api, "vorn_plastic");
    if (diffuse_texture >= 0)
        s.link("diffuse", diffuse_texture);
    else
        s.colour("diffuse", colour);
    return s.colour("specular", specular)
        .colour("specular_transmission", 0, 0, 0)
        .on("fresnel")
        .integer("glossy_samples", 4)
        .number("roughness", roughness)
        .end();
}

int speckle(vornScene_api& api, bool linoleum_1, const float colour[3], float scale) {
    shader_definition s(api, "speckle");
    if (linoleum_1)
        s.colour("color1", 0.5f, 0.5f, 0.6f);
    else
        s.colour("color1", 0.5f, 0.3f, 0.1f);
    return s.colour("color2", colour).number("scale", scale).end();
}

QString translated(const char* text) {
    return QCoreApplication::translate("surface_material_library", text);
}

struct plastic_values {
    const float* colour;
    float specular[3];
    float roughness;
    float scale;
};

plastic_values values_of(const imported_material& m) {
    return {m.color, {m.specular, m.specular, m.specular}, m.roughness, m.texture_scale};
}

}  // namespace

int add_surface_material(vornScene_api& api, const surface_material& m) {
    const int type = m.user_defined ? 0 : m.texture_mode;
    const float scale = m.texture_scale;
    const bool textured = !m.texture_path.empty();
    switch (type) {
        case 1: {
            const int tex = texture_a(api, m.texture_path, scale);
            const int nrm = normal_map(api, m.bump_path, scale, -2.0f, true);
            const int surface = plastic_shader(api, textured ? tex : -1, m.colour, m.specular, m.roughness);
            return bump(api, nrm, surface);
        }
        case 5: {
            const int nrm = normal_map(api, m.texture_path, scale, -2.0f, true);
            const int tex = texture_b(api, m.texture_path, scale);
            const int surface = shader_definition(api, "vorn_diffuse").link("diffuse", tex).end();
            return bump(api, nrm, surface);
        }
        case 2: {
            const int tex = texture_a(api, m.texture_path, scale);
            const float b = m.name() == translated("Tiles 1") ? -2.0f : -5.0f;
            const int nrm =
                normal_map(api, m.bump_path.empty() ? m.texture_path : m.bump_path, scale, b, true);
            const int surface = plastic_shader(api, textured ? tex : -1, m.colour, m.specular, m.roughness);
            return bump(api, nrm, surface);
        }
        case 4: {
            const int spk = speckle(api, m.name() == translated("Linoleum 1"), m.colour, scale);
            return plastic_shader(api, spk, m.colour, m.specular, m.roughness);
        }
        default:
            if (textured) {
                const int tex = texture_c(api, m.texture_path, scale);
                const int nrm = normal_map(api, m.texture_path, scale, m.roughness, false);
                const int surface = plastic_shader(api, tex, m.colour, m.specular, m.roughness);
                return bump(api, nrm, surface);
            }
            return plastic_shader(api, -1, m.colour, m.specular, m.roughness);
    }
}

int add_thin_glass(vornScene_api& api, const float transmittance[3], int pane_law) {
    shader_definition glass(api, "vorn_thin_glass");
    glass.colour("transmittance", transmittance).number("ior", 1.5f);
    if (pane_law != 0) glass.integer("pane law", pane_law);
    return glass.end();
}

int add_glass(vornScene_api& api, const imported_material& m) {
    if (m.kind == glass_surface)
        return shader_definition(api, "vorn_thin_glass")
            .colour("transmittance", m.transmittance)
            .number("ior", m.ior)
            .end();
    return shader_definition(api, "vorn_window_glass")
        .colour("transmission", m.transmittance)
        .number("ior", m.ior)
        .flag("two sided", m.two_sided != 0)
        .end();
}

int add_wood_pattern(vornScene_api& api, const imported_material& m) {
    const plastic_values v = values_of(m);
    const int tex = m.texture_path.empty() ? -1 : texture_a(api, m.texture_path, v.scale);
    const int nrm = m.bump_path.empty() ? -1 : normal_map(api, m.bump_path, v.scale, -2.0f, true);
    const int surface = plastic_shader(api, tex, v.colour, v.specular, v.roughness);
    return nrm >= 0 ? bump(api, nrm, surface) : surface;
}

int add_tile_pattern(vornScene_api& api, const imported_material& m) {
    const plastic_values v = values_of(m);
    const int tex = texture_a(api, m.texture_path, v.scale);
    const float b = m.library_name == "Tiles 1" ? -2.0f : -5.0f;
    const int nrm = normal_map(api, m.bump_path.empty() ? m.texture_path : m.bump_path, v.scale, b, true);
    const int surface =
        plastic_shader(api, m.texture_path.empty() ? -1 : tex, v.colour, v.specular, v.roughness);
    return bump(api, nrm, surface);
}

int add_linoleum_pattern(vornScene_api& api, const imported_material& m) {
    const plastic_values v = values_of(m);
    const int spk = speckle(api, m.library_name == "Linoleum 1", v.colour, v.scale);
    return plastic_shader(api, spk, v.colour, v.specular, v.roughness);
}

int add_carpet_pattern(vornScene_api& api, const imported_material& m) {
    const plastic_values v = values_of(m);
    const int nrm = normal_map(api, m.texture_path, v.scale, -2.0f, true);
    const int tex = texture_b(api, m.texture_path, v.scale);
    shader_definition diffuse(api, "vorn_diffuse");
    if (m.texture_path.empty())
        diffuse.colour("diffuse", v.colour);
    else
        diffuse.link("diffuse", tex);
    return bump(api, nrm, diffuse.end());
}

int add_imported_material(vornScene_api& api, const imported_material& m, bool glossy) {
    switch (m.kind) {
        case metal:
            return shader_definition(api, "vorn_metal")
                .colour("color", m.color)
                .number("roughness", m.roughness)
                .integer("glossy_samples", m.glossy_samples)
                .end();
        case glass_surface:
        case glass_solid:
            return add_glass(api, m);
        case light_diffuser:
            return shader_definition(api, "vorn_light_diffuser").colour("diffuse", m.color).end();
        case bsdf:
            return shader_definition(api, "vorn_rad_bsdf").text("bsdf", m.texture_path).end();
        case plastic:
        case wood:
        case stone:
        case fabric:
        case organic:
            break;
        default:
            return shader_definition(api, "vorn_plastic").colour("diffuse", 1, 0, 0).end();
    }
    switch (m.pattern) {
        case 1:
            return add_wood_pattern(api, m);
        case 2:
            return add_tile_pattern(api, m);
        case 4:
            return add_linoleum_pattern(api, m);
        case 5:
            return add_carpet_pattern(api, m);
        default:
            break;
    }
    const plastic_values v = values_of(m);
    const bool textured = !m.texture_path.empty();
    const int tex = textured ? texture_a(api, m.texture_path, v.scale) : -1;
    const int nrm = textured ? normal_map(api, m.texture_path, v.scale, m.roughness, false) : -1;
    shader_definition s(api, "vorn_plastic");
    if (textured)
        s.link("diffuse", tex);
    else
        s.colour("diffuse", v.colour);
    s.colour("specular", v.specular)
        .colour("specular_transmission", 0, 0, 0)
        .number("roughness", v.roughness)
        .on("fresnel");
    if (glossy) s.integer("glossy_samples", 4);
    const int surface = s.end();
    return textured ? bump(api, nrm, surface) : surface;
}

}  // namespace model_export
