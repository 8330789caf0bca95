#include "sky_matrix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "NSaveFile.h"
#include "epw_reader.h"

namespace sky_matrix {

namespace {

Result failure(Status status) {
    Result result;
    result.status = status;
    return result;
}

// gendaymtx takes whole degrees; truncation toward zero, kept defined for any float.
int whole_degrees(float rotationDegrees) {
    if (!std::isfinite(rotationDegrees)) return 0;
    double degrees = std::trunc(static_cast<double>(rotationDegrees));
    if (std::abs(degrees) > 1e9) degrees = std::fmod(degrees, 360.0);
    return static_cast<int>(degrees);
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Sequential reader over the bytes of gendaymtx's output.
class MatrixText {
public:
    explicit MatrixText(const QByteArray& bytes) : pos_(bytes.constData()), end_(pos_ + bytes.size()) {}

    QString line() {
        if (pos_ >= end_) return QString();
        const char* newline = static_cast<const char*>(std::memchr(pos_, '\n', end_ - pos_));
        const char* line_end = newline ? newline : end_;
        const QString text = QString::fromUtf8(pos_, line_end - pos_);
        pos_ = newline ? newline + 1 : end_;
        return text;
    }

    void skip_line() { line(); }

    size_t remaining() const { return static_cast<size_t>(end_ - pos_); }

    // The next whitespace-separated number; false at the end or on anything that is not a finite number.
    bool number(float& value) {
        while (pos_ < end_ && is_space(*pos_)) ++pos_;
        if (pos_ < end_ && *pos_ == '+') ++pos_;
        if (pos_ >= end_) return false;
        const auto [next, error] = std::from_chars(pos_, end_, value);
        if (error != std::errc() || !std::isfinite(value)) return false;
        pos_ = next;
        return true;
    }

private:
    const char* pos_;
    const char* end_;
};

// The template of a private folder called name in the temporary folder; empty when there is
// none. Qt's temporary path is empty when TMPDIR names a folder that does not exist, and a
// temporary folder of the default template would then land in the current folder (at the file
// system's root for a program started from there).
QString folder_template(const QString& name) {
    const QString base = QDir::tempPath();
    if (base.isEmpty()) return QString();
    return base + QLatin1Char('/') + name + QStringLiteral("-XXXXXX");
}

// The folder that TMPDIR names, or the one Qt takes without it.
QString named_temporary_folder() {
    const QString named = QFile::decodeName(qgetenv("TMPDIR"));
    return QDir::toNativeSeparators(named.isEmpty() ? QStringLiteral("/tmp") : named);
}

}  // namespace

int firstInteger(const QString& line) {
    static const QRegularExpression digits(QStringLiteral("([0-9]+)"));
    const QRegularExpressionMatch match = digits.match(line);
    if (!match.hasMatch()) return -1;
    bool ok = false;
    const int value = match.captured(1).toInt(&ok);
    return ok ? value : -1;
}

size_t weaRecordCount(const weather_data& weather) {
    return std::min({weather.time_stamps.size(), weather.direct_normal_radiation.size(),
                     weather.diffuse_horizontal_radiation.size()});
}

namespace {

// A number as a text stream prints it by default: six significant digits in the shorter of the
// fixed and the exponent form, without trailing zeros (printf's %g, which to_chars gives). A
// text stream per number took a year's weather tens of milliseconds; others go through one.
// Whether the value lies exactly halfway between two numbers of six significant digits (its
// exact decimal digits end in a 5 right after the sixth).
bool halfway(double value) {
    const double magnitude = std::fabs(value);
    char digits[840];
    const std::to_chars_result six =
        std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::scientific, 6);
    if (six.ec != std::errc() || digits[7] != '5') return false;
    // Every digit of a double: 767 significant ones at most.
    const std::to_chars_result all =
        std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::scientific, 800);
    if (all.ec != std::errc() || digits[7] != '5') return false;
    for (const char* c = digits + 8; c < all.ptr && *c != 'e'; ++c)
        if (*c != '0') return false;
    return true;
}

void appendNumber(QByteArray& text, double value) {
    if (value == 0.0) {
        text.append('0');  // negative zero too, as the stream prints it
        return;
    }
    if (std::isfinite(value)) {
        // The stream rounds such a value away from zero, to_chars to the even digit: just off
        // the middle, both round alike.
        if (halfway(value)) value = std::nextafter(value, value > 0.0 ? HUGE_VAL : -HUGE_VAL);
        char buffer[32];
        const auto [end, error] =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
        if (error == std::errc()) {
            text.append(buffer, end - buffer);
            return;
        }
    }
    QString number;
    QTextStream out(&number);
    out << value;
    out.flush();
    text.append(number.toUtf8());
}

void appendNumber(QByteArray& text, int value) {
    char buffer[16];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error == std::errc()) text.append(buffer, end - buffer);
}

