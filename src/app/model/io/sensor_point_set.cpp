/*
 * Reads a text file of six numbers per line, a position and then a direction, into a list of
 * points, and stops at the first line that breaks the format. Construction loads the file, then
 * shifts the points if they appear to be in the imported model's original coordinates, and last
 * falls back on the project's kept points if the file no longer exists. Validity, error and note
 * are set along the way; problem() turns them into a message when asked.
 */
#include "io/sensor_point_set.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "scene.h"

namespace {

QString line_error(const QString& path, int line, const QString& reason) {
    return QCoreApplication::translate("QObject", "Sensor-point file \"%1\", line %2: %3")
        .arg(QDir::toNativeSeparators(path))
        .arg(line)
        .arg(reason);
}

QString reason_text(const char* text) {
    return QCoreApplication::translate("QObject", text);
}

// One readable number is enough to make a line count as data, so a header such as "x y z 1" is not
// skipped but fails in load().
bool any_number(const QStringList& parts) {
    for (const QString& part : parts) {
        bool ok = false;
        part.toDouble(&ok);
        if (ok) return true;
    }
    return false;
}

// Whether the line holds six numbers when its commas are decimal commas (a spreadsheet of a
// language that writes them, its columns split by semicolons, tabs or blanks).
bool six_with_decimal_commas(const QString& line) {
    static const QRegularExpression columns(QStringLiteral("[;\\s]"));
    static const QRegularExpression decimal_comma(QStringLiteral("^[-+]?[0-9]+(,[0-9]+)?$"));
    const QStringList parts = line.split(columns, Qt::SkipEmptyParts);
    // "1,5;2;0;0;0;1" gives six columns here but seven parts in load(), where the comma separates
    // too. Without any comma the hint would be pointless, hence the second test.
    if (parts.size() != 6 || !line.contains(QLatin1Char(','))) return false;
    for (const QString& part : parts)
        if (!decimal_comma.match(part).hasMatch()) return false;
    return true;
}

}  // namespace

sensor_point_set::sensor_point_set(const QString& path, const scene& project)
    : sensor_point_set(path, project.kept_sensor_points_of(path), model_offset_of(project)) {}

// Null tells move_with_model() that there is nothing to shift: no model is imported, or its offset
// is zero on all three axes.
const double* sensor_point_set::model_offset_of(const scene& project) {
    const imported_model& model = project.imported;
    if (!project.imported_flag) return nullptr;
    const double* o = model.offset();
    return o[0] != 0 || o[1] != 0 || o[2] != 0 ? o : nullptr;
}

void sensor_point_set::move_with_model(const double* offset) {
    if (!offset || points_.empty()) return;
    // Points nearer to where the model's origin lay in its file than to where it lies now are in
    // the file's coordinates; a survey puts the two kilometres apart.
    double centre[3] = {0, 0, 0};
    for (const point& p : points_)
        for (int k = 0; k < 3; ++k)
            centre[k] += p[static_cast<std::size_t>(k)] / static_cast<double>(points_.size());
    double to_file = 0, to_model = 0;
    // Squared distances suffice for the comparison. With an offset of (1000, 0, 0), a centre at x
    // = 990 gives 100 against 980100 and the points move to around -10; a centre at x = 3 gives
    // 994009 against 9 and they stay.
    for (int k = 0; k < 3; ++k) {
        to_file += (centre[k] - offset[k]) * (centre[k] - offset[k]);
        to_model += centre[k] * centre[k];
    }
    // A tie leaves the points alone, and so does a NaN, since the comparison is negated.
    if (!(to_file < to_model)) return;
    // Only the position moves; the direction in elements 3 to 5 is unaffected by a shift.
    for (point& p : points_)
        for (std::size_t k = 0; k < 3; ++k) p[k] -= offset[k];
    const QString moved =
        QCoreApplication::translate("QObject",
                                    "Sensor-point file \"%1\" is in the model's original coordinates: its "
                                    "points are moved with the model by (%2, %3, %4)")
            .arg(QDir::toNativeSeparators(path_))
            .arg(-offset[0], 0, 'f', 3)
            .arg(-offset[1], 0, 'f', 3)
            .arg(-offset[2], 0, 'f', 3);
    // Appended, so that a note about a skipped header survives.
    note_ = note_.isEmpty() ? moved : note_ + QLatin1Char('\n') + moved;
}

