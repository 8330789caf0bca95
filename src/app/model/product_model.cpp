/*
 * Builds a product's triangles and materials from OBJ and MTL text or from a binary record, and
 * writes that record. The text path runs from load_resource through read_obj, which pulls in the
 * material library on the way and ends with three passes over the finished lists: stretch parts,
 * lining vertices, bounds. The record path, write and read, stores most of those results but not
 * the lining entries, which read finds again. Face corners hold 1-based indices that go through
 * vertex_at, while the lining arrays hold 0-based ones. Copies take over everything but the
 * display lists, whose release goes through a hook shared by all models.
 */
#include "product_model.h"

#include <QByteArray>
#include <QFile>
#include <QResource>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "binary_stream.h"
#include "diagnostics.h"

namespace {

// Longer lines, names and words are cut to these lengths, not refused.
constexpr std::size_t max_line = 1023;
constexpr std::size_t max_name = 511;
constexpr std::size_t max_word = 63;
// The bounds of a model without vertices.
const vornVectorf empty_size(-2e8f, -2e8f, -2e8f);

// Leading blanks are skipped and the text ends at the next one, so "oak door" gives "oak". Blank
// text gives an empty string.
std::string first_word(const std::string& text, std::size_t limit) {
    std::istringstream s(text);
    std::string w;
    s >> w;
    if (w.size() > limit) w.resize(limit);
    return w;
}

std::string lowercase(std::string s) {
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
    // which a plain char above 127 can become.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The text of a built-in resource. Debian's rcc compresses with zstd, so the resource's own
// decompression is used rather than assuming zlib.
std::string resource_text(const QString& path) {
    QResource resource(path);
    if (!resource.isValid()) return {};
    QByteArray data = resource.uncompressedData();
    // Only data that was stored compressed is cut at its first zero byte; uncompressed data is
    // taken at its full length.
    if (resource.compressionAlgorithm() != QResource::NoCompression) {
        const qsizetype nul = data.indexOf('\0');
        if (nul >= 0) data.truncate(nul);
    }
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

// Grows the box to hold p. The caller must start with lo above and hi below any expected
// coordinate, or the start values stay in the result.
void extend(vornVectorf& lo, vornVectorf& hi, const vornVectorf& p) {
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], p[a]);
        hi[a] = std::max(hi[a], p[a]);
    }
}

// The layout is the material name, an int32 face count, then 36 bytes for each face. read_part
// must follow the same order.
bool write_part(std::ostream& out, const product_part& part) {
    write_length_prefixed_string(out, part.material);
    write_value(out, static_cast<std::int32_t>(part.faces.size()));
    for (const product_face& f : part.faces) write_value(out, f);
    return stream_ok(out);
}

bool read_part(std::istream& in, product_part& part) {
    read_length_prefixed_string(in, part.material);
    std::int32_t n = 0;
    // The count is checked against the size of one face before the list is resized, so a damaged
    // count is refused before memory is taken for it.
    if (!read_count(in, n, sizeof(product_face))) return false;
    part.faces.resize(static_cast<std::size_t>(n));
    for (product_face& f : part.faces) read_value(in, f);
    return stream_ok(in);
}

// A value of the record; points and directions get the number checks of single floats.
template <typename T>
std::istream& read_checked(std::istream& in, T& value) {
    if constexpr (std::is_same_v<T, vornVectorf>) {
        // The position is taken before the read, because the check that follows needs the byte
        // where the value begins. The check then runs over the three floats starting at x.
        const std::streamoff at = in.fail() ? std::streamoff(-1) : std::streamoff(in.tellg());
        if (read_value(in, value)) check_stored_numbers(in, at, &value.x, 3);
        return in;
    } else {
        return read_value(in, value);
    }
}

template <typename T>
bool read_list(std::istream& in, std::vector<T>& list) {
    std::int32_t n = 0;
    if (!read_count(in, n, sizeof(T))) return false;
    list.resize(static_cast<std::size_t>(n));
    // A failed read does not stop the loop; the stream keeps its failed state and the return below
    // reports it. The list may then hold default values, so callers must drop it on false.
    for (T& v : list) read_checked(in, v);
    return stream_ok(in);
}

