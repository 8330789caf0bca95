#pragma once
// The lowest floor of an imported model: where its first work plane lies. An imported model
// says nothing of its storeys, so the floor is read from its geometry: the horizontal surfaces,
// level by level.

class imported_model;

// The height of the lowest floor's walking surface in model units: the lowest level of
// horizontal surfaces that holds a good share of the largest level's area, or the top of a slab
// whose underside that level is (a second such level less than a slab's thickness above it).
// Zone layers and glass do not count. The bottom of the model when it has no horizontal surface.
float lowest_floor_height(const imported_model& model);