sensor_point_set::sensor_point_set(const QString& path, const std::vector<point>* kept,
                                   const double* model_offset)
    : path_(path) {
    load();
    move_with_model(model_offset);
    // A file that exists but is faulty keeps its error and is not replaced by the kept points.
    // These are taken as they are: with the file gone, the list was still empty when
    // move_with_model() ran.
    if (!kept || kept->empty() || path.isEmpty() || QFileInfo::exists(path)) return;
    points_ = *kept;
    valid_ = true;
    note_ = QCoreApplication::translate(
                "QObject", "Sensor-point file \"%1\" is gone: the points kept with the project are used")
                .arg(QDir::toNativeSeparators(path));
}

void sensor_point_set::load() {
    points_.clear();
    valid_ = false;
    error_.clear();
    note_.clear();
    QFile file(path_);
    // Leaves error_ empty; problem() works out the reason later.
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return;

    // Blanks, tabs, commas and semicolons all separate: spreadsheets write any of them.
    static const QRegularExpression separators(QStringLiteral("[,;\\s]"));
    static const QRegularExpression line_breaks(QStringLiteral("[\\r\\n]+"));
    int line_number = 0;
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        ++line_number;
        const qsizetype nul = bytes.indexOf('\0');
        if (nul >= 0) bytes.truncate(nul);
        QString line = QString::fromUtf8(bytes).trimmed();
        line.remove(line_breaks);
        if (line.isEmpty()) continue;

        const QStringList parts = line.split(separators, Qt::SkipEmptyParts);
        // The note doubles as the mark that a header was seen, so a second line of column names is
        // not skipped and ends in an error.
        if (points_.empty() && note_.isEmpty() && !parts.isEmpty() && !any_number(parts)) {
            // Column names above the first point: nothing of it reads as a number.
            note_ = line_error(path_, line_number, reason_text("taken as a header and skipped"));
            continue;
        }
        // Points from earlier lines stay in the list after an error, while valid_ remains false.
        if (parts.size() != 6) {
            QString reason =
                QCoreApplication::translate("QObject", "%1 numbers instead of six").arg(parts.size());
            if (six_with_decimal_commas(line))
                reason += reason_text(" (six with decimal commas: the numbers take a decimal point here)");
            error_ = line_error(path_, line_number, reason);
            return;
        }
        point p;
        for (int i = 0; i < 6; ++i) {
            bool ok = false;
            const float v = parts.at(i).toFloat(&ok);
            if (!ok || !std::isfinite(v)) {
                error_ = line_error(path_, line_number,
                                    QCoreApplication::translate("QObject", "\"%1\" is not a finite number")
                                        .arg(parts.at(i).left(40)));
                return;
            }
            if (std::fabs(v) > max_coordinate) {
                error_ = line_error(path_, line_number,
                                    QCoreApplication::translate("QObject", "%1 lies beyond %2")
                                        .arg(parts.at(i).left(40))
                                        .arg(max_coordinate, 0, 'g'));
                return;
            }
            p[static_cast<std::size_t>(i)] = v;
        }
        // The direction is only tested, not normalised: (0, 0, 2) is stored as written, (0, 0, 0)
        // is refused.
        const double length = std::sqrt(p[3] * p[3] + p[4] * p[4] + p[5] * p[5]);
        if (!(length > 0.0) || !std::isfinite(length)) {
            error_ = line_error(path_, line_number, reason_text("the direction has no length"));
            return;
        }
        points_.push_back(p);
    }
    // Reached only when no line was refused. A file without any points is valid too.
    valid_ = file.error() == QFileDevice::NoError;
}

QString sensor_point_set::problem() const {
    if (valid_) return {};
    if (!error_.isEmpty()) return error_;
    QString why;
    // Opened afresh, so the message reflects the file's state at the time of the call, not at
    // loading.
    QFile file(path_);
    if (path_.isEmpty())
        why = reason_text("no file is chosen");
    else if (!file.open(QIODevice::ReadOnly))
        why = file.errorString();
    else
        why = reason_text("it could not be read to its end");
    return QCoreApplication::translate("QObject", "Sensor-point file \"%1\": %2")
        .arg(QDir::toNativeSeparators(path_), why);
}

// The count is filled in even when the result is false; it then covers the points before the
// faulty line. Counts too large for an int are capped at its maximum.
bool sensor_point_set::check_file(const QString& path, int* count) {
    const sensor_point_set set(path);
    if (count) {
        const std::size_t n = set.points().size();
        *count = n > static_cast<std::size_t>(std::numeric_limits<int>::max())
                     ? std::numeric_limits<int>::max()
                     : static_cast<int>(n);
    }
    return set.valid();
}

QString sensor_point_set::file_filter() {
    // Qt's file dialogs expect ";;" between filters, so it stays outside the translated texts.
    return QCoreApplication::translate("sensor_point_set", "Sensor Points (*.csv)") + QStringLiteral(";;") +
           QCoreApplication::translate("sensor_point_set", "All files (*)");
}