// Records [first, last) as WEA lines. Each sits in the middle of its interval, which its time
// stamp begins: by its time, not by its place among the records, since an hour of a file may hold
// fewer records than the others.
QByteArray weaRecords(const weather_data& weather, size_t first, size_t last, uint32_t per_hour) {
    const double half_record = 30.0 / per_hour;
    QByteArray text;
    text.reserve(static_cast<qsizetype>((last - first) * 32));
    for (size_t i = first; i < last; ++i) {
        const QDateTime& stamp = weather.time_stamps[i];
        const QDate date = stamp.date();
        const double offset_minutes = stamp.time().minute() + half_record;
        appendNumber(text, date.month());
        text.append(' ');
        appendNumber(text, date.day());
        text.append(' ');
        appendNumber(text, stamp.time().hour() + offset_minutes / 60.0);
        text.append(' ');
        appendNumber(text, static_cast<double>(weather.direct_normal_radiation[i]));
        text.append(' ');
        appendNumber(text, static_cast<double>(weather.diffuse_horizontal_radiation[i]));
        text.append('\n');
    }
    return text;
}

}  // namespace

bool writeWeaFile(const QString& path, const weather_data& weather) {
    NSaveFile file(path);
    if (!file.open(QIODevice::Text)) return false;
    QString header;
    QTextStream out(&header);
    out << "place " << weather.city << "_" << weather.country << "\n";
    out << "latitude " << weather.latitude << "\n";
    out << "longitude " << weather.longitude * -1.0f << "\n";
    out << "time_zone " << weather.time_zone * -15.0f << "\n";
    out << "site_elevation " << weather.elevation << "\n";
    out << "weather_data_file_units 1\n";
    out.flush();

    // Each record sits in the middle of its interval; without a usable data period the time
    // stamps say how many records an hour there are.
    const uint32_t per_hour = weather_records_per_hour(weather);

    // The annual coefficients wait for gendaymtx to start: the records are formatted in parts
    // side by side.
    const size_t count = weaRecordCount(weather);
    constexpr size_t least_per_part = 1024;
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t parts = std::clamp<size_t>(count / least_per_part, 1, std::min<size_t>(cores, 8));
    std::vector<QByteArray> text(parts);
    std::vector<std::thread> helpers;
    const auto part = [&](size_t k) {
        text[k] = weaRecords(weather, count * k / parts, count * (k + 1) / parts, per_hour);
    };
    for (size_t k = 1; k < parts; ++k) {
        try {
            helpers.emplace_back(part, k);
        } catch (const std::system_error&) {
            part(k);  // no thread to be had: this one formats the part
        }
    }
    part(0);
    for (std::thread& helper : helpers) helper.join();

    const QByteArray head = header.toUtf8();
    bool written = file.device()->write(head) == head.size();
    for (const QByteArray& lines : text) written = written && file.device()->write(lines) == lines.size();
    if (!written) file.fail(QStringLiteral("The weather data could not be written"));
    return file.commit();
}

bool matchesWeather(const Result& result, const weather_data& weather) {
    return result.columns.size() == weaRecordCount(weather);
}

QString gendaymtxProgram() {
    const QString folder = QCoreApplication::applicationDirPath();
    const QString program = folder + QStringLiteral("/gendaymtx.exe");
    if (!QFileInfo::exists(program)) {
        const QString plain = folder + QStringLiteral("/gendaymtx");
        if (QFileInfo::exists(plain)) return plain;
    }
    return program;
}

QString failureReason(Status status) {
    const QString program = QDir::toNativeSeparators(gendaymtxProgram());
    const QFileInfo info(gendaymtxProgram());
    switch (status) {
        case Status::NoTemporaryFile:
        case Status::NoOutputFile:
        case Status::WeaNotWritten:
            if (QDir::tempPath().isEmpty())
                return QStringLiteral("the temporary folder %1 (TMPDIR) does not exist")
                    .arg(named_temporary_folder());
            return QStringLiteral("its files could not be written in the temporary folder %1")
                .arg(QDir::toNativeSeparators(QDir::tempPath()));
        case Status::ColumnCountMismatch:
            return QStringLiteral("%1 gave not one column for each hour of the weather file").arg(program);
        default:
            break;
    }
    if (!info.exists())
        return QStringLiteral("gendaymtx is not installed beside the program (%1)").arg(program);
    if (!info.isFile() || !info.isExecutable())
        return QStringLiteral("%1 cannot be run: it is not executable").arg(program);
    if (status == Status::GendaymtxFailed) return QStringLiteral("%1 ended with an error").arg(program);
    return QStringLiteral("%1 printed no sky matrix that could be read").arg(program);
}

