#include "io/obj_mesh.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "NFileCheck.h"
#include "io/face_triangulator.h"
#include "io/line_assembler.h"

namespace {

// Notes on an OBJ file's content (damaged indices, degenerate triangles, unknown lines) are
// developer traces: what matters to the user is whether the model is accepted, said elsewhere.
Q_LOGGING_CATEGORY(obj_log, "solmere.model.obj", QtDebugMsg)

constexpr qint64 chunk_size = 0x4000;
// The comment line with which the IFC converter begins its files.
constexpr std::string_view ifc_converter_comment = "## Generated with Vantor IFC to Obj Converter";
// More bad lines than this and the input is not OBJ text.
constexpr int max_bad_lines = 1024;
// Bad lines tolerated before the first few good ones: binary data fails early.
constexpr int early_bad_lines = 3;
constexpr int early_good_lines = 3;

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads up to max numbers separated by white space, as the "%f %f %f" input pattern does, but
// independent of the process's locale. Stops at the first text that is not a number.
template <typename T>
int parse_numbers(std::string_view s, T* out, int max) {
    const char* p = s.data();
    const char* end = p + s.size();
    int n = 0;
    while (n < max) {
        while (p < end && is_space(*p)) ++p;
        if (p == end) break;
        const char* start = p;
        if (*start == '+' && start + 1 < end && start[1] != '-' && start[1] != '+') ++start;
        T value = 0;
        const auto r = std::from_chars(start, end, value, std::chars_format::general);
        if (r.ec == std::errc::invalid_argument) break;
        if (r.ec == std::errc::result_out_of_range) {
            // Beyond the type's range: overflow gives its largest value of that sign, underflow 0.
            long double wide = 0.0;
            const std::string_view text(start, static_cast<std::size_t>(r.ptr - start));
            const auto e = text.find_first_of("eE");
            bool underflow = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
            if (std::from_chars(start, r.ptr, wide, std::chars_format::general).ec == std::errc())
                underflow = std::fabs(wide) < 1.0;
            const T largest = std::numeric_limits<T>::max();
            value = underflow ? T(0) : (text.front() == '-' ? -largest : largest);
        }
        out[n++] = value;
        p = r.ptr;
    }
    return n;
}

int parse_floats(std::string_view s, float* out, int max) {
    return parse_numbers(s, out, max);
}

std::string_view rest_after_separator(std::string_view s) {
    return s.empty() ? std::string_view() : s.substr(1);
}

// How many values an option of a picture statement takes: -o, -s and -t one to three numbers (3
// here), the others a fixed count; -1 for no option of the format.
int picture_option_values(std::string_view option) {
    static constexpr std::pair<std::string_view, int> options[] = {
        {"-blendu", 1}, {"-blendv", 1}, {"-boost", 1}, {"-mm", 2},      {"-o", 3},    {"-s", 3}, {"-t", 3},
        {"-texres", 1}, {"-clamp", 1},  {"-bm", 1},    {"-imfchan", 1}, {"-type", 1}, {"-cc", 1}};
    for (const auto& [name, count] : options)
        if (option == name) return count;
    return -1;
}

// Whatever the locale: an option's numbers are written with a point.
bool is_number(std::string_view token) {
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    return !token.empty() && error == std::errc() && end == token.data() + token.size();
}

QString from_utf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Coordinates beyond this are taken for damage: products of them would overflow a float.
constexpr double largest_coordinate = 1e18;
// A model whose box lies farther from the origin than this many times its size (surveyed
// coordinates) is kept relative to a point near its box: floats there would lose its detail.
constexpr double far_from_origin = 64;

bool usable(const double* p) {
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(p[k]) || std::fabs(p[k]) > largest_coordinate) return false;
    return true;
}

// A normal or texture coordinate part beyond this is no direction and no repeat of a picture.
constexpr float largest_direction_or_repeat = 1e6f;

// Replaces the entries of `values` (`size` floats each) that are not finite or beyond any
// direction or repeat by zeros, and the corners in `indices` that name one by `none`: the model
// keeps only numbers, which its project must hold to open again. How many corners were replaced.
std::size_t replace_unusable(std::vector<float>& values, std::size_t size, std::vector<std::int32_t>& indices,
                             std::int32_t none) {
    std::vector<char> bad(values.size() / size, 0);
    bool any = false;
    for (std::size_t i = 0; i < bad.size(); ++i)
        for (std::size_t k = 0; k < size; ++k) {
            const float v = values[i * size + k];
            if (std::isfinite(v) && std::fabs(v) <= largest_direction_or_repeat) continue;
            bad[i] = 1;
            any = true;
        }
    if (!any) return 0;
    for (std::size_t i = 0; i < bad.size(); ++i)
        if (bad[i]) std::fill_n(values.begin() + static_cast<std::ptrdiff_t>(i * size), size, 0.0f);
    std::size_t replaced = 0;
    for (std::int32_t& index : indices)
        if (index >= 0 && static_cast<std::size_t>(index) < bad.size() &&
            bad[static_cast<std::size_t>(index)]) {
            index = none;
            ++replaced;
        }
    return replaced;
}

