/*
 * Finds the rooms and islands of a house by walking the faces of a wall_graph with the face on the
 * right. Copies of the walls are prepared and built into the graph; faces are traced from the
 * outer chain's nodes first, then graphs of the leftover inner walls alone give the islands.
 * Tracing consumes its input: nodes leave the graph's pending list and walls leave the list passed
 * in, which lets the loops end. Walls taken are gathered in touched_walls_, from which a closed
 * island is traced a second time.
 */
#include "zones/zone_finder.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <set>
#include <unordered_map>

#include "diagnostics.h"
#include "house.h"
#include "wall.h"

namespace {

using node = wall_graph_node;

bool same_point(float ax, float ay, float bx, float by) {
    return std::fabs(ax - bx) < 0.001f && std::fabs(ay - by) < 0.001f;
}

// Unit vectors of travel and of its right-hand side.
vornVector travel(direction_type d) {
    switch (d) {
        case direction_type::plus_y:
            return {0, 1, 0};
        case direction_type::minus_y:
            return {0, -1, 0};
        case direction_type::minus_x:
            return {-1, 0, 0};
        case direction_type::plus_x:
            break;
    }
    return {1, 0, 0};
}

vornVector right_hand(direction_type d) {
    return travel(right_of(d));
}

vornVector position(const node& n) {
    return {n.x, n.y, 0};
}

double axis_coordinate(const vornVector& p, bool vertical_axis) {
    return vertical_axis ? p.y : p.x;
}

using wall_copies = std::vector<std::unique_ptr<wall>>;

// Orders the walls so that each starts where the one before it ends.
void chain(wall_copies& walls) {
    // Moves the first later wall that starts at the end of walls[i] to place i + 1: for walls 0-1,
    // 2-3, 1-2 the third moves to second place. If none fits, the order stays as it is, so a gap
    // in the chain is not reported here.
    for (std::size_t i = 0; i < walls.size(); ++i) {
        for (std::size_t j = i + 1; j < walls.size(); ++j) {
            if (!same_point(walls[j]->start_x, walls[j]->start_y, walls[i]->end_x, walls[i]->end_y)) continue;
            if (j != i + 1) {
                auto w = std::move(walls[j]);
                walls.erase(walls.begin() + static_cast<std::ptrdiff_t>(j));
                walls.insert(walls.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(w));
            }
            break;
        }
    }
}

// The outer chain as the search needs it: chained, clockwise, without walls shorter than 1 mm and
// with collinear neighbours merged, each wall's normal pointing out of the building. The same
// preparation the house gives its own walls, made on copies.
void prepare_outer_chain(wall_copies& walls) {
    chain(walls);
    polygon outline;
    for (const auto& w : walls) outline.emplace_back(w->start_x, w->start_y, 0);
    if (!polygon::is_clockwise(outline)) {
        // Swapping the ends reverses each wall but not the list, so the second chain call has to
        // put the walls in walking order again. The heights swap too, so that each stays at its
        // own point.
        for (auto& w : walls) {
            std::swap(w->start_x, w->end_x);
            std::swap(w->start_y, w->end_y);
            std::swap(w->start_height, w->end_height);
        }
        chain(walls);
    }
    walls.erase(
        std::remove_if(walls.begin(), walls.end(), [](const auto& w) { return w->length() < 0.001f; }),
        walls.end());
    std::vector<const wall*> marked;
    // q takes over the far end of a collinear r that touches it. Walls 0 to 2, 2 to 5 and 5 to 7
    // make the first one 0 to 7 in one inner loop. It then no longer ends where the absorbed ones
    // start, so they do not absorb it in turn. They are only marked here and erased after the
    // loops, which keeps the iterators valid.
    for (auto& q : walls) {
        for (auto& r : walls) {
            if (r == q) continue;
            const bool q_start_on_r_end = same_point(q->start_x, q->start_y, r->end_x, r->end_y);
            const bool r_start_on_q_end = same_point(r->start_x, r->start_y, q->end_x, q->end_y);
            bool merged = false;
            if (q->runs_along_x() && r->runs_along_x()) {
                if (q_start_on_r_end) {
                    q->start_x = r->start_x;
                    merged = true;
                } else if (r_start_on_q_end) {
                    q->end_x = r->end_x;
                    merged = true;
                }
            } else if (q->runs_along_y() && r->runs_along_y()) {
                if (q_start_on_r_end) {
                    q->start_y = r->start_y;
                    merged = true;
                } else if (r_start_on_q_end) {
                    q->end_y = r->end_y;
                    merged = true;
                }
            }
            if (merged && std::find(marked.begin(), marked.end(), r.get()) == marked.end())
                marked.push_back(r.get());
        }
    }
    walls.erase(std::remove_if(walls.begin(), walls.end(),
                               [&marked](const auto& w) {
                                   return std::find(marked.begin(), marked.end(), w.get()) != marked.end();
                               }),
                walls.end());
    // Link the copies so that the chain tests see them as one list.
    for (std::size_t i = 0; i < walls.size(); ++i)
        walls[i]->next = i + 1 < walls.size() ? walls[i + 1].get() : nullptr;
    // A point 0.1 along the normal from the middle of the wall tells the side. For a wall from
    // (0,0) to (4,0) with the building above it and normal (0,1), the point (2,0.1) is inside, so
    // the normal becomes (0,-1). With no walls left the body does not run and front() is not
    // reached.
    for (auto& w : walls) {
        w->update_normal();
        const float px = (w->start_x + w->end_x) / 2.0f + 0.1f * static_cast<float>(w->normal.x);
        const float py = (w->start_y + w->end_y) / 2.0f + 0.1f * static_cast<float>(w->normal.y);
        if (wall::chain_contains_point(walls.front().get(), px, py)) w->normal = -w->normal;
    }
}

// Width and height of a polygon's plan extent.
std::pair<double, double> extent(const polygon& p) {
    const plan_rect r = polygon::bounding_rect(p);
    return {r.width, r.height};
}

}  // namespace