// The counterpart of read_list: an int32 count, then the elements without padding between them.
template <typename T>
void write_list(std::ostream& out, const std::vector<T>& list) {
    write_value(out, static_cast<std::int32_t>(list.size()));
    for (const T& v : list) write_value(out, v);
}

}  // namespace

product_model::product_model() = default;

// The display lists keep their zero defaults, so the copy owns none and its destructor cannot
// release those of the source.
product_model::product_model(const product_model& o) {
    copy_geometry(o);
}

// One hook for all models. While it is null, lists are forgotten without being released. It
// receives the whole array of three ids, zeros included.
void (*product_model::release_display_lists)(std::int32_t (&)[3]) = nullptr;

product_model& product_model::operator=(const product_model& o) {
    // Lists compiled from the old geometry would keep drawing it: drop them, the next paint
    // compiles the new geometry.
    if (this != &o) {
        if (release_display_lists) release_display_lists(display_lists);
        // Zeroed only after the hook has seen the ids. Otherwise the destructor would pass the
        // same ids to it a second time.
        for (std::int32_t& id : display_lists) id = 0;
        copy_geometry(o);
    }
    return *this;
}

// Both the copy constructor and the assignment rely on this list, so a new member has to be added
// here or copies will silently lack it. Only display_lists is left out on purpose.
void product_model::copy_geometry(const product_model& o) {
    vertices = o.vertices;
    fitted_vertices = o.fitted_vertices;
    normals = o.normals;
    tex_coords = o.tex_coords;
    groups = o.groups;
    materials = o.materials;
    size = o.size;
    lining_size = o.lining_size;
    lining_min = o.lining_min;
    centre = o.centre;
    lining_count = o.lining_count;
    std::copy(std::begin(o.lining_vertices), std::end(o.lining_vertices), lining_vertices);
    std::copy(std::begin(o.lining_partners), std::end(o.lining_partners), lining_partners);
    low_pair = o.low_pair;
    high_pair = o.high_pair;
    mid_pair = o.mid_pair;
    stretch_parts = o.stretch_parts;
    stretch_x = o.stretch_x;
    stretch_z = o.stretch_z;
    resource_path = o.resource_path;
}

product_model::~product_model() {
    if (release_display_lists) release_display_lists(display_lists);
}

const vornVectorf* product_model::vertex_at(std::int32_t index) const {
    // Index 1 gives the first vertex and index vertices.size() the last. Testing for less than 1
    // first keeps a negative index from turning into a huge unsigned one. The returned pointer
    // holds only until the vertex list changes.
    if (index < 1 || static_cast<std::size_t>(index) > vertices.size()) return nullptr;
    return &vertices[static_cast<std::size_t>(index) - 1];
}

// A path that names no resource gives empty text, which read_obj turns into a model without
// vertices, and the result is still true.
bool product_model::load_resource(const QString& path) {
    resource_path = path;
    std::istringstream in(resource_text(path));
    return read_obj(in, path);
}