// Faces of up to this many corners go to the tessellator as they are.
constexpr std::size_t small_face = 8;
// Outlines that are neither convex nor small go to the tessellator up to this many corners.
constexpr std::size_t largest_tessellated_face = 4096;
// Work allowed for the outline check of one face (cell entries plus edge pairs tested).
constexpr std::int64_t outline_budget = 40'000'000;

enum class outline { convex, simple, crossing, too_complex };

// Looks at the outline in its own plane: whether two edges cross each other, and whether it is
// convex. The tessellator could only triangulate a crossing outline by adding points, which it
// does not, and finding every crossing of a tangled outline takes it time that grows with their
// square; the first crossing settles it here. Edges are sorted into a grid as they come, each
// tested against those already in its cells, so a plain outline costs little.
outline check_outline(const std::vector<vornVector>& p) {
    const std::size_t n = p.size();
    // Project along the largest component of the outline's normal (Newell).
    double normal[3] = {0, 0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        const vornVector& a = p[i];
        const vornVector& b = p[(i + 1) % n];
        normal[0] += (a.y - b.y) * (a.z + b.z);
        normal[1] += (a.z - b.z) * (a.x + b.x);
        normal[2] += (a.x - b.x) * (a.y + b.y);
    }
    int drop = 2;
    if (std::fabs(normal[0]) >= std::fabs(normal[1]) && std::fabs(normal[0]) >= std::fabs(normal[2]))
        drop = 0;
    else if (std::fabs(normal[1]) >= std::fabs(normal[2]))
        drop = 1;
    const int u_axis = drop == 0 ? 1 : 0;
    const int v_axis = drop == 2 ? 1 : 2;
    auto coordinate = [](const vornVector& q, int axis) { return axis == 0 ? q.x : axis == 1 ? q.y : q.z; };
    std::vector<double> u(n), v(n);
    for (std::size_t i = 0; i < n; ++i) {
        u[i] = coordinate(p[i], u_axis);
        v[i] = coordinate(p[i], v_axis);
    }
    const auto [u_low, u_high] = std::minmax_element(u.begin(), u.end());
    const auto [v_low, v_high] = std::minmax_element(v.begin(), v.end());
    const double u_min = *u_low, u_max = *u_high, v_min = *v_low, v_max = *v_high;
    if (!(u_max > u_min) || !(v_max > v_min)) return outline::simple;  // flat: the tessellator decides

    auto side = [&](std::size_t a, std::size_t b, std::size_t c) {
        const double d = (u[b] - u[a]) * (v[c] - v[a]) - (v[b] - v[a]) * (u[c] - u[a]);
        return d > 0 ? 1 : d < 0 ? -1 : 0;
    };
    const auto cells = static_cast<std::size_t>(std::clamp(std::sqrt(static_cast<double>(n)), 1.0, 1024.0));
    const double su = static_cast<double>(cells) / (u_max - u_min);
    const double sv = static_cast<double>(cells) / (v_max - v_min);
    auto cell_of = [cells](double value, double low, double scale) {
        const double c = (value - low) * scale;
        return std::min(cells - 1, static_cast<std::size_t>(std::max(0.0, c)));
    };
    std::vector<std::vector<std::uint32_t>> grid(cells * cells);
    std::int64_t work = 0;
    for (std::size_t a0 = 0; a0 < n; ++a0) {
        const std::size_t a1 = (a0 + 1) % n;
        const std::size_t u0 = cell_of(std::min(u[a0], u[a1]), u_min, su);
        const std::size_t u1 = cell_of(std::max(u[a0], u[a1]), u_min, su);
        const std::size_t v0 = cell_of(std::min(v[a0], v[a1]), v_min, sv);
        const std::size_t v1 = cell_of(std::max(v[a0], v[a1]), v_min, sv);
        for (std::size_t cu = u0; cu <= u1; ++cu) {
            for (std::size_t cv = v0; cv <= v1; ++cv) {
                std::vector<std::uint32_t>& cell = grid[cu * cells + cv];
                work += static_cast<std::int64_t>(cell.size()) + 1;
                if (work > outline_budget) return outline::too_complex;
                for (const std::uint32_t b : cell) {
                    const std::size_t b0 = b, b1 = (b0 + 1) % n;
                    if (b0 == a1 || a0 == b1) continue;  // neighbours share a corner
                    // Only a crossing inside both edges needs a new point; touching does not.
                    if (side(a0, a1, b0) * side(a0, a1, b1) < 0 && side(b0, b1, a0) * side(b0, b1, a1) < 0)
                        return outline::crossing;
                }
                cell.push_back(static_cast<std::uint32_t>(a0));
            }
        }
    }
    // An outline that never crosses itself and turns one way only is convex.
    int turn = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int s = side(i, (i + 1) % n, (i + 2) % n);
        if (s == 0) continue;
        if (turn != 0 && s != turn) return outline::simple;
        turn = s;
    }
    return turn != 0 ? outline::convex : outline::simple;
}

}  // namespace

