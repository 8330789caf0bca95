#include "model/false_color_settings.h"

#include "model/binary_stream.h"

namespace {
std::function<QStringList()>& names_source() {
    static std::function<QStringList()> f;
    return f;
}
QStringList predefined_names() {
    return names_source() ? names_source()() : QStringList();
}
QString first_map_name() {
    const QStringList names = predefined_names();
    return names.isEmpty() ? QString() : names.front();
}
}  // namespace

void false_color_settings::set_predefined_map_names(std::function<QStringList()> source) {
    names_source() = std::move(source);
}

false_color_settings::false_color_settings() {
    reset_illuminance();
}

void false_color_settings::reset_illuminance() {
    minimum_ = 0.0;
    maximum_ = 500.0;
    map_name_ = first_map_name();
}

void false_color_settings::reset_dovuvuda_factor() {
    minimum_ = 0.0;
    maximum_ = 8.0;
    map_name_ = first_map_name();
}

void false_color_settings::reset_percent() {
    minimum_ = 0.0;
    maximum_ = 100.0;
}

bool false_color_settings::read(std::istream& in, std::int32_t version) {
    if (version < 105) return stream_ok(in);
    if (version == 105) {
        double dropped;
        for (int i = 0; i < 4; ++i) read_value(in, dropped);
        return stream_ok(in);
    }
    read_value(in, minimum_);
    read_value(in, maximum_);
    QString name;
    if (!read_utf8_to_nul(in, name)) return false;
    const QStringList names = predefined_names();
    map_name_ = (names.isEmpty() || names.contains(name)) ? name : names.front();
    return stream_ok(in);
}

bool false_color_settings::write(std::ostream& out, std::int32_t) const {
    write_value(out, minimum_);
    write_value(out, maximum_);
    write_utf8(out, map_name_);
    return stream_ok(out);
}
