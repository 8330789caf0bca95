#include "io/model_import.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>

#include "diagnostics.h"
#include "io/import_args.h"
#include "io/temporary_folder.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("model_import", text);
}

// Windows builds name the converters with ".exe"; here they carry the plain name.
QString executable(const char* name) {
    return QString::fromLatin1(name);
}

QString temporary_obj_name() {
    return QStringLiteral("obrantTmp") +
           QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmsszzz")) +
           QStringLiteral(".obj");
}

void remove_logged(const QString& path) {
    if (!QFile::remove(path)) qCritical().noquote() << "Could not remove temporary import file: " + path;
}

const volatile std::sig_atomic_t* stop_flag = nullptr;

std::function<void(const QString&, int)>& progress_hook() {
    static std::function<void(const QString&, int)> hook;
    return hook;
}

// A converter's progress is told once it has run this long.
constexpr std::chrono::seconds progress_after(3);

// The lines of the IFC kit's progress meter: never remarks.
bool progress_line(const QByteArray& line) {
    return line.startsWith("Progress: ") || line.startsWith("Meter Limit: ") || line.startsWith("------- ");
}

// What a converter may say on its error output, at most.
constexpr qsizetype max_said = 64 * 1024;

// The converter's lines as the user reads them: its warnings without their prefix, at most a
// screenful.
QString said_lines(const QByteArray& bytes) {
    QStringList lines;
    for (const QString& raw : QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("Warning: "))) line = line.mid(9);
        if (line.isEmpty()) continue;
        if (line.size() > 400) line = line.left(400) + QStringLiteral("...");
        if (lines.size() == 25) {
            lines << QStringLiteral("...");
            break;
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

QString sketchup_converter_name() {
    return executable("Obrant_geometry_sketchup");
}
QString dwg_converter_name() {
    return executable("Obrant_geometry_dwg");
}
QString ifc_converter_name() {
    return executable("ifcconvert");
}

bool importable_model_file(const QString& path) {
    static const QStringList suffixes = {QStringLiteral("obj"), QStringLiteral("skp"), QStringLiteral("dwg"),
                                         QStringLiteral("dxf"), QStringLiteral("ifc")};
    return suffixes.contains(QFileInfo(path).suffix().toLower());
}

QString unimportable_model_reason() {
    // Translated where the window's texts are.
    return QCoreApplication::translate("main_frame",
                                       "Only OBJ, SketchUp, DWG, DXF and IFC files can be imported.");
}

void set_converter_stop_flag(const volatile std::sig_atomic_t* flag) {
    stop_flag = flag;
}

bool converter_stop_requested() {
    return stop_flag && *stop_flag;
}

void set_converter_progress(std::function<void(const QString&, int)> hook) {
    progress_hook() = std::move(hook);
}

model_import::model_import(const QString& path, bool show_messages, QString* remarks) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : name.mid(dot + 1).toLower();

    if (suffix == QLatin1String("obj")) {
        status_ = obj_file;
        path_ = path;
        return;
    }
    const bool sketchup = suffix == QLatin1String("skp");
    const bool dwg = suffix == QLatin1String("dwg") || suffix == QLatin1String("dxf");
    const bool ifc = suffix == QLatin1String("ifc");
    if (!sketchup && !dwg && !ifc) return;  // not a model file: the caller says so

    // A private folder, so that no other user can plant or read the converted files. Without one
    // the window is told, as of any other failed import.
    const auto no_folder = [&](const QString& why) {
        qCritical().noquote() << "Could not create a temporary folder for the import:" << why;
        if (show_messages)
            show_user_message(
                message_kind::critical, import_failure_title(),
                tr("Could not import \"%1\": no temporary folder for its converted model could be made: %2.")
                    .arg(QDir::toNativeSeparators(path), why));
    };
    QString why;
    const QString folder_name = temporary_template(QStringLiteral("obrantImport-XXXXXX"), &why);
    if (folder_name.isEmpty()) {
        no_folder(why);
        return;
    }
    folder_ = std::make_unique<QTemporaryDir>(folder_name);
    if (!folder_->isValid()) {
        no_folder(folder_->errorString());
        folder_.reset();
        return;
    }
    const QString output = QDir::cleanPath(QDir(folder_->path()).absoluteFilePath(temporary_obj_name()));

    bool ok = false;
    int converted = failed;
    if (sketchup) {
        ok = run_converter(sketchup_converter_name(), marker_converter_arguments(path, output), show_messages,
                           path, remarks);
        converted = from_sketchup;
    } else if (dwg) {
        ok = run_converter(dwg_converter_name(), marker_converter_arguments(path, output), show_messages,
                           path, remarks);
        converted = from_dwg;
    } else {
        ok = run_converter(ifc_converter_name(), ifc_converter_arguments(path, output), show_messages, path,
                           remarks);
        converted = from_ifc;
    }
    if (ok) {
        status_ = converted;
        path_ = output;
    } else {
        reset();
    }
}