int read_color_triple(std::string_view text, float out[3]) {
    float v[3];
    const int n = parse_floats(text, v, 3);
    if (n == 3) {
        out[0] = v[0], out[1] = v[1], out[2] = v[2];
    } else if (n > 0) {
        out[0] = out[1] = out[2] = v[0];
    }
    return n;
}

obj_mesh::obj_mesh() {
    reset();
}

obj_mesh::~obj_mesh() {
    delete triangulator_;
}

void obj_mesh::reset() {
    vertices.clear();
    wide_vertices_.clear();
    origin[0] = origin[1] = origin[2] = 0.0;
    vertex_colors.clear();
    texture_coordinates.clear();
    normals.clear();
    texture_indices.clear();
    vertex_indices.clear();
    normal_indices.clear();
    triangle_materials.clear();
    material_names.clear();
    names_by_number.clear();
    names_by_number.reserve(256);
    numbers_by_name_.clear();
    group_count = triangle_count = vertex_count = 0;
    texture_coordinate_count = normal_count = material_count = 0;
    current_material = 0;
    max_material_number = 0;
    mtl_materials.clear();
    parts.clear();
    current_part = obj_part{};
    current_part.name = "default";
    file_has_texture_coordinates = file_has_normals = false;
    part_has_texture_coordinates = part_has_normals = false;
    texture_coordinates_incomplete = false;
    warned_material_limit_ = false;
    dropped_faces_ = 0;
    problem.clear();
}