// Shared by the faces traced from one start node. directions lists headings per node, walked ones
// included; walked holds the node and heading pairs already set off along; queued keeps a junction
// from entering the queue twice. stored_dx and stored_dy are the offset of the last vertex placed.
struct zone_finder::trace_state {
    std::deque<node*> queue;
    std::unordered_map<const node*, std::vector<direction_type>> directions;
    std::vector<const node*> queued;
    std::set<std::pair<const node*, direction_type>> walked;
    double stored_dx = 0.5, stored_dy = 0.5;
};

found_zones find_zones(const house& h) {
    zone_finder finder(h);
    return finder.find();
}

// The tests accept any mix of start and end coordinates, which for an axis-parallel wall still
// means one of its two ends. Only the first match is taken out, so where several walls meet each
// call yields one of them, and null once none is left.
wall* zone_finder::take_wall_at(float x, float y, std::vector<wall*>& walls) {
    x = round_to_mm(x);
    y = round_to_mm(y);
    for (auto it = walls.begin(); it != walls.end(); ++it) {
        wall* w = *it;
        if ((fuzzy_equal(w->start_x, x) || fuzzy_equal(w->end_x, x)) &&
            (fuzzy_equal(w->start_y, y) || fuzzy_equal(w->end_y, y))) {
            walls.erase(it);
            return w;
        }
    }
    return nullptr;
}

