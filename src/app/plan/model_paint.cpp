/*
 * Draws product models, imported geometry and placed furniture in whatever projection the caller
 * has set up. draw_furniture_item places a piece, picks its colour and a display list slot, and
 * hands the model to paint_product_model, which compiles that slot's list once and replays it
 * afterwards; the list ids are kept in the model itself. Imported models take another path: their
 * triangles are sent afresh on each call, either whole or as the lines of a horizontal section.
 */
#include "model_paint.h"

#include <GL/gl.h>

#include <cmath>

#include "furniture_item.h"
#include "io/imported_model.h"
#include "plan_gl.h"
#include "product_model.h"

namespace {

// Display lists are freed only while a context is current; without one they go with their context.
void release_lists(std::int32_t (&lists)[3]) {
    // glDeleteLists acts on the current context, so without one the ids are left as they are.
    if (!gl_context_current()) return;
    for (std::int32_t& id : lists) {
        if (id != 0) glDeleteLists(static_cast<GLuint>(id), 1);
        // 0 marks an empty slot, so the next paint compiles a new list.
        id = 0;
    }
}

}  // namespace

void paint_product_model(product_model& model, int slot, bool material_colours) {
    if (!gl_context_current() || slot < 0 || slot > 2) return;
    // Set before the first list is made, so product_model has the means to free it from the start.
    product_model::release_display_lists = &release_lists;
    // A list compiled without material colours holds no colour, so the same list serves a piece in
    // its own, selected or dimmed colour.
    std::int32_t& list = model.display_lists[slot];
    if (list != 0) {
        glCallList(static_cast<GLuint>(list));
        return;
    }
    const GLuint id = glGenLists(1);
    // glGenLists returns 0 on failure; the slot then stays empty and the next paint tries again.
    if (id == 0) return;
    list = static_cast<std::int32_t>(id);
    // The first paint draws while it compiles, so it needs no glCallList.
    glNewList(id, GL_COMPILE_AND_EXECUTE);
    glBegin(GL_TRIANGLES);
    for (const product_group& group : model.groups) {
        for (const product_part& part : group.parts) {
            if (material_colours) {
                const product_material& m = model.materials[part.material];  // adds the default
                glColor3f(m.diffuse[0], m.diffuse[1], m.diffuse[2]);
            }
            for (const product_face& face : part.faces) {
                for (std::int32_t index : face.vertex) {
                    // Corners naming no vertex (0 or out of range) are skipped.
                    if (const vornVectorf* v = model.vertex_at(index)) glVertex3f(v->x, v->y, v->z);
                }
            }
        }
    }
    glEnd();
    glEndList();
}

void paint_imported_triangles(const imported_model& model, bool black) {
    if (!gl_context_current()) return;
    const auto& materials = model.materials();
    const std::size_t count = model.vertex_indices.size();
    const bool with_normals = !model.normal_indices.empty();
    // Set once, since the loop sends no colour when black is on.
    if (black) glColor3f(0.0f, 0.0f, 0.0f);
    glBegin(GL_TRIANGLES);
    for (std::size_t t = 0; t < count; ++t) {
        const imported_material* material = nullptr;
        if (t < model.triangle_materials.size() && model.triangle_materials[t] < materials.size())
            material = &materials[model.triangle_materials[t]];
        if (material && material->kind == glass_surface) continue;
        if (!black && material) {
            const float* colour = material->view_color();  // a surface style's colour where there is one
            glColor3f(colour[0], colour[1], colour[2]);
        }
        const auto& corners = model.vertex_indices[t];
        // Indices were checked when the model was read; stay safe against a damaged one anyway.
        bool usable = true;
        for (std::int32_t i : corners)
            usable = usable && i >= 0 && static_cast<std::size_t>(i) < model.vertices.size();
        // The whole triangle is dropped before a corner is sent: one missing corner would shift
        // the grouping of all later vertices in this glBegin block.
        if (!usable) continue;
        for (int c = 0; c < 3; ++c) {
            if (with_normals && t < model.normal_indices.size()) {
                const std::int32_t n = model.normal_indices[t][c];
                // A corner without a usable normal sends none, and GL goes on with the last one
                // set.
                if (n >= 0 && static_cast<std::size_t>(n) < model.normals.size())
                    glNormal3f(model.normals[n].x, model.normals[n].y, model.normals[n].z);
            }
            const vornVectorf& v = model.vertices[corners[c]];
            glVertex3f(v.x, v.y, v.z);
        }
    }
    glEnd();
}

