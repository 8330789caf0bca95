#include "io/model_statistics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "io/obj_mesh.h"

namespace {
QString utf8(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

QByteArray model_statistics_json(const obj_mesh& mesh) {
    QJsonArray objects;
    for (const obj_part& part : mesh.parts) {
        QJsonObject o;
        o.insert(QStringLiteral("name"), utf8(part.name));
        o.insert(QStringLiteral("ntri"), part.end_triangle - part.first_triangle);
        o.insert(QStringLiteral("norms"), part.has_normals != 0);
        o.insert(QStringLiteral("uv"), part.has_texture_coordinates != 0);
        objects.append(o);
    }
    QJsonArray materials;
    for (const obj_material_name& m : mesh.material_names) materials.append(utf8(m.name));

    QJsonObject root;
    root.insert(QStringLiteral("ntri"), mesh.triangle_count);
    // Counts of the two lists below: "nobj" objects, "nmat" material names.
    root.insert(QStringLiteral("nobj"), static_cast<int>(objects.size()));
    root.insert(QStringLiteral("nv"), mesh.vertex_count);
    root.insert(QStringLiteral("nmat"), static_cast<int>(materials.size()));
    root.insert(QStringLiteral("objs"), objects);
    root.insert(QStringLiteral("mats"), materials);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