found_zones zone_finder::find() {
    found_zones out;
    if (!house_.outer_walls) return out;

    wall_copies outer_copies;
    for (const wall* w = house_.outer_walls; w; w = w->next)
        outer_copies.push_back(std::make_unique<wall>(*w));
    prepare_outer_chain(outer_copies);
    if (outer_copies.empty()) return out;
    std::vector<wall*> outer;
    for (auto& w : outer_copies) outer.push_back(w.get());

    // Copies of the inner walls: the graph rounds, cuts and drops them, the traces consume them.
    wall_copies inner_copies;
    std::vector<wall*> inner;
    for (const wall* w = house_.inner_walls; w; w = w->next) {
        inner_copies.push_back(std::make_unique<wall>(*w));
        inner.push_back(inner_copies.back().get());
    }

    if (!graph.build(&outer, &inner)) return out;

    // Rooms: traced from the outer chain's nodes until every one has been walked.
    while (!graph.pending_nodes.empty()) {
        // A trace takes its start node out of pending_nodes in any case, so the loop ends. The
        // same room can be met from several outer nodes, hence the comparison by points before it
        // is kept.
        for (polygon& p : trace_zone_outlines(graph.pending_nodes.front(), inner, nullptr)) {
            const bool known = std::any_of(out.zones.begin(), out.zones.end(),
                                           [&p](const polygon& z) { return polygon::same_points(z, p); });
            if (!known) out.zones.push_back(std::move(p));
        }
    }
    graph.clear();

    // Islands: groups of inner walls that no room trace reached.
    while (!inner.empty()) {
        // Counted before the build, because build itself drops redundant walls from inner, and
        // that is progress too.
        const std::size_t before = inner.size();
        node* start = graph.build(nullptr, &inner);
        touched_walls_.clear();
        bool closed = false;
        std::vector<polygon> first;
        if (start) first = trace_zone_outlines(start, inner, &closed);
        graph.clear();

        if (first.size() == 1) {
            polygon& a = first.front();
            out.islands.push_back(a);
            if (closed) {
                model_trace("CLOSED ISLAND\n");
                // The first trace has turned the normals of the touched walls, and start_direction
                // reads those, so a second trace over these walls alone can set off round the
                // other face of the ring.
                std::vector<polygon> second;
                if (node* s2 = graph.build(nullptr, &touched_walls_))
                    second = trace_zone_outlines(s2, touched_walls_, nullptr);
                graph.clear();
                if (second.size() == 1) {
                    const polygon& b = second.front();
                    const auto [aw, ah] = extent(a);
                    const auto [bw, bh] = extent(b);
                    // Of the two outlines, the one smaller in both width and height is the room:
                    // with a at 5 by 4 and b at 3 by 2 the zone is b. If a is not larger in both,
                    // a is used.
                    out.zones.push_back(aw > bw && ah > bh ? b : a);
                    out.islands.push_back(b);
                } else {
                    out.zones.push_back(a);
                }
            }
        }
        // A group whose trace took none of its walls would be traced again for ever: give up on
        // its first wall instead.
        if (inner.size() >= before) inner.erase(inner.begin());
    }

    for (std::size_t i = 0; i < out.zones.size(); ++i) model_trace("Zone %zu\n", i);
    model_trace("Islands: %zu\n", out.islands.size());
    return out;
}

std::vector<polygon> zone_finder::trace_zone_outlines(node* start, std::vector<wall*>& walls, bool* closed) {
    std::vector<polygon> result;
    if (!start) return result;
    if (closed) *closed = false;
    trace_state state;
    state.queue.push_back(start);
    while (!state.queue.empty()) {
        node* s = state.queue.front();
        state.queue.pop_front();
        direction_type d = graph.start_direction(*s);
        const auto known = state.directions.find(s);
        if (known != state.directions.end()) {
            // A direction already walked from here belongs to a face traced before; setting off
            // along it again would close at the first return to this node, part-way round that
            // face, and give a false room.
            auto& list = known->second;
            while (!list.empty() && state.walked.count({s, list.front()})) list.erase(list.begin());
            if (list.empty()) continue;
            d = list.front();
            list.erase(list.begin());
        }
        trace_face(s, d, walls, closed, result, state);
        // The counts belong to one face. Left over, they would make the next ring look as if its
        // nodes had been passed twice.
        node_visit_counts_.clear();
    }
    if (closed && *closed) orient_touched_walls();
    return result;
}

void zone_finder::orient_touched_walls() {
    for (wall* w : touched_walls_) {
        w->update_normal();
        const float px = (w->start_x + w->end_x) / 2.0f + 0.1f * static_cast<float>(w->normal.x);
        const float py = (w->start_y + w->end_y) / 2.0f + 0.1f * static_cast<float>(w->normal.y);
        if (wall::chain_contains_point(house_.inner_walls, px, py)) w->normal = -w->normal;
    }
}

