#pragma once
// A grid over a UV window that finds the triangle under a UV point, or the nearest border
// triangle within the search distance when the point lies in the margin.

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vorn::bake {

// For every triangle its three UV neighbours (triangles sharing an edge's index pair), -1 when
// fewer. Warns "UV mesh is not connected\n" when no triangle has a neighbour.
std::vector<int32_t> uvAdjacency(const uint32_t* triangles, uint32_t count);

struct LookupHit {
    float b1 = 0.0f, b2 = 0.0f;
    uint32_t key = 0;
    int32_t triangle = -1;
    float q[3][2] = {};
    float distance = 0.0f;
};

class TriangleLookup {
public:
    // The largest grid: below 2^24 cells, whatever texel budget asks for.
    static constexpr int kMaxCellsPerSide = 4095;

    TriangleLookup(int n, float umin, float vmin, float umax, float vmax, float search_distance);
    ~TriangleLookup();
    TriangleLookup(const TriangleLookup&) = delete;
    TriangleLookup& operator=(const TriangleLookup&) = delete;

    bool ok() const { return ok_; }
    int cells_per_side() const { return n_; }
    float search_distance() const { return search_; }

    void add_mesh(uint32_t key, const uint32_t* triangles, uint32_t count, const float* uvs, uint64_t floats,
                  uint32_t stride);
    void insert(uint32_t key, int32_t triangle, const float q[3][2], bool border);
    // True when a triangle contains q; otherwise hit holds the nearest one seen in q's cell when
    // it is nearer than hit.distance.
    bool find(const float q[2], LookupHit& hit) const;
    // Entries of the cell (row, column) for a look at the grid.
    int cell_entries(int row, int column) const;
    int64_t inserted() const { return inserted_; }

private:
    struct Node {
        int32_t triangle[4];
        int32_t key[4];
        Node* next;
    };
    struct Mesh {
        const uint32_t* triangles = nullptr;
        uint32_t count = 0;
        const float* uvs = nullptr;
        uint64_t floats = 0;
        uint32_t stride = 2;
    };
    Node* new_node();
    bool points(const Mesh& m, int32_t triangle, float q[3][2]) const;

    bool ok_ = true;
    int n_ = 0;
    float umin_, vmin_, umax_, vmax_, eu_, ev_, cu_, cv_;
    float search_;
    Node** cells_ = nullptr;
    std::unordered_map<uint32_t, Mesh> meshes_;
    struct Block;
    Block* blocks_ = nullptr;
    int64_t inserted_ = 0;
};

}  // namespace vorn::bake
