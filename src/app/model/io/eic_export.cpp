/*
 * Turns the scene's house into text in three stages: polygons with their windows, then numbered
 * text lines, then one save to disk. write_file passes a time stamp to text, which calls
 * build_faces and appends the results to a single string. Sloped roof faces go through face_extent
 * and compute_opening_offsets, which restate an opening's plan position relative to the eave. The
 * position of a face in the list from build_faces is its number in the output, so the order of
 * faces and vertices must stay the same throughout. The house is only read, and its mesh lists are
 * used as they stand, so they must be built beforehand.
 */
#include "io/eic_export.h"

#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "NSaveFile.h"
#include "house.h"
#include "mesh/model_mesh.h"
#include "opening.h"
#include "roof.h"
#include "scene.h"
#include "wall.h"

namespace {

// Appends printf-formatted text.
template <class... Args>
void put(std::string& out, const char* format, Args... args) {
    char line[256];
    const int n = std::snprintf(line, sizeof line, format, args...);
    // snprintf returns the length the full text would need, not what it stored. The clamp keeps
    // the append inside the buffer: a 300-character result adds the 255 characters that fit before
    // the terminating null.
    if (n > 0) out.append(line, static_cast<std::size_t>(std::min(n, static_cast<int>(sizeof line) - 1)));
}

std::vector<vornVector> outline_at_heights(const house& h) {
    std::vector<vornVector> points;
    for (const wall* w = h.outer_walls; w; w = w->next)
        points.emplace_back(w->start_x, w->start_y, w->start_height);
    return points;
}

// Triangle area from the side lengths alone. Sides 3, 4 and 5 give s = 6 and v = 6 * 3 * 2 * 1 =
// 36, so the area is 6.
double heron(const vornVector& a, const vornVector& b, const vornVector& c) {
    const double p = (b - a).length(), q = (c - b).length(), r = (a - c).length();
    const double s = (p + q + r) / 2.0;
    const double v = s * (s - p) * (s - q) * (s - r);
    return v > 0.0 ? std::sqrt(v) : 0.0;  // rounding may make a flat triangle slightly negative
}

// Local time without a line feed; text() adds that itself.
std::string now_stamp() {
    char text[64] = "";
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
    return text;
}

}  // namespace

