#pragma once
// Rooms of the floor plan as zone outlines. Every room becomes one outline inset from its walls by
// a band of 0.5 m beyond each wall's face; groups of inner walls that stand free in a room become
// islands, whose footprint the zone samples leave out.
//
// The search reads the house and works on copies of its walls and on a wall graph of its own: it
// changes nothing in the house and shares no state with other searches, so searches may run on
// several threads at once (over one house too) as long as nobody edits the house meanwhile.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "geometry/polygon.h"
#include "zones/wall_graph.h"

class house;
class wall;

// Closed rings (last point equal to the first) with z = 0; a room lies on the right-hand side of
// the direction in which its points run.
struct found_zones {
    std::vector<polygon> zones;
    std::vector<polygon> islands;
};

found_zones find_zones(const house& h);

class zone_finder {
public:
    explicit zone_finder(const house& h) : house_(h) {}
    zone_finder(const zone_finder&) = delete;
    zone_finder& operator=(const zone_finder&) = delete;

    found_zones find();

    // Traces the faces of the current graph reachable from the start node; walls met are taken
    // out of the list. A closed flag, when given, tells whether the last polygon found was a
    // simple closed loop.
    std::vector<polygon> trace_zone_outlines(wall_graph_node* start, std::vector<wall*>& walls, bool* closed);
    // Takes the first wall of the list with an end at the point (millimetre-rounded) out of it.
    static wall* take_wall_at(float x, float y, std::vector<wall*>& walls);

    wall_graph graph;

private:
    using node = wall_graph_node;
    struct trace_state;

    void trace_face(node* s, direction_type start_direction, std::vector<wall*>& walls, bool* closed,
                    std::vector<polygon>& result, trace_state& state);
    void shift_previous_vertex(polygon& vertices, float v, double dx, double dy, bool axis_x,
                               trace_state& state);
    bool inside_outer_outline(double x, double y) const;
    bool keep_left_of_turn(const node& n, direction_type ac, bool right_turn, double beta,
                           const vornVector& last) const;
    double dead_end_overlap(const node& n, direction_type ac, float v) const;
    void orient_touched_walls();

    const house& house_;
    std::vector<wall*> touched_walls_;
    // Vertices emitted at each node position by the current trace.
    std::map<std::pair<float, float>, int> node_visit_counts_;
};
