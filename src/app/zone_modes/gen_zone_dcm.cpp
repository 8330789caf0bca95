/*
 * Runs the zone DCM calculation for a project file from the command line and writes the result to
 * a file. The arguments, output path, quality and project are checked in turn, so bad input ends
 * the run before the long computation. The calculation is a task on the global thread pool, while
 * the calling thread waits in a local event loop that also lets a timer print progress. Progress
 * passes between the threads through a mutex-guarded record, and an error sets a flag that is read
 * once the loop has ended.
 */
#include <QEventLoop>
#include <QLocale>
#include <QMetaObject>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

#include "NFileCheck.h"
#include "NSaveFile.h"
#include "evaluation_task.h"
#include "input_parser.h"
#include "mode_output.h"
#include "point_evaluations.h"
#include "project_file.h"
#include "scene.h"
#include "task_receivers.h"
#include "zone_dcm_file.h"
#include "zone_modes.h"

namespace zone_modes {

// No tokens at all counts as asking for help. Only tokens before "--" are searched, so -- -h is
// not help and goes on to argumentProblem, which refuses it.
bool helpWanted(const InputParser& parser) {
    const QStringList& tokens = parser.tokens();
    const qsizetype end = tokens.indexOf(QStringLiteral("--"));
    const QStringList options = end < 0 ? tokens : tokens.mid(0, end);
    return tokens.isEmpty() || options.contains(QStringLiteral("-h")) ||
           options.contains(QStringLiteral("--help"));
}

// Prints the banner even when the arguments are refused afterwards. True means the help was
// printed and the caller should stop with success; as this runs before the option check, -h wins
// over a mistake beside it.
bool bannerAndHelp(QTextStream& out, const QString& mode, const InputParser& parser,
                   const QStringList& help) {
    out << "Skorbel Solmere - " << mode << Qt::endl;
    if (!helpWanted(parser)) return false;
    for (const QString& line : help) out << line << Qt::endl;
    return true;
}

// Returns the first problem found, or an empty string when the tokens fit the specs. With
// genZoneDcmOptions(), -q 50 -x takes 50 as the value of -q and then gives: unknown option "-x".
QString argumentProblem(const QStringList& tokens, const std::vector<OptionSpec>& options) {
    const auto find = [&options](const QString& token) -> const OptionSpec* {
        for (const OptionSpec& o : options)
            if (token == QLatin1String(o.name)) return &o;
        return nullptr;
    };
    const auto quoted = [](const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); };
    QStringList seen;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString& token = tokens.at(i);
        if (token == QLatin1String("--")) {
            // A lone "--" at the end is accepted; a token after it is refused, since no positional
            // arguments are taken.
            if (i + 1 < tokens.size())
                return QStringLiteral("unexpected argument %1").arg(quoted(tokens.at(i + 1)));
            break;
        }
        const OptionSpec* option = find(token);
        if (!option) {
            return (token.startsWith(QLatin1Char('-')) ? QStringLiteral("unknown option %1")
                                                       : QStringLiteral("unexpected argument %1"))
                .arg(quoted(token));
        }
        // InputParser::optionValue reads only the first match, so a second -o would otherwise be
        // ignored without a word.
        if (seen.contains(token)) return QStringLiteral("repeated option %1").arg(quoted(token));
        seen.append(token);
        for (int v = 0; v < option->values; ++v) {
            // A known option name does not count as a value: -i -o out reports a missing value for
            // -i. Other tokens with a dash pass, so -q -5 gets as far as the range check.
            if (i + 1 >= tokens.size() || find(tokens.at(i + 1)) || tokens.at(i + 1) == QLatin1String("--"))
                return QStringLiteral("missing value for %1").arg(quoted(token));
            ++i;
        }
    }
    // Checked after the whole list is read, so the two options may come in either order.
    for (const OptionSpec& o : options) {
        if (o.needs && seen.contains(QLatin1String(o.name)) && !seen.contains(QLatin1String(o.needs)))
            return QStringLiteral("%1 only goes with %2")
                .arg(quoted(QLatin1String(o.name)), quoted(QLatin1String(o.needs)));
    }
    return {};
}

// Returns true when the arguments are accepted, so callers stop on false. The problem text starts
// in lower case and gets its capital here.
bool refuseUnknownOptions(const InputParser& parser, const QString& mode,
                          const std::vector<OptionSpec>& options, QTextStream& out) {
    const QString problem = argumentProblem(parser.tokens(), options);
    if (problem.isEmpty()) return true;
    out << "Error: " << problem.at(0).toUpper() << problem.mid(1) << ". obrant " << mode
        << " -h lists the options." << Qt::endl;
    return false;
}

// The number says how many value tokens follow the option. A new option needs an entry here as
// well as a help line, or argumentProblem refuses it.
const std::vector<OptionSpec>& genZoneDcmOptions() {
    static const std::vector<OptionSpec> options = {{"-h", 0}, {"--help", 0}, {"-spc", 0},
                                                    {"-q", 1}, {"-i", 1},     {"-o", 1}};
    return options;
}

