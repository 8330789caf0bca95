#pragma once
// The project's geometry factory: how render tasks, evaluations and the render start reach the
// geometry and materials of a project. By default the building model's own view of it
// (ProjectGeometrySource); tests and measurements install a factory of their own.

#include <functional>
#include <memory>

class scene;

namespace render {

class ModelGeometrySource;

// An empty factory restores the default. A factory that gives no source makes a render task fail
// and say so.
using GeometrySourceFactory = std::function<std::unique_ptr<ModelGeometrySource>(scene&)>;
void set_geometry_source_factory(GeometrySourceFactory factory);
// The source for the project: the installed factory's, else the building model's.
std::unique_ptr<ModelGeometrySource> make_geometry_source(scene& document);

}  // namespace render
