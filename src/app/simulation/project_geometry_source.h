#pragma once
// The export's view of a project document: the house's model mesh, furniture and materials, and
// the imported model's materials and triangles. The shaders of the model's materials are the
// building model's (its renderer materials); they come in through ModelMaterialDefinitions.

#include <functional>

#include "export_model.h"
#include "mesh/model_mesh.h"

class scene;
class surface_material;
struct imported_material;

namespace render {

// Defines the shader of one of the model's materials through the interface and returns its id.
class ModelMaterialDefinitions {
public:
    virtual ~ModelMaterialDefinitions() = default;
    virtual int surface(vornScene_api& api, const surface_material& material) = 0;
    virtual int thin_glass(vornScene_api& api, const float transmittance[3]) = 0;
    virtual int imported(vornScene_api& api, const imported_material& material) = 0;
};

// The building model's own renderer materials (the render export's choice: imported materials
// glossy).
class ModelRendererMaterials : public ModelMaterialDefinitions {
public:
    int surface(vornScene_api& api, const surface_material& material) override;
    int thin_glass(vornScene_api& api, const float transmittance[3]) override;
    int imported(vornScene_api& api, const imported_material& material) override;
};

class ProjectGeometrySource : public ModelGeometrySource {
public:
    // build_mesh rebuilds the house's triangle lists from the house before each export; the export
    // then reads a copy of them, since the window may rebuild the house's own while a task exports.
    // Without it the export reads the house's lists as they are.
    ProjectGeometrySource(scene& document, ModelMaterialDefinitions& materials,
                          std::function<void(scene&)> build_mesh = {});

    void build_house_mesh() override;
    HouseMeshView house_mesh() const override;
    int define_surface_material(vornScene_api& api, HouseSurface surface) override;
    int define_glass(vornScene_api& api, HouseGlass glass) override;
    std::size_t furniture_count() const override;
    FurnitureView furniture(std::size_t index) override;

    int imported_length_unit() const override;
    std::size_t imported_material_count() const override;
    std::string imported_material_name(std::size_t index) const override;
    bool imported_material_is_zone(std::size_t index) const override;
    const TriangleList& imported_triangles(std::size_t index) const override;
    int define_imported_material(vornScene_api& api, std::size_t index) override;

    void exterior_ground_colour(float out[3]) const override;

private:
    scene& document_;
    ModelMaterialDefinitions& materials_;
    std::function<void(scene&)> build_mesh_;
    model_mesh exported_;
    bool built_ = false;
};

}  // namespace render
