#pragma once
// The shell of a house as its walls, openings and roof see it: the outer wall chain and the roof.
// A house converts to it, so that they need not know the house.

class roof;
class wall;

struct house_shell {
    wall* outer_walls;
    const roof& the_roof;
};
