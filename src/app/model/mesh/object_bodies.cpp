#include "mesh/object_bodies.h"

#include <algorithm>
#include <cmath>

#include "furniture_item.h"
#include "house.h"
#include "mesh/model_mesh.h"
#include "product_model.h"
#include "vorn/matrix.h"

void object_body::add(const vornVector& p) {
    triangles.push_back(p);
    min_x = std::min(min_x, p.x);
    min_y = std::min(min_y, p.y);
    max_x = std::max(max_x, p.x);
    max_y = std::max(max_y, p.y);
    max_z = std::max(max_z, p.z);
}

bool object_body::covers(const vornVector& p) const {
    if (!(max_z > p.z) || p.x < min_x || p.x > max_x || p.y < min_y || p.y > max_y) return false;
    const auto& v = triangles;
    for (std::size_t t = 0; t + 2 < v.size(); t += 3) {
        const vornVector &a = v[t], &b = v[t + 1], &c = v[t + 2];
        if (std::max({a.z, b.z, c.z}) <= p.z) continue;
        // The triangle's height above p by its plan barycentric weights; a face standing on
        // edge in plan has none, and the faces about it decide.
        const double d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
        if (!(std::fabs(d) > 1e-12)) continue;
        const double wa = ((b.y - c.y) * (p.x - c.x) + (c.x - b.x) * (p.y - c.y)) / d;
        const double wb = ((c.y - a.y) * (p.x - c.x) + (a.x - c.x) * (p.y - c.y)) / d;
        const double wc = 1.0 - wa - wb;
        if (wa < 0.0 || wb < 0.0 || wc < 0.0) continue;
        if (wa * a.z + wb * b.z + wc * c.z > p.z) return true;
    }
    return false;
}

std::vector<object_body> object_bodies(const house& building) {
    std::vector<object_body> bodies;
    for (const auto& item : building.furniture) {
        if (!item || !item->model) continue;
        const product_model& model = *item->model;
        // Turned about z, then moved to the piece's place, as the scene export does.
        vornMatrix placement;
        placement.rotate_deg(0.0, 0.0, item->rotation);
        placement.translate(item->x, item->y, item->z);
        object_body body;
        for (const product_group& group : model.groups)
            for (const product_part& part : group.parts)
                for (const product_face& face : part.faces)
                    for (int c = 0; c < 3; ++c) {
                        const vornVectorf* v = model.vertex_at(face.vertex[c]);
                        vornVector placed;
                        placement.transform_pos(v ? vornVector(v->x, v->y, v->z) : vornVector(0, 0, 0),
                                                placed);
                        body.add(placed);
                    }
        if (!body.triangles.empty()) bodies.push_back(std::move(body));
    }
    model_mesh boxes;
    boxes.build_custom_objects(building);
    for (const custom_object_mesh& box : boxes.custom_objects) {
        object_body body;
        for (std::size_t t = 0; t + 2 < box.triangles.size(); t += 3)
            for (int c = 0; c < 3; ++c) body.add(box.triangles[t + std::size_t(c)]);
        if (!body.triangles.empty()) bodies.push_back(std::move(body));
    }
    return bodies;
}
