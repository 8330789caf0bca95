#pragma once
// The two lookup tables of a car-paint material: the colour table looked up by two coordinates
// in [0, 1], and the flake table, a stack of flake-colour slices indexed by texture position and
// two angle indices through a slice table, with a sampling table for half-vector directions in
// proportion to flake brightness. The lookups and sample_h run once per shading sample: they
// allocate nothing, take no lock and only read the tables.

#include <cstdint>

#include "core_memory.h"
#include "vorn/color.h"
#include "vorn/values.h"
#include "vorn/vector.h"

namespace vorn {

class axfColorTable {
public:
    axfColorTable(int columns, int rows);

    float* data() { return reinterpret_cast<float*>(colors.data()); }
    const float* data() const { return reinterpret_cast<const float*>(colors.data()); }
    int width() const { return columns; }
    int height() const { return rows; }

    // Nearest entry of (floor((columns - 1) u), floor((rows - 1) v)), clamped into the table.
    vornColor lookup(float u, float v) const;
    // Bilinear between the four entries around ((columns - 1) u, (rows - 1) v).
    vornColor lookup_bilinear(float u, float v) const;

private:
    vornColor at(int x, int y) const;

    CoreList<vornColor> colors;  // entry x + columns * y
    int32_t columns = 0, rows = 0;
};

// One half-vector sample: direction (z along the normal) and density; pdf -1 when none was drawn.
struct axfFlakeSample {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float pdf = -1.0f;
};

class axfFlakes {
public:
    axfFlakes(int columns, int rows, int slices);

    int width() const { return columns; }
    int height() const { return rows; }
    int depth() const { return slices; }
    int numThetaF() const { return thetaFCount; }

    float* data() { return reinterpret_cast<float*>(colors.data()); }
    const float* data() const { return reinterpret_cast<const float*>(colors.data()); }
    const int32_t* lookup_data() const { return sliceLut.data(); }
    int lookup_data_size() const { return static_cast<int>(sliceLut.size()); }
    // The sampling table: per texel (y * columns + x) a cumulative row of T + 1 floats.
    vorn::Span<const float> sample_data_view() const { return {samples.data(), samples.size()}; }

    // Stores T, the thetaI count and the slice table (entry k is the first slice of row k, entry
    // k + 1 ends it). True when the table is usable: at least two entries, both counts at least 1,
    // entries non-decreasing and each within [0, slices]. The values are stored either way.
    bool setSliceLut(int thetaF, int thetaI, const int32_t* entries, int count);

    // The colour of slice (entry k + offset) at (x, y), k = row clamped to [0, L - 2]; black when
    // that slice leaves row k or the flake texture. x and y one past the texture wrap to 0.
    vornColor at(int x, int y, int offset, int row) const;

    // Builds the sampling table; false (and no table) when its size is beyond reason.
    bool init();

    // The texel's total weight (the last entry of its cumulative row).
    float importance(const vornVector2f& position) const;
    // Nearest flake colour: offset and row are the two angles times T, rounded.
    vornColor lookup(const vornVector2f& position, const vornVector2f& angles) const;
    // Flake colour interpolated between neighbouring offsets and rows (not in space).
    vornColor lookup_bilinear(const vornVector2f& position, const vornVector2f& angles) const;
    // A half vector drawn in proportion to the texel's bin weights (u1 the bin, u2 the azimuth).
    axfFlakeSample sample_h(const vornVector2f& position, float u1, float u2) const;

    // Sets every colour component that is not a finite number above 0 to 0; true when there was
    // one (a component already 0 counts).
    bool ensurePositive();

private:
    const float* cdf_lookup(const vornVector2f& position) const;
    int texelX(float u) const;
    int texelY(float v) const;

    CoreList<vornColor> colors;  // x + columns * (y + rows * s)
    CoreList<int32_t> sliceLut;
    CoreList<float> samples;
    int32_t columns = 0, rows = 0, slices = 0;
    int32_t thetaFCount = 0;
    int32_t thetaICount = 0;
};

}  // namespace vorn
