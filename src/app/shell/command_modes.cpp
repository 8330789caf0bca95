#include "command_modes.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "NFileCheck.h"
#include "NSaveFile.h"
#include "model/camera.h"
#include "model/diagnostics.h"
#include "model/io/imported_model.h"
#include "model/io/model_import.h"
#include "model/io/model_statistics.h"
#include "model/io/obj_mesh.h"
#include "model/project_file.h"
#include "model/scene.h"

int testloadsave_mode(const QString& path) {
    auto first = std::make_unique<scene>();
    QString reason;
    // The round trip needs no weather: the weather file's path is kept, the file not read.
    // The reader's reason begins with the file's name.
    if (!project_file::read(path, first.get(), &reason, project_file::weather_file::keep_path)) {
        qCritical().noquote() << "Could not load file:" << (reason.isEmpty() ? path : reason);
        return 1;
    }
    // The copy goes to a private folder of its own, never to a shared, predictable path.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        qCritical().noquote() << "Could not save file:" << folder.errorString();
        return 1;
    }
    const QString copy = folder.filePath(QStringLiteral("tmp.vuo"));
    if (!project_file::write(copy, first.get())) {
        qCritical().noquote() << "Could not save file:" << copy;
        return 1;
    }
    auto second = std::make_unique<scene>();
    if (!project_file::read(copy, second.get(), &reason, project_file::weather_file::keep_path)) {
        qCritical().noquote() << "Could not load file (2):" << (reason.isEmpty() ? copy : reason);
        return 1;
    }
    const bool same = first->step_flags() == second->step_flags() &&
                      approx_equal(first->visible_width, second->visible_width) &&
                      approx_equal(first->visible_height, second->visible_height);
    if (!same) {
        qCritical() << "State changed on save/load!";
        return 1;
    }
    return 0;
}

namespace {

// "Could not write '<file>': <reason>", the reason the writer's.
QString write_failure(const NSaveFile& file) {
    return QStringLiteral("Could not write '%1': %2")
        .arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
}

// Copies source into the opened file, whole; an empty text, or why not.
QString copy_into(const QString& source, NSaveFile& out) {
    QFile in(source);
    QString why;
    if (!NFileCheck::isRegularFile(source, &why) || !in.open(QIODevice::ReadOnly)) {
        out.cancel();
        return QStringLiteral("Could not read '%1': %2")
            .arg(QDir::toNativeSeparators(source), why.isEmpty() ? in.errorString() : why);
    }
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            out.cancel();
            return QStringLiteral("Could not read '%1': %2")
                .arg(QDir::toNativeSeparators(source), in.errorString());
        }
        if (n == 0) return {};
        if (!out.write(buffer, n)) return write_failure(out);
    }
}

// Copies source over target in one step: the old target stays whole until the new one is
// complete, and the source (possibly the user's own OBJ file) is left in place. An empty text,
// or why not.
QString replace_file(const QString& source, const QString& target) {
    NSaveFile out(target);
    if (!out.open()) return write_failure(out);
    if (QString failure = copy_into(source, out); !failure.isEmpty()) return failure;
    return out.commit() ? QString() : write_failure(out);
}