void draw_section_cut(const imported_model& model, float height) {
    if (!gl_context_current()) return;
    glBegin(GL_LINES);
    for (const material_mesh& mesh : model.meshes()) {
        const auto& tri = mesh.triangles;
        // Comparing i + 2 leaves out an incomplete last triple and copes with an empty list, where
        // size() - 2 would wrap round.
        for (std::size_t i = 0; i + 2 < tri.size(); i += 3) {
            const vornVector* corner[3] = {&tri[i], &tri[i + 1], &tri[i + 2]};
            vornVector cut[3];
            bool hit[3];
            for (int e = 0; e < 3; ++e)
                hit[e] = corner[e]->intersect_at_z(*corner[(e + 1) % 3], height, cut[e]);
            // Each pair of cut edges gives a line: first-second, second-third, third-first.
            for (int e = 0; e < 3; ++e) {
                // With corners at z 0, 0 and 2 and height 1, edges 1 and 2 are cut and edge 0 is
                // not, so only e = 1 gives a line.
                const int f = (e + 1) % 3;
                if (hit[e] && hit[f]) {
                    // The height is dropped: the section lies at z = 0 of the current projection.
                    glVertex2d(cut[e].x, cut[e].y);
                    glVertex2d(cut[f].x, cut[f].y);
                }
            }
        }
    }
    glEnd();
}

void draw_furniture_item(furniture_item& piece, bool dimmed, bool selected, bool colour_by_material, int part,
                         bool wireframe) {
    if (!piece.model) return;
    product_model& model = *piece.model;
    const float bottom = model.centre.z - model.size.z / 2.0f;
    // With centre.z 0.2 and size.z 1.0 the bottom is -0.3 and z becomes 0.3, replacing its former
    // value. This stands before the context check, so it happens even when nothing is drawn.
    if (bottom < 0.0f) piece.z = std::fabs(bottom);
    if (!gl_context_current()) return;

    // Parts 0, 1 and 2 use the slot of the same number; part 5 shares slot 2.
    const int slot = part > 0 ? (part > 2 ? 2 : part) : 0;
    const float own[3] = {piece.r / 255.0f, piece.g / 255.0f, piece.b / 255.0f};
    glPushMatrix();
    // Keeps the caller's polygon mode; every return below must pop both this and the matrix.
    glPushAttrib(GL_POLYGON_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);
    // GL applies the later call to the vertices first: the model turns about its own origin and is
    // then moved.
    glTranslatef(piece.x, piece.y, piece.z);
    glRotatef(piece.rotation, 0.0f, 0.0f, 1.0f);

    // A part above 0 takes the piece's own colour whether dimmed or selected; in part 0 dimmed
    // wins over selected.
    if (part > 0) {
        glColor3fv(own);
    } else if (!dimmed) {
        if (!selected) {
            if (wireframe)
                glColor3f(0.0f, 0.0f, 0.0f);
            else
                glColor3fv(own);
            paint_product_model(model, slot, colour_by_material);
            glPopAttrib();
            glPopMatrix();
            return;
        }
        glColor3f(0.2f, 0.55f, 0.2f);
    } else {
        glColor3f(0.1f, 0.1f, 0.1f);
    }
    paint_product_model(model, slot, colour_by_material);
    // The polygon mode goes back here, but the matrix stays, because the marker is given in model
    // coordinates.
    glPopAttrib();
    if (!selected) {
        glPopMatrix();
        return;
    }

    // With centre.y 0 and size.y 0.6 the handle lies at y 0.6, which is 0.3 beyond the model's
    // edge.
    if (part == 0) {
        // The direction marker: towards the handle that turns the piece.
        const float hx = model.centre.x, hy = model.centre.y + model.size.y;
        glPushAttrib(GL_LINE_BIT);
        glLineWidth(2.0f);
        glBegin(GL_LINES);
        glVertex2f(model.centre.x, model.centre.y);
        glVertex2f(hx, hy);
        glEnd();
        glPopAttrib();
        gl_draw_disc(hx, hy, 0.1f, 8);
    }
    glPopMatrix();
}
