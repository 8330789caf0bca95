#include "command_modes.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "NFileCheck.h"
#include "NSaveFile.h"
#include "camera.h"
#include "diagnostics.h"
#include "io/imported_model.h"
#include "io/model_import.h"
#include "io/model_statistics.h"
#include "io/obj_mesh.h"
#include "io/temporary_folder.h"
#include "project_file.h"
#include "scene.h"

QString round_trip_change(const QString& path, const scene& loaded, const scene& reloaded) {
    QString what;
    if (loaded.step_flags() != reloaded.step_flags())
        what = QStringLiteral("its design steps were 0x%1 and read back as 0x%2")
                   .arg(loaded.step_flags(), 0, 16)
                   .arg(reloaded.step_flags(), 0, 16);
    else if (!approx_equal(loaded.visible_width, reloaded.visible_width))
        what = QStringLiteral("the plan's visible width was %1 m and read back as %2 m")
                   .arg(double(loaded.visible_width))
                   .arg(double(reloaded.visible_width));
    else if (!approx_equal(loaded.visible_height, reloaded.visible_height))
        what = QStringLiteral("the plan's visible height was %1 m and read back as %2 m")
                   .arg(double(loaded.visible_height))
                   .arg(double(reloaded.visible_height));
    if (what.isEmpty()) return {};
    return QStringLiteral("State changed on save/load: %1: %2.").arg(QDir::toNativeSeparators(path), what);
}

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
    QString why;
    const QString name = temporary_template(QStringLiteral("obrant-testloadsave-XXXXXX"), &why);
    if (name.isEmpty()) {
        qCritical().noquote() << "Could not save file:" << why;
        return 1;
    }
    QTemporaryDir folder(name);
    if (!folder.isValid()) {
        qCritical().noquote() << "Could not save file:" << folder.errorString();
        return 1;
    }
    const QString copy = folder.filePath(QStringLiteral("tmp.vuo"));
    if (!project_file::write(copy, first.get(), &why)) {
        qCritical().noquote() << "Could not save file:" << copy + (why.isEmpty() ? QString() : ": " + why);
        return 1;
    }
    auto second = std::make_unique<scene>();
    if (!project_file::read(copy, second.get(), &reason, project_file::weather_file::keep_path)) {
        qCritical().noquote() << "Could not load file (2):" << (reason.isEmpty() ? copy : reason);
        return 1;
    }
    if (const QString change = round_trip_change(path, *first, *second); !change.isEmpty()) {
        qCritical().noquote() << change;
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

// Blanks would split a reference in an OBJ or MTL line, and a line break would end it: they become
// underscores.
QString without_blanks(QString name) {
    for (QChar& c : name)
        if (c.isSpace() || c.category() == QChar::Other_Control) c = QLatin1Char('_');
    return name;
}

// The longest file name, in bytes, of the file systems the program writes to.
constexpr qsizetype longest_name = 255;

// name, cut at its end (whole characters) to at most `bytes` bytes of UTF-8.
QString cut_to_bytes(QString name, qsizetype bytes) {
    while (!name.isEmpty() && name.toUtf8().size() > bytes)
        name.chop(name.size() > 1 && name.back().isLowSurrogate() ? 2 : 1);
    return name;
}

// The last part of a reference, with either separator ending a folder name (MTL files written on
// Windows use backslashes).
QString last_part(const QString& reference) {
    const qsizetype cut =
        std::max(reference.lastIndexOf(QLatin1Char('/')), reference.lastIndexOf(QLatin1Char('\\')));
    return reference.mid(cut + 1);
}

bool readable_file(const QString& path) {
    return NFileCheck::isRegularFile(path) && QFileInfo(path).isReadable();
}

// The statements of a material file that name a picture: every map_ statement but the
// anti-aliasing switch, and the older names of the bump, displacement, decal, reflection and
// normal maps.
bool names_picture(const QByteArray& key) {
    if (key.startsWith("map_")) return key != "map_aat";
    return key == "bump" || key == "disp" || key == "decal" || key == "refl" || key == "norm";
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// Where the picture's file name lies in a material statement (the line without its line end),
// after the statement's key and options, as the OBJ reader takes it: its start and length, a
// length of 0 when the line is no picture statement or names none.
std::pair<qsizetype, qsizetype> picture_reference(const QByteArray& line) {
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n && is_blank(line[i])) ++i;
    qsizetype k = i;
    while (k < n && !is_blank(line[k])) ++k;
    if (!names_picture(line.mid(i, k - i).toLower())) return {0, 0};
    const std::string_view values(line.constData() + k, static_cast<std::size_t>(n - k));
    const std::string_view name = mtl_picture_name(values);
    return {static_cast<qsizetype>(name.data() - line.constData()), static_cast<qsizetype>(name.size())};
}

// The files an import writes beside its OBJ: the material files the OBJ names and the pictures
// those name, under the output's name (the first material file "<output>.mtl", the pictures
// "<output>_<picture>"), each name unique in the import, none leaving the output's folder.
class companion_files {
public:
    explicit companion_files(const QFileInfo& target)
        : folder_(target.absoluteDir()),
          stem_(without_blanks(target.completeBaseName())),
          output_name_(target.fileName()) {
        taken_.insert(output_name_.toLower());
    }

    // The material file that `named` (an mtllib line's file name, as the OBJ at obj_source states it)
    // stands for, written beside the output, rewritten to name the copies of its pictures: the
    // copy's name, or empty when the file is not there (with a remark) or could not be written
    // (with failure set).
    QString material_file(const QString& named, const QString& obj_source, QString& failure) {
        const QString source = find_material_file(named, QFileInfo(obj_source).absolutePath());
        if (source.isEmpty()) {
            qWarning().noquote() << QStringLiteral("Could not find the material file '%1' that '%2' names")
                                        .arg(named, QDir::toNativeSeparators(obj_source));
            return {};
        }
        const QString key = QFileInfo(source).canonicalFilePath();
        if (const auto it = copies_.find(key); it != copies_.end()) return it->second;
        QString name;
        if (materials_.empty()) {
            // The first keeps the name the OBJ's materials have always had: an output named like
            // it would name itself as its material file.
            name = stem_ + QStringLiteral(".mtl");
            if (name == output_name_) {
                failure = QStringLiteral("Could not write '%1': its material file would have its own name")
                              .arg(QDir::toNativeSeparators(folder_.filePath(name)));
                return {};
            }
            taken_.insert(name.toLower());
        } else {
            name = unique(stem_ + QStringLiteral(".mtl"));
        }
        copies_.emplace(key, name);
        materials_.push_back(std::make_unique<NSaveFile>(folder_.filePath(name)));
        NSaveFile& out = *materials_.back();
        if (!out.open()) {
            failure = write_failure(out);
            return {};
        }
        failure = copy_material_file(source, obj_source, out);
        if (failure.isEmpty() && !out.finish()) failure = write_failure(out);
        return failure.isEmpty() ? name : QString();
    }

    // Puts the material files in place, each whole; the pictures are in place already. False (with
    // failure set) when one could not be.
    bool commit(QString& failure) {
        for (const auto& file : materials_)
            if (!file->commit()) {
                failure = write_failure(*file);
                return false;
            }
        return true;
    }
    void cancel() {
        for (const auto& file : materials_) file->cancel();
    }

private:
    // As the OBJ reader looks for it: the name as it stands (from the OBJ's folder), then by its
    // last part beside the OBJ.
    static QString find_material_file(const QString& named, const QString& obj_folder) {
        const QString as_named =
            QDir::cleanPath(QDir::isAbsolutePath(named) ? named : obj_folder + '/' + named);
        if (readable_file(as_named)) return as_named;
        const QString beside = QDir::cleanPath(obj_folder + '/' + QFileInfo(named).fileName());
        return readable_file(beside) ? beside : QString();
    }

    // A picture as the material file names it: the name as it stands (from the material file's
    // folder, also with backslashes as separators), then by its last part beside the material
    // file, beside the OBJ, in the OBJ's "model" folder and among the program's pictures.
    static QString find_picture(const QString& named, const QString& mtl_source, const QString& obj_source) {
        const QString mtl_folder = QFileInfo(mtl_source).absolutePath();
        const QString obj_folder = QFileInfo(obj_source).absolutePath();
        QString slashes = named;
        slashes.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString name = last_part(named);
        const auto from_mtl = [&](const QString& path) {
            return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : mtl_folder + '/' + path);
        };
        const QString candidates[] = {from_mtl(named),
                                      from_mtl(slashes),
                                      mtl_folder + '/' + name,
                                      obj_folder + '/' + name,
                                      obj_folder + QStringLiteral("/model/") + name,
                                      program_folder() + QStringLiteral("/tex/") + name};
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return {};
        for (const QString& c : candidates)
            if (readable_file(c)) return QDir::cleanPath(c);
        return {};
    }

    // wanted, or with _2, _3, ... before its suffix when the import has a file of that name (the
    // name before the suffix cut where the number would make it too long).
    QString unique(const QString& wanted) {
        QString name = wanted;
        const qsizetype dot = wanted.lastIndexOf(QLatin1Char('.'));
        const QString base = dot > 0 ? wanted.left(dot) : wanted;
        const QString suffix = dot > 0 ? wanted.mid(dot) : QString();
        for (int n = 2; taken_.count(name.toLower()) != 0; ++n) {
            const QString tail = QLatin1Char('_') + QString::number(n) + suffix;
            name = cut_to_bytes(base, longest_name - tail.toUtf8().size()) + tail;
        }
        taken_.insert(name.toLower());
        return name;
    }

    // The copy of a picture beside the output, put in place at once (each whole, through the
    // writer): its name, or empty when it is not there (with a remark) or could not be written
    // (with failure set).
    QString picture(const QString& named, const QString& mtl_source, const QString& obj_source,
                    QString& failure) {
        const QString source = find_picture(named, mtl_source, obj_source);
        if (source.isEmpty()) {
            qWarning().noquote() << QStringLiteral("Could not find the picture '%1' that '%2' names")
                                        .arg(named, QDir::toNativeSeparators(mtl_source));
            return {};
        }
        const QString key = QFileInfo(source).canonicalFilePath();
        if (const auto it = copies_.find(key); it != copies_.end()) return it->second;
        // The output's name goes first, cut where the whole would be too long for a file name
        // (with room for a number that makes it unique); the picture's own name stays whole.
        const QString own = without_blanks(last_part(source));
        const QString stem = cut_to_bytes(stem_, longest_name - own.toUtf8().size() - 5);
        const QString name = unique(stem.isEmpty() ? own : stem + QLatin1Char('_') + own);
        copies_.emplace(key, name);
        NSaveFile out(folder_.filePath(name));
        if (!out.open()) {
            failure = write_failure(out);
            return {};
        }
        failure = copy_into(source, out);
        if (failure.isEmpty() && !out.commit()) failure = write_failure(out);
        return failure.isEmpty() ? name : QString();
    }

    // Copies a material file line by line, each picture statement naming the picture's copy; a
    // picture that is not there keeps its statement as it was. An empty text, or why not.
    QString copy_material_file(const QString& source, const QString& obj_source, NSaveFile& out) {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return QStringLiteral("Could not read '%1': %2")
                .arg(QDir::toNativeSeparators(source), in.errorString());
        while (!in.atEnd()) {
            QByteArray line = in.readLine();
            if (line.isEmpty() && in.error() != QFileDevice::NoError)
                return QStringLiteral("Could not read '%1': %2")
                    .arg(QDir::toNativeSeparators(source), in.errorString());
            qsizetype body = line.size();
            while (body > 0 && (line[body - 1] == '\n' || line[body - 1] == '\r')) --body;
            const auto [from, size] = picture_reference(line.left(body));
            if (size > 0) {
                const QString named = QString::fromUtf8(line.mid(from, size));
                QString failure;
                const QString copy = picture(named, source, obj_source, failure);
                if (!failure.isEmpty()) return failure;
                if (!copy.isEmpty()) line.replace(from, size, copy.toUtf8());
            }
            if (!out.write(line)) return write_failure(out);
        }
        return {};
    }

    QDir folder_;
    QString stem_;
    QString output_name_;
    std::set<QString> taken_;                            // the import's file names, in lower case
    std::map<QString, QString> copies_;                  // each source file's copy
    std::vector<std::unique_ptr<NSaveFile>> materials_;  // finished, until the OBJ is finished too
};