bool obj_mesh::read(const QString& file_path, bool generate_texture_coordinates_flag) {
    reset();
    path = file_path;

    QFile file;
    QString folder;
    // Only the exact argument "-" means standard input; "-name.obj" is a file like any other.
    if (file_path == QLatin1String("-")) {
        if (!file.open(0, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return false;
    } else {
        file.setFileName(file_path);
        QString why;
        if (!NFileCheck::isRegularFile(file_path, &why)) {
            qCritical().noquote() << "Could not open obj file for reading:" << why;
            return false;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            qCritical() << "Could not open obj file for reading:" << file_path;
            return false;
        }
        folder = QFileInfo(file).absolutePath();
    }

    int bad_lines = 0;
    int good_lines = 0;
    auto on_line = [&](std::string_view line, std::int64_t number) {
        if (line.empty()) return true;
        const char c = line.front();
        if (is_letter(c) || c == ' ' || c == '#') {
            ++good_lines;
        } else {
            ++bad_lines;
            if (bad_lines > max_bad_lines || (good_lines < early_good_lines && bad_lines > early_bad_lines))
                return false;
        }
        parse_line(line, folder, number);
        return true;
    };

    line_assembler lines;
    std::string chunk(static_cast<std::size_t>(chunk_size), '\0');
    bool accepted = true;
    for (;;) {
        const qint64 got = file.read(chunk.data(), chunk_size);
        if (got <= 0) break;
        if (!lines.feed(chunk.data(), static_cast<std::size_t>(got), on_line)) {
            accepted = false;
            break;
        }
    }
    if (accepted) accepted = lines.finish(on_line);
    file.close();
    finish_vertices();
    if (!accepted) {
        problem.clear();  // not OBJ text at all
        return false;
    }
    // Every coordinate would stop at its comma: the model would be read as rubble.
    if (!problem.isEmpty()) return false;

    if (dropped_faces_ > 0)
        qCDebug(obj_log).noquote() << QStringLiteral(
                                          "Dropped %1 faces with vertices that are not finite numbers in %2")
                                          .arg(dropped_faces_)
                                          .arg(file_path);
    if (triangle_count > current_part.first_triangle) close_part();
    finish_normals();
    generate_texture_coordinates(generate_texture_coordinates_flag);
    sort_materials();
    return true;
}

void obj_mesh::note_decimal_comma(std::string_view line, std::int64_t line_number) {
    if (!problem.isEmpty()) return;
    // A digit, a comma, a digit before any comment: "0,5" is a number written with a decimal
    // comma (whole numbers have none, so "v 1 2 2,5" reads three numbers and stops at the third's).
    for (std::size_t i = line.find_first_of(",#"); i != std::string_view::npos && line[i] == ',';
         i = line.find_first_of(",#", i + 1))
        if (i > 0 && i + 1 < line.size() && is_digit(line[i - 1]) && is_digit(line[i + 1])) {
            problem = QStringLiteral(
                          "line %1 (\"%2\") has commas inside its numbers; OBJ numbers take a decimal "
                          "point and stand apart by blanks")
                          .arg(line_number)
                          .arg(from_utf8(line.substr(0, std::min<std::size_t>(line.size(), 60))));
            return;
        }
}

void obj_mesh::parse_line(std::string_view line, const QString& folder, std::int64_t line_number) {
    if (line.empty() || line.front() == ' ') return;
    if (line.front() == '#') {
        if (line.substr(0, ifc_converter_comment.size()) == ifc_converter_comment) from_ifc_converter = true;
        return;
    }
    const char second = line.size() > 1 ? line[1] : '\0';
    switch (line.front()) {
        case 'v':
            if (second == ' ') {
                // Positions in double precision until the file is read: see finish_vertices.
                double v[6] = {0, 0, 0, 0, 0, 0};
                const int n = parse_numbers(line.substr(2), v, 6);
                note_decimal_comma(line, line_number);
                wide_vertices_.insert(wide_vertices_.end(), {v[0], v[1], v[2]});
                if (n > 3) {
                    constexpr float by_255 = 0.003921569f;
                    vertex_colors.insert(vertex_colors.end(), {static_cast<float>(v[3]) * by_255,
                                                               static_cast<float>(v[4]) * by_255,
                                                               static_cast<float>(v[5]) * by_255});
                }
                ++vertex_count;
            } else if (second == 'n') {
                float v[3] = {0, 0, 0};
                parse_floats(line.substr(2), v, 3);
                note_decimal_comma(line, line_number);
                normals.insert(normals.end(), {v[0], v[1], v[2]});
                ++normal_count;
            } else if (second == 't') {
                float v[2] = {0, 0};
                parse_floats(line.substr(2), v, 2);
                note_decimal_comma(line, line_number);
                texture_coordinates.insert(texture_coordinates.end(), {v[0], v[1]});
                ++texture_coordinate_count;
            }
            break;
        case 'f':
        case 'p':
            if (second == ' ') parse_face(line, line_number);
            break;
        case 'g':
            if (second == ' ') {
                ++group_count;
                change_part(line.substr(2));
            }
            break;
        case 'u':
            if (line.size() > 6 && line.substr(0, 6) == "usemtl") {
                const std::string_view name = line.substr(7);
                use_material(name);
                change_part(name);
            } else {
                // An unnamed material switch: the next number, which no name stands for.
                if (current_material < std::numeric_limits<std::uint16_t>::max()) ++current_material;
                max_material_number = std::max<std::int32_t>(max_material_number, current_material);
                change_part("default");
            }
            break;
        case 'm':
            if (line.size() > 7 && (line.substr(0, 6) == "mtllib" || line.substr(0, 6) == "mltlib"))
                read_mtllib(line.substr(7), folder);
            break;
        default:
            break;
    }
}

namespace {
struct face_corner {
    std::int32_t vertex = 0;
    std::int32_t texture = -1;  // -1 until a valid index is read
    std::int32_t normal = -1;
};

// Resolves a face index as written: v > 0 counts from 1, v < 0 back from the latest entry.
// Returns -1 when the result is out of range; resolved gets the index before the check.
std::int64_t resolve_index(std::int64_t value, std::int32_t count, std::int64_t& resolved) {
    resolved = value > 0 ? value - 1 : value + count;
    return (resolved >= 0 && resolved < count) ? resolved : -1;
}
}  // namespace

void obj_mesh::parse_face(std::string_view line, std::int64_t line_number) {
    thread_local std::vector<face_corner> corners;
    corners.clear();
    bool bad_texture = false;
    bool bad_normal = false;
    bool no_vertex = false;
    int slashes = 0;
    bool slash_seen = false;

    std::size_t i = 1;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '/') {
            ++slashes;
            slash_seen = true;
            ++i;
            continue;
        }
        if (c != '-' && !is_digit(c)) {
            ++i;
            continue;
        }
        const bool negative = c == '-';
        if (negative) ++i;
        std::int64_t value = 0;
        while (i < line.size() && is_digit(line[i])) {
            if (value < (std::int64_t(1) << 40)) value = value * 10 + (line[i] - '0');
            ++i;
        }
        if (negative) value = -value;
        if (value == 0) break;  // 0 (or a lone "-") ends the face

        std::int64_t resolved = 0;
        if (!slash_seen) {
            slashes = 0;
            face_corner corner;
            if (resolve_index(value, vertex_count, resolved) < 0) {
                // A stand-in corner would put a wrong triangle into the model: the face goes.
                qCDebug(obj_log) << "Bad vertex index (" << resolved << " > " << vertex_count << ") at line "
                                 << line_number << " (" << value << ")";
                no_vertex = true;
                corner.vertex = 0;
            } else {
                corner.vertex = static_cast<std::int32_t>(resolved);
            }
            corners.push_back(corner);
            continue;
        }
        slash_seen = false;
        if (corners.empty()) continue;  // a texture or normal number before any corner
        if (slashes == 1) {
            if (resolve_index(value, texture_coordinate_count, resolved) < 0) {
                qCDebug(obj_log) << "Bad texture index at line " << line_number;
                bad_texture = true;
            } else {
                corners.back().texture = static_cast<std::int32_t>(resolved);
            }
        } else if (slashes == 2) {
            if (resolve_index(value, normal_count, resolved) < 0) {
                qCDebug(obj_log) << "Bad normal index at line " << line_number;
                bad_normal = true;
            } else {
                corners.back().normal = static_cast<std::int32_t>(resolved);
            }
        } else {
            qCDebug(obj_log) << "Unknown vertex element (" << slashes << ")";
        }
    }
    if (corners.empty()) return;
    if (no_vertex) return;  // its warning named the line
    for (const face_corner& c : corners)
        if (!usable(&wide_vertices_[static_cast<std::size_t>(c.vertex) * 3])) {
            ++dropped_faces_;  // told once, counted, at the end of the file
            return;
        }

    bool keep_texture = !bad_texture;
    bool keep_normals = !bad_normal;
    for (const face_corner& c : corners) {
        keep_texture = keep_texture && c.texture >= 0;
        keep_normals = keep_normals && c.normal >= 0;
    }
    if (keep_texture && texture_indices.size() < vertex_indices.size()) {
        texture_indices.resize(vertex_indices.size(), no_texture_index);
        texture_coordinates_incomplete = true;
    }
    if (keep_normals && normal_indices.size() < vertex_indices.size())
        normal_indices.resize(vertex_indices.size(), -1);

    auto add_triangle = [&](const face_corner& a, const face_corner& b, const face_corner& c) {
        triangle_materials.push_back(current_material);
        vertex_indices.insert(vertex_indices.end(), {a.vertex, b.vertex, c.vertex});
        if (keep_texture) {
            texture_indices.insert(texture_indices.end(), {a.texture, b.texture, c.texture});
            file_has_texture_coordinates = part_has_texture_coordinates = true;
        }
        if (keep_normals) {
            normal_indices.insert(normal_indices.end(), {a.normal, b.normal, c.normal});
            file_has_normals = part_has_normals = true;
        }
        ++triangle_count;
    };

    if (corners.size() == 3) {
        add_triangle(corners[0], corners[1], corners[2]);
        return;
    }
    if (corners.size() < 3) return;

    if (!triangulator_) triangulator_ = new face_triangulator();
    thread_local std::vector<vornVector> positions;
    thread_local std::vector<int> triangles;
    positions.clear();
    triangles.clear();
    for (const face_corner& c : corners) {
        const double* p = &wide_vertices_[static_cast<std::size_t>(c.vertex) * 3];
        positions.emplace_back(p[0], p[1], p[2]);
    }
    if (corners.size() > small_face) {
        const outline shape = check_outline(positions);
        if (shape == outline::crossing) return;  // the tessellator would give no triangles either
        if (shape == outline::convex) {
            // A fan keeps the written order of the corners, as the tessellator does.
            for (std::size_t k = 1; k + 1 < corners.size(); ++k)
                add_triangle(corners[0], corners[k], corners[k + 1]);
            return;
        }
        // The tessellator's own work grows with the square of the corners of a winding outline.
        if (shape == outline::too_complex || corners.size() > largest_tessellated_face) {
            qCDebug(obj_log) << "Face of" << corners.size() << "corners at line" << line_number
                             << "is too complex to triangulate; dropped";
            return;
        }
    }
    triangulator_->triangulate(positions, triangles);
    for (std::size_t k = 0; k + 2 < triangles.size(); k += 3)
        add_triangle(corners[triangles[k]], corners[triangles[k + 1]], corners[triangles[k + 2]]);
}