model_import::~model_import() {
    if (status_ > obj_file && !path_.isEmpty()) {
        const QFileInfo obj(path_);
        if (obj.exists()) remove_logged(path_);
        const QString mtl = obj.dir().filePath(obj.baseName() + QStringLiteral(".mtl"));
        if (QFileInfo::exists(mtl)) remove_logged(mtl);
    }
    // The private folder goes with everything else the converter may have left in it.
}

float model_import::scale_to_metres() const {
    if (status_ == from_dwg) return 0.001f;
    if (status_ == from_ifc) return obj_states_metres(path_) ? 1.0f : 0.001f;
    return 1.0f;
}

QString model_import::take_path() {
    QString out = path_;
    reset();
    return out;
}

void model_import::reset() {
    status_ = failed;
    path_.clear();
}

QStringList marker_converter_arguments(const QString& input, const QString& output) {
    return {QString::fromLatin1(converter_marker), input, output};
}

QStringList ifc_converter_arguments(const QString& input, const QString& output) {
    ImportArgs args;
    args.setString(11, input.toUtf8());
    args.setString(12, output.toUtf8());
    QStringList out;
    for (const QByteArray& a : args.encode()) out << QString::fromLatin1(a);
    return out;
}

bool run_marker_converter(const QString& program, const QString& input, const QString& output,
                          bool show_messages) {
    return run_converter(program, marker_converter_arguments(input, output), show_messages, input);
}

bool run_ifc_converter(const QString& program, const QString& input, const QString& output,
                       bool show_messages) {
    return run_converter(program, ifc_converter_arguments(input, output), show_messages, input);
}

namespace {
std::function<bool()>& wait_hook() {
    static std::function<bool()> hook;
    return hook;
}
}  // namespace

void set_converter_wait_hook(std::function<bool()> hook) {
    wait_hook() = std::move(hook);
}

QString import_failure_title() {
    return tr("Import failed");
}

