#include "ifc_output.h"

#include <charconv>
#include <cstdint>

#include "atomic_file.h"

namespace ifc_convert {

namespace {

std::string up_to_zero(std::string s) {
    const std::size_t z = s.find('\0');
    if (z != std::string::npos) s.resize(z);
    return s;
}

struct Face {
    std::uint64_t v1, v2, v3, n;
};

struct Group {
    std::string label;
    std::vector<Face> faces;
};

void append_number(std::string& out, float value) {
    char buf[64];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::fixed, 10);
    out.append(buf, r.ec == std::errc() ? r.ptr : buf);
}

void append_index(std::string& out, std::uint64_t value) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

}  // namespace

std::string entityGlobalId(const ifc_sdk::ObjectId& id) {
    std::string text;
    if (!id.file || !id.file->exists(id)) return std::string(1, '\xFF');
    if (!id.file->text(id, "GlobalId", text)) return std::string(1, '\xFF');
    return text;
}

std::string entityName(const ifc_sdk::ObjectId& id) {
    std::string text;
    if (!id.file || !id.file->text(id, "name", text)) return {};
    return text;
}

std::string entityTypeName(const ifc_sdk::ObjectId& id) {
    return id.file ? id.file->typeName(id) : std::string();
}

std::string entityLabel(const ifc_sdk::ObjectId& id) {
    const std::string name = up_to_zero(entityName(id));
    return (name.empty() ? up_to_zero(entityTypeName(id)) : name) + ":" + up_to_zero(entityGlobalId(id));
}

std::string obj_number(float value) {
    std::string s;
    append_number(s, value);
    return s;
}

void write_obj(const std::vector<IfcEntityRecord>& records,
               const std::function<void(std::string_view)>& out) {
    // The lists first, so that the entity texts are read before anything is written.
    std::vector<Group> groups;
    groups.reserve(records.size());
    std::uint64_t vertices = 0, normals = 0;
    for (const IfcEntityRecord& r : records) {
        Group g{entityLabel(r.id), {}};
        g.faces.reserve(r.triangles.size());
        for (std::size_t t = 0; t < r.triangles.size(); ++t) {
            vertices += 3;
            normals += 1;
            g.faces.push_back({vertices - 2, vertices - 1, vertices, normals});
        }
        groups.push_back(std::move(g));
    }

    std::string buf;
    constexpr std::size_t chunk = 1 << 20;
    const auto flush = [&](bool force) {
        if (buf.size() >= chunk || (force && !buf.empty())) {
            out(buf);
            buf.clear();
        }
    };
    // The stream starts with a line break of its own, before the comment lines.
    buf += "\n";
    buf += "#########\n";
    buf += "## Generated with Vantor IFC to Obj Converter - Tarvell\n";
    buf += "#########\n";
    buf += "o IFC.obj\n";
    buf += "g default\n";
    for (const IfcEntityRecord& r : records)
        for (const IfcTriangle& t : r.triangles)
            for (const auto& v : t.v) {
                buf += "v ";
                append_number(buf, v[0]);
                buf += ' ';
                append_number(buf, v[1]);
                buf += ' ';
                append_number(buf, v[2]);
                buf += '\n';
                flush(false);
            }
    for (const IfcEntityRecord& r : records)
        for (const IfcTriangle& t : r.triangles) {
            buf += "vn ";
            append_number(buf, t.n[0]);
            buf += ' ';
            append_number(buf, t.n[1]);
            buf += ' ';
            append_number(buf, t.n[2]);
            buf += '\n';
            flush(false);
        }
    for (const Group& g : groups) {
        buf += "g " + g.label + "\nusemtl " + g.label + "\ns off\n";
        for (const Face& f : g.faces) {
            buf += "f ";
            append_index(buf, f.v1);
            buf += "//";
            append_index(buf, f.n);
            buf += ' ';
            append_index(buf, f.v2);
            buf += "//";
            append_index(buf, f.n);
            buf += ' ';
            append_index(buf, f.v3);
            buf += "//";
            append_index(buf, f.n);
            buf += '\n';
            flush(false);
        }
    }
    flush(true);
}

std::string obj_text(const std::vector<IfcEntityRecord>& records) {
    std::string text;
    write_obj(records, [&](std::string_view chunk_text) { text.append(chunk_text); });
    return text;
}

void IfcObjOutput::write(const std::vector<IfcEntityRecord>& records) {
    AtomicFile file(path_);
    const std::string failure = "Could not write " + path_;
    if (!file.open()) throw OutputError(failure);
    write_obj(records, [&](std::string_view chunk_text) {
        if (!file.write(chunk_text)) throw OutputError(failure);
    });
    if (!file.commit()) throw OutputError(failure);
}

}  // namespace ifc_convert