void obj_mesh::use_material(std::string_view name) {
    const auto found = numbers_by_name_.find(name);
    if (found != numbers_by_name_.end()) {
        current_material = found->second;
    } else if (material_count >= max_materials) {
        // Material numbers are 16-bit: further names share the current material.
        if (!warned_material_limit_)
            qCDebug(obj_log) << "Too many materials in obj file, keeping material" << current_material;
        warned_material_limit_ = true;
        return;
    } else {
        const auto number = static_cast<std::uint16_t>(material_count++);
        if (names_by_number.size() == names_by_number.capacity())
            names_by_number.reserve(names_by_number.size() + 256);
        names_by_number.emplace_back(name);
        material_names.push_front({std::string(name), number});
        numbers_by_name_.emplace(std::string(name), number);
        current_material = number;
    }
    max_material_number = std::max<std::int32_t>(max_material_number, current_material);
}

void obj_mesh::change_part(std::string_view name) {
    if (triangle_count > current_part.first_triangle) {
        close_part();
        current_part = obj_part{};
        current_part.first_triangle = triangle_count;
        part_has_normals = part_has_texture_coordinates = false;
    }
    // A part that has no triangles yet takes the name of the line that opens it.
    current_part.name.assign(name);
}

void obj_mesh::close_part() {
    current_part.end_triangle = triangle_count;
    current_part.has_normals = part_has_normals ? 1 : 0;
    current_part.has_texture_coordinates = part_has_texture_coordinates ? 1 : 0;
    parts.push_front(current_part);
}

