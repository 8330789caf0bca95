#include "model/project_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <cstring>
#include <limits>

#include "NFileCheck.h"
#include "NSaveFile.h"
#include "model/binary_stream.h"
#include "model/diagnostics.h"
#include "model/io/sensor_point_set.h"
#include "model/scene.h"

namespace project_file {

namespace {

// Where a project's texture files were found: a developer trace.
Q_LOGGING_CATEGORY(project_log, "solmere.model.project", QtDebugMsg)

constexpr char magic[9] = {'V', 'U', 'O', '2', 'F', 'I', 'L', 'E', '\0'};

// The sensor points ride in a block of their own after the scene block: readers that know only
// the scene block skip it, and the scene block's reset cannot clear what it holds.
constexpr std::int32_t sensor_point_block = 1;
constexpr std::int32_t sensor_point_layout = 1;
// Each kind of result's colour range, in a block of its own for the same reason: the scene block
// holds only the range of the project's render type.
constexpr std::int32_t colour_range_block = 2;

bool write_sensor_points(obinarystream& s, const scene& source) {
    // The file is read again: what it holds now is what the evaluations would use.
    const QString& path = source.sensor_point_file_path;
    const std::vector<sensor_point_set::point>* kept = source.kept_sensor_points_of(path);
    const sensor_point_set current(path, kept);
    static const std::vector<sensor_point_set::point> none;
    const std::vector<sensor_point_set::point>& points = current.valid() ? current.points()
                                                         : kept          ? *kept
                                                                         : none;
    if (points.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
    write_value(s, sensor_point_layout);
    write_utf8(s, source.sensor_point_file_path);
    write_value(s, static_cast<std::uint8_t>(source.sensor_point_render_output ? 1 : 0));
    write_value(s, static_cast<std::uint8_t>(source.sensor_point_simulation_output ? 1 : 0));
    write_value(s, static_cast<std::int32_t>(points.size()));
    for (const sensor_point_set::point& p : points)
        for (double v : p) write_value(s, v);
    return stream_ok(s);
}

bool read_sensor_points(ibinarystream& s, const QString& project_path, scene& target) {
    std::int32_t layout = 0;
    QString path;
    std::uint8_t render_output = 1, simulation_output = 1;
    std::int32_t count = 0;
    read_value(s, layout);
    if (!stream_ok(s)) return false;
    if (layout != sensor_point_layout) return true;  // a later program's layout: passed over
    if (!read_utf8(s, path)) return false;
    read_value(s, render_output);
    read_value(s, simulation_output);
    if (!read_count(s, count, 6 * sizeof(double))) return false;
    std::vector<sensor_point_set::point> points(static_cast<std::size_t>(count));
    for (sensor_point_set::point& p : points) {
        for (double& v : p) read_value(s, v);
        if (!stream_ok(s) || !(p[3] * p[3] + p[4] * p[4] + p[5] * p[5] > 0.0)) return false;
    }
    if (!stream_ok(s)) return false;
    // A project moved with its sensor-point file finds it beside itself again.
    if (!path.isEmpty() && !QFileInfo(path).isFile()) locate_file(project_path, path);
    target.sensor_point_file_path = path;
    target.keep_sensor_points(path, std::move(points));
    target.sensor_point_render_output = render_output != 0;
    target.sensor_point_simulation_output = simulation_output != 0;
    return true;
}

bool fail_read(const char* trace, QString* error = nullptr, const QString& reason = QString()) {
    if (trace) model_trace("%s", trace);
    if (error) *error = reason.isEmpty() ? QString::fromUtf8(trace).trimmed() : reason;
    model_checks_enabled = 1;
    return false;
}

bool read_exactly(QFile& file, char* data, qint64 size) {
    return file.read(data, size) == size;
}

}  // namespace

bool read(const QString& path, scene* target, QString* error) {
    model_checks_enabled = 0;

    // A FIFO or a device would block the open or never end.
    QString why;
    if (!NFileCheck::isRegularFile(path, &why)) return fail_read("Could not open vuo file.\n", error, why);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail_read("Could not open vuo file.\n", error,
                         QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));

    char head[sizeof(magic)];
    if (!read_exactly(file, head, sizeof(head)) || std::memcmp(head, magic, sizeof(magic)) != 0)
        return fail_read("Invalid vuo file.\n");

    std::int32_t version = 0;
    if (!read_exactly(file, reinterpret_cast<char*>(&version), sizeof(version)) || version < oldest_version ||
        version > current_version)
        return fail_read("Invalid vuo file version.\n");

