#include "weather.h"

#include <QObject>

#include "binary_stream.h"
#include "diagnostics.h"
#include "epw_reader.h"

void weather::reset() {
    path_.clear();
    data_ = weather_data();
    refused_path_.clear();
    refusal_.clear();
}

bool weather::import(const QString& path, QString& why) {
    epw_read_result result = read_epw_file(path);
    if (result.status == 2) {
        why = result.error_kind == 1   ? QObject::tr("File not found.")
              : result.error_kind == 2 ? QObject::tr("File is not a valid EPW file.")
                                       : QObject::tr("Unknown error.");
        // The reader's own lines say why (a section missing, a month without its radiation).
        if (result.error_kind == 2 && !result.message.isEmpty())
            why += QStringLiteral("\n\n") + result.message;
        return false;
    }
    const QByteArray bytes = path.toUtf8();
    path_.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    data_ = std::move(result.weather);
    refused_path_.clear();
    refusal_.clear();
    return true;
}

bool weather::import_epw(const QString& path, void* parent) {
    QString why;
    if (import(path, why)) return true;
    if (parent) show_user_message(message_kind::warning, QObject::tr("Import failed"), why, parent);
    return false;
}

bool weather::read(std::istream& in, std::int32_t version) {
    reset();
    if (version >= 1000) read_length_prefixed_string(in, path_);
    if (!stream_ok(in)) path_.clear();
    return true;
}

void weather::import_stored() {
    if (path_.empty()) return;
    const std::string stored = path_;
    QString why;
    if (import(QString::fromStdString(stored), why)) return;
    reset();
    refused_path_ = stored;
    refusal_ = why;
}

bool weather::write(std::ostream& out, std::int32_t) const {
    write_length_prefixed_string(out, path_.empty() ? refused_path_ : path_);
    return true;
}