void obj_mesh::read_mtllib(std::string_view name, const QString& folder) {
    const QString file_name = from_utf8(name);
    const QString mtl_path = folder.isEmpty() || QDir::isAbsolutePath(file_name)
                                 ? QDir::cleanPath(file_name)
                                 : QDir::cleanPath(folder + QDir::separator() + file_name);
    if (read_mtl(mtl_path)) return;
    // Exporters sometimes write a folder that no longer exists: try the name beside the OBJ (never
    // the process's current folder, which has nothing to do with the model).
    if (folder.isEmpty()) return;
    const QString beside = QDir::cleanPath(folder + QDir::separator() + QFileInfo(file_name).fileName());
    if (beside != mtl_path) read_mtl(beside);
}

bool obj_mesh::read_mtl(const QString& mtl_path) {
    QFile file(mtl_path);
    if (!NFileCheck::isRegularFile(mtl_path) || !file.open(QIODevice::ReadOnly)) {
        qCritical() << "Could not open mtl file for reading:" << mtl_path;
        return false;
    }

    const QByteArray mtl_folder = QFileInfo(mtl_path).absolutePath().toUtf8();
    mtl_material scratch;  // lines before the first newmtl change this one
    std::ptrdiff_t current = -1;
    std::string key;
    auto on_line = [&](std::string_view line, std::int64_t) {
        std::size_t i = 0;
        while (i < line.size() && is_space(line[i])) ++i;
        std::size_t k = i;
        while (k < line.size() && !is_space(line[k])) ++k;
        if (k == i) return true;
        key.assign(line.substr(i, k - i));
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const std::string_view values = line.substr(k);
        mtl_material& m = current < 0 ? scratch : mtl_materials[static_cast<std::size_t>(current)];

        if (key == "newmtl") {
            mtl_material fresh;
            fresh.name.assign(rest_after_separator(values));
            fresh.folder.assign(mtl_folder.constData(), static_cast<std::size_t>(mtl_folder.size()));
            mtl_materials.push_back(std::move(fresh));
            current = static_cast<std::ptrdiff_t>(mtl_materials.size()) - 1;
        } else if (key == "ka") {
            read_color_triple(values, m.ambient);
        } else if (key == "kd") {
            read_color_triple(values, m.diffuse);
        } else if (key == "ks") {
            read_color_triple(values, m.specular);
        } else if (key == "d") {
            // d is opacity; a d line without a number changes nothing.
            if (read_color_triple(values, m.transparency) > 0)
                for (float& t : m.transparency) t = std::clamp(1.0f - t, 0.0f, 1.0f);
        } else if (key == "tr") {
            read_color_triple(values, m.transparency);
        } else if (key == "tf") {
            // Only the r g b form; a spectral or xyz filter is left as if not given.
            if (read_color_triple(values, m.transmission_filter) > 0) m.has_transmission_filter = true;
        } else if (key == "ns") {
            parse_floats(values, &m.shininess, 1);
        } else if (key == "ni") {
            parse_floats(values, &m.ior, 1);
        } else if (key == "illum") {
            parse_floats(values, &m.illum, 1);
        } else if (key == "colour") {
            if (read_color_triple(values, m.shown_colour) > 0) m.has_shown_colour = true;
        } else if (key == "reflectance") {
            std::string_view source = values;
            while (!source.empty() && is_space(source.front())) source.remove_prefix(1);
            while (!source.empty() && is_space(source.back())) source.remove_suffix(1);
            m.reflectance_source.assign(source);
        } else if (key == "map_ka") {
            m.ambient_map.assign(mtl_picture_name(values));
        } else if (key == "map_kd") {
            m.diffuse_map.assign(mtl_picture_name(values));
        } else if (key == "map_bump") {
            m.bump_map.assign(mtl_picture_name(values));
        } else if (key != "#") {
            qCDebug(obj_log) << "Ignoring unknown element "
                             << "\"" << key.c_str() << "\""
                             << " in the mtl file";
        }
        return true;
    };

    line_assembler lines;
    std::string chunk(static_cast<std::size_t>(chunk_size), '\0');
    for (;;) {
        const qint64 got = file.read(chunk.data(), chunk_size);
        if (got <= 0) break;
        lines.feed(chunk.data(), static_cast<std::size_t>(got), on_line);
    }
    lines.finish(on_line);
    return true;
}

