// The scene block of the project file: the scene's header fields followed by its records.

#include <QDebug>
#include <QObject>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "binary_stream.h"
#include "diagnostics.h"
#include "scene.h"
#include "wall.h"

namespace {
constexpr std::int32_t creator_major = 3;
constexpr std::int32_t creator_minor = 1;
constexpr std::int32_t creator_patch = 3;
}  // namespace

bool scene::write(std::ostream& out, std::int32_t version) const {
    write_value(out, edit_mode_number);
    write_value(out, drawing_view);
    write_value(out, visible_width);
    write_value(out, visible_height);
    write_value(out, x_offset);
    write_value(out, y_offset);
    write_value(out, design_steps_);
    write_value(out, imported_flag);
    if (!plan.write(out, version)) return false;
    if (imported_flag) {
        if (!imported.write(out, version)) return false;
    } else if (!building.write(out, version)) {
        return false;
    }
    if (!location.write(out, version)) return false;
    if (!current_camera.write(out, version)) return false;
    if (!render.save(out)) return false;
    if (!imported_flag) {
        // The raise wall of a one-slope roof is stored by position; the reader finds it again.
        const wall* raise = building.the_roof.raise_wall ? building.the_roof.raise_wall : raise_wall;
        float ends[4] = {0, 0, 0, 0};
        if (building.the_roof.type == 1 && raise) {
            ends[0] = raise->start_x;
            ends[1] = raise->end_x;
            ends[2] = raise->start_y;
            ends[3] = raise->end_y;
        }
        for (float v : ends) write_value(out, v);
    }
    write_value(out, creator_major);
    write_value(out, creator_minor);
    write_value(out, creator_patch);
    const std::int32_t views = saved_views ? static_cast<std::int32_t>(saved_views->size()) : 0;
    write_value(out, views);
    if (saved_views) {
        for (auto it = saved_views->cbegin(); it != saved_views->cend(); ++it) {
            write_utf8(out, it.key());
            if (!it.value().write(out, version)) return false;
        }
    }
    colour_scale.write(out, version, false_color_settings::scale_of_result_type(render.result_type));
    weather_record.write(out, version);
    return stream_ok(out);
}

bool scene::read(std::istream& in, std::int32_t version) {
    reset();

    read_value(in, edit_mode_number);
    if (version < 41) {
        // Older programs numbered the modes differently.
        if (edit_mode_number >= 3 && edit_mode_number <= 5)
            edit_mode_number += 1;
        else if (edit_mode_number == 6)
            edit_mode_number = 3;
    }
    read_value(in, drawing_view);
    read_value(in, visible_width);
    read_value(in, visible_height);
    read_value(in, x_offset);
    read_value(in, y_offset);
    read_value(in, design_steps_);
    if (version >= 31) read_value(in, imported_flag);
    if (!stream_ok(in)) return false;

    if (!plan.read(in, version)) return false;
    if (imported_flag) {
        if (!imported.read(in, version)) return false;
        // The house's exterior ground follows the imported model's ground.
        if (version >= 42)
            std::copy(std::begin(imported.ground_material.color), std::end(imported.ground_material.color),
                      building.surface_materials.surfaces[surface_material_set::exterior_ground].colour);
    } else if (!building.read(in, version)) {
        return false;
    }
    if (!location.read(in, version)) return false;
    if (!current_camera.read(in, version)) return false;
    if (version >= 10 && !render.load(in, version)) return false;

    if (!imported_flag && version >= 14) {
        float ends[4];
        for (float& v : ends) read_value(in, v);
        if (building.the_roof.type == 1) {
            for (wall* w = building.outer_walls; w; w = w->next) {
                if (std::fabs(w->start_x - ends[0]) < 0.001f && std::fabs(w->end_x - ends[1]) < 0.001f &&
                    std::fabs(w->start_y - ends[2]) < 0.001f && std::fabs(w->end_y - ends[3]) < 0.001f) {
                    raise_wall = w;
                    building.the_roof.raise_wall = w;
                    break;
                }
            }
        }
    }

    if (version >= 48) {
        for (std::int32_t& v : creator_version) read_value(in, v);
        if (!stream_ok(in)) return false;
        if (!creator_version_plausible()) {
            // A damaged block (or one whose header names the wrong format version), not a
            // project of a newer program: the project reader says so.
            in.setstate(std::ios::failbit);
            return false;
        }
        qDebug().noquote() << "Created by Pelk version"
                           << QStringLiteral("%1.%2.%3")
                                  .arg(creator_version[0])
                                  .arg(creator_version[1])
                                  .arg(creator_version[2]);
        const long long required =
            (static_cast<long long>(creator_version[0]) * 100 + creator_version[1]) * 100;
        if (required > 30100) {
            show_user_message(
                message_kind::critical, QObject::tr("Incompatible Project File"),
                QObject::tr("Requires at least version %1.%2 of Solmere to open this project file!")
                    .arg(creator_version[0])
                    .arg(creator_version[1]));
            return false;
        }
    }

    if (version >= 49) {
        std::int32_t views = 0;
        if (!read_count(in, views, 4)) return false;  // each view starts with its name's length
        for (std::int32_t i = 0; i < views; ++i) {
            QString name;
            if (!read_utf8_to_nul(in, name)) return false;
            camera view;
            if (!view.read(in, version)) return false;
            if (!saved_views) saved_views = std::make_shared<QMap<QString, camera>>();
            saved_views->insert(name, view);
        }
    }

    // Older files hold no range of their own for each kind: the one they hold is the render
    // type's, the others keep their defaults (a later block may bring them all).
    if (version >= 105) {
        colour_scale.read(in, version, false_color_settings::scale_of_result_type(render.result_type));
    } else if (render.result_type == 2) {
        colour_scale.reset_dovuvuda_factor();
    } else {
        colour_scale.reset_illuminance();
    }
    weather_record.read(in, version);

    if (version <= 103 && current_camera.type == 0 && render.result_type == 0) render.result_type = 1;

    if (!imported_flag) {
        old_two_slope_roof = (version < 27 && building.the_roof.type == 2) ? 1 : 0;
        update_marker_size();
        if (!old_two_slope_roof) {
            // A two-slope roof is rebuilt from level walls: its heights come from the ridge.
            if (building.the_roof.type == 2) {
                for (wall* w = building.outer_walls; w; w = w->next) {
                    w->start_height = w->end_height = building.wall_height;
                    w->top_points.clear();
                }
            }
            building.the_roof.build(*this, false);
        }
    }
    return stream_ok(in);
}
