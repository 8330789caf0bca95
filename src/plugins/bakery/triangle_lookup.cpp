/*
 * Sorts the triangles of UV meshes into a square grid of cells, then finds the triangle at a UV
 * point by testing just the entries of that point's cell. add_mesh records the caller's arrays,
 * finds border triangles through uvAdjacency and passes usable triangles to insert, which appends
 * them to the cells they may touch. find reads the UVs again through those records, so the arrays
 * must stay alive and unchanged while lookups run. Entries live in nodes carved from large blocks
 * that are freed together; a failed allocation clears ok_, after which insert and find return at
 * once.
 */
#include "triangle_lookup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "vorn/memory.h"
#include "vorn/messages.h"

namespace vorn::bake {

// Neighbours are matched by index, not by UV position, so vertices with equal UVs but different
// indices do not connect their triangles. Triangles (0, 1, 2) and (2, 1, 3) share the edge 1-2 and
// give {1, -1, -1, 0, -1, -1}: results are packed from the front, so a slot does not tell which
// edge it came from.
std::vector<int32_t> uvAdjacency(const uint32_t* triangles, uint32_t count) {
    std::vector<int32_t> adj(3ull * count, -1);
    std::multimap<std::pair<uint32_t, uint32_t>, int32_t> edges;
    // Neighbours often walk a shared edge in opposite directions; the sorted pair makes both
    // directions one key.
    auto key = [](uint32_t a, uint32_t b) { return a < b ? std::make_pair(a, b) : std::make_pair(b, a); };
    for (uint32_t t = 0; t < count; ++t)
        for (int k = 0; k < 3; ++k)
            edges.emplace(key(triangles[3 * t + k], triangles[3 * t + (k + 1) % 3]), static_cast<int32_t>(t));
    bool any = false;
    for (uint32_t t = 0; t < count; ++t) {
        int filled = 0;
        for (int k = 0; k < 3 && filled < 3; ++k) {
            auto range = edges.equal_range(key(triangles[3 * t + k], triangles[3 * t + (k + 1) % 3]));
            for (auto it = range.first; it != range.second && filled < 3; ++it)
                if (it->second != static_cast<int32_t>(t)) {
                    adj[3 * t + filled++] = it->second;
                    any = true;
                }
        }
    }
    if (!any) vorn_warning("UV mesh is not connected\n");
    return adj;
}

// Header of a raw allocation whose remaining space holds the nodes. With 8-byte pointers the
// header takes 16 bytes and a node 40, so one block holds (65536 - 16) / 40 = 1638 nodes.
struct TriangleLookup::Block {
    static constexpr size_t kBytes = 65536;
    Block* next;
    size_t used;
    static size_t capacity() { return (kBytes - sizeof(Block)) / sizeof(Node); }
    Node* nodes() { return reinterpret_cast<Node*>(reinterpret_cast<char*>(this) + sizeof(Block)); }
};

TriangleLookup::TriangleLookup(int n, float umin, float vmin, float umax, float vmax, float search_distance)
    : n_(std::clamp(n, 0, kMaxCellsPerSide)),
      umin_(umin),
      vmin_(vmin),
      umax_(umax),
      vmax_(vmax),
      search_(search_distance) {
    eu_ = umax_ - umin_;
    ev_ = vmax_ - vmin_;
    cu_ = n_ > 0 ? eu_ / n_ : 0.0f;
    cv_ = n_ > 0 ? ev_ / n_ : 0.0f;
    if (n_ > 0) {
        cells_ = static_cast<Node**>(std::calloc(static_cast<size_t>(n_) * n_, sizeof(Node*)));
        if (!cells_) {
            vorn_critical("[bake] Out of memory for a triangle lookup of %d x %d cells.\n", n_, n_);
            ok_ = false;
            // With no cells, the range checks in the other methods keep them from touching the
            // null cells_.
            n_ = 0;
            return;
        }
    }
    // One block at once, so that the first nodes come without a look at the heap.
    if (!new_node()) return;
    // The node just taken served to get the block; its place is handed back.
    blocks_->used = 0;
}

TriangleLookup::~TriangleLookup() {
    std::free(cells_);
    while (blocks_) {
        Block* next = blocks_->next;
        std::free(blocks_);
        blocks_ = next;
    }
}

// Nodes come in order from the newest block and are not returned one by one. A triangle of -1
// marks a free slot, and readers stop at the first one.
TriangleLookup::Node* TriangleLookup::new_node() {
    if (!ok_) return nullptr;
    if (!blocks_ || blocks_->used >= Block::capacity()) {
        auto* b = static_cast<Block*>(std::malloc(Block::kBytes));
        if (!b) {
            vorn_critical("[bake] Out of memory for the triangle lookup.\n");
            ok_ = false;
            return nullptr;
        }
        b->next = blocks_;
        b->used = 0;
        blocks_ = b;
    }
    Node* node = blocks_->nodes() + blocks_->used++;
    for (int k = 0; k < 4; ++k) node->triangle[k] = node->key[k] = -1;
    node->next = nullptr;
    return node;
}

bool TriangleLookup::points(const Mesh& m, int32_t triangle, float q[3][2]) const {
    if (triangle < 0 || static_cast<uint32_t>(triangle) >= m.count) return false;
    for (int k = 0; k < 3; ++k) {
        // Both coordinates have to fit: with stride 2 and 8 floats, vertex 3 reads 6 and 7, while
        // vertex 4 would start at 8 and is refused. The 64-bit product keeps large indices from
        // wrapping.
        const uint64_t at = static_cast<uint64_t>(m.stride) * m.triangles[3 * triangle + k];
        if (at + 1 >= m.floats) return false;
        q[k][0] = m.uvs[at];
        q[k][1] = m.uvs[at + 1];
    }
    return true;
}

void TriangleLookup::add_mesh(uint32_t key, const uint32_t* triangles, uint32_t count, const float* uvs,
                              uint64_t floats, uint32_t stride) {
    Mesh m{triangles, count, uvs, floats, stride ? stride : 2};
    // Reusing a key replaces the record through which entries already in the grid are resolved.
    meshes_[key] = m;
    const std::vector<int32_t> adj = uvAdjacency(triangles, count);
    for (uint32_t t = 0; t < count && ok_; ++t) {
        float q[3][2];
        if (!points(m, static_cast<int32_t>(t), q)) continue;
        const float area =
            (q[2][1] - q[0][1]) * (q[1][0] - q[0][0]) - (q[2][0] - q[0][0]) * (q[1][1] - q[0][1]);
        // A triangle without area would make find divide by zero.
        if (area == 0.0f) continue;
        // A missing neighbour is taken as an open edge, so the triangle may have to answer for
        // points in the margin.
        const bool border = adj[3 * t] < 0 || adj[3 * t + 1] < 0 || adj[3 * t + 2] < 0;
        insert(key, static_cast<int32_t>(t), q, border);
    }
}

// Walks the cells of the triangle's bounding box and drops those lying outside one of its edges by
// search_ or more. A kept cell may still miss the triangle; find does the exact test.
void TriangleLookup::insert(uint32_t key, int32_t triangle, const float q[3][2], bool border) {
    if (!ok_ || n_ <= 0 || !(cu_ > 0.0f) || !(cv_ > 0.0f)) return;
    // The winding picks the sign that makes the edge normals point inwards for either orientation.
    const bool clockwise =
        (q[2][1] - q[0][1]) * (q[1][0] - q[0][0]) - (q[1][1] - q[0][1]) * (q[2][0] - q[0][0]) < 0.0f;
    float nrm[3][2], off[3][2];
    for (int k = 0; k < 3; ++k) {
        const float dx = q[(k + 1) % 3][0] - q[k][0], dy = q[(k + 1) % 3][1] - q[k][1];
        float nx = clockwise ? dy : -dy, ny = clockwise ? -dx : dx;
        const float len = std::sqrt(nx * nx + ny * ny);
        if (len > 0.0f) nx /= len, ny /= len;
        nrm[k][0] = nx;
        nrm[k][1] = ny;
        // Selects the cell corner farthest along the inward normal. If even that corner is too far
        // outside the edge, so is the whole cell.
        off[k][0] = nx > 0.0f ? cu_ : 0.0f;
        off[k][1] = ny > 0.0f ? cv_ : 0.0f;
    }
    float bu0 = std::min({q[0][0], q[1][0], q[2][0]}), bu1 = std::max({q[0][0], q[1][0], q[2][0]});
    float bv0 = std::min({q[0][1], q[1][1], q[2][1]}), bv1 = std::max({q[0][1], q[1][1], q[2][1]});
    // Only border triangles reach past their own box, which is how points in the margin find them.
    if (border) bu0 -= search_, bu1 += search_, bv0 -= search_, bv1 += search_;
    // With umin_ 0, cu_ 0.25 and u from 0.3 to 0.5, floor(1.2) = 1 and ceil(2.0) - 1 = 1, so only
    // column 1 is visited: a box ending on a cell line does not take the next cell.
    const int j0 = std::max(static_cast<int>(std::floor((bu0 - umin_) / cu_)), 0);
    const int j1 = std::min(static_cast<int>(std::ceil((bu1 - umin_) / cu_)), n_) - 1;
    const int i0 = std::max(static_cast<int>(std::floor((bv0 - vmin_) / cv_)), 0);
    const int i1 = std::min(static_cast<int>(std::ceil((bv1 - vmin_) / cv_)), n_) - 1;
    for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) {
            const float cu = umin_ + j * cu_, cv = vmin_ + i * cv_;
            bool keep = true;
            for (int k = 0; k < 3 && keep; ++k) {
                const float d =
                    ((cu + off[k][0]) - q[k][0]) * nrm[k][0] + ((cv + off[k][1]) - q[k][1]) * nrm[k][1];
                keep = d > -search_;
            }
            if (!keep) continue;
            Node** slot = &cells_[static_cast<size_t>(i) * n_ + j];
            // Only the last node can have room, since a new one is chained when all four slots are
            // full. Appending keeps insertion order, so find meets earlier triangles first.
            Node* node = *slot;
            while (node && node->next) node = node->next;
            int free_slot = -1;
            if (node)
                for (int k = 0; k < 4; ++k)
                    if (node->triangle[k] < 0) {
                        free_slot = k;
                        break;
                    }
            if (free_slot < 0) {
                Node* fresh = new_node();
                // new_node has cleared ok_ by now, so find gives no more answers even for entries
                // already stored.
                if (!fresh) return;
                if (node)
                    node->next = fresh;
                else
                    *slot = fresh;
                node = fresh;
                free_slot = 0;
            }
            node->triangle[free_slot] = triangle;
            node->key[free_slot] = static_cast<int32_t>(key);
            ++inserted_;
        }
}