QStringList genZoneDcmHelp() {
    return {QStringLiteral("Generates a DCM file for zones in a scene."),
            QStringLiteral("Options:"),
            QStringLiteral("  ") + QLatin1String(helpOptionHelp),
            QStringLiteral("  -spc: Use patch centers for direct sun, default false."),
            QStringLiteral("        An approximation: hours err by up to 100 %, years by tens of percent."),
            QStringLiteral("  -q: Quality [0, 100], default 30."),
            QStringLiteral("  -i: Obrant file path"),
            QStringLiteral("  -o: Output file path")};
}

// Parses in the C locale, so the decimal separator is a point whatever the user's settings. value
// is written only on success, and success can mean infinity or NaN, so callers have to check the
// range.
bool parseNumber(const QString& text, double& value) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    const double v = QLocale::c().toDouble(trimmed, &ok);
    if (ok) {
        value = v;
        return true;
    }
    // A well-formed number too large for a double: infinite, which the range checks refuse.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    // For example, 1e999 fails the conversion but matches the pattern and comes back as HUGE_VAL,
    // while abc does not match and returns false.
    if (!number.match(trimmed).hasMatch()) return false;
    value = trimmed.startsWith(QLatin1Char('-')) ? -HUGE_VAL : HUGE_VAL;
    return true;
}

bool qualityOption(const InputParser& parser, QTextStream& out, float& quality) {
    if (!parser.optionExists(QStringLiteral("-q"))) {
        out << "No quality set with -q: Using default 30" << Qt::endl;
        quality = 3.0f;
        return true;
    }
    // The command line counts 0..100, the project 0..10.
    double value = 0.0;
    // NaN passes both range comparisons, so isfinite has to catch it.
    if (!parseNumber(parser.optionValue(QStringLiteral("-q")), value) || !std::isfinite(value) ||
        value < 0.0 || value > 100.0) {
        out << "Error: Could not parse quality, a number in [0, 100]. See -q option." << Qt::endl;
        return false;
    }
    // 45 on the command line becomes 4.5.
    quality = static_cast<float>(value / 10.0);
    return true;
}

