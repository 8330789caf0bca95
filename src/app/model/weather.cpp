#include "model/weather.h"

#include <QObject>

#include "epw_reader.h"
#include "model/binary_stream.h"
#include "model/diagnostics.h"

void weather::reset() {
    path_.clear();
    data_ = weather_data();
}

bool weather::import_epw(const QString& path, void* parent) {
    epw_read_result result = read_epw_file(path);
    if (result.status == 2) {
        if (parent) {
            QString text = result.error_kind == 1   ? QObject::tr("File not found.")
                           : result.error_kind == 2 ? QObject::tr("File is not a valid EPW file.")
                                                    : QObject::tr("Unknown error.");
            // The reader's own lines say why (a section missing, a month without its radiation).
            if (result.error_kind == 2 && !result.message.isEmpty())
                text += QStringLiteral("\n\n") + result.message;
            show_user_message(message_kind::warning, QObject::tr("Import failed"), text, parent);
        }
        return false;
    }
    const QByteArray bytes = path.toUtf8();
    path_.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    data_ = std::move(result.weather);
    return true;
}

bool weather::read(std::istream& in, std::int32_t version) {
    reset();
    if (version >= 1000) read_length_prefixed_string(in, path_);
    if (!stream_ok(in)) path_.clear();
    return true;
}

void weather::import_stored() {
    if (!path_.empty() && !import_epw(QString::fromStdString(path_), nullptr)) reset();
}

bool weather::write(std::ostream& out, std::int32_t) const {
    write_length_prefixed_string(out, path_);
    return true;
}
