#include "weather.h"

#include <QDir>
#include <QObject>

#include "binary_stream.h"
#include "diagnostics.h"
#include "epw_reader.h"

namespace {

// The first place where the records skip time: "1999-01-01 22:00 to 1999-01-02 00:00", empty
// when each record starts where the one before it ends. The year of a record is not looked at (a
// typical year takes each month from another year), nor a 29 February left out.
QString first_skip(const weather_data& data) {
    const std::vector<QDateTime>& stamps = data.time_stamps;
    const qint64 length = 3600 / std::max<qint64>(1, weather_records_per_hour(data));
    const auto same_moment = [](const QDateTime& a, const QDateTime& b) {
        return a.date().month() == b.date().month() && a.date().day() == b.date().day() &&
               a.time() == b.time();
    };
    for (std::size_t i = 1; i < stamps.size(); ++i) {
        const QDateTime expected = stamps[i - 1].addSecs(length);
        if (same_moment(expected, stamps[i])) continue;
        if (expected.date().month() == 2 && expected.date().day() == 29 &&
            same_moment(expected.addDays(1), stamps[i]))
            continue;
        const QString format = QStringLiteral("yyyy-MM-dd hh:mm");
        return QObject::tr("%1 to %2").arg(expected.toString(format), stamps[i].toString(format));
    }
    return QString();
}

// The first lines the reader could not read, each with its reason.
QString refused_lines(const epw_read_result& result) {
    constexpr std::size_t named = 5;
    QStringList lines;
    for (std::size_t i = 0; i < result.refused.size() && i < named; ++i)
        lines << QObject::tr("Line %1: %2.").arg(result.refused[i].line).arg(result.refused[i].reason);
    if (result.refused.size() > named)
        lines << QObject::tr("%1 more lines not read.").arg(result.refused.size() - named);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

void weather::reset() {
    path_.clear();
    data_ = weather_data();
    refused_path_.clear();
    refusal_.clear();
    problems_.clear();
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
    // Lines the reader could not read are hours lost when the records skip time there: every hour
    // after them would be read at another time of the year, or the year would lack them.
    if (result.status == 1 && !result.refused.empty()) {
        if (const QString skip = first_skip(result.weather); !skip.isEmpty()) {
            why = QObject::tr("Lines that were not read leave hours out of the year: no record covers %1.")
                      .arg(skip) +
                  QStringLiteral("\n\n") + refused_lines(result) + QStringLiteral("\n\n") + result.message;
            return false;
        }
    }
    problems_.clear();
    if (result.status == 1) {
        problems_ = result.message;
        if (const QString lines = refused_lines(result); !lines.isEmpty())
            problems_ += QStringLiteral("\n\n") + lines;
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
    const QString file = QDir::toNativeSeparators(path);
    if (import(path, why)) {
        // Taken, but the user is told what the reader found (a gap filled, a line not read).
        if (parent && !problems_.isEmpty())
            show_user_message(
                message_kind::warning, QObject::tr("Weather file imported with problems"),
                QObject::tr("The weather file \"%1\" was imported, with these problems:").arg(file) +
                    QStringLiteral("\n\n") + problems_,
                parent);
        return true;
    }
    if (parent)
        show_user_message(
            message_kind::warning, QObject::tr("Import failed"),
            QObject::tr("The weather file \"%1\" was not imported.").arg(file) + QStringLiteral("\n\n") + why,
            parent);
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
