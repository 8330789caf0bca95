#include "geometry_source_factory.h"

#include <mutex>

#include "project_geometry_source.h"
#include "scene.h"

namespace render {

namespace {

std::mutex factory_mutex;
GeometrySourceFactory& factory() {
    static GeometrySourceFactory f;
    return f;
}

}  // namespace

void set_geometry_source_factory(GeometrySourceFactory f) {
    std::lock_guard<std::mutex> lock(factory_mutex);
    factory() = std::move(f);
}

std::unique_ptr<ModelGeometrySource> make_geometry_source(scene& document) {
    GeometrySourceFactory make;
    {
        std::lock_guard<std::mutex> lock(factory_mutex);
        make = factory();
    }
    if (make) return make(document);
    // The building model's own view of the project, with its renderer materials.
    static ModelRendererMaterials materials;
    // The house's triangle lists are rebuilt from the house before every export.
    return std::make_unique<ProjectGeometrySource>(
        document, materials, [](scene& project) { project.building.mesh().build(project.building); });
}

}  // namespace render