// A converter writes its materials beside its OBJ in the job's private folder, which goes with the
// job: the MTL file goes beside the output under the output's name (blanks, which would split the
// reference, become underscores), and the output's mtllib line names it. Both files are written
// whole before either replaces its older one, so that a failed run leaves the earlier pair as it
// was; the MTL file goes in place first, so that the OBJ never names one that is not there.
// Without a material file the OBJ is copied as it is.
// The OBJ is copied in large blocks: only the first characters of each line are looked at, and
// only an mtllib line is gathered whole, so the time is linear in the file's size and a line
// costs no allocation. An empty text, or why not.
QString place_converted(const QString& converted, const QString& output) {
    QFile in(converted);
    if (!NFileCheck::isRegularFile(converted) || !in.open(QIODevice::ReadOnly))
        return QStringLiteral("Could not read the converted file '%1'")
            .arg(QDir::toNativeSeparators(converted));
    const QDir from = QFileInfo(converted).absoluteDir();
    // A link to a regular file writes the file it names: the materials go beside that file.
    const QFileInfo named_output(output);
    const QFileInfo target(
        named_output.isSymLink() && named_output.isFile() ? named_output.canonicalFilePath() : output);
    // The name goes into the OBJ's mtllib line, which ends at a line break and is split at blanks.
    QString mtl_name = target.completeBaseName() + QStringLiteral(".mtl");
    for (QChar& c : mtl_name)
        if (c.isSpace() || c.category() == QChar::Other_Control) c = QLatin1Char('_');
    const QString mtl_path = target.absoluteDir().filePath(mtl_name);
    NSaveFile out(output);
    if (!out.open()) return write_failure(out);
    std::unique_ptr<NSaveFile> mtl;  // the materials, finished, until the OBJ is finished too
    QString failure;

    static constexpr std::string_view key = "mtllib ";
    // An mtllib line longer than this is no reference a converter writes: it is copied as it is.
    constexpr std::size_t longest_reference = 64 * 1024;
    bool ok = true;
    enum class state { line_start, copying, reference } at = state::line_start;
    std::string pending;  // the start of a line that may be an mtllib line, or the whole of one
    pending.reserve(256);
    const auto put = [&](const char* data, std::size_t size) {
        ok = ok && (size == 0 || out.write(data, static_cast<qint64>(size)));
        if (!ok && failure.isEmpty()) failure = write_failure(out);
    };
    const auto reference_line = [&] {
        // pending holds the line without its line end.
        const QString named = QString::fromUtf8(pending.data() + key.size(),
                                                static_cast<qsizetype>(pending.size() - key.size()))
                                  .trimmed();
        const QString source = from.filePath(QFileInfo(named).fileName());
        if (!named.isEmpty() && NFileCheck::isRegularFile(source)) {
            if (!mtl) {
                // The output's own name: the OBJ would name itself as its material file.
                if (QFileInfo(mtl_path).absoluteFilePath() == target.absoluteFilePath()) {
                    failure =
                        QStringLiteral("Could not write '%1': its material file would have its own name")
                            .arg(QDir::toNativeSeparators(output));
                    return false;
                }
                mtl = std::make_unique<NSaveFile>(mtl_path);
                if (!mtl->open()) {
                    failure = write_failure(*mtl);
                    return false;
                }
                failure = copy_into(source, *mtl);
                if (failure.isEmpty() && !mtl->finish()) failure = write_failure(*mtl);
                if (!failure.isEmpty()) return false;
            }
            pending = "mtllib ";
            pending += mtl_name.toUtf8().toStdString();
        }
        return true;
    };
    const auto give_up = [&] {
        out.cancel();
        if (mtl) mtl->cancel();
        return failure;
    };

    std::vector<char> block(1 << 20);
    for (;;) {
        const qint64 got = in.read(block.data(), static_cast<qint64>(block.size()));
        if (got < 0) {
            failure = QStringLiteral("Could not read the converted file '%1': %2")
                          .arg(QDir::toNativeSeparators(converted), in.errorString());
            return give_up();
        }
        if (got == 0) break;
        const char* data = block.data();
        const std::size_t n = static_cast<std::size_t>(got);
        std::size_t i = 0;
        while (i < n && ok) {
            if (at == state::copying) {
                const void* nl = std::memchr(data + i, '\n', n - i);
                const std::size_t end =
                    nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - data) + 1 : n;
                put(data + i, end - i);
                i = end;
                if (nl) at = state::line_start;
            } else if (at == state::line_start) {
                while (i < n && pending.size() < key.size() && data[i] != '\n' &&
                       data[i] == key[pending.size()])
                    pending += data[i++];
                if (pending.size() == key.size()) {
                    at = state::reference;
                } else if (i < n) {  // the line is no mtllib line
                    put(pending.data(), pending.size());
                    pending.clear();
                    at = state::copying;
                }
            } else {
                const void* nl = std::memchr(data + i, '\n', n - i);
                const std::size_t end =
                    nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - data) : n;
                pending.append(data + i, end - i);
                i = end;
                if (pending.size() > longest_reference) {
                    put(pending.data(), pending.size());
                    pending.clear();
                    at = state::copying;
                } else if (nl) {
                    if (!reference_line()) return give_up();
                    pending += '\n';
                    put(pending.data(), pending.size());
                    pending.clear();
                    ++i;
                    at = state::line_start;
                }
            }
        }
        if (!ok) return give_up();
    }
    if (at == state::reference && !reference_line()) return give_up();
    put(pending.data(), pending.size());
    if (!ok) return give_up();
    if (!out.finish()) {
        failure = write_failure(out);
        return give_up();
    }
    if (mtl && !mtl->commit()) {
        failure = write_failure(*mtl);
        return give_up();
    }
    return out.commit() ? QString() : write_failure(out);
}

}  // namespace

QString obj_problem(const QString& obj_path, bool converted, bool read, const imported_model& model) {
    // The main window's texts: one translation serves both.
    const auto tr = [](const char* text) { return QCoreApplication::translate("main_frame", text); };
    const QFileInfo info(obj_path);
    if (!info.exists())
        return converted ? tr("The converter wrote no model.") : tr("The file does not exist.");
    if (!info.isFile() || !info.isReadable()) return tr("The file cannot be read.");
    if (!read) return tr("The file is not an OBJ model.");
    if (model.vertices.empty()) return tr("The file holds no vertices.");
    if (model.vertex_indices.empty()) return tr("The file holds no faces.");
    return QString();
}

namespace {

// The window's check of a model: false (with the reason on the error output) when it would refuse it.
bool usable_obj(const QString& shown_name, const QString& obj_path, bool converted) {
    imported_model model;
    const bool read = model.import_obj(obj_path);
    const QString problem = obj_problem(obj_path, converted, read, model);
    if (problem.isEmpty()) return true;
    qCritical().noquote() << QStringLiteral("Could not import \"%1\": %2").arg(shown_name, problem);
    return false;
}

}  // namespace