QStringList gendaymtxArguments(const QString& weaPath, float rotationDegrees, Component component,
                               bool visible) {
    QStringList arguments = {QStringLiteral("-m"), QStringLiteral("1"), QStringLiteral("-c"),
                             QStringLiteral("1"),  QStringLiteral("1"), QStringLiteral("1")};
    if (component == SunOnly) arguments << QStringLiteral("-d");
    if (component == SkyOnly) arguments << QStringLiteral("-s");
    arguments << QStringLiteral("-r") << QString::number(whole_degrees(rotationDegrees));
    arguments << (visible ? QStringLiteral("-O0") : QStringLiteral("-O1"));
    arguments << weaPath;
    return arguments;
}

Result readMatrix(const QString& outputPath, bool visible, const StopCheck& stopped) {
    QByteArray bytes;
    QFile file(outputPath);
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    MatrixText text(bytes);

    for (int i = 0; i < 3; ++i) text.skip_line();
    const int rows = firstInteger(text.line());
    const int columns = firstInteger(text.line());
    const int components = firstInteger(text.line());
    for (int i = 0; i < 2; ++i) text.skip_line();

    if (components != 3) return failure(Status::BadComponentCount);
    if (rows != PatchCount) return failure(Status::BadRowCount);
    // Every value takes at least one character and a separator: a column count that the rest of
    // the file cannot hold is refused before anything is allocated.
    if (columns < 0 || static_cast<uint64_t>(columns) * ColumnSize * 2 > text.remaining() + 1) {
        return failure(Status::TruncatedOutput);
    }

    Result result;
    result.columns.assign(static_cast<size_t>(columns), Column{});
    const float factor = visible ? 179.0f : 120.0f;
    for (int p = 0; p < PatchCount; ++p) {
        if (stopped && stopped()) return failure(Status::Stopped);
        for (int t = 0; t < columns; ++t) {
            Column& column = result.columns[static_cast<size_t>(t)];
            for (int k = 0; k < 3; ++k) {
                float value = 0.0f;
                if (!text.number(value)) return failure(Status::TruncatedOutput);
                column[static_cast<size_t>(3 * p + k)] = value * factor;
            }
        }
        text.skip_line();
    }
    return result;
}

Result runProgram(const QString& program, const QString& weaPath, float rotationDegrees, Component component,
                  bool visible, const StopCheck& stopped) {
    const QString name = folder_template(QStringLiteral("obrantSkyMatrix"));
    if (name.isEmpty()) return failure(Status::NoOutputFile);
    QTemporaryDir folder(name);
    if (!folder.isValid()) return failure(Status::NoOutputFile);
    const QString outputPath = folder.filePath(QStringLiteral("sky.mtx"));
    {
        QFile output(outputPath);
        if (!output.open(QIODevice::WriteOnly)) return failure(Status::NoOutputFile);
    }

    QProcess process;
    process.setStandardOutputFile(outputPath, QIODevice::Truncate);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, gendaymtxArguments(weaPath, rotationDegrees, component, visible),
                  QIODevice::ReadWrite);
    // A program that cannot start leaves the output empty, which the header check reports.
    if (process.waitForStarted(-1)) {
        process.closeWriteChannel();
        // The job that waits for the matrix may be stopped meanwhile: the program goes with it.
        // The first look comes as soon as it runs, which tells the caller the matrix is under way.
        for (;;) {
            if (stopped && stopped()) {
                process.kill();
                process.waitForFinished(-1);
                return failure(Status::Stopped);
            }
            if (process.waitForFinished(50) || process.state() == QProcess::NotRunning) break;
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            return failure(Status::GendaymtxFailed);
        }
    }
    if (stopped && stopped()) return failure(Status::Stopped);
    return readMatrix(outputPath, visible, stopped);
}

Result runGendaymtx(const QString& weaPath, float rotationDegrees, Component component, bool visible,
                    const StopCheck& stopped) {
    return runProgram(gendaymtxProgram(), weaPath, rotationDegrees, component, visible, stopped);
}

Result create(const weather_data& weather, float rotationDegrees, Component component, bool visible,
              const StopCheck& stopped) {
    const QString name = folder_template(QStringLiteral("obrantWeather"));
    if (name.isEmpty()) return failure(Status::NoTemporaryFile);
    QTemporaryDir folder(name);
    if (!folder.isValid()) return failure(Status::NoTemporaryFile);
    const QString weaPath = folder.filePath(QStringLiteral("weather.wea"));
    if (!writeWeaFile(weaPath, weather)) return failure(Status::WeaNotWritten);

    // gendaymtx turns the sky counter-clockwise by its -r degrees; the model's north angle turns
    // true north clockwise from the plan's +y, so the sky turns the other way.
    Result result = runGendaymtx(weaPath, -rotationDegrees, component, visible, stopped);
    if (result.status == Status::Ok && !matchesWeather(result, weather)) {
        return failure(Status::ColumnCountMismatch);
    }
    return result;
}

}  // namespace sky_matrix