    while (!file.atEnd()) {
        // A block cut short, or one whose length runs past the end of the file, is a damaged
        // file: it fails the load rather than being read as zeros.
        std::int32_t type = 0;
        std::uint32_t length = 0;
        if (!read_exactly(file, reinterpret_cast<char*>(&type), sizeof(type)) ||
            !read_exactly(file, reinterpret_cast<char*>(&length), sizeof(length)))
            return fail_read("Truncated block in vuo file.\n");
        const qint64 left = file.size() - file.pos();
        if (static_cast<qint64>(length) > left) return fail_read("Truncated block in vuo file.\n");

        std::string payload(length, '\0');
        if (length > 0 && !read_exactly(file, payload.data(), static_cast<qint64>(length)))
            return fail_read("Truncated block in vuo file.\n");

        if (!target || (type != 0 && type != sensor_point_block && type != colour_range_block)) continue;
        ibinarystream stream(payload);
        stream.number_limit = largest_stored_number;
        if (type == colour_range_block) {
            if (!target->colour_scale.read_ranges(stream))
                return fail_read("Failed to load block in vuo file.\n", error,
                                 QStringLiteral("%1: the colour ranges kept with the project are damaged")
                                     .arg(QDir::toNativeSeparators(path)));
            continue;
        }
        if (type == sensor_point_block) {
            if (!read_sensor_points(stream, path, *target))
                return fail_read("Failed to load block in vuo file.\n", error,
                                 QStringLiteral("%1: the sensor points kept with the project are damaged")
                                     .arg(QDir::toNativeSeparators(path)));
            continue;
        }
        if (!target->read(stream, version)) {
            QString reason;
            if (stream.refused_number_at >= 0)
                reason = QStringLiteral(
                             "%1: the number stored at byte %2 is not finite or beyond what a "
                             "building can have")
                             .arg(QDir::toNativeSeparators(path))
                             .arg(file.pos() - static_cast<qint64>(length) + stream.refused_number_at);
            return fail_read("Failed to load block in vuo file.\n", error, reason);
        }
        resolve_material_paths(path, target);
    }
    // The model checks stay suspended until the plan canvas has rebuilt the loaded model's mesh.
    return true;
}

bool write(const QString& path, const scene* source) {
    NSaveFile file(path);
    if (!file.open()) {
        qWarning().noquote() << "Could not write" << path << ":" << file.errorString();
        return false;
    }

    auto put = [&file](const void* data, qint64 size) {
        return file.write(static_cast<const char*>(data), size);
    };
    // A project without a moved model is written as the version before, so programs that read
    // only that one still open it; the model's offset needs the newer record.
    const bool moved = source && source->imported_flag && source->imported.left_source_frame();
    const std::int32_t version = moved ? current_version : current_version - 1;
    bool ok = put(magic, sizeof(magic)) && put(&version, sizeof(version));

    auto put_block = [&put](std::int32_t type, const std::string& payload) {
        if (payload.size() > std::numeric_limits<std::uint32_t>::max()) return false;
        const auto length = static_cast<std::uint32_t>(payload.size());
        return put(&type, sizeof(type)) && put(&length, sizeof(length)) &&
               put(payload.data(), static_cast<qint64>(payload.size()));
    };
    if (ok && source) {
        obinarystream stream;
        ok = source->write(stream, version) && put_block(0, stream.str());
    }
    if (ok && source &&
        source->colour_scale.needs_ranges_block(
            false_color_settings::scale_of_result_type(source->render.result_type))) {
        obinarystream stream;
        ok = source->colour_scale.write_ranges(stream) && put_block(colour_range_block, stream.str());
    }
    // Only a project with sensor points gets their block: others stay as they always were.
    if (ok && source && !source->sensor_point_file_path.isEmpty()) {
        obinarystream stream;
        ok = write_sensor_points(stream, *source) && put_block(sensor_point_block, stream.str());
    }
    if (!ok) file.fail(QStringLiteral("The model could not be stored"));
    if (!file.commit()) {
        qWarning().noquote() << "Could not write" << path << ":" << file.errorString();
        return false;
    }
    return true;
}

void resolve_material_paths(const QString& project_path, scene* target) {
    if (!target) return;
    for (imported_material& m : target->imported.materials()) {
        for (std::string* stored : {&m.texture_path, &m.bump_path}) {
            QString p = QString::fromStdString(*stored);
            if (locate_file(project_path, p)) {
                const QByteArray bytes = p.toUtf8();
                stored->assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            }
        }
    }
}

bool accept_if_exists(const QString& candidate, QString& path) {
    if (!QFileInfo(candidate).isFile()) return false;
    qCDebug(project_log).noquote() << "Found " + candidate;
    path = candidate;
    return true;
}

bool locate_file(const QString& reference_path, QString& path) {
    if (path.isEmpty()) return false;
    if (QFileInfo(path).isFile()) return true;

    qCDebug(project_log).noquote() << "Could not find " + path;
    // Projects saved on Windows store backslash paths: either separator ends a folder name.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(cut + 1);
    if (name.isEmpty()) return false;
    const QString app = program_folder();
    const QString ref = QFileInfo(reference_path).absolutePath();
    const QString sep = QDir::separator();
    const QString candidates[] = {
        app + sep + "tex" + sep + name,
        app + sep + "bsdf" + sep + name,
        ref + sep + name,
        ref + sep + "model" + sep + name,
    };
    for (const QString& c : candidates)
        if (accept_if_exists(QDir::cleanPath(c), path)) return true;
    return false;
}

}  // namespace project_file