bool product_model::read_obj(std::istream& in, const QString& path) {
    vertices.clear();
    normals.clear();
    tex_coords.clear();
    groups.clear();
    materials.clear();
    // Room for typical models to avoid regrowth while parsing; it is not a limit.
    vertices.reserve(20000);
    normals.reserve(20000);
    tex_coords.reserve(20000);

    std::string group_name, material_name;
    std::vector<product_part> parts;
    std::vector<product_face> faces;

    std::string keyword, rest;
    // Extraction skips blank lines but leaves the line break after the keyword, so getline always
    // takes the rest of the same line, even when that is empty. Keywords that match no branch are
    // passed over with their line.
    while (in >> keyword) {
        std::getline(in, rest);
        if (rest.size() > max_line) rest.resize(max_line);
        const char* r = rest.c_str();
        if (keyword == "#") {
            continue;
        } else if (keyword == "v" || keyword == "vn") {
            vornVectorf p;
            if (std::sscanf(r, "%f %f %f", &p.x, &p.y, &p.z) == 3)
                (keyword == "v" ? vertices : normals).push_back(p);
        } else if (keyword == "vt") {
            product_tex_coord t;
            if (std::sscanf(r, "%f %f", &t.u, &t.v) == 2) tex_coords.push_back(t);
        } else if (keyword == "usemtl") {
            // The faces gathered so far belong to the previous material, so they are stored before
            // the name changes. If no material was named yet they stay in the list and go to the
            // new one.
            if (!material_name.empty() && !faces.empty()) {
                parts.push_back({material_name, faces});
                faces.clear();
            }
            material_name = first_word(rest, max_name);
        } else if (keyword == "mtllib") {
            // A leading colon marks a Qt resource. There the library is found from the model's own
            // path and the name on this line is ignored; for a file on disk the name is what
            // counts.
            if (!path.isEmpty() && path.front() == QLatin1Char(':')) {
                read_mtl_resource(path);
            } else {
                const QByteArray latin = path.toLatin1();
                read_mtl_file(first_word(rest, max_name), std::string(latin.constData(), latin.size()));
            }
        } else if (keyword == "f") {
            std::vector<std::int32_t> v, t, n;
            std::istringstream words(rest);
            std::string w;
            while (words >> w) {
                if (w.size() > max_word) w.resize(max_word);
                int a = 0, b = 0, c = 0;
                // "5//7" gives vertex 5 and normal 7. "5/2/7" stops the first pattern after the 5
                // and is taken by the second, with texture 2. "5" and "5/2" match neither and add
                // no corner.
                if (std::sscanf(w.c_str(), "%d//%d", &a, &b) == 2) {
                    v.push_back(a);
                    n.push_back(b);
                } else if (std::sscanf(w.c_str(), "%d/%d/%d", &a, &b, &c) == 3) {
                    v.push_back(a);
                    t.push_back(b);
                    n.push_back(c);
                }
            }
            const bool textured = !t.empty();
            // Either all corners have a texture index or none has: a face that mixes the two forms
            // is dropped whole.
            if (v.size() >= 3 && v.size() == n.size() && (!textured || t.size() == v.size())) {
                // Splits the polygon into a fan around its first corner: four corners give the
                // triangles 0, 1, 2 and 0, 2, 3. Writing i + 2 on the left avoids an unsigned
                // subtraction.
                for (std::size_t i = 0; i + 2 < v.size(); ++i) {
                    product_face f;
                    const std::size_t corner[3] = {0, i + 1, i + 2};
                    for (int k = 0; k < 3; ++k) {
                        f.vertex[k] = v[corner[k]];
                        f.normal[k] = n[corner[k]];
                        f.texture[k] = textured ? t[corner[k]] : 0;
                    }
                    faces.push_back(f);
                }
            }
        } else if (keyword == "g") {
            // A new group closes the one before it, including its last part. Faces met before any
            // group was named are not cleared and end up in the first named group. The material
            // stays in force across groups until the next usemtl.
            if (!group_name.empty()) {
                if (!faces.empty()) parts.push_back({material_name, faces});
                groups.push_back({group_name, parts});
                group_name.clear();
                parts.clear();
                faces.clear();
            }
            group_name = first_word(rest, max_name);
        }
    }
    // No further keyword closes the last part and group, so the end of the text has to.
    if (!material_name.empty() && !faces.empty()) parts.push_back({material_name, faces});
    if (!group_name.empty() && !parts.empty()) groups.push_back({group_name, parts});

    // The split comes first, because the two passes after it walk the groups and should meet only
    // the parts that stay there.
    split_stretch_parts();
    find_lining_vertices();
    compute_bounds();
    return true;
}

// A material enters the table only when the next newmtl or the end of the text is reached, under
// its lowercase name. A name given twice keeps the later values.
void product_model::read_mtl(std::istream& in) {
    product_material m;
    // The default name would otherwise put an entry in the table for text that has no newmtl at
    // all.
    m.name.clear();
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > max_line) line.resize(max_line);
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword)) continue;
        if (keyword.size() > max_word) keyword.resize(max_word);
        keyword = lowercase(keyword);
        std::string rest;
        std::getline(words, rest);
        const char* r = rest.c_str();
        if (keyword == "newmtl") {
            if (!m.name.empty()) materials[m.name] = m;
            // Only the name starts afresh: every other value carries over to the next material.
            m.name = lowercase(first_word(rest, max_name));
        } else if (keyword == "ka" || keyword == "kd" || keyword == "ks") {
            float* target = keyword == "ka" ? m.ambient : (keyword == "kd" ? m.diffuse : m.specular);
            // Read into a temporary first, so a line with fewer than three numbers leaves the
            // carried-over colour whole.
            float c[3];
            if (std::sscanf(r, "%f %f %f", &c[0], &c[1], &c[2]) == 3) std::copy(c, c + 3, target);
        } else if (keyword == "d" || keyword == "tr") {
            std::sscanf(r, "%f", &m.dissolve);
        } else if (keyword == "illum") {
            std::sscanf(r, "%d", &m.illum);
        } else if (keyword == "map_ka") {
            m.texture = lowercase(first_word(rest, max_name));
        }
    }
    if (!m.name.empty()) materials[m.name] = m;
}

