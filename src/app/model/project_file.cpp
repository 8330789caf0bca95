#include "project_file.h"

#include <sys/stat.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <utility>

#include "NFileCheck.h"
#include "NSaveFile.h"
#include "binary_stream.h"
#include "diagnostics.h"
#include "io/sensor_point_set.h"
#include "scene.h"
#include "wall.h"

namespace project_file {

namespace {

constexpr char magic[9] = {'V', 'U', 'O', '2', 'F', 'I', 'L', 'E', '\0'};

// The sensor points ride in a block of their own, written before the scene block and applied
// after it whatever the order: readers that know only the scene block skip it, and the scene
// block's reset cannot clear what it holds.
constexpr std::int32_t sensor_point_block = 1;
constexpr std::int32_t sensor_point_layout = 1;
// Each kind of result's colour range, in a block of its own for the same reason: the scene block
// holds only the range of the project's render type.
constexpr std::int32_t colour_range_block = 2;

bool write_sensor_points(obinarystream& s, const scene& source) {
    // The points the project holds: the file they came from is only noted, never read again here
    // (it may have changed, be gone, or be a pipe that never ends).
    const QString& path = source.sensor_point_file_path;
    static const std::vector<sensor_point_set::point> none;
    const std::vector<sensor_point_set::point>* kept = source.kept_sensor_points_of(path);
    const std::vector<sensor_point_set::point>& points = kept ? *kept : none;
    if (points.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
    write_value(s, sensor_point_layout);
    write_utf8(s, path);
    write_value(s, static_cast<std::uint8_t>(source.sensor_point_render_output ? 1 : 0));
    write_value(s, static_cast<std::uint8_t>(source.sensor_point_simulation_output ? 1 : 0));
    write_value(s, static_cast<std::int32_t>(points.size()));
    for (const sensor_point_set::point& p : points)
        for (double v : p) write_value(s, v);
    return stream_ok(s);
}

// Reads the sensor-point block; false with `why` saying what is damaged or unreadable.
bool read_sensor_points(ibinarystream& s, const QString& project_path, scene& target, QString& why) {
    std::int32_t layout = 0;
    QString path;
    std::uint8_t render_output = 1, simulation_output = 1;
    std::int32_t count = 0;
    read_value(s, layout);
    if (!stream_ok(s)) {
        why = QStringLiteral("the sensor points kept with the project are damaged: their block is cut short");
        return false;
    }
    // A later layout would be lost at the next save: refused rather than passed over.
    if (layout != sensor_point_layout) {
        why = QStringLiteral(
                  "the sensor points kept with the project are stored in layout %1, which this program "
                  "does not read (a later program wrote them)")
                  .arg(layout);
        return false;
    }
    read_utf8(s, path);
    read_value(s, render_output);
    read_value(s, simulation_output);
    if (stream_ok(s) && (render_output > 1 || simulation_output > 1)) {
        why = QStringLiteral(
                  "the sensor points kept with the project are damaged: their output marks are %1 and %2, "
                  "not 0 or 1")
                  .arg(render_output)
                  .arg(simulation_output);
        return false;
    }
    if (!stream_ok(s) || !read_count(s, count, 6 * sizeof(double))) {
        why = QStringLiteral(
            "the sensor points kept with the project are damaged: their block is cut short or claims more "
            "points than it holds");
        return false;
    }
    std::vector<sensor_point_set::point> points(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < points.size(); ++i) {
        sensor_point_set::point& p = points[i];
        for (double& v : p) read_value(s, v);
        if (!stream_ok(s)) {
            why = QStringLiteral(
                      "the sensor points kept with the project are damaged: point %1 of %2 holds a number "
                      "that is not finite or beyond %3")
                      .arg(i + 1)
                      .arg(count)
                      .arg(largest_stored_number, 0, 'g');
            return false;
        }
        if (!(p[3] * p[3] + p[4] * p[4] + p[5] * p[5] > 0.0)) {
            why = QStringLiteral(
                      "the sensor points kept with the project are damaged: point %1 of %2 faces "
                      "no direction")
                      .arg(i + 1)
                      .arg(count);
            return false;
        }
    }
    // A project moved with its sensor-point file finds it beside itself again.
    if (!path.isEmpty() && !QFileInfo(path).isFile()) locate_file(project_path, path);
    target.sensor_point_file_path = path;
    target.keep_sensor_points(path, std::move(points));
    target.sensor_point_render_output = render_output != 0;
    target.sensor_point_simulation_output = simulation_output != 0;
    return true;
}

// The colours the views paint for the imported model's materials where they are not the
// reflectances (an IFC surface style's colour) ride in a block of their own, written before the
// scene block and applied after it whatever the order, as the sensor points are: readers that know
// only the scene block skip it and paint the reflectances, as they did.
constexpr std::int32_t shown_colour_block = 3;
constexpr std::int32_t shown_colour_layout = 1;

bool has_shown_colours(const scene& source) {
    if (!source.imported_flag) return false;
    const auto& materials = source.imported.materials();
    return std::any_of(materials.begin(), materials.end(),
                       [](const imported_material& m) { return m.has_shown_color != 0; });
}

// Layout, the model's material count, the count of entries, and per entry the material's index
// and its colour.
bool write_shown_colours(obinarystream& s, const scene& source) {
    const auto& materials = source.imported.materials();
    if (materials.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
    const auto shown = std::count_if(materials.begin(), materials.end(),
                                     [](const imported_material& m) { return m.has_shown_color != 0; });
    write_value(s, shown_colour_layout);
    write_value(s, static_cast<std::int32_t>(materials.size()));
    write_value(s, static_cast<std::int32_t>(shown));
    for (std::size_t i = 0; i < materials.size(); ++i) {
        if (!materials[i].has_shown_color) continue;
        write_value(s, static_cast<std::int32_t>(i));
        for (float c : materials[i].shown_color) write_value(s, c);
    }
    return stream_ok(s);
}

// Reads the shown colours into the loaded model; false with `why` saying what is damaged.
bool read_shown_colours(ibinarystream& s, scene& target, QString& why) {
    const QString what = QStringLiteral("the shown colours of the imported model's materials");
    std::int32_t layout = 0, materials = 0, count = 0;
    read_value(s, layout);
    if (!stream_ok(s)) {
        why = what + QStringLiteral(" are damaged: their block is cut short");
        return false;
    }
    // A later layout would be lost at the next save: refused rather than passed over.
    if (layout != shown_colour_layout) {
        why = what + QStringLiteral(
                         " are stored in layout %1, which this program does not read (a later program wrote "
                         "them)")
                         .arg(layout);
        return false;
    }
    read_value(s, materials);
    if (!stream_ok(s) || !read_count(s, count, sizeof(std::int32_t) + 3 * sizeof(float))) {
        why = what +
              QStringLiteral(" are damaged: their block is cut short or claims more entries than it holds");
        return false;
    }
    std::vector<imported_material>& model = target.imported.materials();
    const std::size_t held = target.imported_flag ? model.size() : 0;
    if (materials < 0 || static_cast<std::size_t>(materials) != held) {
        why = what + QStringLiteral(" are damaged: they are for %1 materials, but the model holds %2")
                         .arg(materials)
                         .arg(held);
        return false;
    }
    std::vector<std::pair<std::size_t, std::array<float, 3>>> entries(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::int32_t index = -1;
        read_value(s, index);
        for (float& c : entries[i].second) read_value(s, c);
        if (!stream_ok(s)) {
            why = what + QStringLiteral(
                             " are damaged: entry %1 of %2 holds a number that is not finite or beyond %3")
                             .arg(i + 1)
                             .arg(count)
                             .arg(largest_stored_number, 0, 'g');
            return false;
        }
        if (index < 0 || static_cast<std::size_t>(index) >= held) {
            why = what + QStringLiteral(" are damaged: entry %1 of %2 names material %3 of %4")
                             .arg(i + 1)
                             .arg(count)
                             .arg(index)
                             .arg(held);
            return false;
        }
        entries[i].first = static_cast<std::size_t>(index);
    }
    for (const auto& [index, colour] : entries) {
        model[index].has_shown_color = 1;
        std::copy(colour.begin(), colour.end(), model[index].shown_color);
    }
    return true;
}

bool fail_read(const char* trace, QString* error, const QString& reason) {
    if (trace) model_trace("%s", trace);
    if (error) *error = reason;
    model_checks_enabled = 1;
    return false;
}

bool read_exactly(QFile& file, char* data, qint64 size) {
    return file.read(data, size) == size;
}

QString block_name(std::int32_t type, int index) {
    if (type == 0) return QStringLiteral("block %1 (the model)").arg(index);
    if (type == sensor_point_block) return QStringLiteral("block %1 (the sensor points)").arg(index);
    if (type == colour_range_block) return QStringLiteral("block %1 (the colour ranges)").arg(index);
    if (type == shown_colour_block) return QStringLiteral("block %1 (the shown colours)").arg(index);
    return QStringLiteral("block %1 (of type %2)").arg(index).arg(type);
}

// The bytes a block holds after its last record: none in a file this program wrote. A count
// lowered by damage leaves the records it no longer counts there.
QString trailing_bytes(std::istream& stream, const std::string& payload, const QString& block,
                       qint64 block_start) {
    stream.clear();
    const std::streamoff at = stream.tellg();
    if (at < 0 || static_cast<std::size_t>(at) >= payload.size()) return {};
    return QStringLiteral(
               "%1 is damaged: %2 of its %3 bytes follow its last record, from byte %4 (a count lowered, "
               "or bytes added)")
        .arg(block)
        .arg(static_cast<qint64>(payload.size()) - at)
        .arg(payload.size())
        .arg(block_start + at);
}

// Why a scene block did not parse: where the stream stopped and what that means.
QString scene_failure(ibinarystream& stream, const scene& target, std::int32_t version, const QString& block,
                      qint64 block_start, std::size_t length) {
    if (stream.refused_number_at >= 0)
        return QStringLiteral("the number stored at byte %1 is not finite or beyond what a building can have")
            .arg(block_start + stream.refused_number_at);
    if (!target.creator_version_plausible())
        return QStringLiteral(
                   "%1 is damaged: it names the creator version %2.%3.%4, which no program had (does the "
                   "format version %5 of its header fit what it holds?)")
            .arg(block)
            .arg(target.creator_version[0])
            .arg(target.creator_version[1])
            .arg(target.creator_version[2])
            .arg(version);
    if (target.creator_version[0] * 100 + target.creator_version[1] > 301)
        return QStringLiteral("it was made by version %1.%2 of the program, which is newer than this one")
            .arg(target.creator_version[0])
            .arg(target.creator_version[1]);
    const bool ran_out = stream.eof();
    stream.clear();
    const std::streamoff at = stream.tellg();
    if (ran_out || at < 0 || static_cast<std::size_t>(at) >= length)
        return QStringLiteral("%1 is damaged: its records need more than its %2 bytes")
            .arg(block)
            .arg(length);
    return QStringLiteral(
               "%1 is damaged: a record near byte %2 does not read (a count, length or index that "
               "does not fit)")
        .arg(block)
        .arg(block_start + at);
}

// The values the light depends on lie where the program's own controls keep them: reflectances,
// specular parts and transmittances between 0 and 1, the site on the globe. Beyond them a file is
// damaged (a pane of transmittance 5 would make light); empty when all are in place.
QString implausible_value(const scene& s) {
    const auto outside = [](const float* v, float low, float high) -> const float* {
        for (int k = 0; k < 3; ++k)
            if (!(v[k] >= low && v[k] <= high)) return v + k;
        return nullptr;
    };
    const auto unit = [](const char* what, const QString& name, float value) {
        return QStringLiteral("the %1 of \"%2\" is %3, not between 0 and 1")
            .arg(QLatin1String(what), name)
            .arg(value);
    };
    const surface_material_set& materials = s.building.surface_materials;
    for (const surface_material& m : materials.surfaces) {
        if (const float* v = outside(m.colour, 0.0f, 1.0f)) return unit("reflectance", m.name(), *v);
        if (const float* v = outside(m.specular, 0.0f, 1.0f)) return unit("specular part", m.name(), *v);
    }
    for (const glass_material& g : materials.glass)
        if (const float* v = outside(g.transmittance, 0.0f, 1.0f)) return unit("transmittance", g.name(), *v);
    if (!(std::fabs(s.location.latitude) <= 90.0f))
        return QStringLiteral("the site's latitude %1 lies beyond the poles").arg(s.location.latitude);
    if (!(std::fabs(s.location.longitude) <= 180.0f))
        return QStringLiteral("the site's longitude %1 lies beyond 180 degrees").arg(s.location.longitude);
    // The tool box keeps a pitch from 0 to 89 degrees (a steeper one is built as 89); below 0 a
    // sloping roof would fall from its raise wall or its ridge down into the house and the ground.
    const roof& r = s.building.the_roof;
    if ((r.type == 1 || r.type == 2) && !(r.pitch >= 0.0f))
        return QStringLiteral("the roof's pitch is %1 degrees, below 0").arg(r.pitch);
    // A wall of negative thickness turns the rooms found beside it askew.
    for (const auto& [first, kind] :
         {std::pair{s.building.outer_walls, "outer"}, {s.building.inner_walls, "inner"}}) {
        int number = 1;
        for (const wall* w = first; w; w = w->next, ++number)
            if (!(w->thickness >= 0.0f))
                return QStringLiteral("%1 wall %2 is %3 m thick")
                    .arg(QLatin1String(kind))
                    .arg(number)
                    .arg(w->thickness);
    }
    return {};
}

bool offset_plausible(const imported_model& model) {
    const double scale = model.source_scale();
    if (!(scale >= 1.0 / largest_model_offset && scale <= largest_model_offset)) return false;
    for (int a = 0; a < 3; ++a)
        if (!(std::fabs(model.offset()[a]) <= largest_model_offset)) return false;
    return true;
}

// A block as the file holds it: where it lies, its name in messages and its bytes.
struct stored_block {
    std::int32_t type = 0;
    qint64 at = -1;     // the first byte of its header
    qint64 start = -1;  // the first byte of its payload; -1 for a block the file does not hold
    QString name;
    std::string payload;
};

// Reads the records of a block kept beside the scene, which must end with its last byte; false
// with `why` saying what is damaged.
template <typename Read>
bool read_kept_block(const stored_block& block, Read read_records, QString& why) {
    ibinarystream stream(block.payload);
    stream.number_limit = largest_stored_number;
    if (!read_records(stream, why)) return false;
    why = trailing_bytes(stream, block.payload, block.name, block.start);
    return why.isEmpty();
}

// Reads one project file into a scene (or only checks it, without one). Each step is false once
// the file is refused, the reason in the error.
class project_reader {
public:
    project_reader(const QString& path, scene* target, QString* error)
        : path_(path), name_(QDir::toNativeSeparators(path)), target_(target), error_(error), file_(path) {}

    bool read(weather_file weather) {
        if (!open() || !read_header() || !read_blocks()) return false;
        // A file that ends after its header, or holds no scene, is no project (a cut file, most
        // likely): opening it as an empty one would hide the loss.
        if (!scene_read_)
            return refuse(
                "Invalid vuo file.\n",
                blocks_ == 0
                    ? QStringLiteral("it holds no model: the file ends after its header")
                    : QStringLiteral("it holds no model: none of its %1 blocks is one").arg(blocks_));
        if (target_ && !read_kept_blocks()) return false;
        if (target_ && weather == weather_file::read) target_->weather_record.import_stored();
        // The model checks stay suspended until the plan canvas has rebuilt the loaded model's mesh.
        return true;
    }

private:
    const QString& path_;
    const QString name_;
    scene* target_;
    QString* error_;
    QFile file_;
    qint64 size_ = 0;
    std::int32_t version_ = 0;
    int blocks_ = 0;
    bool scene_read_ = false;
    // Applied after the scene, whose reset would clear them.
    stored_block ranges_, sensors_, colours_;
    // The block that held each known type first: a file this program wrote has one of each.
    std::array<int, 4> first_of_type_{};

    bool refuse(const char* trace, const QString& reason) {
        return fail_read(trace, error_, QStringLiteral("%1: %2").arg(name_, reason));
    }

    bool open() {
        // A FIFO or a device would block the open or never end.
        QString why;
        if (!NFileCheck::isRegularFile(path_, &why))
            return fail_read("Could not open vuo file.\n", error_, why);
        if (!file_.open(QIODevice::ReadOnly))
            return refuse("Could not open vuo file.\n", file_.errorString());
        size_ = file_.size();
        return true;
    }

    // The mark and the format version.
    bool read_header() {
        char head[sizeof(magic)];
        const qint64 got = file_.read(head, sizeof(head));
        if (got < static_cast<qint64>(sizeof(magic)) || std::memcmp(head, magic, sizeof(magic)) != 0) {
            if (got >= 0 && got < static_cast<qint64>(sizeof(magic)) &&
                std::memcmp(head, magic, static_cast<std::size_t>(got)) == 0)
                return refuse(
                    "Invalid vuo file.\n",
                    QStringLiteral("truncated: the file ends after %1 bytes, within its header").arg(got));
            return refuse("Invalid vuo file.\n",
                          QStringLiteral("not a project file: it does not begin with the mark \"VUO2FILE\""));
        }

        if (!read_exactly(file_, reinterpret_cast<char*>(&version_), sizeof(version_)))
            return refuse(
                "Invalid vuo file.\n",
                QStringLiteral("truncated: the file ends after %1 bytes, within its header").arg(size_));
        if (version_ < oldest_version || version_ > current_version)
            return refuse("Invalid vuo file version.\n",
                          QStringLiteral("its format version %1 is not one this program reads (%2 to %3)%4")
                              .arg(version_)
                              .arg(oldest_version)
                              .arg(current_version)
                              .arg(version_ > current_version ? QStringLiteral(": a later program wrote it")
                                                              : QString()));
        return true;
    }

    bool read_blocks() {
        while (!file_.atEnd()) {
            stored_block block;
            if (!read_block(block) || !take_block(std::move(block))) return false;
        }
        return true;
    }

    // The next block whole. A block cut short, or one whose length runs past the end of the
    // file, is a damaged file: it fails the load rather than being read as zeros.
    bool read_block(stored_block& block) {
        block.at = file_.pos();
        ++blocks_;
        std::uint32_t length = 0;
        if (!read_exactly(file_, reinterpret_cast<char*>(&block.type), sizeof(block.type)) ||
            !read_exactly(file_, reinterpret_cast<char*>(&length), sizeof(length)))
            return refuse("Truncated block in vuo file.\n",
                          QStringLiteral("truncated: the file ends at byte %1, within the header of block %2")
                              .arg(size_)
                              .arg(blocks_));
        block.name = block_name(block.type, blocks_);
        block.start = file_.pos();
        if (static_cast<qint64>(length) > size_ - block.start)
            return refuse(
                "Truncated block in vuo file.\n",
                QStringLiteral("truncated: %1 claims %2 bytes from byte %3, but the file ends at byte %4")
                    .arg(block.name)
                    .arg(length)
                    .arg(block.start)
                    .arg(size_));

        block.payload.assign(length, '\0');
        if (length > 0 && !read_exactly(file_, block.payload.data(), static_cast<qint64>(length)))
            return refuse("Truncated block in vuo file.\n",
                          QStringLiteral("%1 (byte %2) could not be read: %3")
                              .arg(block.name)
                              .arg(block.at)
                              .arg(file_.errorString()));

        if (block.type >= 0 && static_cast<std::size_t>(block.type) < first_of_type_.size()) {
            int& first = first_of_type_[static_cast<std::size_t>(block.type)];
            if (first != 0)
                return refuse(
                    "Duplicate block in vuo file.\n",
                    QStringLiteral("%1 (byte %2) is damaged: it is a second block of its type, after "
                                   "block %3; a project holds one of each")
                        .arg(block.name)
                        .arg(block.at)
                        .arg(first));
            first = blocks_;
        }
        return true;
    }

    // Keeps a block to apply after the scene, reads the scene, and passes over blocks of types
    // this program does not know.
    bool take_block(stored_block&& block) {
        if (block.type == colour_range_block) {
            ranges_ = std::move(block);
            return true;
        }
        if (block.type == sensor_point_block) {
            sensors_ = std::move(block);
            return true;
        }
        if (block.type == shown_colour_block) {
            colours_ = std::move(block);
            return true;
        }
        if (block.type != 0) return true;
        scene_read_ = true;
        if (!target_) return true;
        return read_scene(block);
    }

    bool read_scene(const stored_block& block) {
        ibinarystream stream(block.payload);
        stream.number_limit = largest_stored_number;
        if (!target_->read(stream, version_))
            return refuse(
                "Failed to load block in vuo file.\n",
                scene_failure(stream, *target_, version_, block.name, block.start, block.payload.size()));
        // Only the versions this program writes are known to end with their last record; older
        // programs' files are read as they always were.
        const QString rest = version_ >= current_version - 1
                                 ? trailing_bytes(stream, block.payload, block.name, block.start)
                                 : QString();
        if (!rest.isEmpty()) return refuse("Failed to load block in vuo file.\n", rest);
        if (target_->imported_flag && !offset_plausible(target_->imported))
            return refuse("Failed to load block in vuo file.\n",
                          QStringLiteral("%1 is damaged: the imported model's offset (%2, %3, %4) or scale "
                                         "(%5) lies beyond any surveyed site")
                              .arg(block.name)
                              .arg(target_->imported.offset()[0], 0, 'g')
                              .arg(target_->imported.offset()[1], 0, 'g')
                              .arg(target_->imported.offset()[2], 0, 'g')
                              .arg(target_->imported.source_scale(), 0, 'g'));
        const QString odd = implausible_value(*target_);
        if (!odd.isEmpty())
            return refuse("Failed to load block in vuo file.\n",
                          QStringLiteral("%1 is damaged: %2").arg(block.name, odd));
        resolve_material_paths(path_, target_);
        return true;
    }

    bool read_colour_ranges(ibinarystream& stream, QString& why) {
        QString reason;
        std::int64_t at = 0;
        if (target_->colour_scale.read_ranges(stream, &reason, &at)) return true;
        why = QStringLiteral("the colour ranges kept with the project (%1) are damaged at byte %2: %3")
                  .arg(ranges_.name)
                  .arg(ranges_.start + at)
                  .arg(reason);
        return false;
    }

    // The colour ranges, the sensor points and the shown colours, in that order.
    bool read_kept_blocks() {
        const auto ranges = [&](ibinarystream& stream, QString& why) {
            return read_colour_ranges(stream, why);
        };
        const auto sensors = [&](ibinarystream& stream, QString& why) {
            return read_sensor_points(stream, path_, *target_, why);
        };
        const auto colours = [&](ibinarystream& stream, QString& why) {
            return read_shown_colours(stream, *target_, why);
        };
        QString why;
        if ((ranges_.start >= 0 && !read_kept_block(ranges_, ranges, why)) ||
            (sensors_.start >= 0 && !read_kept_block(sensors_, sensors, why)) ||
            (colours_.start >= 0 && !read_kept_block(colours_, colours, why)))
            return refuse("Failed to load block in vuo file.\n", why);
        return true;
    }
};

}  // namespace

bool read(const QString& path, scene* target, QString* error, weather_file weather) {
    model_checks_enabled = 0;
    return project_reader(path, target, error).read(weather);
}

disk_stamp stamp_of(const QString& path) {
    disk_stamp stamp;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::int64_t>(st.st_size);
    stamp.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

QString changed_on_disk() {
    return QStringLiteral("it changed on disk since it was opened or last saved");
}

bool write(const QString& path, const scene* source, QString* error) {
    return write(path, source, error, nullptr);
}

namespace {

bool write_file(const QString& path, const scene* source, QString* error, const disk_stamp* unchanged) {
    // A model the reader would refuse is not written: the project would be lost at its next open.
    if (source && source->imported_flag) {
        const QString unstorable = source->imported.unstorable_number(largest_stored_number);
        if (!unstorable.isEmpty()) {
            qWarning().noquote() << "Could not write" << path << ":" << unstorable;
            if (error) *error = unstorable;
            return false;
        }
    }
    NSaveFile file(path);
    auto refuse = [&file, &path, error] {
        qWarning().noquote() << "Could not write" << path << ":" << file.errorString();
        if (error) *error = file.errorString();
        return false;
    };
    if (!file.open()) return refuse();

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
    // The blocks beside the scene's go before it: a file cut at the end of the scene block would
    // otherwise open without them. Only a project with sensor points gets their block, and only
    // one with a colour range set besides the render type's gets the ranges' block.
    if (ok && source &&
        source->colour_scale.needs_ranges_block(
            false_color_settings::scale_of_result_type(source->render.result_type))) {
        obinarystream stream;
        ok = source->colour_scale.write_ranges(stream) && put_block(colour_range_block, stream.str());
    }
    if (ok && source && !source->sensor_point_file_path.isEmpty()) {
        obinarystream stream;
        ok = write_sensor_points(stream, *source) && put_block(sensor_point_block, stream.str());
    }
    // So are the shown colours, only for a model that has some.
    if (ok && source && has_shown_colours(*source)) {
        obinarystream stream;
        ok = write_shown_colours(stream, *source) && put_block(shown_colour_block, stream.str());
    }
    if (ok && source) {
        obinarystream stream;
        ok = source->write(stream, version) && put_block(0, stream.str());
    }
    if (!ok) file.fail(QStringLiteral("The model could not be stored"));
    // Checked last, just before the file is replaced: another program's save is not written over.
    if (ok && unchanged && stamp_of(path) != *unchanged) file.fail(changed_on_disk());
    if (!file.commit()) return refuse();
    return true;
}

}  // namespace

bool write(const QString& path, const scene* source, QString* error, const disk_stamp* unchanged) {
    // A failure deep in the writing (a model too large for the memory left) is a failed save like
    // any other: the old file stays, the temporary is gone with the writer, and the reason is told.
    QString reason;
    try {
        return write_file(path, source, error, unchanged);
    } catch (const std::bad_alloc&) {
        reason = QStringLiteral("there is not enough memory to store the model");
    } catch (const std::exception& e) {
        reason = QStringLiteral("the model could not be stored (%1)").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reason = QStringLiteral("the model could not be stored");
    }
    qWarning().noquote() << "Could not write" << path << ":" << reason;
    if (error) *error = reason;
    return false;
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

}  // namespace project_file