namespace {

volatile std::sig_atomic_t stop_signal = 0;

extern "C" void on_stop_signal(int signal) {
    stop_signal = signal;
}

// While an import runs, SIGTERM and SIGINT end its converter and remove its temporary folder
// before the program ends by the same signal; the handlers before are restored after.
class stop_signals {
public:
    stop_signals() {
        stop_signal = 0;
        struct sigaction action {};
        action.sa_handler = &on_stop_signal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, &term_);
        sigaction(SIGINT, &action, &interrupt_);
        set_converter_stop_flag(&stop_signal);
    }
    ~stop_signals() {
        set_converter_stop_flag(nullptr);
        sigaction(SIGTERM, &term_, nullptr);
        sigaction(SIGINT, &interrupt_, nullptr);
        // Ended as the signal asked, now that nothing of the import is left behind.
        if (const int signal = stop_signal; signal != 0) {
            std::signal(signal, SIG_DFL);
            std::raise(signal);
        }
    }
    stop_signals(const stop_signals&) = delete;
    stop_signals& operator=(const stop_signals&) = delete;

private:
    struct sigaction term_ = {};
    struct sigaction interrupt_ = {};
};

int import_into(const QString& input, const QString& output) {
    // A long conversion tells how far it is.
    set_converter_progress([&input](const QString& step, int percent) {
        std::fprintf(stderr, "%s: %s %d%%\n", QDir::toNativeSeparators(input).toLocal8Bit().constData(),
                     step.toLocal8Bit().constData(), percent);
    });
    QString remarks;
    model_import job(input, true, &remarks);
    set_converter_progress(nullptr);
    if (stop_signal != 0) return 1;
    if (!job.succeeded()) {
        qCritical().noquote() << "Could not import model:" << input;
        return 1;
    }
    // The converted file lies in the job's private folder: it must be copied out while the job
    // lives, and the folder then goes with the job.
    const QString converted = job.take_path();
    if (!QFileInfo(converted).isReadable()) {
        qCritical().noquote() << "Could not read converted file:" << converted;
        return 1;
    }
    const bool from_converter = job.status() != model_import::obj_file;
    if (!usable_obj(input, converted, from_converter)) return 1;
    const QString failure =
        from_converter ? place_converted(converted, output) : replace_file(converted, output);
    if (!failure.isEmpty()) {
        // The failure alone: remarks on a model that was not written would only mislead.
        qCritical().noquote() << failure;
        return 1;
    }
    if (!remarks.isEmpty())
        show_user_message(
            message_kind::warning, QCoreApplication::translate("model_import", "Import"),
            QCoreApplication::translate("model_import", "The model was imported with these remarks:") +
                QLatin1Char('\n') + remarks);
    // The result goes to the standard output, where a script looks for it.
    std::printf("Out OBJ: %s\n", qPrintable(output));
    std::fflush(stdout);
    return 0;
}

}  // namespace

int import_mode(const QString& input, const QString& output) {
    const QFileInfo source(input);
    if (!source.exists()) {
        qCritical().noquote() << "Input file does not exist:" << input;
        return 1;
    }
    if (!source.isFile() || !source.isReadable()) {
        qCritical().noquote() << "Could not read input file:" << input;
        return 1;
    }
    const stop_signals stop;
    return import_into(input, output);
}

int dumpjson_mode(const QString& obj_path, const QString& output) {
    if (!usable_obj(obj_path, obj_path, false)) return 1;
    obj_mesh mesh;
    if (!mesh.read(obj_path, false)) {
        qCritical().noquote() << "Could not parse OBJ:" << obj_path;
        return 1;
    }
    const QByteArray json = model_statistics_json(mesh);
    // Written aside and renamed, so that a failed write never leaves a cut-off file behind.
    NSaveFile file(output);
    if (!file.open() || !file.write(json) || !file.commit()) {
        qCritical().noquote() << write_failure(file);
        return 1;
    }
    return 0;
}

namespace {
// Why an output named on the command line could not be written, found before any work: empty
// when it can be.
bool output_writable(const QString& output) {
    const QString why = NSaveFile::check(output);
    if (why.isEmpty()) return true;
    qCritical().noquote()
        << QStringLiteral("Could not write '%1': %2").arg(QDir::toNativeSeparators(output), why);
    return false;
}
}  // namespace

int run_command_mode(const QString& mode, const QStringList& paths) {
    if (mode == QLatin1String("-testloadsave") && paths.size() == 1) return testloadsave_mode(paths.at(0));
    if (mode == QLatin1String("-import") && paths.size() == 2) {
        if (!output_writable(paths.at(1))) return 1;
        return import_mode(paths.at(0), paths.at(1));
    }
    if (mode == QLatin1String("-dumpjson") && paths.size() == 2) {
        if (!output_writable(paths.at(1))) return 1;
        return dumpjson_mode(paths.at(0), paths.at(1));
    }
    // "-render" runs a scene written by the real-time renderer in a process of its own.
    if (mode == QLatin1String("-sanitycheck") || mode == QLatin1String("-render")) {
        qCritical().noquote() << mode << "is not available in this build";
        return 2;
    }
    qCritical().noquote() << "obrant:" << mode << "is no command mode";
    return 2;
}