std::string_view mtl_picture_name(std::string_view values) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; };
    const auto skip_blanks = [&] {
        while (!values.empty() && blank(values.front())) values.remove_prefix(1);
    };
    const auto token = [&] {
        std::size_t n = 0;
        while (n < values.size() && !blank(values[n])) ++n;
        return values.substr(0, n);
    };
    for (;;) {
        skip_blanks();
        const std::string_view option = token();
        const int count = picture_option_values(option);
        if (count < 0) break;  // the file name begins here
        values.remove_prefix(option.size());
        // -o, -s and -t take as many numbers as follow, up to three; the others their count.
        for (int v = 0; v < count; ++v) {
            skip_blanks();
            const std::string_view value = token();
            if (value.empty() || (count == 3 && !is_number(value))) break;
            values.remove_prefix(value.size());
        }
    }
    while (!values.empty() && blank(values.back())) values.remove_suffix(1);
    return values;
}

void obj_mesh::finish_vertices() {
    origin[0] = origin[1] = origin[2] = 0.0;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool any = false;
    for (std::size_t i = 0; i + 2 < wide_vertices_.size(); i += 3) {
        if (!usable(&wide_vertices_[i])) continue;
        for (int a = 0; a < 3; ++a) {
            const double v = wide_vertices_[i + static_cast<std::size_t>(a)];
            lo[a] = any ? std::min(lo[a], v) : v;
            hi[a] = any ? std::max(hi[a], v) : v;
        }
        any = true;
    }
    if (any) {
        const double size = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
        for (int a = 0; a < 3; ++a)
            if (std::max(std::fabs(lo[a]), std::fabs(hi[a])) > far_from_origin * size)
                origin[a] = std::floor(lo[a]);
    }
    const double largest = std::numeric_limits<float>::max();
    vertices.resize(wide_vertices_.size());
    for (std::size_t i = 0; i < wide_vertices_.size(); ++i) {
        // A vertex taken for damage, whose faces are dropped, stands at a corner of the others' box:
        // left where the file put it, it stretched the model's box beyond what a float holds and
        // stopped the project's save.
        const std::size_t first = i - i % 3;
        const bool damaged = any && first + 2 < wide_vertices_.size() && !usable(&wide_vertices_[first]);
        const double v = (damaged ? lo[i % 3] : wide_vertices_[i]) - origin[i % 3];
        vertices[i] = static_cast<float>(std::isfinite(v) ? std::clamp(v, -largest, largest) : v);
    }
    wide_vertices_.clear();
    wide_vertices_.shrink_to_fit();
}

void obj_mesh::finish_normals() {
    // A triangle corner whose normal is no number takes the triangle's own, as a corner without one.
    if (replace_unusable(normals, 3, normal_indices, -1) > 0)
        qCDebug(obj_log).noquote()
            << QStringLiteral("Replaced normals that are not finite numbers in %1").arg(path);
    // A face with normals that gave no triangle still lengthened the list; without any triangle
    // that has normals the list is dropped, so it never runs short of the triangles.
    if (!file_has_normals) {
        normal_indices.clear();
        return;
    }
    if (normal_indices.size() != vertex_indices.size()) {
        qCDebug(obj_log) << "Bad number of indices in file";
        normal_indices.resize(vertex_indices.size(), -1);
    }
    for (std::size_t t = 0; t * 3 < normal_indices.size(); ++t) {
        std::int32_t* n = &normal_indices[t * 3];
        if (n[0] != -1 && n[1] != -1 && n[2] != -1) continue;
        if (n[0] != -1) qCDebug(obj_log) << "Missing index for only one vertex of the triangle??";
        const float* p[3];
        for (int k = 0; k < 3; ++k) p[k] = &vertices[static_cast<std::size_t>(vertex_indices[t * 3 + k]) * 3];
        const float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        float c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                      e1[0] * e2[1] - e1[1] * e2[0]};
        const float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        if (length < 1e-5f) qCDebug(obj_log) << "Cannot compute normal for triangle " << t;
        if (length > 0.0f) {
            for (float& v : c) v /= length;
        } else {
            // A triangle without area has no direction; up keeps the normal a unit vector.
            c[0] = 0.0f, c[1] = 0.0f, c[2] = 1.0f;
        }
        normals.insert(normals.end(), {c[0], c[1], c[2]});
        const auto index = static_cast<std::int32_t>(normals.size() / 3 - 1);
        n[0] = n[1] = n[2] = index;
    }
}