// For ":/a/door.obj" this looks for ":/a/door.mtl". A path without the .obj ending, or a library
// that does not exist, leaves the material table as it is.
void product_model::read_mtl_resource(const QString& obj_path) {
    if (!obj_path.endsWith(QLatin1String(".obj"))) return;
    QString mtl_path = obj_path;
    mtl_path.replace(QLatin1String(".obj"), QLatin1String(".mtl"));
    if (!QResource(mtl_path).isValid()) return;
    std::istringstream in(resource_text(mtl_path));
    read_mtl(in);
}

// The library is sought in the model's directory: "door.mtl" beside "/kit/door.obj" becomes
// "/kit/door.mtl". A model path without a separator leaves the name relative to the working
// directory. A file that does not open adds no materials and raises no error.
void product_model::read_mtl_file(const std::string& mtl_name, const std::string& obj_path) {
    std::string path = mtl_name;
    std::size_t cut = obj_path.rfind('\\');
    if (cut == std::string::npos) cut = obj_path.rfind('/');
    if (cut != std::string::npos) path = obj_path.substr(0, cut + 1) + mtl_name;
    QFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray data = file.readAll();
    std::istringstream in(std::string(data.constData(), static_cast<std::size_t>(data.size())));
    read_mtl(in);
}

void product_model::split_stretch_parts() {
    auto is_stretch = [](const product_part& p) { return p.material.compare(0, 7, "stretch") == 0; };
    for (product_group& g : groups) {
        for (const product_part& p : g.parts)
            if (is_stretch(p)) stretch_parts.push_back(p);
        // The parts were copied out before this, as remove_if leaves unspecified contents behind
        // the ones it keeps.
        g.parts.erase(std::remove_if(g.parts.begin(), g.parts.end(), is_stretch), g.parts.end());
    }
    for (const product_part& p : stretch_parts) {
        if (p.faces.empty()) continue;
        // The first triangle alone decides the plane. If its corners share x, say 0.4 within
        // 0.00001, then 0.4 goes to stretch_x; otherwise a shared z goes to stretch_z. A part that
        // gives neither stays in stretch_parts without a plane, so the lists do not match entry by
        // entry.
        const product_face& f = p.faces.front();
        const vornVectorf* P = vertex_at(f.vertex[0]);
        const vornVectorf* Q = vertex_at(f.vertex[1]);
        const vornVectorf* R = vertex_at(f.vertex[2]);
        if (!P || !Q || !R) continue;
        if (std::fabs(P->x - Q->x) < 0.00001f && std::fabs(P->x - R->x) < 0.00001f)
            stretch_x.push_back(P->x);
        else if (std::fabs(P->z - Q->z) < 0.00001f && std::fabs(P->z - R->z) < 0.00001f)
            stretch_z.push_back(P->z);
    }
}

