#pragma once
// The shell of a house as its walls, openings and roof see it: the outer wall chain, the roof and
// the floor's triangles as the house's mesh last built them (empty before the first build). A
// house converts to it, so that they need not know the house.

#include <vector>

#include "vorn/vector.h"

class roof;
class wall;

struct house_shell {
    wall* outer_walls;
    const roof& the_roof;
    const std::vector<vornVector>& floor;
};
