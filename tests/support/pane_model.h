#pragma once
// A window product of one glass pane exactly the opening's size, standing at depth y of the wall
// (negative: into the wall from its outer face), for tests that build rooms through the model.

#include "product_model.h"

namespace test_model {

inline product_model one_pane(float width, float height, float y) {
    product_model m;
    m.vertices = {{0, y, 0}, {width, y, 0}, {width, y, height}, {0, y, height}};
    product_group g{"window", {}};
    product_part pane{"glass", {}};
    product_face a, b;
    a.vertex[0] = 1, a.vertex[1] = 2, a.vertex[2] = 3;
    b.vertex[0] = 1, b.vertex[1] = 3, b.vertex[2] = 4;
    pane.faces = {a, b};
    g.parts.push_back(pane);
    m.groups.push_back(g);
    return m;
}

}  // namespace test_model