// Blocks the caller until the task reports done or error. zones is replaced on success and left
// alone on failure. An empty observer is allowed and simply gets no progress.
bool computeZoneDcm(scene& document, sensor_point_evaluation::SunPositionApproximation sunPositions,
                    QTextStream& out, DcmZoneList& zones, const TaskObserver& observer) {
    using namespace sensor_point_evaluation;
    auto progress = std::make_shared<TaskProgressReceiver>();
    auto result = std::make_shared<TaskResultReceiver<DCMData>>();
    auto* task = new Task<DCMData>(&document, new DCMCalculation(sunPositions));
    task->evaluateSensorPoints = false;
    task->evaluateZones = true;
    task->evaluateWorkplane = false;
    task->hasWorkplaneArea = false;
    task->workplaneArea = zone_sample_gen::WorkplaneArea{};  // the whole plan: -0.5, 0.5, 0.5, -0.5
    task->progressReceiver = progress;
    task->resultReceiver = result;
    if (observer) {
        // Direct connections run the observer on the emitting thread, so it must do its own
        // locking. One signal carries the status and the other the number; -1.0 and the empty
        // string mean no news for the other half.
        QObject::connect(
            progress.get(), &TaskProgressReceiver::evaluationStatus, progress.get(),
            [observer](const QString& status) { observer(status, -1.0); }, Qt::DirectConnection);
        QObject::connect(
            progress.get(), &TaskProgressReceiver::progress, progress.get(),
            [observer](double value) { observer(QString(), value); }, Qt::DirectConnection);
    }

    QEventLoop loop;
    std::atomic<bool> failed{false};
    // The loop belongs to the waiting thread, so a signal from the task's thread is queued. A task
    // that finishes before exec() starts is still noticed, as the quit waits in the event queue.
    QObject::connect(progress.get(), &TaskProgressReceiver::done, &loop, &QEventLoop::quit);
    // Runs on the task's thread: one line, the mark, and a queued quit for the waiting loop.
    QObject::connect(
        progress.get(), &TaskProgressReceiver::error, progress.get(),
        [&out, &failed, &loop](const QString& message) {
            out << "Error: " << message << Qt::endl;
            // Set before the quit is queued, so the flag is in place when exec() returns.
            failed = true;
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    QThreadPool::globalInstance()->start(task);
    loop.exec();

    if (failed) return false;
    zones.clear();
    // A null list is not an error: it gives success with no zones.
    if (result->zones) zones = std::move(*result->zones);
    return true;
}

}  // namespace zone_modes

bool genZoneDcm(int argc, char** argv) {
    // Declared before the stream, so that it is destroyed after it and can still take the stream's
    // last text.
    zone_modes::ModeOutput device;
    QTextStream out(&device);
    const bool ok = genZoneDcm(argc, argv, out);
    out.flush();
    return ok;
}

bool genZoneDcm(int argc, char** argv, QTextStream& out) {
    using namespace sensor_point_evaluation;
    const InputParser parser(argc, argv, true);
    if (zone_modes::bannerAndHelp(out, QStringLiteral("genzonedcm"), parser, zone_modes::genZoneDcmHelp()))
        return true;
    if (!zone_modes::refuseUnknownOptions(parser, QStringLiteral("genzonedcm"),
                                          zone_modes::genZoneDcmOptions(), out))
        return false;

    if (!parser.optionExists(QStringLiteral("-i"))) {
        out << "Error: No vuo scene provided. Please use -i option." << Qt::endl;
        return false;
    }
    const QString projectPath = parser.optionValue(QStringLiteral("-i"));
    if (!parser.optionExists(QStringLiteral("-o"))) {
        out << "Error: No output file location provided. Please use -o option." << Qt::endl;
        return false;
    }
    const QString outputPath = parser.optionValue(QStringLiteral("-o"));
    // The computation takes minutes: an output that cannot be written is refused before it, and the
    // project is never replaced by its own zone file.
    if (NFileCheck::sameFile(outputPath, projectPath)) {
        out << "Error: Could not write zone dcm file " << outputPath
            << ": it is the project file given with -i" << Qt::endl;
        return false;
    }
    if (const QString why = NSaveFile::check(outputPath); !why.isEmpty()) {
        out << "Error: Could not write zone dcm file " << outputPath << ": " << why << Qt::endl;
        return false;
    }

    float quality = 3.0f;
    if (!zone_modes::qualityOption(parser, out, quality)) return false;
    const SunPositionApproximation sunPositions = parser.optionExists(QStringLiteral("-spc"))
                                                      ? SunPositionApproximation::patchCentres
                                                      : SunPositionApproximation::none;

    auto document = std::make_unique<scene>();
    // The coefficients need no weather: the project's weather file is not read. The reader's
    // reason begins with the file's name.
    QString reason;
    if (projectPath.isEmpty() ||
        !project_file::read(projectPath, document.get(), &reason, project_file::weather_file::keep_path)) {
        out << "Error: Could not load vuo scene " << (reason.isEmpty() ? projectPath : reason) << Qt::endl;
        return false;
    }
    // Set after the read, so that the command line decides and not the project; without -q this is
    // 3.0.
    document->render.quality = quality;

    // The computation runs for minutes: a line every two seconds says where it is. The task
    // reports on its own thread; the lines are written here, on the waiting thread.
    struct Reported {
        std::mutex mutex;
        QString status;
        double progress = 0.0;
    };
    // Shared ownership keeps the record alive for as long as a copy of the observer or the timer's
    // lambda holds it.
    const auto reported = std::make_shared<Reported>();
    const zone_modes::TaskObserver observer = [reported](const QString& status, double value) {
        const std::lock_guard<std::mutex> lock(reported->mutex);
        // An empty status or a negative value is skipped, so a report of one leaves the last known
        // state of the other in place.
        if (!status.isEmpty()) reported->status = status;
        if (value >= 0.0) reported->progress = value;
    };
    QTimer ticker;
    ticker.setInterval(zone_modes::progressLineInterval);
    // Fires while computeZoneDcm() runs its event loop on this thread. The clamp keeps the figure
    // within 0 to 100 and the cast cuts the decimals, so 0.256 prints as 25 %.
    QObject::connect(&ticker, &QTimer::timeout, [&out, reported] {
        const std::lock_guard<std::mutex> lock(reported->mutex);
        out << (reported->status.isEmpty() ? QStringLiteral("Working") : reported->status) << ": "
            << static_cast<int>(std::clamp(reported->progress, 0.0, 1.0) * 100.0) << " %" << Qt::endl;
    });
    ticker.start();

    DcmZoneList zones;
    const bool computed = zone_modes::computeZoneDcm(*document, sunPositions, out, zones, observer);
    ticker.stop();
    // The reason was already printed by the error handler in computeZoneDcm(); this line adds the
    // outcome.
    if (!computed) {
        out << "Aborting due to error in DCM calculation." << Qt::endl;
        return false;
    }
    // A project without zones still gets a valid file: a reader then finds an empty zone list.
    if (zones.empty()) out << "Warning: No zones in vuo scene." << Qt::endl;
    QString why;
    if (!writeZoneDcmFile(outputPath, zones, &why)) {
        out << "Error: Could not write zone dcm file " << outputPath
            << (why.isEmpty() ? QString() : ": " + why) << Qt::endl;
        return false;
    }
    document->reset();
    out << "Done! Zone dcm file saved to " << outputPath << Qt::endl;
    return true;
}