// An imported OBJ goes beside the output with the files it names: a converter's, which lies in
// the job's private folder and goes with the job, or the user's own, whose references would not
// lead from the output's folder. Each mtllib line names the copy of its material file (see
// companion_files); the pictures are put in place as they are copied, then the material files,
// then the OBJ, each written whole before it replaces its older one, so that a failed run leaves
// the earlier OBJ and material files as they were and the OBJ never names one that is not there.
// A line naming a file that is not there is copied as it is, with a remark.
// The OBJ is copied in large blocks: only the first characters of each line are looked at, and
// only an mtllib line is gathered whole, so the time is linear in the file's size and a line
// costs no allocation. An empty text, or why not.
QString place_model(const QString& model, const QString& output, bool converted) {
    const QString shown = converted ? QStringLiteral("the converted file '%1'") : QStringLiteral("'%1'");
    QFile in(model);
    if (!NFileCheck::isRegularFile(model) || !in.open(QIODevice::ReadOnly))
        return QStringLiteral("Could not read ") + shown.arg(QDir::toNativeSeparators(model));
    // A link to a regular file writes the file it names: the companions go beside that file.
    const QFileInfo named_output(output);
    const QFileInfo target(
        named_output.isSymLink() && named_output.isFile() ? named_output.canonicalFilePath() : output);
    companion_files companions(target);
    NSaveFile out(output);
    if (!out.open()) return write_failure(out);
    QString failure;

    static constexpr std::string_view key = "mtllib ";
    // An mtllib line longer than this is no reference an exporter writes: it is copied as it is.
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
        // pending holds the line without its line end ("\n"; a "\r" before it stays).
        const bool crlf = !pending.empty() && pending.back() == '\r';
        const QString named = QString::fromUtf8(pending.data() + key.size(),
                                                static_cast<qsizetype>(pending.size() - key.size()))
                                  .trimmed();
        if (named.isEmpty()) return true;
        const QString copy = companions.material_file(named, model, failure);
        if (!failure.isEmpty()) return false;
        if (!copy.isEmpty()) {
            pending = "mtllib ";
            pending += copy.toUtf8().toStdString();
            if (crlf) pending += '\r';
        }
        return true;
    };
    const auto give_up = [&] {
        out.cancel();
        companions.cancel();
        return failure;
    };

    std::vector<char> block(1 << 20);
    for (;;) {
        const qint64 got = in.read(block.data(), static_cast<qint64>(block.size()));
        if (got < 0) {
            failure = QStringLiteral("Could not read ") + shown.arg(QDir::toNativeSeparators(model)) +
                      QStringLiteral(": ") + in.errorString();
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
    if (!companions.commit(failure)) return give_up();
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
    if (!read)
        return model.read_problem().isEmpty()
                   ? tr("The file is not an OBJ model.")
                   : tr("The file cannot be read as an OBJ model: %1").arg(model.read_problem());
    if (model.vertices.empty()) return tr("The file holds no vertices.");
    if (model.vertex_indices.empty()) return tr("The file holds no faces.");
    return QString();
}

namespace {

// The window's check of a model: false (with the reason on the error output) when it would refuse it.
// With a mesh, the model is taken from the file as read into it.
bool usable_obj(const QString& shown_name, const QString& obj_path, bool converted,
                const obj_mesh* mesh = nullptr, bool mesh_read = false) {
    imported_model model;
    const bool read = mesh ? model.import_obj(obj_path, *mesh, mesh_read) : model.import_obj(obj_path);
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
    // Asked before the path is taken: taking it resets the job.
    const bool from_converter = job.status() != model_import::obj_file;
    const QString converted = job.take_path();
    if (!QFileInfo(converted).isReadable()) {
        qCritical().noquote() << "Could not read converted file:" << converted;
        return 1;
    }
    if (!usable_obj(input, converted, from_converter)) return 1;
    const QString failure = place_model(converted, output, from_converter);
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
    // What the path is instead of a readable file (a folder, a FIFO, ...); the reason begins with it.
    QString why;
    if (!NFileCheck::isRegularFile(input, &why) || !source.isReadable()) {
        if (why.isEmpty())
            why = QStringLiteral("%1: the file cannot be read").arg(QDir::toNativeSeparators(input));
        qCritical().noquote() << "Could not read input file:" << why;
        return 1;
    }
    if (!importable_model_file(input)) {
        qCritical().noquote()
            << QStringLiteral("Could not import \"%1\": %2").arg(input, unimportable_model_reason());
        return 1;
    }
    const stop_signals stop;
    return import_into(input, output);
}

int dumpjson_mode(const QString& obj_path, const QString& output) {
    // Read once: what the reading says (a missing material library) is said once. The counts do
    // not depend on the generated texture coordinates.
    obj_mesh mesh;
    const bool read = mesh.read(obj_path, true);
    if (!usable_obj(obj_path, obj_path, false, &mesh, read)) return 1;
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

// Whether the output names the input file itself (by any name: another spelling, a link, a hard
// link), which the mode would replace.
bool output_is_input(const QString& input, const QString& output) {
    const bool same = NFileCheck::sameFile(input, output);
    if (same)
        qCritical().noquote() << QStringLiteral("Could not write '%1': it is the model given as input")
                                     .arg(QDir::toNativeSeparators(output));
    return same;
}
}  // namespace

int run_command_mode(const QString& mode, const QStringList& paths) {
    if (mode == QLatin1String("-testloadsave") && paths.size() == 1) return testloadsave_mode(paths.at(0));
    if (mode == QLatin1String("-import") && paths.size() == 2) {
        if (output_is_input(paths.at(0), paths.at(1)) || !output_writable(paths.at(1))) return 1;
        return import_mode(paths.at(0), paths.at(1));
    }
    if (mode == QLatin1String("-dumpjson") && paths.size() == 2) {
        if (output_is_input(paths.at(0), paths.at(1)) || !output_writable(paths.at(1))) return 1;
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
