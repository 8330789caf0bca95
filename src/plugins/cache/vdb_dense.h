#pragma once
// The dense copy of a float or double VDB grid's active values, shared by the cache's own dense
// grids and the volume texture's export. Header only: it is a template on OpenVDB's grid types,
// and each user includes OpenVDB in its one file that does (its headers compile slowly).

#include <openvdb/openvdb.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vorn {

// Fills data (x fastest, then y, then z; room for every voxel of box, a non-empty box, normally
// the grid's active voxel bounding box) with the grid's active values inside box, converted to
// float, and 0 everywhere else.
template <typename GridT>
void vdbFillDense(const GridT& grid, const openvdb::CoordBBox& box, float* data) {
    int64_t n[3];
    for (int c = 0; c < 3; ++c) n[c] = int64_t(box.max()[c]) - int64_t(box.min()[c]) + 1;
    std::fill(data, data + size_t(n[0]) * size_t(n[1]) * size_t(n[2]), 0.0f);
    const openvdb::Coord lo = box.min();
    // Every coordinate of box is an int and its distance from the low corner fits one.
    auto index = [&](int x, int y, int z) {
        return size_t(x - lo.x()) + size_t(n[0]) * (size_t(y - lo.y()) + size_t(n[1]) * size_t(z - lo.z()));
    };
    const typename GridT::TreeType& tree = grid.tree();
    // Voxels leaf by leaf, straight from each leaf's value mask (offset = x << 6 | y << 3 | z).
    for (auto leaf = tree.cbeginLeaf(); leaf; ++leaf) {
        const openvdb::Coord origin = leaf->origin();
        const auto* values = leaf->buffer().data();
        for (auto on = leaf->getValueMask().beginOn(); on; ++on) {
            const openvdb::Index k = on.pos();
            data[index(origin.x() + int(k >> 6), origin.y() + int((k >> 3) & 7), origin.z() + int(k & 7))] =
                static_cast<float>(values[k]);
        }
    }
    // Active tiles of the internal levels and the root fill their cubes (a tile and a child node
    // never cover the same voxel, so the order of the two passes does not matter).
    auto tile = tree.cbeginValueOn();
    tile.setMaxDepth(GridT::TreeType::ValueOnCIter::LEAF_DEPTH - 1);
    for (; tile; ++tile) {
        openvdb::CoordBBox cube;
        tile.getBoundingBox(cube);
        cube.intersect(box);
        if (cube.empty()) continue;  // a tile outside a box narrower than the active values
        const float value = static_cast<float>(*tile);
        for (int z = cube.min().z(); z <= cube.max().z(); ++z)
            for (int y = cube.min().y(); y <= cube.max().y(); ++y) {
                float* row = data + index(cube.min().x(), y, z);
                std::fill(row, row + (int64_t(cube.max().x()) - cube.min().x() + 1), value);
            }
    }
}

}  // namespace vorn