bool run_converter(const QString& program, const QStringList& arguments, bool show_messages,
                   const QString& input, QString* remarks) {
    const QString path = QFileInfo(QDir(program_folder()).absoluteFilePath(program)).absoluteFilePath();
    // The user is told the converter's name; where the program keeps it is no business of theirs.
    const QString name = QFileInfo(path).fileName();
    const QString model =
        input.isEmpty() ? tr("the model") : QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(input));
    const auto fail = [&](const QString& sentence) {
        if (show_messages) show_user_message(message_kind::critical, import_failure_title(), sentence);
        return false;
    };
    if (!QFileInfo(path).isFile()) {
        model_trace("Converter not found: %s", qPrintable(path));
        return fail(tr("Could not import %1: its converter %2 is not installed beside the program.")
                        .arg(model, name));
    }

    const busy_scope busy;  // the GUI thread waits here
    QProcess process;
    // The converter's progress lines are not shown; its error output is, up to a bound, read as
    // it comes so that a talkative converter cannot fill our memory while we wait.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setReadChannel(QProcess::StandardError);
    process.start(path, arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(-1)) {
        // A program that never ran has produced nothing; do not take its (zero) code for success.
        model_trace("Converter did not start: %s: %s", qPrintable(path), qPrintable(process.errorString()));
        return fail(tr("Could not import %1: its converter %2 could not be started.").arg(model, name));
    }
    process.closeWriteChannel();
    const auto started = std::chrono::steady_clock::now();
    QByteArray said, pending;
    QString step;
    int told = -100;
    // Line by line: the progress meter's lines go to the progress hook, the rest (up to the
    // bound) are what the converter says.
    const auto line = [&](const QByteArray& raw) {
        const QByteArray l = raw.trimmed();
        if (!progress_line(l)) {
            if (said.size() < max_said) said += (raw + '\n').left(max_said - said.size());
            return;
        }
        if (l.startsWith("------- Started ")) {
            step = QString::fromUtf8(l.mid(16));
            told = -100;
        }
        if (!l.startsWith("Progress: ") || !l.endsWith('%') || !progress_hook() ||
            std::chrono::steady_clock::now() - started < progress_after)
            return;
        const int percent = static_cast<int>(l.mid(10).chopped(1).toDouble());
        if (percent / 10 == told / 10) return;
        told = percent;
        progress_hook()(step, percent);
    };
    const auto take = [&](bool last) {
        pending += process.readAllStandardError();
        qsizetype at = 0;
        for (qsizetype nl; (nl = pending.indexOf('\n', at)) >= 0; at = nl + 1) line(pending.mid(at, nl - at));
        pending.remove(0, at);
        if (last && !pending.isEmpty()) line(pending);
        if (last) pending.clear();
        // A line without end that runs on is no progress line: it counts as said.
        if (pending.size() > max_said) {
            line(pending);
            pending.clear();
        }
    };
    bool stopped = false;
    while (!process.waitForFinished(100)) {
        if (process.state() == QProcess::NotRunning) break;
        if (converter_stop_requested()) {
            // The converter goes with the program: it is not left to run on by itself.
            process.terminate();
            if (!process.waitForFinished(2000)) {
                process.kill();
                process.waitForFinished(-1);
            }
            stopped = true;
            break;
        }
        take(false);
        if (wait_hook() && !wait_hook()()) {
            // Stopped by the user: nothing to tell, no half-written model to read.
            process.kill();
            process.waitForFinished(-1);
            stopped = true;
            break;
        }
    }
    take(true);
    if (stopped) {
        model_trace("Converter stopped: %s", qPrintable(path));
        return false;
    }
    const QString text = said_lines(said);

    const int code = process.exitCode();
    const int status = process.exitStatus() == QProcess::CrashExit ? 1 : 0;
    if (code != 0 || status != 0) {
        // The sentence, the converter's own reason, and with the debug view its exit code and status.
        QString message =
            status != 0 ? tr("Could not import %1: its converter %2 stopped unexpectedly.").arg(model, name)
                        : tr("Could not import %1: its converter %2 could not convert it.").arg(model, name);
        message += QLatin1Char('\n') + (text.isEmpty() ? tr("The converter gave no reason.") : text);
        if (developer_details())
            message += QStringLiteral("\nCode: %1, Exit status: %2").arg(code).arg(status);
        return fail(message);
    }
    if (remarks) {
        *remarks = text;
        return true;
    }
    if (show_messages && !text.isEmpty())
        show_user_message(message_kind::warning, tr("Import"),
                          tr("The model was imported with these remarks:") + QLatin1Char('\n') + text);
    return true;
}

bool obj_states_metres(const QString& obj_path) {
    QFile file(obj_path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // The unit line stands among the first lines of the file, before any geometry.
    for (int i = 0; i < 16 && !file.atEnd(); ++i) {
        const QByteArray line = file.readLine(256).trimmed();
        if (line == "## Units: metres") return true;
        if (line.startsWith("v ") || line.startsWith("f ")) break;
    }
    return false;
}