// A corner is first placed 0.5 beside the edge that follows it, without that edge's half width,
// which is added here once the edge is walked. A right turn from minus_x to plus_y leaves the
// vertex 0.5 right of the new edge; with v = 0.05 it moves to 0.55, level with the vertex at the
// edge's other end. A single vertex is only the start node's position and is left alone.
void zone_finder::shift_previous_vertex(polygon& vertices, float v, double dx, double dy, bool axis_x,
                                        trace_state& state) {
    if (v > 0.0f && vertices.size() >= 2) {
        vornVector& last = vertices.back();
        if (axis_x && state.stored_dx != 0.0) last.x += dx < 0.0 ? -v : v;
        if (!axis_x && state.stored_dy != 0.0) last.y += dy < 0.0 ? -v : v;
    }
    state.stored_dx = dx;
    state.stored_dy = dy;
}

// Even-odd test with a ray towards greater x: in a square from 0 to 4, the point (1,1) has only
// the side at x = 4 ahead, one crossing, so it is inside. Horizontal edges and the zero-length
// edge from the repeated first point fail the first condition, so the division does not meet yj
// equal to yi. An empty outline gives false.
bool zone_finder::inside_outer_outline(double x, double y) const {
    const auto& o = graph.outer_outline;
    bool inside = false;
    for (std::size_t i = 0, j = o.size() - 1; i < o.size(); j = i++) {
        const auto [xi, yi] = o[i];
        const auto [xj, yj] = o[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

// A wall parallel to the incoming edge, level with the node or on its left, whose band reaches
// nearer to the node than the reference point: the zone then stays on the right of the corner.
bool zone_finder::keep_left_of_turn(const node& n, direction_type ac, bool right_turn, double beta,
                                    const vornVector& last) const {
    const bool vertical_axis = is_vertical(ac);
    const vornVector left = -right_hand(ac);
    const vornVector t = travel(ac);
    const vornVector p = position(n);
    double ref_coordinate, ref_distance;
    if (right_turn || !vertical_axis) {
        ref_coordinate = axis_coordinate(p + t * beta, vertical_axis);
        ref_distance = 0.5;
    } else {
        ref_coordinate = axis_coordinate(last, vertical_axis);
        ref_distance = (last - p).dot(left) + 1.0;
    }
    const direction_type along[2] = {vertical_axis ? direction_type::plus_y : direction_type::plus_x,
                                     vertical_axis ? direction_type::minus_y : direction_type::minus_x};
    for (const auto& [key, k] : graph.node_map) {
        const double dk = (position(*k) - p).dot(left);
        if (dk < -0.001) continue;
        for (direction_type d : along) {
            const node* l = k->neighbour(d);
            if (!l) continue;
            const double a = axis_coordinate(position(*k), vertical_axis);
            const double b = axis_coordinate(position(*l), vertical_axis);
            if (ref_coordinate < std::min(a, b) || ref_coordinate > std::max(a, b)) continue;
            // With a half width of 0.05, a wall 1 m to the left gives a band of 0.45 and counts
            // against a reference of 0.5, while one 1.2 m away gives 0.65 and does not. The node's
            // own incoming edge, at dk = 0, is tested like the rest.
            const double band = dk - (0.5 + graph.edge_half_width(k.get(), l));
            if (band < ref_distance - 0.001) return true;
        }
    }
    return false;
}

// How far a wall across the path beyond a free wall end reaches into the 0.5 m wrap around it.
double zone_finder::dead_end_overlap(const node& n, direction_type ac, float v) const {
    const bool vertical_axis = is_vertical(ac);
    const vornVector t = travel(ac);
    const vornVector r = right_hand(ac);
    const vornVector p = position(n);
    const double wrap_across = axis_coordinate(p + r * (2.0 * v + 0.5), !vertical_axis);
    const direction_type across[2] = {vertical_axis ? direction_type::plus_x : direction_type::plus_y,
                                      vertical_axis ? direction_type::minus_x : direction_type::minus_y};
    const bool any_overlap = ac == direction_type::plus_y || ac == direction_type::plus_x;
    for (const auto& [key, k] : graph.node_map) {
        const double dk = (position(*k) - p).dot(t);
        if (dk < -0.001) continue;
        for (direction_type d : across) {
            const node* l = k->neighbour(d);
            if (!l) continue;
            const double a = axis_coordinate(position(*k), !vertical_axis);
            const double b = axis_coordinate(position(*l), !vertical_axis);
            if (wrap_across < std::min(a, b) || wrap_across > std::max(a, b)) continue;
            const double band = dk - (0.5 + graph.edge_half_width(k.get(), l));
            if (!(band < 0.5)) continue;
            // A wall 0.8 ahead with half width 0.05 gives a band of 0.25 and an overlap of 0.25.
            // The caller then wraps 0.25 beyond the end, which leaves 0.55 to that wall, its half
            // width plus 0.5. The first edge that qualifies in map order decides.
            const double overlap = 0.5 - band;
            if (!any_overlap && overlap <= 0.001) continue;
            return overlap;
        }
    }
    return 0.0;
}

// Walks from s by the rightmost turn at each node and places a vertex beside each node reached,
// offset by alpha to the right and beta along the travel. The first return to s closes the face. A
// walk that leaves the outer outline, ends as a spike or does not close adds no polygon, but the
// walls and pending nodes it took stay taken.
void zone_finder::trace_face(node* s, direction_type start_direction, std::vector<wall*>& walls, bool* closed,
                             std::vector<polygon>& result, trace_state& state) {
    // When walls is touched_walls_ itself, a taken wall must not be appended again, or the list
    // would not shrink.
    const bool walls_are_touched = &walls == &touched_walls_;
    auto take = [&](const node& n) {
        if (wall* w = take_wall_at(n.x, n.y, walls); w && !walls_are_touched) touched_walls_.push_back(w);
        auto& pending = graph.pending_nodes;
        pending.erase(std::remove(pending.begin(), pending.end(), &n), pending.end());
    };

    polygon vertices{position(*s)};
    take(*s);
    int dead_ends = 0;
    bool first_known = false;
    float first_width = 0.0f;
    bool first_axis_x = false;
    std::map<direction_type, float> walked_widths;

    node* m = s;
    direction_type n = start_direction;
    direction_type q = start_direction;
    // Every step walks one edge in one direction; a walk that never comes back is abandoned.
    const std::size_t step_limit = 8 * graph.node_map.size() + 16;
    for (std::size_t step = 0; step < step_limit; ++step) {
        state.directions[m].push_back(n);
        state.walked.insert({m, n});
        node* next = m->neighbour(n);
        if (!next)
            for (node* c : m->neighbours)
                if (c) {
                    next = c;
                    break;
                }
        if (!next) return;

        const float v = graph.edge_half_width(m, next);
        walked_widths[n] = v;
        const direction_type ac = n;
        const direction_type a = next_direction(*next, n);
        const float y = graph.edge_half_width(next, next->neighbour(a));
        const auto walked = walked_widths.find(a);
        const float w = walked != walked_widths.end() ? walked->second : 0.0f;
        const vornVector r = right_hand(ac);
        const vornVector t = travel(ac);
        const bool axis_x = is_vertical(ac);

        double alpha = 0.0, beta = 0.0;
        bool extra = false;
        double extra_alpha = 0.0, extra_beta = 0.0;
        const bool right_turn = a == right_of(ac);
        const bool left_turn = a == left_of(ac);
        if (right_turn) {
            alpha = v + 0.5;
            beta = -0.5;
        } else if (a == ac) {
            if (fuzzy_equal(y, v)) {
                alpha = v + 0.5 - y;
                beta = 0.0;
            } else {
                // A change of width on a straight run: a step of two vertices 0.5 m from the node.
                alpha = 0.5;
                // Both vertices start on one spot. The shift before the second is pushed moves the
                // first out by v, and the next edge's shift moves the second out by y: v = 0.1 and
                // y = 0.05 give 0.6 and 0.55. The sign of beta puts the step beside the thinner of
                // the two walls.
                beta = y <= v ? 0.5 : -0.5;
                extra = true;
                extra_alpha = alpha;
                extra_beta = beta;
            }
        } else if (left_turn) {
            alpha = v + 0.5;
            beta = 0.5;
        } else {
            // A free wall end: wrap around it.
            alpha = -0.5;
            beta = 0.5;
            extra = true;
            // 2v, because the shift before the second corner takes v off again: with v = 0.05, 0.6
            // becomes 0.55 on the right, and the second corner goes from -0.5 to -0.55 when the
            // walk back shifts it.
            extra_alpha = 2.0 * v + 0.5;
            extra_beta = 0.5;
            ++dead_ends;
            double k = dead_end_overlap(*next, ac, v);
            if (k > 0.0) {
                const vornVector wrap = position(*next) + r * extra_alpha + t * extra_beta;
                const double gap = (vertices.back() - wrap).length();
                if (gap < 0.5 && gap < k) k = 0.0;
                beta = extra_beta = 0.5 - k;
            }
        }

        if ((right_turn && v < y && q != ac && q != opposite_direction(a)) || (left_turn && v < w)) {
            if (!keep_left_of_turn(*next, ac, right_turn, beta, vertices.back())) {
                // r has length 1, so the previous vertex goes from 0.5 right of the line to 0.5
                // left of it. alpha puts the new vertex on the same side, and the shift below then
                // adds v outwards there.
                vertices.back() -= r;
                alpha = -0.5;
            }
        }

        if (!first_known) {
            first_known = true;
            first_width = v;
            first_axis_x = axis_x;
        }
        if (extra) {
            const vornVector e = r * extra_alpha + t * extra_beta;
            shift_previous_vertex(vertices, v, e.x, e.y, axis_x, state);
            vertices.push_back(position(*next) + e);
        }
        const vornVector o = r * alpha + t * beta;
        shift_previous_vertex(vertices, v, o.x, o.y, axis_x, state);
        const vornVector vertex = position(*next) + o;
        if (!inside_outer_outline(vertex.x, vertex.y)) {
            model_trace("DOES NOT CONTAIN POINT! %g %g\n", vertex.x, vertex.y);
            return;
        }
        vertices.push_back(vertex);
        take(*next);
        ++node_visit_counts_[{next->x, next->y}];

        if (next == s) {
            const int size = static_cast<int>(vertices.size());
            // A wrapped free end adds two vertices, so one is taken off for each. A lone vertical
            // wall traced from its lower end has the start point and two wraps, 5 - 2 = 3, and is
            // dropped; a plain rectangle has 5 - 0 and stays.
            if (size - dead_ends < 4) {
                model_trace("IGNORE SPIKE ZONE, size: %d\n", size);
                return;
            }
            // The first edge had no placed vertex behind it to shift, so its half width goes to
            // the closing vertex, which then also replaces the start node's position at the front.
            if (first_width > 0.0f) {
                vornVector& last = vertices.back();
                if (first_axis_x)
                    last.x += state.stored_dx < 0.0 ? -first_width : first_width;
                else
                    last.y += state.stored_dy < 0.0 ? -first_width : first_width;
            }
            vertices.front() = vertices.back();
            result.push_back(std::move(vertices));
            // The counts include s on its return, so closed means a plain ring with each node
            // reached once. A ring with a spur passes the spur's foot twice and is not closed.
            if (closed)
                *closed = std::none_of(node_visit_counts_.begin(), node_visit_counts_.end(),
                                       [](const auto& entry) { return entry.second > 1; });
            return;
        }

        if (next->is_junction() &&
            std::find(state.queued.begin(), state.queued.end(), next) == state.queued.end()) {
            state.queue.push_back(next);
            state.queued.push_back(next);
            // Making the entry, even an empty one, marks the junction as known, so its list
            // overrides start_direction later. Arriving by plus_x at a junction with neighbours to
            // plus_x, minus_x and plus_y, the walk goes straight on and plus_y is noted for a
            // later face.
            auto& list = state.directions[next];
            for (int i = 0; i < 4; ++i) {
                const auto d = static_cast<direction_type>(i);
                if (!next->neighbours[i] || d == a || d == opposite_direction(a) ||
                    d == opposite_direction(ac))
                    continue;
                if (std::find(list.begin(), list.end(), d) == list.end()) list.push_back(d);
            }
        }
        q = ac;
        m = next;
        n = a;
    }
    model_trace("Zone trace does not close\n");
}

found_zones house::find_zones() const {
    // The leading :: is needed, because inside the class the member of the same name hides the
    // free function.
    return ::find_zones(*this);
}