// The caller sets hit.distance to its limit beforehand: the default 0 lets no nearest point
// through, as the comparison is strict. Where triangles overlap, the one inserted first wins. When
// nothing qualifies, hit stays as it came.
bool TriangleLookup::find(const float q[2], LookupHit& hit) const {
    if (!ok_ || n_ <= 0 || !(eu_ > 0.0f) || !(ev_ > 0.0f)) return false;
    const float fu = (q[0] - umin_) / eu_ * n_, fv = (q[1] - vmin_) / ev_ * n_;
    if (!(fu > -1.0f) || !(fv > -1.0f)) return false;  // also not a number
    // The cast truncates towards zero, so a value between -1 and 0 lands in the first cell. A
    // point exactly on the upper edge gives n_ and is refused.
    const int col = static_cast<int>(fu), row = static_cast<int>(fv);
    if (col < 0 || col >= n_ || row < 0 || row >= n_) return false;
    // Entries of a cell nearly always share one mesh: look its record up once.
    int32_t last_key = -1;
    const Mesh* mesh = nullptr;
    for (const Node* node = cells_[static_cast<size_t>(row) * n_ + col]; node; node = node->next) {
        for (int k = 0; k < 4; ++k) {
            if (node->triangle[k] < 0) break;
            if (!mesh || node->key[k] != last_key) {
                auto mit = meshes_.find(static_cast<uint32_t>(node->key[k]));
                mesh = mit == meshes_.end() ? nullptr : &mit->second;
                last_key = node->key[k];
            }
            if (!mesh) continue;
            float p[3][2];
            if (!points(*mesh, node->triangle[k], p)) continue;
            const float D =
                (p[2][1] - p[0][1]) * (p[1][0] - p[0][0]) - (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]);
            // b1 and b2 weigh the corners p[1] and p[2]; p[0] takes the rest. Dividing by the
            // signed D makes them independent of the winding.
            const float b1 =
                ((q[0] - p[0][0]) * (p[2][1] - p[0][1]) - (q[1] - p[0][1]) * (p[2][0] - p[0][0])) / D;
            const float b2 =
                ((q[1] - p[0][1]) * (p[1][0] - p[0][0]) - (q[0] - p[0][0]) * (p[1][1] - p[0][1])) / D;
            auto take = [&](float c1, float c2, float dist) {
                hit.b1 = c1;
                hit.b2 = c2;
                hit.key = static_cast<uint32_t>(node->key[k]);
                hit.triangle = node->triangle[k];
                std::memcpy(hit.q, p, sizeof p);
                hit.distance = dist;
            };
            if (b1 >= 0.0f && b2 >= 0.0f && b1 + b2 <= 1.0f) {
                take(b1, b2, 0.0f);
                return true;
            }
            // Nearest point on the edge the point lies beyond.
            const float* a;
            const float* b;
            int which;
            // A negative b1 puts q beyond the edge opposite p[1]. For corners (0, 0), (1, 0), (0,
            // 1) and q = (-0.1, 0.5), b1 is -0.1, so the edge p[0]-p[2] gives f = 0.5 and dist =
            // 0.1, and the hit gets the weights (0, 0.5).
            if (b1 < 0.0f)
                a = p[0], b = p[2], which = 0;
            else if (b2 < 0.0f)
                a = p[0], b = p[1], which = 1;
            else
                a = p[1], b = p[2], which = 2;
            const float ex = b[0] - a[0], ey = b[1] - a[1];
            const float len2 = ex * ex + ey * ey;
            float f = len2 > 0.0f ? ((q[0] - a[0]) * ex + (q[1] - a[1]) * ey) / len2 : 0.0f;
            // Past either end of the edge, its nearest point is the corner.
            f = std::clamp(f, 0.0f, 1.0f);
            const float px = a[0] + f * ex, py = a[1] + f * ey;
            const float dist = std::sqrt((q[0] - px) * (q[0] - px) + (q[1] - py) * (q[1] - py));
            if (dist < hit.distance) {
                // Turns the position along the edge back into corner weights, so the hit lies on
                // the triangle and not at q.
                if (which == 0)
                    take(0.0f, f, dist);
                else if (which == 1)
                    take(f, 0.0f, dist);
                else
                    take(1.0f - f, f, dist);
            }
        }
    }
    return false;
}

// Counts filled slots, not nodes; a cell outside the grid counts as empty.
int TriangleLookup::cell_entries(int row, int column) const {
    if (row < 0 || column < 0 || row >= n_ || column >= n_) return 0;
    int n = 0;
    for (const Node* node = cells_[static_cast<size_t>(row) * n_ + column]; node; node = node->next)
        for (int k = 0; k < 4 && node->triangle[k] >= 0; ++k) ++n;
    return n;
}

}  // namespace vorn::bake