void product_model::find_lining_vertices() {
    // Everything is reset before the search, so an early return leaves a count of 0, which
    // lining_adjustable reads as no usable lining.
    lining_count = 0;
    low_pair = high_pair = mid_pair = 0;
    std::fill(std::begin(lining_vertices), std::end(lining_vertices), 0);
    std::fill(std::begin(lining_partners), std::end(lining_partners), -1);

    std::vector<std::int32_t> found;
    int counted = 0;
    for (const product_group& g : groups)
        for (const product_part& p : g.parts) {
            if (p.material != "win_lining") continue;
            for (const product_face& f : p.faces)
                for (std::int32_t v : f.vertex) {
                    const vornVectorf* vertex = vertex_at(v);
                    if (!vertex || !(vertex->y < -0.075f)) continue;
                    // Neighbouring triangles share vertices, so each index is taken once. The
                    // stored index is 0-based, one less than the face's.
                    if (std::find(found.begin(), found.end(), v - 1) != found.end()) continue;
                    ++counted;
                    if (found.size() >= 6)
                        model_trace("Too many lining vertices (%d) found??\n", counted);
                    else
                        found.push_back(v - 1);
                }
        }
    // Only two or three pairs make a usable lining; with any other number the count stays 0 and
    // the partners stay -1.
    if (found.size() != 4 && found.size() != 6) {
        model_trace("Error! Got %zu lining vertices\n", found.size());
        return;
    }
    const auto z = [this](std::int32_t i) { return vertices[static_cast<std::size_t>(i)].z; };
    std::stable_partition(found.begin(), found.end(), [&z](std::int32_t i) { return z(i) < 0.1f; });
    // Orders the entries by rising z, so that entries 0 and 1, 2 and 3, 4 and 5 form pairs from
    // low to high.
    for (std::size_t p = 0; p < found.size(); ++p)
        for (std::size_t q = p + 1; q < found.size(); ++q)
            if (z(found[p]) > z(found[q])) std::swap(found[p], found[q]);
    lining_count = static_cast<std::int32_t>(found.size());
    std::copy(found.begin(), found.end(), lining_vertices);
    // Each value is the position of a pair's first entry. Six vertices give low 0, mid 2 and high
    // 4; four give low 0 and high 2, and mid is 0 as well, the same as low.
    low_pair = 0;
    high_pair = lining_count - 2;
    mid_pair = lining_count - 4;

    // True for a corner that differs from the lining vertex only along y and lies above -0.2
    // there, so the edge between them runs along y. A corner without a vertex never matches.
    auto faces_it = [this](const vornVectorf& lining, std::int32_t corner) {
        const vornVectorf* q = vertex_at(corner);
        return q && q->y > -0.2f && std::fabs(q->x - lining.x) < 0.00001f &&
               std::fabs(q->z - lining.z) < 0.00001f;
    };
    for (const product_group& g : groups)
        for (const product_part& p : g.parts) {
            if (p.material != "win_lining") continue;
            for (const product_face& f : p.faces)
                for (int k = 0; k < 3; ++k)
                    for (int e = 0; e < lining_count; ++e) {
                        // Adds 1 because faces count from 1. The other two corners follow
                        // cyclically: for k = 2 they are corners 0 and 1. A later triangle that
                        // matches overwrites an earlier partner, and an entry without a match
                        // keeps -1.
                        if (f.vertex[k] != lining_vertices[e] + 1) continue;
                        const vornVectorf& lining = vertices[static_cast<std::size_t>(lining_vertices[e])];
                        const std::int32_t q = f.vertex[(k + 1) % 3];
                        const std::int32_t r = f.vertex[(k + 2) % 3];
                        if (faces_it(lining, q))
                            lining_partners[e] = q - 1;
                        else if (faces_it(lining, r))
                            lining_partners[e] = r - 1;
                    }
        }
}

void product_model::compute_bounds() {
    const vornVectorf start_lo(1e8f, 1e8f, 1e8f), start_hi(-1e8f, -1e8f, -1e8f);
    vornVectorf lo = start_lo, hi = start_hi;
    for (const vornVectorf& v : vertices) extend(lo, hi, v);
    // The value must equal empty_size exactly, since read compares against it to let a model
    // without vertices through.
    if (vertices.empty()) {
        size = empty_size;
        centre = vornVectorf(0, 0, 0);
    } else {
        size = hi - lo;
        centre = (hi + lo) * 0.5f;
    }
    // The second box covers parts with "lining" anywhere in the material name, a wider choice than
    // the exact "win_lining" used for the vertices. Without such a part lining_size is -2e8 and
    // lining_min 1e8 on each axis.
    lo = start_lo;
    hi = start_hi;
    for (const product_group& g : groups)
        for (const product_part& p : g.parts) {
            if (p.material.find("lining") == std::string::npos) continue;
            for (const product_face& f : p.faces)
                for (std::int32_t v : f.vertex)
                    if (const vornVectorf* vertex = vertex_at(v)) extend(lo, hi, *vertex);
        }
    lining_size = hi - lo;
    lining_min = lo;
}