namespace eic_export {

// The windows keep plain pointers to the house's openings, so the result must not be used after an
// opening is deleted.
std::vector<eic_face> build_faces(const scene& s) {
    const house& h = s.building;
    std::vector<eic_face> faces;

    eic_face floor;
    for (const wall* w = h.outer_walls; w; w = w->next)
        floor.points.emplace_back(w->start_x, w->start_y, 0.0);
    faces.push_back(std::move(floor));

    // Each outline runs up at the wall's start, along its top points, and down at its end. Without
    // top points it has four corners.
    for (const wall* w = h.outer_walls; w; w = w->next) {
        eic_face f;
        f.points.emplace_back(w->start_x, w->start_y, 0.0);
        f.points.emplace_back(w->start_x, w->start_y, w->start_height);
        f.points.insert(f.points.end(), w->top_points.begin(), w->top_points.end());
        f.points.emplace_back(w->end_x, w->end_y, w->end_height);
        f.points.emplace_back(w->end_x, w->end_y, 0.0);
        for (const opening* o = w->openings; o; o = o->next) {
            eic_window win;
            win.product = o;
            win.values[0] = o->width;
            win.values[1] = o->height;
            win.values[2] = o->x;
            win.values[3] = o->y;
            f.windows.push_back(win);
        }
        faces.push_back(std::move(f));
    }

    const roof& r = h.the_roof;
    if (r.type == 2) {
        // Roof faces are appended after the floor and walls, so a roof face index needs this
        // offset. With four walls first is 5, and roof face 2 becomes faces[7], written as number
        // 8.
        const std::size_t first = faces.size();
        for (const polygon& p : r.faces) {
            eic_face f;
            f.points = p;
            faces.push_back(std::move(f));
        }
        for (const opening* o = r.openings; o; o = o->next) {
            const std::int32_t index = r.face_at(o->x, o->y);
            if (index < 0 || static_cast<std::size_t>(index) >= r.faces.size()) continue;  // in no face
            eic_window win;
            win.product = o;
            faces[first + static_cast<std::size_t>(index)].windows.push_back(win);
        }
        // Runs once every opening has been assigned to its face, because the offsets are filled in
        // for the windows already there.
        for (std::size_t i = first; i < faces.size(); ++i)
            eic_wall_face::compute_opening_offsets(faces[i], s);
    } else {
        // Every other roof type gives one polygon through the wall starts at their start heights.
        // Type 1 gets its window values from the slope calculation below; the rest take the
        // opening's own size and position.
        eic_face f;
        f.points = outline_at_heights(h);
        for (const opening* o = r.openings; o; o = o->next) {
            eic_window win;
            win.product = o;
            if (r.type != 1) {
                win.values[0] = o->width;
                win.values[1] = o->height;
                win.values[2] = o->x;
                win.values[3] = o->y;
            }
            f.windows.push_back(win);
        }
        if (r.type == 1) eic_wall_face::compute_opening_offsets(f, s);
        faces.push_back(std::move(f));
    }
    return faces;
}

eic_face_frame face_extent(const eic_face& face) {
    eic_face_frame frame;
    const auto& p = face.points;
    // An empty face returns the default frame, whose minimums are still above its maximums.
    if (p.empty()) return frame;
    std::size_t lowest = 0, highest = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        frame.min_x = std::min(frame.min_x, p[i].x);
        frame.max_x = std::max(frame.max_x, p[i].x);
        frame.min_y = std::min(frame.min_y, p[i].y);
        frame.max_y = std::max(frame.max_y, p[i].y);
        if (p[i].z < p[lowest].z) lowest = i;
        if (p[i].z > p[highest].z) highest = i;
    }
    // The first pair of distinct points at nearly equal height sets the eave direction: along x if
    // their y also agrees within 0.01, otherwise along y. With no level pair the default, along x,
    // stays.
    bool decided = false;
    for (std::size_t i = 0; i < p.size() && !decided; ++i) {
        for (std::size_t j = 0; j < p.size() && !decided; ++j) {
            if (i == j || p[i] == p[j]) continue;
            if (std::fabs(p[i].z - p[j].z) < 0.01) {
                frame.eave_along_x = std::fabs(p[i].y - p[j].y) < 0.01;
                decided = true;
            }
        }
    }
    const vornVector& low = p[lowest];
    const vornVector& high = p[highest];
    if (frame.eave_along_x) {
        frame.origin = vornVector(frame.min_x, low.y, low.z);
        frame.eave_end = vornVector(frame.max_x, low.y, low.z);
    } else {
        frame.origin = vornVector(low.x, frame.min_y, low.z);
        frame.eave_end = vornVector(low.x, frame.max_y, low.z);
    }
    frame.first_axis = frame.eave_end - frame.origin;
    frame.first_axis.normalize();
    // Dropping the part along the eave leaves the direction straight up the slope. With the eave
    // along x, origin (0, 0, 3) and highest point (4, 3, 7), the difference (4, 3, 4) becomes (0,
    // 3, 4), then (0, 0.6, 0.8).
    vornVector up = high - frame.origin;
    if (frame.eave_along_x)
        up.x = 0.0;
    else
        up.y = 0.0;
    up.normalize();
    frame.second_axis = up;
    // The sign of z tells which way the slope rises. It is positive when an x eave rises towards
    // +y or a y eave towards -x, and compute_opening_offsets chooses its case by it.
    frame.normal = frame.first_axis.cross(frame.second_axis);
    return frame;
}

