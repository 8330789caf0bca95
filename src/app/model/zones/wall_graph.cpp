/*
 * Turns an outer chain and inner walls into a graph of nodes linked along the plan axes, ready to
 * be traced. The outer chain is laid first as a ring; the inner walls are then cleared of
 * overlaps, attached in a vertical and a horizontal pass and crossed with one another, and last
 * the half widths are spread over edges that later nodes have split. The steps share the node map,
 * which owns the nodes, and two edge tables keyed by node pairs. A build expects an empty graph,
 * so clear has to come between two builds.
 */
#include "zones/wall_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "camera.h"
#include "diagnostics.h"
#include "wall.h"

namespace {

using node = wall_graph_node;

int slot(direction_type d) {
    return static_cast<int>(d);
}

direction_type from_slot(int i) {
    return static_cast<direction_type>(i);
}

bool horizontal(const wall& w) {
    return std::fabs(w.start_y - w.end_y) < 0.001f;
}

bool vertical(const wall& w) {
    return std::fabs(w.start_x - w.end_x) < 0.001f;
}

void round_ends(wall& w) {
    w.start_x = round_to_mm(w.start_x);
    w.start_y = round_to_mm(w.start_y);
    w.end_x = round_to_mm(w.end_x);
    w.end_y = round_to_mm(w.end_y);
}

bool strictly_between(float v, float a, float b) {
    return std::min(a, b) < v && v < std::max(a, b);
}

template <typename T>
void push_unique(std::vector<T>& list, const T& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// The direction from a to b when they lie on one axis-parallel line.
direction_type direction_by_position(const node& a, const node& b) {
    if (std::fabs(a.x - b.x) < 0.001f) return b.y > a.y ? direction_type::plus_y : direction_type::minus_y;
    return b.x > a.x ? direction_type::plus_x : direction_type::minus_x;
}

}  // namespace

float round_to_mm(double v) {
    double m = v * 1000.0;
    m += m >= 0.0 ? 0.5 : -0.5;
    return static_cast<float>(std::trunc(m) / 1000.0);
}

bool fuzzy_equal(float p, float q) {
    return approx_equal(p, q);
}

bool fuzzy_at_least(float p, float q) {
    return p > q || fuzzy_equal(p, q);
}

direction_type opposite_direction(direction_type d) {
    switch (d) {
        case direction_type::plus_y:
            return direction_type::minus_y;
        case direction_type::minus_y:
            return direction_type::plus_y;
        case direction_type::minus_x:
            return direction_type::plus_x;
        case direction_type::plus_x:
            return direction_type::minus_x;
    }
    // Only a corrupted value gets here; the graph cannot be walked with it.
    model_trace("Unknown direction type: %d\n", static_cast<int>(d));
    model_trace("Unimplemented direction!\n");
    std::abort();
}

direction_type right_of(direction_type d) {
    switch (d) {
        case direction_type::plus_y:
            return direction_type::plus_x;
        case direction_type::minus_y:
            return direction_type::minus_x;
        case direction_type::minus_x:
            return direction_type::plus_y;
        case direction_type::plus_x:
            return direction_type::minus_y;
    }
    return opposite_direction(d);
}

direction_type left_of(direction_type d) {
    return opposite_direction(right_of(d));
}

bool is_vertical(direction_type d) {
    return d == direction_type::plus_y || d == direction_type::minus_y;
}

direction_type wall_direction(const wall& w) {
    if (std::fabs(w.start_x - w.end_x) < 0.001f) {
        if (w.end_y > w.start_y) return direction_type::plus_y;
        if (w.start_y > w.end_y) return direction_type::minus_y;
    }
    if (std::fabs(w.start_y - w.end_y) < 0.001f && w.end_x > w.start_x) return direction_type::plus_x;
    return direction_type::minus_x;
}

wall_graph_node::wall_graph_node(float x_, float y_, std::int64_t id_)
    : x(round_to_mm(x_)), y(round_to_mm(y_)), id(id_) {}

void wall_graph_node::set_neighbour(direction_type d, wall_graph_node* n) {
    if (n != this) neighbours[slot(d)] = n;
}

bool wall_graph_node::is_junction() const {
    return std::count_if(std::begin(neighbours), std::end(neighbours), [](const node* n) { return n; }) > 2;
}

bool wall_graph_node::has_neighbour() const {
    return std::any_of(std::begin(neighbours), std::end(neighbours), [](const node* n) { return n; });
}

direction_type next_direction(const wall_graph_node& n, direction_type d) {
    // Trying the right turn first keeps the walk against the face on its right. Arriving by plus_y
    // at a node with neighbours to plus_x and minus_x gives plus_x; at a free wall end only the
    // way back is left, so the walk turns round there.
    const direction_type order[4] = {right_of(d), d, left_of(d), opposite_direction(d)};
    for (direction_type c : order)
        if (n.neighbour(c)) return c;
    return opposite_direction(d);
}

direction_type direction_between(const wall_graph_node& a, const wall_graph_node& b, bool& found) {
    found = true;
    for (int i = 0; i < 4; ++i) {
        if (a.neighbours[i] == &b) return from_slot(i);
        if (b.neighbours[i] == &a) return opposite_direction(from_slot(i));
    }
    found = false;
    return direction_type::plus_y;
}

// ---------------------------------------------------------------------------------------------
// Nodes and edges

wall_graph_node* wall_graph::find_or_create_node(float x, float y, bool create) {
    const std::pair<float, float> key(round_to_mm(x), round_to_mm(y));
    const auto it = node_map.find(key);
    if (it != node_map.end()) return it->second.get();
    if (!create) return nullptr;
    auto n = std::make_unique<node>(x, y, next_id_++);
    node* raw = n.get();
    node_map.emplace(key, std::move(n));
    return raw;
}

void wall_graph::link(node* a, node* b, direction_type d) {
    a->set_neighbour(d, b);
    b->set_neighbour(opposite_direction(d), a);
}

void wall_graph::enter_wall(node* a, node* b, const wall& w) {
    if (a == b) return;
    edge_half_widths[{a, b}] = w.thickness * 0.5f;
    edge_normals[{a, b}] = w.normal;
}

// The table may hold an edge in either order or in both, when walls were entered in opposite
// directions. Both entries are written, because edge_half_width returns the first order it finds
// and must not meet an old value in one of them.
void wall_graph::set_half_width(node* a, node* b, float h) {
    if (a == b) return;
    const auto ab = edge_half_widths.find({a, b});
    const auto ba = edge_half_widths.find({b, a});
    if (ab != edge_half_widths.end()) ab->second = h;
    if (ba != edge_half_widths.end()) ba->second = h;
    if (ab == edge_half_widths.end() && ba == edge_half_widths.end()) edge_half_widths[{a, b}] = h;
}

float wall_graph::edge_half_width(const node* a, const node* b) const {
    if (!a || !b) return 0.0f;
    auto* na = const_cast<node*>(a);
    auto* nb = const_cast<node*>(b);
    auto it = edge_half_widths.find({na, nb});
    if (it != edge_half_widths.end()) return it->second;
    it = edge_half_widths.find({nb, na});
    return it != edge_half_widths.end() ? it->second : 0.0f;
}

void wall_graph::clear() {
    // The edge tables compare their keys by reading the nodes' ids. Once the nodes are freed here
    // the tables can still be emptied, which compares nothing, but not searched. The id counter
    // runs on, so ids stay unique across builds.
    node_map.clear();
    edge_normals.clear();
    edge_half_widths.clear();
    pending_nodes.clear();
    first_snapshot_node_ = nullptr;
}

// Normals are stored under the two ends a wall was entered with, so after a split the direct
// neighbour may have no entry and the search goes on along the line. For a wall from (0,0) to
// (5,0) split at (2,0), the pair with (2,0) fails and the pair with (5,0) is found. The set of
// seen nodes ends a walk in a ring; without any entry the result is the zero vector.
vornVector wall_graph::normal_towards(const node& n, direction_type d) const {
    auto* self = const_cast<node*>(&n);
    std::set<const node*> seen{&n};
    for (node* partner = n.neighbour(d); partner; partner = partner->neighbour(d)) {
        if (!seen.insert(partner).second) break;
        auto it = edge_normals.find({self, partner});
        if (it == edge_normals.end()) it = edge_normals.find({partner, self});
        if (it != edge_normals.end()) return it->second;
    }
    return vornVector(0, 0, 0);
}

// With normals pointing outwards, the walk sets off with the inside on its right. At a lower right
// corner the wall towards plus_y has normal x > 0 and the one towards minus_x has normal y < 0, so
// the start is minus_x, whose right side is plus_y, the inside. Where more than two edges meet,
// the first matching pair in this order decides. A zero normal fails the tests and so gives the
// second choice.
direction_type wall_graph::start_direction(const node& n) const {
    using d = direction_type;
    auto has = [&n](d dir) { return n.neighbour(dir) != nullptr; };
    if (has(d::minus_x) && has(d::minus_y))
        return normal_towards(n, d::minus_x).y < 0 && normal_towards(n, d::minus_y).x < 0 ? d::minus_x
                                                                                          : d::minus_y;
    if (has(d::plus_y) && has(d::minus_x))
        return normal_towards(n, d::plus_y).x > 0 && normal_towards(n, d::minus_x).y < 0 ? d::minus_x
                                                                                         : d::plus_y;
    if (has(d::plus_x) && has(d::plus_y))
        return normal_towards(n, d::plus_x).y < 0 && normal_towards(n, d::plus_y).x < 0 ? d::plus_y
                                                                                        : d::plus_x;
    if (has(d::minus_y) && has(d::plus_x))
        return normal_towards(n, d::minus_y).x < 0 && normal_towards(n, d::plus_x).y > 0 ? d::plus_x
                                                                                         : d::minus_y;
    return d::plus_y;
}

// ---------------------------------------------------------------------------------------------
// Build

wall_graph_node* wall_graph::build(const std::vector<wall*>* outer, std::vector<wall*>* inner) {
    node* start = nullptr;
    const bool have_outer = outer && !outer->empty();
    if (have_outer) {
        outer_outline.clear();
        wall& first = *outer->front();
        round_ends(first);
        node* g0 = find_or_create_node(first.start_x, first.start_y, true);
        node* g1 = find_or_create_node(first.end_x, first.end_y, true);
        link(g0, g1, wall_direction(first));
        edge_normals[{g0, g1}] = first.normal;
        edge_half_widths[{g0, g1}] = 0.0f;
        outer_outline.emplace_back(first.start_x, first.start_y);
        outer_outline.emplace_back(first.end_x, first.end_y);
        pending_nodes = {g0, g1};

        // q is the corner between p and w. Each round sets only q's two slots, back along p and
        // forward along w, and the next round completes b. The start of w serves only for its
        // direction, so the chain must come in order, each wall starting where the one before it
        // ends.
        const wall* p = &first;
        node* q = g1;
        for (std::size_t i = 1; i < outer->size(); ++i) {
            const wall& w = *(*outer)[i];
            node* a = find_or_create_node(p->start_x, p->start_y, true);
            node* b = find_or_create_node(w.end_x, w.end_y, true);
            q->set_neighbour(opposite_direction(wall_direction(*p)), a);
            q->set_neighbour(wall_direction(w), b);
            if (q != b) {
                edge_normals[{q, b}] = w.normal;
                edge_half_widths[{q, b}] = 0.0f;
            }
            outer_outline.emplace_back(w.end_x, w.end_y);
            pending_nodes.push_back(b);
            q = b;
            p = &w;
        }
        const wall& last = *outer->back();
        node* z = find_or_create_node(last.start_x, last.start_y, true);
        g0->set_neighbour(opposite_direction(wall_direction(last)), z);
        // The ring closes only if the last wall ended on g0. For corners (0,0), (0,4), (4,4),
        // (4,0) the last wall starts at z = (4,0) and runs minus_x to (0,0), so z's slot holds g0.
        // Had it ended at (0.5,0), the slot would hold another node and the graph is emptied.
        if (z->neighbour(wall_direction(last)) != g0) {
            clear();
            return nullptr;
        }
        std::string text;
        for (const auto& [x, y] : outer_outline)
            text += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        model_trace("outer poly:%s\n", text.c_str());
        start = g0;
    }
    if (!inner) {
        model_trace("Inner walls need to be set!\n");
        return start;
    }

    // The order matters: overlaps are cut before walls become edges, the horizontal pass collects
    // crossings with vertical edges the first pass has made, and widths are spread only when no
    // more nodes will split an edge.
    clean_inner_walls(*inner);
    std::vector<std::pair<node*, node*>> crossings;
    attach_walls(*inner, true, have_outer, crossings);
    attach_walls(*inner, false, have_outer, crossings);
    insert_crossings(crossings);
    propagate_half_widths(have_outer);

    if (have_outer) return start;
    if (first_snapshot_node_) return first_snapshot_node_;
    return node_map.empty() ? nullptr : node_map.rbegin()->second.get();
}

void wall_graph::clean_inner_walls(std::vector<wall*>& inner) {
    std::set<const wall*> removed;
    std::set<std::pair<const wall*, const wall*>> handled;
    auto pair_of = [](const wall* a, const wall* b) {
        return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
    };

    for (wall* a : inner) {
        if (removed.count(a)) continue;
        round_ends(*a);
        for (wall* b : inner) {
            if (removed.count(b) || b == a || handled.count(pair_of(a, b))) continue;
            round_ends(*b);
            if ((horizontal(*a) && vertical(*b)) || (vertical(*a) && horizontal(*b))) continue;

            const bool same_start =
                fuzzy_equal(a->start_x, b->start_x) && fuzzy_equal(a->start_y, b->start_y);
            const bool same_end = fuzzy_equal(a->end_x, b->end_x) && fuzzy_equal(a->end_y, b->end_y);
            if (same_start || same_end) {
                // The sign of start minus end tells which way a wall leaves the shared point. From
                // a start at x = 0, walls to 3 and to 5 give -3 and -5, so the shorter one goes;
                // walls to 3 and to -2 give -3 and 2, and both stay. At equal length b goes.
                const bool along_x = horizontal(*a);
                const float da = along_x ? a->start_x - a->end_x : a->start_y - a->end_y;
                const float db = along_x ? b->start_x - b->end_x : b->start_y - b->end_y;
                // Walls that leave the shared point the same way cover one another.
                if (fuzzy_at_least(da, 0.0f) == fuzzy_at_least(db, 0.0f))
                    removed.insert(a->length() < b->length() ? a : b);
                handled.insert(pair_of(a, b));
                if (removed.count(a)) break;
                continue;
            }

            // Collinear overlap: the thicker wall keeps the overlap (ties go to the wall with the
            // smaller coordinates) and the two then touch at one point.
            auto cut = [&](float wall::*lo_end, float wall::*hi_end, float wall::*level) {
                const bool overlap = strictly_between(a->*lo_end, b->*lo_end, b->*hi_end) ||
                                     strictly_between(a->*hi_end, b->*lo_end, b->*hi_end) ||
                                     strictly_between(b->*lo_end, a->*lo_end, a->*hi_end) ||
                                     strictly_between(b->*hi_end, a->*lo_end, a->*hi_end);
                if (!overlap || !fuzzy_equal(a->*level, b->*level)) return false;
                wall* f = a;
                wall* s = b;
                if (a->*lo_end > b->*lo_end || a->*hi_end > b->*hi_end) std::swap(f, s);
                // After sorting, v[1] and v[2] bound the overlap. With f from 0 to 4 and s from 3
                // to 7, v is 0, 3, 4, 7: if f is at least as thick the two meet at 4 and f keeps
                // the overlap, otherwise they meet at 3 and s keeps it.
                float v[4] = {f->*lo_end, s->*lo_end, f->*hi_end, s->*hi_end};
                std::sort(v, v + 4);
                const float c = fuzzy_at_least(f->thickness, s->thickness) ? v[2] : v[1];
                if (f->*lo_end > f->*hi_end)
                    f->*lo_end = c;
                else
                    f->*hi_end = c;
                if (s->*hi_end > s->*lo_end)
                    s->*lo_end = c;
                else
                    s->*hi_end = c;
                return true;
            };
            if (cut(&wall::start_x, &wall::end_x, &wall::start_y) ||
                cut(&wall::start_y, &wall::end_y, &wall::start_x))
                handled.insert(pair_of(a, b));
        }
    }
    inner.erase(
        std::remove_if(inner.begin(), inner.end(), [&removed](wall* w) { return removed.count(w) > 0; }),
        inner.end());
}

// w is a horizontal wall and e a node on it. A vertical edge is looked at from its upper node k
// and recorded as the pair (e, k) if it reaches the wall's level within the wall's extent; the
// node at the crossing is made later, in insert_crossings.
void wall_graph::crossing_scan(const wall& w, node* e, std::vector<std::pair<node*, node*>>& crossings) {
    const float lo = std::min(w.start_x, w.end_x), hi = std::max(w.start_x, w.end_x);
    const float wy = w.start_y;
    // The end of the wall away from the attached node.
    const bool e_at_start = fuzzy_equal(e->x, w.start_x);
    const float ox = e_at_start ? w.end_x : w.start_x;
    const float oy = e_at_start ? w.end_y : w.start_y;

    std::vector<node*> snapshot;
    for (auto& [key, n] : node_map) snapshot.push_back(n.get());
    for (node* k : snapshot) {
        node* l = k->neighbour(direction_type::minus_y);
        if (k == e || !l) continue;
        // Between the ends a margin of 1 mm is kept, while the ends themselves are accepted by
        // exact comparison. That works because node and wall coordinates have both gone through
        // round_to_mm.
        const bool within_x =
            (k->x > lo + 0.001f && k->x < hi - 0.001f) || k->x == w.start_x || k->x == w.end_x;
        if (!within_x || wy < l->y - 0.001f || wy > k->y + 0.001f) continue;
        if (fuzzy_equal(ox, l->x) && !find_or_create_node(ox, oy, false)) {
            node* n = find_or_create_node(ox, oy, true);
            link(e, n, n->x > e->x ? direction_type::plus_x : direction_type::minus_x);
            enter_wall(e, n, w);
        }
        push_unique(crossings, std::make_pair(e, k));
    }
}

// For a wall on this pass's axis, looks for edges across it that one of its ends lies on, and
// splits such an edge with a new node at that end. splits counts the new nodes, so 2 means that
// both ends were made this way. Slanted walls fail the test of both passes and stay out of the
// graph.
void wall_graph::attach_walls(std::vector<wall*>& inner, bool vertical_pass, bool have_outer,
                              std::vector<std::pair<node*, node*>>& crossings) {
    // In the vertical pass a wall runs along y and attaches to horizontal edges; in the horizontal
    // pass the roles of x and y are exchanged.
    const direction_type along_hi = vertical_pass ? direction_type::plus_y : direction_type::plus_x;
    const direction_type edge_hi = vertical_pass ? direction_type::plus_x : direction_type::plus_y;
    const direction_type edge_lo = opposite_direction(edge_hi);
    auto along = [vertical_pass](float x, float y) { return vertical_pass ? y : x; };
    auto across = [vertical_pass](float x, float y) { return vertical_pass ? x : y; };

    for (wall* w : inner) {
        round_ends(*w);
        if (vertical_pass ? !vertical(*w) : !horizontal(*w)) continue;
        int splits = 0;
        bool attached = false;
        std::vector<node*> attached_nodes;

        // Links the wall's two ends along its own axis, lower to upper, and enters it.
        auto link_ends = [&]() {
            node* s = find_or_create_node(w->start_x, w->start_y, true);
            node* e = find_or_create_node(w->end_x, w->end_y, true);
            node* lo = along(s->x, s->y) <= along(e->x, e->y) ? s : e;
            node* hi = lo == s ? e : s;
            link(lo, hi, along_hi);
            enter_wall(lo, hi, *w);
            return lo;
        };

        // The keys are copied because splits add nodes to the map during the loop; only nodes that
        // were there before this wall are tried.
        std::vector<std::pair<float, float>> keys;
        for (const auto& entry : node_map) keys.push_back(entry.first);
        for (const auto& key : keys) {
            const auto it = node_map.find(key);
            if (it == node_map.end()) continue;
            node* u = it->second.get();
            if (vertical_pass && !have_outer && !first_snapshot_node_) first_snapshot_node_ = u;
            node* t = u->neighbour(edge_hi) ? u->neighbour(edge_hi) : u->neighbour(edge_lo);
            if (!t) continue;

            float mx, my, ox, oy;
            const float u_along = along(u->x, u->y);
            if (fuzzy_equal(along(w->start_x, w->start_y), u_along)) {
                mx = w->start_x, my = w->start_y, ox = w->end_x, oy = w->end_y;
            } else if (fuzzy_equal(along(w->end_x, w->end_y), u_along)) {
                mx = w->end_x, my = w->end_y, ox = w->start_x, oy = w->start_y;
            } else {
                continue;
            }
            const float m = across(mx, my);
            const float a = across(u->x, u->y), b = across(t->x, t->y);
            if (m < std::min(a, b) - 0.001f || m > std::max(a, b) + 0.001f) {
                attached = false;
                continue;
            }
            attached = true;
            node* e = find_or_create_node(mx, my, false);
            // Puts e between u and t. For an edge from (0,0) to (6,0) and a vertical wall starting
            // at (2,0), u links to e by plus_x, t links to it by minus_x, and e links back to
            // both. The edge tables keep their entry under the old pair; propagate_half_widths
            // later carries its width to the parts.
            if (!e) {
                ++splits;
                e = find_or_create_node(mx, my, true);
                const direction_type d = across(t->x, t->y) > a ? edge_hi : edge_lo;
                u->set_neighbour(d, e);
                t->set_neighbour(opposite_direction(d), e);
                e->set_neighbour(opposite_direction(d), u);
                e->set_neighbour(d, t);
            }
            if (!vertical_pass) {
                push_unique(attached_nodes, e);
                crossing_scan(*w, e, crossings);
            }
            if (find_or_create_node(ox, oy, false) && splits == 2) link_ends();
        }

        if (vertical_pass) {
            // Covers the vertical walls that did not gain two splits, including those that touch
            // nothing. Linking a pair that the loop has already linked writes the same values
            // again.
            if (!(attached && splits >= 2)) link_ends();
            continue;
        }
        if (attached && splits == 1) link_ends();
        if (!attached) crossing_scan(*w, link_ends(), crossings);
        if (!attached_nodes.empty()) {
            node* s = find_or_create_node(w->start_x, w->start_y, true);
            node* e = find_or_create_node(w->end_x, w->end_y, true);
            link(s, e, w->start_x < w->end_x ? direction_type::plus_x : direction_type::minus_x);
            enter_wall(s, e, *w);
            for (node* t : attached_nodes) {
                push_unique(crossings, std::make_pair(s, t));
                push_unique(crossings, std::make_pair(e, t));
            }
        }
    }
}

// In a pair, o gives the level of a horizontal wall and p the x of a vertical one, so o = (0,2)
// and p = (3,5) meet at (3,2). The node there is spliced into o's run along x and p's run along y.
// limit covers the present nodes and one new node per pair, so it stops only a walk that goes
// round in a ring.
void wall_graph::insert_crossings(const std::vector<std::pair<node*, node*>>& crossings) {
    const std::size_t limit = node_map.size() + crossings.size() + 4;
    // Half width for a part without one of its own: the width of the run's first edge from the
    // reference node, or of the edge entered from it to the node after that.
    auto inherited = [this](node* from, direction_type d) {
        node* n1 = from->neighbour(d);
        float h = edge_half_width(from, n1);
        if (fuzzy_equal(h, 0.0f) && n1) h = edge_half_width(from, n1->neighbour(d));
        return h;
    };
    auto give_width = [this](node* a, node* b, float h) {
        if (!a || !b || a == b) return;
        if (!fuzzy_equal(edge_half_width(a, b), 0.0f)) return;
        set_half_width(a, b, h);
    };

    for (const auto& [o, p] : crossings) {
        float cx = p->x, cy = o->y;
        if (fuzzy_equal(p->x, o->x)) cx = std::max(p->x, o->x);
        if (fuzzy_equal(p->y, o->y)) cy = std::max(p->y, o->y);
        node* x = find_or_create_node(cx, cy, true);

        direction_type hd;
        if (o->neighbour(direction_type::minus_x) && o->neighbour(direction_type::minus_x)->x <= cx)
            hd = direction_type::minus_x;
        else if (o->neighbour(direction_type::plus_x))
            hd = direction_type::plus_x;
        else
            continue;
        direction_type vd;
        if (p->neighbour(direction_type::plus_y) && p->neighbour(direction_type::plus_y)->y >= cy)
            vd = direction_type::plus_y;
        else if (p->neighbour(direction_type::minus_y))
            vd = direction_type::minus_y;
        else
            continue;

        // O's horizontal run.
        const float sgn = hd == direction_type::plus_x ? 1.0f : -1.0f;
        if ((cx - o->x) * sgn > 0.0f) {
            // Read before the relinking below, because the new parts may have no table entry of
            // their own and would then read 0.
            const float h = inherited(o, hd);
            node* prev = o;
            node* cur = o->neighbour(hd);
            std::size_t steps = 0;
            // Stops at the first node at or beyond the crossing. With nodes at x = 0, 4 and 9 and
            // cx = 6, prev is at 4 and cur at 9, and x goes between them. If cur is x itself, the
            // links already stand and only widths are filled in.
            while (cur && (cx - cur->x) * sgn > 0.0f && ++steps < limit) {
                prev = cur;
                cur = cur->neighbour(hd);
            }
            if (cur && cur != x && prev != x) {
                prev->set_neighbour(hd, x);
                x->set_neighbour(opposite_direction(hd), prev);
                x->set_neighbour(hd, cur);
                cur->set_neighbour(opposite_direction(hd), x);
            }
            if (cur) {
                give_width(prev, x, h);
                give_width(x, cur, h);
            }
        }

        // P's vertical run, walked down from P.
        const float hv = inherited(p, vd);
        node* upper = p;
        node* cur = p;
        std::size_t steps = 0;
        while (cur && cur->y > cy && ++steps < limit) {
            upper = cur;
            cur = cur->neighbour(direction_type::minus_y);
        }
        node* lower = nullptr;
        node* lowest = upper;
        steps = 0;
        // lower is the first node strictly below the crossing. When the run ends at the crossing
        // there is none, and the lowest node stands in. That may be x itself; set_neighbour and
        // give_width then ignore the pair of x with itself.
        for (node* n = upper; n && ++steps < limit; n = n->neighbour(direction_type::minus_y)) {
            lowest = n;
            if (n->y < cy) {
                lower = n;
                break;
            }
        }
        if (!lower) lower = lowest;
        if (upper == lower) continue;
        upper->set_neighbour(direction_type::minus_y, x);
        x->set_neighbour(direction_type::plus_y, upper);
        x->set_neighbour(direction_type::minus_y, lower);
        lower->set_neighbour(direction_type::plus_y, x);
        give_width(upper, x, hv);
        give_width(x, lower, hv);
    }
}

// An edge split after it was entered keeps one table entry under its old ends, while its parts may
// have none. For an entry from (0,0) to (6,0) with 0.05 and a node at (2,0), the walk finds the
// parts 0 to 2 and 2 to 6 and writes 0.05 to both.
void wall_graph::propagate_half_widths(bool have_outer) {
    // Works on a copy because set_half_width can add entries to the table. The copy is in order of
    // node ids, so where two entries cover the same part the outcome does not depend on addresses.
    std::vector<std::pair<edge, float>> entries(edge_half_widths.begin(), edge_half_widths.end());
    const std::size_t limit = node_map.size() + 1;
    for (const auto& [e, h] : entries) {
        node* a = e.first;
        node* b = e.second;
        if (a == b || fuzzy_equal(h, 0.0f)) continue;
        // An edge with both ends on the outer chain takes the outer walls' half width of 0.
        // pending_nodes must still hold the whole chain here; a trace takes nodes out of it.
        if (have_outer && std::count(pending_nodes.begin(), pending_nodes.end(), a) &&
            std::count(pending_nodes.begin(), pending_nodes.end(), b)) {
            set_half_width(a, b, 0.0f);
            continue;
        }
        // An edge split by later nodes is walked along its own line; the direction comes from the
        // positions when the two ends are no longer linked directly.
        bool found = false;
        direction_type d = direction_between(*a, *b, found);
        if (!found) d = direction_by_position(*a, *b);
        std::vector<std::pair<node*, node*>> parts;
        node* cur = a;
        while (cur != b && parts.size() < limit) {
            node* next = cur->neighbour(d);
            if (!next) break;
            parts.emplace_back(cur, next);
            cur = next;
        }
        // If the walk runs off the line or round in a ring before it meets b, nothing is written,
        // so the width does not spread to walls beyond the edge.
        if (cur != b) continue;
        for (const auto& [p, q] : parts) set_half_width(p, q, h);
    }
}
