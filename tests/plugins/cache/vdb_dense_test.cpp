// The dense copy of a grid's active values shared by the cache and the volume texture.

#include "vdb_dense.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A box cutting through an active tile of the upper internal level (16^3 leaves of 8^3 voxels:
// 128^3) and missing a leaf-sized one, leaf voxels beside them and an inactive voxel that holds a
// value.
TEST(VdbDense, VoxelsTilesAndInactiveValuesOfADoubleGrid) {
    openvdb::initialize();
    openvdb::DoubleGrid grid(0.0);
    openvdb::DoubleTree& tree = grid.tree();
    tree.addTile(2, openvdb::Coord(0, 0, 0), 0.25, true);
    tree.addTile(1, openvdb::Coord(256, 0, 0), 4.0, true);  // outside the box
    tree.setValueOn(openvdb::Coord(130, 1, 2), 1.0 / 3.0);
    tree.setValueOn(openvdb::Coord(131, 3, 1), -2.5);
    tree.setValueOff(openvdb::Coord(132, 2, 2), 7.0);
    const openvdb::CoordBBox box(openvdb::Coord(120, 0, 0), openvdb::Coord(133, 4, 3));
    const int nx = 14, ny = 5, nz = 4;
    std::vector<float> data(size_t(nx * ny * nz), -1.0f);
    vorn::vdbFillDense(grid, box, data.data());
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const openvdb::Coord c(120 + x, y, z);
                const float expected = tree.isValueOn(c) ? static_cast<float>(tree.getValue(c)) : 0.0f;
                ASSERT_EQ(data[size_t(x + nx * (y + ny * z))], expected) << x << " " << y << " " << z;
            }
    EXPECT_EQ(data[size_t(0)], 0.25f);                                  // inside the tile
    EXPECT_EQ(data[size_t(10 + nx * (1 + ny * 2))], float(1.0 / 3.0));  // a leaf voxel
    EXPECT_EQ(data[size_t(12 + nx * (2 + ny * 2))], 0.0f);              // inactive
}

}  // namespace
