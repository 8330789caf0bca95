#pragma once
// The walls of the floor plan as a planar graph for tracing rooms. Nodes are plan points rounded to
// whole millimetres (wall ends, corners, T-junctions and crossings); edges are axis-parallel runs
// of wall between neighbouring nodes, each with the half width and the normal of the wall that
// made it. A graph belongs to one zone search: it is built from wall copies, walked and thrown
// away, so searches on different threads never share one.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "vorn/vector.h"

class wall;

enum class direction_type : std::int32_t { plus_y = 0, minus_y = 1, minus_x = 2, plus_x = 3 };

// Half away from zero to the millimetre, kept as a float.
float round_to_mm(double v);
// Equal after adding 1 to both, within a relative 1e-5 (the model-wide fuzzy comparison).
bool fuzzy_equal(float p, float q);
bool fuzzy_at_least(float p, float q);

direction_type opposite_direction(direction_type d);
// The side of travel that the zone finder keeps the room on.
direction_type right_of(direction_type d);
direction_type left_of(direction_type d);
// Start to end of the wall; a slanted wall counts as running along x.
direction_type wall_direction(const wall& w);
bool is_vertical(direction_type d);

class wall_graph_node {
public:
    wall_graph_node(float x, float y, std::int64_t id);
    virtual ~wall_graph_node() = default;

    wall_graph_node* neighbour(direction_type d) const { return neighbours[static_cast<int>(d)]; }
    // Self-links are never made.
    void set_neighbour(direction_type d, wall_graph_node* n);
    bool is_junction() const;
    bool has_neighbour() const;

    float x, y;
    wall_graph_node* neighbours[4] = {nullptr, nullptr, nullptr, nullptr};
    // Creation order; it orders the edge tables so that a build does not depend on addresses.
    std::int64_t id;
};

// The first slot, in the order right turn, straight on, left turn, back, that holds a neighbour.
direction_type next_direction(const wall_graph_node& node, direction_type d);
// The slot of a that holds b (or the opposite of b's slot that holds a); found is false when the
// two are not linked directly.
direction_type direction_between(const wall_graph_node& a, const wall_graph_node& b, bool& found);

class wall_graph {
public:
    using node = wall_graph_node;
    struct node_pair_less {
        bool operator()(const std::pair<node*, node*>& p, const std::pair<node*, node*>& q) const {
            if (p.first->id != q.first->id) return p.first->id < q.first->id;
            return p.second->id < q.second->id;
        }
    };
    using edge = std::pair<node*, node*>;

    wall_graph() = default;
    wall_graph(const wall_graph&) = delete;
    wall_graph& operator=(const wall_graph&) = delete;

    // Builds the graph of an outer chain (null: none) and of inner walls (null: none) on an empty
    // graph and returns the node a trace starts from, or null when the outer chain does not close.
    // The walls given are changed: their ends are rounded to millimetres (the first outer wall and
    // every inner wall), overlapping inner walls are cut back and redundant inner walls are taken
    // out of the inner list (not deleted). Callers pass copies.
    node* build(const std::vector<wall*>* outer_walls, std::vector<wall*>* inner_walls);
    void clear();

    // The node under the millimetre key of the point; made and entered when absent and create is set.
    node* find_or_create_node(float x, float y, bool create);
    float edge_half_width(const node* a, const node* b) const;
    // The direction a trace leaves the node in, from the normals of its edges.
    direction_type start_direction(const node& n) const;
    bool empty() const { return node_map.empty(); }

    std::map<std::pair<float, float>, std::unique_ptr<node>> node_map;
    std::map<edge, vornVector, node_pair_less> edge_normals;
    std::map<edge, float, node_pair_less> edge_half_widths;
    // The outer chain's nodes in chain order (a closed chain ends with its first node again).
    std::vector<node*> pending_nodes;
    // The outer outline, closed by repeating its first point; kept across clear() so that graphs
    // of inner walls alone are still tested against it.
    std::vector<std::pair<double, double>> outer_outline;

private:
    void link(node* a, node* b, direction_type d);
    void enter_wall(node* a, node* b, const wall& w);
    void set_half_width(node* a, node* b, float h);
    vornVector normal_towards(const node& n, direction_type d) const;
    void clean_inner_walls(std::vector<wall*>& inner);
    void attach_walls(std::vector<wall*>& inner, bool vertical, bool have_outer,
                      std::vector<std::pair<node*, node*>>& crossings);
    void crossing_scan(const wall& w, node* e, std::vector<std::pair<node*, node*>>& crossings);
    void insert_crossings(const std::vector<std::pair<node*, node*>>& crossings);
    void propagate_half_widths(bool have_outer);

    std::int64_t next_id_ = 0;
    node* first_snapshot_node_ = nullptr;
};