// The order here is the record's format and read follows it step by step, so a change needs a new
// version and a matching branch there. Fitted vertices, lining data and display lists are not
// stored.
std::ostream& product_model::write(std::ostream& out) const {
    write_value(out, size);
    write_value(out, centre);
    write_list(out, vertices);
    write_list(out, normals);
    write_list(out, tex_coords);
    write_value(out, static_cast<std::int32_t>(groups.size()));
    for (const product_group& g : groups) {
        write_length_prefixed_string(out, g.name);
        write_value(out, static_cast<std::int32_t>(g.parts.size()));
        for (const product_part& p : g.parts) write_part(out, p);
    }
    write_value(out, static_cast<std::int32_t>(materials.size()));
    for (const auto& [key, m] : materials) {
        write_length_prefixed_string(out, key);
        write_length_prefixed_string(out, m.name);
        write_value(out, m.diffuse);
        write_value(out, m.ambient);
        write_value(out, m.specular);
        write_value(out, m.dissolve);
        write_value(out, m.reserved);
        write_value(out, m.illum);
        write_length_prefixed_string(out, m.texture);
        write_length_prefixed_string(out, m.second_texture);
    }
    write_value(out, static_cast<std::int32_t>(stretch_parts.size()));
    for (const product_part& p : stretch_parts) write_part(out, p);
    write_list(out, stretch_x);
    write_list(out, stretch_z);
    write_utf8(out, resource_path);
    return out;
}

// On false the model may be partly filled and should not be used.
bool product_model::read(std::istream& in, std::int32_t version) {
    // A model without vertices keeps the size its bounds give it (-2e8 on each axis), which no
    // stored-number limit would let through: it is checked once the vertices are known.
    const std::streamoff size_at = in.fail() ? std::streamoff(-1) : std::streamoff(in.tellg());
    in.read(reinterpret_cast<char*>(&size), sizeof size);
    read_checked(in, centre);
    if (!read_list(in, vertices)) return false;
    if (!(vertices.empty() && size == empty_size) && !check_stored_numbers(in, size_at, &size.x, 3))
        return false;
    if (!read_list(in, normals) || !read_list(in, tex_coords)) return false;

    std::int32_t n = 0;
    // Smallest group: name length and part count; smallest part: name length and face count.
    if (!read_count(in, n, 8)) return false;
    // Assign replaces old groups, where a resize would keep their contents.
    groups.assign(static_cast<std::size_t>(n), {});
    for (product_group& g : groups) {
        read_length_prefixed_string(in, g.name);
        std::int32_t parts = 0;
        if (!read_count(in, parts, 8)) return false;
        g.parts.resize(static_cast<std::size_t>(parts));
        for (product_part& p : g.parts)
            if (!read_part(in, p)) return false;
    }

    // In order: the key and name lengths, nine colour floats, dissolve, reserved, illum and the
    // two texture name lengths, 64 bytes when all strings are empty.
    constexpr std::size_t smallest_material = 4 + 4 + 9 * 4 + 4 + 4 + 4 + 4 + 4;
    if (!read_count(in, n, smallest_material)) return false;
    for (std::int32_t i = 0; i < n; ++i) {
        std::string key;
        product_material m;
        read_length_prefixed_string(in, key);
        read_length_prefixed_string(in, m.name);
        read_value(in, m.diffuse);
        read_value(in, m.ambient);
        read_value(in, m.specular);
        read_value(in, m.dissolve);
        read_value(in, m.reserved);
        read_value(in, m.illum);
        read_length_prefixed_string(in, m.texture);
        read_length_prefixed_string(in, m.second_texture);
        // Checked before the insertion, so a material that was cut short never reaches the table.
        if (!stream_ok(in)) return false;
        materials[key] = m;
    }

    // Records up to version 15 have no stretch data: a version 15 record goes straight on, a
    // version 16 one has the parts and both plane lists here. The resource path follows from
    // version 38.
    if (version > 15) {
        if (!read_count(in, n, 8)) return false;
        stretch_parts.assign(static_cast<std::size_t>(n), {});
        for (product_part& p : stretch_parts)
            if (!read_part(in, p)) return false;
        if (!read_list(in, stretch_x) || !read_list(in, stretch_z)) return false;
    }
    if (version > 37) read_utf8(in, resource_path);
    if (!stream_ok(in)) return false;
    // The lining entries are worked out from the groups and vertices, so this has to wait until
    // both are read.
    find_lining_vertices();
    return true;
}