std::string text(const scene& s, const std::string& stamp) {
    const std::vector<eic_face> faces = build_faces(s);
    std::string out;
    put(out, "#\n# Export to EIC Obrant on the %s#\n\n", (stamp + "\n").c_str());
    out += "#\n# Inner shell\n#\n";
    out += "g inner_shell\n";
    for (const eic_face& f : faces)
        for (const vornVector& p : f.points) put(out, "v %f %f %f\n", p.x, p.y, p.z);
    // Numbering starts at 1 and runs on through all faces, since corners are not shared. For four
    // walls without top points, the floor uses 1 to 4 and the first wall 5 to 8.
    int vertex = 1;
    for (const eic_face& f : faces) {
        out += "f";
        for (std::size_t i = 0; i < f.points.size(); ++i) put(out, " %d", vertex++);
        out += "\n";
    }
    out += "#\n# Windows\n#\n";
    for (std::size_t i = 0; i < faces.size(); ++i)
        for (const eic_window& w : faces[i].windows)
            put(out, "win %zu %f %f %f %f\n", i + 1, static_cast<double>(w.values[0]),
                static_cast<double>(w.values[1]), static_cast<double>(w.values[2]),
                static_cast<double>(w.values[3]));

    const model_mesh& mesh = s.building.mesh();
    double area = 0.0;
    // Three points make a triangle; an incomplete group at the end is ignored.
    for (std::size_t i = 0; i + 2 < mesh.inner_walls.size(); i += 3)
        area += heron(mesh.inner_walls[i], mesh.inner_walls[i + 1], mesh.inner_walls[i + 2]);
    out += "#\n# Internal wall area\n#\n";
    put(out, "intarea %f\n", area);

    const roof& r = s.building.the_roof;
    if (r.flat_ceiling) {
        out += "#\n# Ceiling\n#\n";
        put(out, "ceil %f\n", static_cast<double>(r.ceiling_height));
    }
    const std::size_t triangles = mesh.overhang.size() / 3;
    if (triangles > 0) {
        out += "#\n# Other\n#\n";
        out += "g other\n";
        for (std::size_t i = 0; i < triangles * 3; ++i)
            put(out, "v %f %f %f\n", mesh.overhang[i].x, mesh.overhang[i].y, mesh.overhang[i].z);
        for (std::size_t t = 0; t < triangles; ++t) {
            // The counter carries on from the shell's last vertex, matching the order in which the
            // v lines were written.
            put(out, "f %d %d %d\n", vertex, vertex + 1, vertex + 2);
            vertex += 3;
        }
    }
    return out;
}

// A null path returns false and leaves error untouched. The text is complete before saving starts.
bool write_file(const char* path_utf8, const scene& s, QString* error) {
    if (!path_utf8) return false;
    const std::string content = text(s, now_stamp());
    return NSaveFile::save(QString::fromUtf8(path_utf8), QByteArray::fromStdString(content), error,
                           QIODevice::Text);
}

}  // namespace eic_export

namespace eic_wall_face {

// Values 0 and 1 are the opening's size, exchanged when the eave runs along y. Value 2 is the
// distance along the eave from one side of the face, and value 3 the plan distance from the eave
// to the opening's nearer edge. Windows without a product keep their values.
void compute_opening_offsets(eic_face& face, const scene& s) {
    const eic_face_frame f = eic_export::face_extent(face);
    for (eic_window& win : face.windows) {
        const opening* o = win.product;
        if (!o) continue;
        float fx = 0, fy = 0, w = 0, t = 0;
        o->footprint(s.building, fx, fy, w, t);
        const double x = o->x, y = o->y;
        const double eave_x = f.origin.x, eave_y = f.origin.y;
        double v[4];
        // With an x eave at y = 0 rising towards +y, max_x = 10 and an opening at (2, 1.5) with
        // footprint width 1, value 2 is 10 - 2 - 1 = 7 and value 3 is 1.5.
        if (f.normal.z > 0.0) {
            if (f.eave_along_x)
                v[0] = o->width, v[1] = o->height, v[2] = std::fabs(f.max_x - x - w),
                v[3] = std::fabs(eave_y - y);
            else
                v[0] = o->height, v[1] = o->width, v[2] = std::fabs(f.max_y - y - t),
                v[3] = std::fabs(eave_x - x - w);
        } else {
            // The slope rises the opposite way here, so value 2 is measured from the minimum side
            // and the footprint's depth moves to the other eave direction.
            if (f.eave_along_x)
                v[0] = o->width, v[1] = o->height, v[2] = std::fabs(x - f.min_x),
                v[3] = std::fabs(eave_y - y - t);
            else
                v[0] = o->height, v[1] = o->width, v[2] = std::fabs(y - f.min_y),
                v[3] = std::fabs(x - eave_x);
        }
        for (int i = 0; i < 4; ++i) win.values[i] = static_cast<float>(v[i]);
    }
}

}  // namespace eic_wall_face
