#pragma once
// Placement of roof products on the drawn roof: grid, wall and ridge snapping, the light shaft's
// ceiling rectangle carried along, the orientation and pitch taken from the roof face under the
// product, and vertical elements fitted into their wall.

class opening;
class scene;
class wall;

// Moves a roof product by (dx, dy), pulling its footprint (extents w, d) onto the grid and onto
// outer wall lines.
void drag_roof_product(scene& s, opening& o, float dx, float dy, float w, float d);
// After every move or insertion: wall and ridge snapping, the shaft carried along, orientation
// and pitch from the roof face, and the shaft's ceiling rectangle.
void place_roof_product(scene& s, opening& o);
// On a two-slope roof: a footprint edge near the ridge is put just beyond it.
void snap_to_ridge(opening& o, const scene& s);
// A vertical element in the wall: pitch, orientation and sill from the wall under the roof.
void fit_vertical_element(opening& o, const wall& w, const scene& s);
