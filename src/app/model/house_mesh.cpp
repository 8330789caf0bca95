// The house's triangle lists: made with the house, emptied by clear() and read for its floor. The
// one file of the house that knows the mesh, which is built from the house.

#include "house.h"
#include "mesh/model_mesh.h"

house::house() : mesh_(std::make_unique<model_mesh>()) {
    clear();
}

house::~house() {
    clear();
}

void house::clear_mesh() {
    mesh_->clear();
}

const std::vector<vornVector>& house::floor_triangles() const {
    return mesh_->floor;
}