void obj_mesh::generate_texture_coordinates(bool requested) {
    // A corner whose texture coordinate is no number is given one, as a corner without one.
    if (replace_unusable(texture_coordinates, 2, texture_indices, no_texture_index) > 0) {
        texture_coordinates_incomplete = true;
        qCDebug(obj_log).noquote()
            << QStringLiteral("Replaced texture coordinates that are not finite numbers in %1").arg(path);
    }
    const bool needed = (!texture_indices.empty() && texture_indices.size() < vertex_indices.size()) ||
                        (requested && !file_has_texture_coordinates) || texture_coordinates_incomplete;
    if (!needed) return;
    texture_indices.resize(vertex_indices.size(), no_texture_index);
    if (vertex_indices.empty()) return;

    auto position = [this](std::int32_t v) {
        const float* p = &vertices[static_cast<std::size_t>(v) * 3];
        return vornVectorf(p[0], p[1], p[2]);
    };
    double sum[3] = {0, 0, 0};
    for (std::int32_t v : vertex_indices) {
        const vornVectorf p = position(v);
        sum[0] += p.x, sum[1] += p.y, sum[2] += p.z;
    }
    const double corners = static_cast<double>(vertex_indices.size());
    const vornVectorf centre(static_cast<float>(sum[0] / corners), static_cast<float>(sum[1] / corners),
                             static_cast<float>(sum[2] / corners));

    const std::size_t normal_entries = normals.size() / 3;
    std::vector<std::int32_t> generated(static_cast<std::size_t>(vertex_count), -1);
    for (std::size_t t = 0; t * 3 < vertex_indices.size(); ++t) {
        std::int32_t* tex = &texture_indices[t * 3];
        if (tex[0] >= 0 && tex[1] >= 0 && tex[2] >= 0) continue;
        const std::int32_t* vi = &vertex_indices[t * 3];
        const vornVectorf p0 = position(vi[0]), p1 = position(vi[1]), p2 = position(vi[2]);
        const vornVectorf e1 = p1 - p0, e2 = p2 - p0;
        const vornVectorf face(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                               e1.x * e2.y - e1.y * e2.x);
        for (int k = 0; k < 3; ++k) {
            if (tex[k] >= 0) continue;
            const std::size_t vertex = static_cast<std::size_t>(vi[k]);
            if (generated[vertex] >= 0) {
                tex[k] = generated[vertex];
                continue;
            }
            vornVectorf n = face;
            if (!normal_indices.empty()) {
                const std::int32_t ni = normal_indices[t * 3 + static_cast<std::size_t>(k)];
                if (ni >= 0 && static_cast<std::size_t>(ni) < normal_entries)
                    n = vornVectorf(normals[ni * 3], normals[ni * 3 + 1], normals[ni * 3 + 2]);
            }
            const vornVectorf q = position(vi[k]) - centre;
            const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
            float u, v;
            if (ax > ay && ax > az) {
                u = n.x > 0 ? -q.z : q.z;
                v = -q.y;
            } else if (ay > az) {
                u = n.y > 0 ? -q.x : q.x;
                v = -q.z;
            } else {
                u = n.z > 0 ? q.x : -q.x;
                v = -q.y;
            }
            texture_coordinates.insert(texture_coordinates.end(), {u, v});
            const auto index = static_cast<std::int32_t>(texture_coordinates.size() / 2 - 1);
            generated[vertex] = index;
            tex[k] = index;
        }
    }
}

void obj_mesh::sort_materials() {
    qCDebug(obj_log) << "Sorting input materials";
    if (material_count == 0) return;
    std::vector<mtl_material> sorted;
    sorted.reserve(static_cast<std::size_t>(material_count));
    // The first definition of a name counts.
    std::unordered_map<std::string_view, std::size_t> defined;
    defined.reserve(mtl_materials.size());
    for (std::size_t k = 0; k < mtl_materials.size(); ++k) defined.emplace(mtl_materials[k].name, k);
    for (std::int32_t i = 0; i < material_count; ++i) {
        const std::string& name = names_by_number[static_cast<std::size_t>(i)];
        const auto found = defined.find(name);
        if (found != defined.end()) {
            sorted.push_back(mtl_materials[found->second]);
            continue;
        }
        // A name that no MTL file defines gets a stand-in whose colours tell neighbours apart.
        mtl_material m;
        m.name = name;
        const float blue = 0.1f * static_cast<float>(i) + 0.3f;
        m.diffuse[0] = 0.1f;
        m.diffuse[1] = 0.2f;
        m.diffuse[2] = blue - std::floor(blue);
        m.defined_in_mtl = false;
        sorted.push_back(std::move(m));
    }
    mtl_materials = std::move(sorted);
}
