#include "start_up.h"

#include <NSettings.h>
#include <NSettingsIO.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QScreen>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "command_modes.h"
#include "config.h"
#include "debug_trace.h"
#include "diagnostics.h"
#include "edit_modes.h"
#include "false_color_map.h"
#include "input_parser.h"
#include "job_stop.h"
#include "languages.h"
#include "location_struct.h"
#include "main_frame.h"
#include "nstylesheets.h"
#include "plan_gl.h"
#include "platform_display.h"
#include "render_session.h"
#include "render_settings.h"
#include "serialize.h"
#include "solmere_version.h"
#include "startup_values.h"
#include "vorn/messages.h"
#include "vuo_application.h"
#include "zone_cbdm.h"
#include "zone_modes.h"

namespace {

QString requested_platform(const QStringList& arguments) {
    const qsizetype at = arguments.lastIndexOf(QStringLiteral("-platform"));
    QString platform =
        at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : qEnvironmentVariable("QT_QPA_PLATFORM");
    // "xcb:option" and "wayland;xcb" name the platform first.
    platform = platform.section(u';', 0, 0).section(u':', 0, 0).trimmed();
    return platform;
}

// Qt goes to a Wayland compositor only when its Wayland platform is installed and the
// compositor's socket is there; otherwise it falls back to X and aborts without one.
bool wayland_usable() {
    const QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (name.isEmpty()) return false;
    const QString socket =
        QDir::isAbsolutePath(name) ? name : QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(name);
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && !QDir::isAbsolutePath(name)) return false;
    if (!QFileInfo::exists(socket)) return false;
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("*wayland*")}, QDir::Files).isEmpty();
}

Q_LOGGING_CATEGORY(renderer_log, "solmere.renderer", QtDebugMsg)
Q_LOGGING_CATEGORY(model_log, "solmere.model", QtDebugMsg)

// The renderer core's errors reach the terminal as they always did: something went wrong that
// the user must learn of. Its warnings, notes and progress are developer traces: they go to a
// logging category that shows only with "-x" (or QT_LOGGING_RULES).
void renderer_message(int level, const char* text, void*) {
    if (!text) return;
    QByteArray line(text);
    while (line.endsWith('\n')) line.chop(1);
    if (level <= VORN_MSG_ERROR) {
        std::fprintf(stderr, "vorn %s: %s\n", level == VORN_MSG_CRITICAL ? "critical" : "error",
                     line.constData());
        return;
    }
    qCDebug(renderer_log).noquote() << level << line;
}

// The model's traces (mesh building, roof fitting, project loading details) likewise.
void model_trace_line(const std::string& text) {
    QByteArray line = QByteArray::fromStdString(text);
    while (line.endsWith('\n')) line.chop(1);
    qCDebug(model_log).noquote() << line;
}

// The signal handler's end of the pipe to the main loop.
int signal_pipe[2] = {-1, -1};

extern "C" void on_termination_signal(int number) {
    const char byte = static_cast<char>(number);
    // Nothing else is safe in a handler; a full pipe already holds a request.
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe[0], &byte, 1);
}

}  // namespace

void end_running_jobs(int code, int grace_ms) {
    render::stop_all_sessions();
    // The jobs report to objects of this thread while they end, so its events keep flowing.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < grace_ms) {
        if (QThreadPool::globalInstance()->waitForDone(10)) return;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (QThreadPool::globalInstance()->waitForDone(0)) return;
    // A job that did not stop in time must not keep the process computing: the windows are gone
    // and the project was saved or given up when the user quit.
    std::fflush(nullptr);
    std::_Exit(code);
}

void quit_on_termination_signals() {
    if (signal_pipe[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_pipe) != 0) return;
    auto* notifier = new QSocketNotifier(signal_pipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char number = 0;
        if (::read(signal_pipe[1], &number, 1) != 1) return;
        render::stop_all_sessions();
        QCoreApplication::exit(128 + number);
    });
    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

namespace {

// Qt takes its options with one dash or two ("-platform", "--platform").
QString single_dash(const QString& argument) {
    return argument.startsWith(QLatin1String("--")) && argument.size() > 2 ? argument.mid(1) : argument;
}

}  // namespace

QStringList without_qt_options(const QStringList& arguments) {
    static const QStringList with_value = {
        QStringLiteral("-platform"),        QStringLiteral("-platformpluginpath"),
        QStringLiteral("-platformtheme"),   QStringLiteral("-plugin"),
        QStringLiteral("-qwindowgeometry"), QStringLiteral("-qwindowicon"),
        QStringLiteral("-qwindowtitle"),    QStringLiteral("-style"),
        QStringLiteral("-stylesheet"),      QStringLiteral("-session"),
        QStringLiteral("-display"),         QStringLiteral("-name"),
        QStringLiteral("-title"),           QStringLiteral("-visual"),
        QStringLiteral("-geometry"),        QStringLiteral("-qmljsdebugger")};
    static const QStringList alone = {QStringLiteral("-reverse"), QStringLiteral("-nograb"),
                                      QStringLiteral("-dograb"), QStringLiteral("-sync"),
                                      QStringLiteral("-widgetcount")};
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString a = single_dash(arguments.at(i));
        if (with_value.contains(a)) {
            ++i;
            continue;
        }
        if (alone.contains(a)) continue;
        kept.append(arguments.at(i));
    }
    return kept;
}

namespace {

// The command modes of the window's command line, their paths and what they are.
struct dash_mode {
    const char* name;
    int paths;
    const char* what;
    const char* usage;
};
const dash_mode dash_modes[] = {
    {"-testloadsave", 1, "a project file", "obrant -testloadsave <project.vuo>"},
    {"-import", 2, "an input and an output path", "obrant -import <model> <out.obj>"},
    {"-dumpjson", 2, "an OBJ file and an output path", "obrant -dumpjson <model.obj> <out.json>"},
};
// Modes the program knows but this build cannot run; their arguments are their own.
const char* const later_modes[] = {"-sanitycheck", "-render"};

const dash_mode* find_dash_mode(const QString& name) {
    for (const dash_mode& m : dash_modes)
        if (name == QLatin1String(m.name)) return &m;
    return nullptr;
}

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

QString mode_usage(const QString& mode) {
    if (const dash_mode* m = find_dash_mode(mode)) return QStringLiteral("Usage: ") + QLatin1String(m->usage);
    if (mode == QLatin1String("genzonedcm"))
        return QStringLiteral("Usage: obrant genzonedcm -i <project.vuo> -o <zones.zdcm> [-q 0-100] [-spc]");
    if (mode == QLatin1String("zonecbdm"))
        return QStringLiteral(
            "Usage: obrant zonecbdm -w <weather.epw> -i <zones.zdcm> -o <folder> <metric>...");
    if (mode == QLatin1String("viewzonecbdm"))
        return QStringLiteral("Usage: obrant viewzonecbdm -w <weather.epw> -i <zones.zdcm>");
    return QStringLiteral("Usage: obrant [-x] [-V <level>] [<project.vuo> | <model.obj|.ifc|.skp>]");
}

command_line parse_command_line(const QStringList& arguments) {
    command_line r;
    // "--" ends the options: what follows is a file name even when it begins with a dash.
    const qsizetype end = arguments.indexOf(QStringLiteral("--"));
    const QStringList options = without_qt_options(end < 0 ? arguments : arguments.mid(0, end));
    const QStringList after = end < 0 ? QStringList() : arguments.mid(end + 1);
    if (options.contains(QStringLiteral("-h")) || options.contains(QStringLiteral("--help"))) {
        r.what = command_line::help;
        return r;
    }
    if (options.contains(QStringLiteral("--version"))) {
        r.what = command_line::version;
        return r;
    }
    for (const char* later : later_modes) {
        if (options.contains(QLatin1String(later))) {
            r.what = command_line::command_mode;
            r.mode = QLatin1String(later);
            return r;
        }
    }
    // The usage shown with a refusal is the mode's, wherever on the line the mode is named.
    for (const QString& a : options) {
        if (find_dash_mode(a)) {
            r.mode = a;
            break;
        }
    }
    const auto refuse = [&r](const QString& problem) {
        r.what = command_line::refused;
        r.problem = problem;
        r.usage = mode_usage(r.mode);
        return r;
    };

    QStringList positional;
    qsizetype after_options = 0;  // the number of arguments before the last option
    qsizetype mode_at = -1;       // ... before the mode
    QString mode;
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QString& a = options.at(i);
        if (a == QLatin1String("-x")) {
            if (r.start.debug_view) return refuse(QStringLiteral("repeated option \"-x\""));
            r.start.debug_view = true;
        } else if (a == QLatin1String("-V")) {
            if (r.start.has_verbosity) return refuse(QStringLiteral("repeated option \"-V\""));
            if (i + 1 >= options.size()) return refuse(QStringLiteral("missing value for \"-V\""));
            bool ok = false;
            const int level = options.at(i + 1).toInt(&ok);  // it may be negative
            if (!ok)
                return refuse(
                    QStringLiteral("\"-V\" needs an integer, not %1").arg(quoted(options.at(i + 1))));
            r.start.has_verbosity = true;
            r.start.verbosity = level;
            ++i;
        } else if (find_dash_mode(a)) {
            if (!mode.isEmpty())
                return refuse(
                    mode == a ? QStringLiteral("repeated option %1").arg(quoted(a))
                              : QStringLiteral("%1 and %2 cannot be combined").arg(quoted(mode), quoted(a)));
            mode = a;
            mode_at = positional.size();
        } else if (a.startsWith(QLatin1Char('-'))) {
            return refuse(QStringLiteral("unknown option %1").arg(quoted(a)));
        } else {
            positional.append(a);
            continue;
        }
        after_options = positional.size();
    }
    positional += after;

    if (!mode.isEmpty()) {
        const dash_mode& m = *find_dash_mode(mode);
        if (mode_at > 0)
            return refuse(QStringLiteral("unexpected argument %1").arg(quoted(positional.first())));
        if (positional.size() < m.paths)
            return refuse(
                QStringLiteral("missing value for %1: %2").arg(quoted(mode), QLatin1String(m.what)));
        if (positional.size() > m.paths)
            return refuse(QStringLiteral("unexpected argument %1").arg(quoted(positional.at(m.paths))));
        r.what = command_line::command_mode;
        r.mode = mode;
        r.paths = positional;
        return r;
    }
    // The window's file comes after the options; any other argument is refused.
    for (qsizetype i = 0; i < positional.size(); ++i) {
        if (i == after_options) continue;
        return refuse(i < after_options
                          ? QStringLiteral("unexpected argument %1: the file to open comes "
                                           "after the options")
                                .arg(quoted(positional.at(i)))
                          : QStringLiteral("unexpected argument %1").arg(quoted(positional.at(i))));
    }
    if (after_options < positional.size()) r.start.start_file = positional.at(after_options);
    return r;
}

QString program_title() {
    return QStringLiteral("Skorbel Solmere %1").arg(QStringLiteral(SOLMERE_VERSION));
}

QStringList program_usage() {
    // One line a mode or option; docs/command-line.md holds the same lines (a test compares them).
    return {
        QStringLiteral("Usage: obrant [-x] [-V <level>] [<project.vuo> | <model.obj|.ifc|.skp>]"),
        QStringLiteral("       obrant <command mode> <arguments>"),
        QStringLiteral(
            "Opens the project, or imports the model, in the main window (which needs a display)."),
        QStringLiteral("A command mode runs without a window, prints its result and ends."),
        QString(),
        QStringLiteral("Command modes:"),
        QStringLiteral(
            "  -testloadsave <project.vuo>        load, save a temporary copy, load it and compare"),
        QStringLiteral(
            "  -import <model> <out.obj>          convert an IFC, SketchUp or OBJ model to OBJ and MTL"),
        QStringLiteral("  -dumpjson <model.obj> <out.json>   the counts of an OBJ model as JSON"),
        QStringLiteral(
            "  genzonedcm -i <project.vuo> -o <zones.zdcm> [-q 0-100] [-spc]   zone daylight coefficients"),
        QStringLiteral(
            "  zonecbdm -w <weather.epw> -i <zones.zdcm> -o <folder> <metric>...   annual zone reports"),
        QStringLiteral("  viewzonecbdm -w <weather.epw> -i <zones.zdcm>   the results window on the zones"),
        QStringLiteral(
            "  (genzonedcm, zonecbdm and viewzonecbdm come first; each lists its options with -h)"),
        QString(),
        QStringLiteral("Options:"),
        QStringLiteral("  -x                                 debug view: developer traces, scene-text "
                       "copies, wall normals"),
        QStringLiteral(
            "  -V <level>                         the renderer's verbosity level in the window (an integer)"),
        QStringLiteral("  -h, --help                         this help"),
        QStringLiteral("  --version                          the program's version"),
        QStringLiteral("  --                                 the end of the options: a file name may follow "
                       "that begins with -"),
        QStringLiteral("  Qt's own options (-platform <name>, -style <name>, ...) go to Qt."),
        QString(),
        QStringLiteral("Exit codes: 0 success, 1 failure, 2 an unknown option, a stray argument, a missing"),
        QStringLiteral("or repeated value (\"obrant: <what>\" and the usage line on the error output)."),
    };
}

bool display_available(const QStringList& arguments, bool& x_server, QString& reason) {
    x_server = x_server_answers();
    const QString platform = requested_platform(arguments);
    if (!platform.isEmpty() && platform != QStringLiteral("xcb")) return true;  // offscreen, wayland, ...
    if (x_server) return true;
    if (platform.isEmpty() && wayland_usable()) return true;
    reason =
        qEnvironmentVariableIsEmpty("DISPLAY")
            ? QStringLiteral("no display: DISPLAY is not set")
            : QStringLiteral("no display: cannot connect to \"%1\"").arg(qEnvironmentVariable("DISPLAY"));
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        reason += QStringLiteral(", and the Wayland display \"%1\" cannot be used")
                      .arg(qEnvironmentVariable("WAYLAND_DISPLAY"));
    return false;
}

bool apply_style_sheet(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QString sheet = NStyleSheets::parseFullStyleSheet(QString(), QString::fromUtf8(file.readAll()));
    if (sheet.isEmpty()) return false;
    qApp->setStyleSheet(sheet);
    current_style_sheet = sheet;
    return true;
}

void set_up_logging(const QStringList& arguments) {
    // Developer traces (clicks, loading details) stay quiet unless the debug view "-x" is asked
    // for; QT_LOGGING_RULES still overrides this.
    QLoggingCategory::setFilterRules(arguments.contains(QStringLiteral("-x"))
                                         ? QStringLiteral("pelk.epw.debug=false")
                                         : QStringLiteral("*.debug=false"));
    vorn_set_message_hook(renderer_message, nullptr);
    set_model_trace_sink(model_trace_line);
    // A converter's exit code in an import failure is for developers too.
    set_developer_details(arguments.contains(QStringLiteral("-x")));
}

void show_model_waits() {
    set_busy_hook([](bool busy) {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
        if (busy)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::restoreOverrideCursor();
    });
}

namespace {

void print_lines(std::FILE* stream, const QStringList& lines) {
    for (const QString& line : lines) std::fprintf(stream, "%s\n", qPrintable(line));
    std::fflush(stream);
}

// Without XDG_RUNTIME_DIR Qt's GUI application picks the private folder "runtime-<user>" in the
// temporary folder itself, with a warning on the error output of an ordinary run: the same folder
// is named (and made, owner only, when missing) beforehand, quietly. A folder of the name that is
// not the user's own is left for Qt to refuse with its warning.
void name_runtime_folder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
    const passwd* user = ::getpwuid(::geteuid());
    const QString name = user ? QString::fromLocal8Bit(user->pw_name) : QString::number(::geteuid());
    const QString folder = QDir::tempPath() + QStringLiteral("/runtime-") + name;
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 0777) != 0700)
        return;
    qputenv("XDG_RUNTIME_DIR", path);
}

// "obrant: <what>" and the mode's usage line on the error output: the command line cannot be taken.
int refuse_command_line(const QString& problem, const QString& usage) {
    print_lines(stderr, {QStringLiteral("obrant: ") + problem, usage});
    return 2;
}

// A zone mode's tokens are checked before it starts (and before its application object, which
// takes Qt's options, exists); its help and the version are answered first.
// Gives -1 when the mode is to run, else the exit code.
int check_zone_mode(const QString& mode, const QStringList& arguments) {
    QStringList tokens = arguments.mid(1);
    // The modes with a GUI application object leave Qt's options to it.
    if (mode != QLatin1String("genzonedcm")) tokens = without_qt_options(tokens);
    const qsizetype end = tokens.indexOf(QStringLiteral("--"));
    const QStringList options = end < 0 ? tokens : tokens.mid(0, end);
    if (options.contains(QStringLiteral("--version"))) {
        print_lines(stdout, {program_title()});
        return 0;
    }
    if (tokens.isEmpty() || options.contains(QStringLiteral("-h")) ||
        options.contains(QStringLiteral("--help")))
        return -1;  // the mode shows its help
    const std::vector<zone_modes::OptionSpec>& known =
        mode == QLatin1String("genzonedcm") ? zone_modes::genZoneDcmOptions()
        : mode == QLatin1String("zonecbdm") ? zone_modes::zoneCbdmOptions()
                                            : zone_modes::viewZoneCbdmOptions();
    const QString problem = zone_modes::argumentProblem(tokens, known);
    return problem.isEmpty() ? -1 : refuse_command_line(problem, mode_usage(mode));
}

// Why the start file named on the command line cannot be opened; empty when it can be.
QString start_file_problem(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return QStringLiteral("the file does not exist");
    if (info.isDir()) return QStringLiteral("it is a folder, not a file");
    if (!info.isReadable()) return QStringLiteral("the file cannot be read");
    return {};
}

// The answers a parsed command line gets without the main window: the help, the version, a
// refusal or a command mode. Empty when the window is to open.
std::optional<int> answer_without_window(const command_line& line, int& argc, char** argv) {
    // The help and the version need neither a display nor an application object.
    switch (line.what) {
        case command_line::help:
            print_lines(stdout, program_usage());
            return 0;
        case command_line::version:
            print_lines(stdout, {program_title()});
            return 0;
        case command_line::refused:
            return refuse_command_line(line.problem, line.usage);
        case command_line::command_mode: {
            // Command modes print their result and end; they need neither a display nor OpenGL.
            QCoreApplication app(argc, argv);
            keep_c_library_numbers();
            return run_command_mode(line.mode, line.paths);
        }
        case command_line::window:
            break;
    }
    return std::nullopt;
}

int run_gen_zone_dcm(int& argc, char** argv) {
    QCoreApplication app(argc, argv);
    keep_c_library_numbers();
    return genZoneDcm(argc, argv) ? 0 : 1;
}

int run_zone_cbdm(const QStringList& arguments, int& argc, char** argv) {
    // Its legends and zone pictures paint text, which needs a GUI application: offscreen when
    // no display answers.
    bool x_server = false;
    QString reason;
    if (!display_available(arguments, x_server, reason)) qputenv("QT_QPA_PLATFORM", "offscreen");
    release_x_probe();
    name_runtime_folder();
    QGuiApplication app(argc, argv);
    keep_c_library_numbers();
    return zoneCbdm(argc, argv) ? 0 : 1;
}

// viewzonecbdm's help, or its refusal without a display: it ends before the OpenGL utility layer
// is touched. Empty when its window is to open.
std::optional<int> answer_view_zone_cbdm(const QStringList& arguments, int& argc, char** argv) {
    // Its help needs no window.
    if (zone_modes::helpWanted(InputParser(argc, argv, true))) {
        QCoreApplication app(argc, argv);
        keep_c_library_numbers();
        showViewZoneCbdmHelp(argc, argv);
        return 0;
    }
    bool x_server = false;
    QString reason;
    // A window nobody sees could never be closed: the offscreen platforms are no display.
    const QString platform = requested_platform(arguments);
    const bool invisible = platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
    if (invisible || !display_available(arguments, x_server, reason)) {
        release_x_probe();
        std::fprintf(stderr, "Error: viewzonecbdm needs a graphical display.\n");
        return 1;
    }
    return std::nullopt;
}

// Takes the start options; false (said on the error output) when the start file cannot be opened.
bool take_start_arguments(start_arguments& start, bool view_zone_cbdm) {
    debug_view_enabled = start.debug_view;
    render::set_scene_text_copy(start.debug_view);
    if (start.has_verbosity) render::set_verbosity_level(static_cast<int16_t>(start.verbosity));
    // The application object moves to the program's folder: a relative name must not follow.
    if (!start.start_file.isEmpty() && !view_zone_cbdm) {
        start.start_file = QFileInfo(start.start_file).absoluteFilePath();
        // Refused here, before any window: the window would only say so after opening.
        const QString problem = start_file_problem(start.start_file);
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "obrant: Could not open \"%s\": %s.\n",
                         qPrintable(QDir::toNativeSeparators(start.start_file)), qPrintable(problem));
            return false;
        }
    }
    return true;
}

// Whether the main window has a display; when not, says so on the error output.
bool window_display_available(const QStringList& arguments, bool& x_server) {
    QString reason;
    if (display_available(arguments, x_server, reason)) return true;
    release_x_probe();
    std::fprintf(stderr,
                 "obrant: %s. The main window needs a graphical display; command modes such as "
                 "-testloadsave <project.vuo> run without one (obrant -h lists them).\n",
                 qPrintable(reason));
    return false;
}

// What must be in place before the application object exists.
void prepare_application() {
    config::instance();
    if (config::instance()->get_bool(QStringLiteral("enable_high_dpi"), true))
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
            Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    name_runtime_folder();
}

// The application's names, settings, style, languages and edit modes.
void set_up_application(vuo_application& app) {
    app.setOrganizationName(QStringLiteral("Skorbel"));
    app.setApplicationName(QStringLiteral("Obrant%1").arg(3));
    config::delete_on_quit(&app);
    show_model_waits();
    render_settings::set_config_reader(
        [](const QString& key, int fallback) { return config::instance()->get_int(key, fallback); });

    debug_trace("Device pixel ratio: %f\n",
                app.primaryScreen() ? app.primaryScreen()->devicePixelRatio() : 1.0);
    // The widget library keeps its interface settings (colour theme, font size) in the core
    // library's store; the program persists its own settings in its configuration file.
    if (!NSettings::backend()) NSettings::backend() = std::make_shared<NSettingsIO>();
    if (!apply_style_sheet(QStringLiteral(":dark.style")))
        qWarning("Could not load the style sheet :dark.style");

    register_languages();
    load_translations(&app);
    location_struct::init_city_table();
    install_edit_modes();
}

}  // namespace

int run_program(int argc, char** argv) {
    serialize::registerSerializers();  // before the command modes, which read and write zone files
    // Projects name their false-colour map: the known names must be in place before any is read.
    installPredefinedFalseColorMapNames();
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    set_up_logging(arguments);

    // The zone modes are named by the first argument only, so a project named like one still opens.
    const QString first = arguments.value(0);
    const bool zone_mode = first == QLatin1String("genzonedcm") || first == QLatin1String("zonecbdm") ||
                           first == QLatin1String("viewzonecbdm");
    if (zone_mode) {
        if (const int code = check_zone_mode(first, arguments); code >= 0) return code;
    }
    command_line line;
    if (!zone_mode) {
        line = parse_command_line(arguments);
        if (const std::optional<int> code = answer_without_window(line, argc, argv)) return *code;
    }

    if (first == QLatin1String("genzonedcm")) return run_gen_zone_dcm(argc, argv);
    if (first == QLatin1String("zonecbdm")) return run_zone_cbdm(arguments, argc, argv);
    // viewzonecbdm opens the results window under the program's application object, set up as
    // for the main window.
    const bool view_zone_cbdm = first == QLatin1String("viewzonecbdm");
    const QString caller_folder = QDir::currentPath();  // the application object moves away from it
    if (view_zone_cbdm) {
        if (const std::optional<int> code = answer_view_zone_cbdm(arguments, argc, argv)) return *code;
    }

    start_arguments start = line.start;
    if (!take_start_arguments(start, view_zone_cbdm)) return 1;
    bool x_server = false;
    if (!window_display_available(arguments, x_server)) return 1;
    // The OpenGL utility layer ends the process when it finds no X server.
    if (x_server) init_glut(argc, argv);

    prepare_application();
    vuo_application app(argc, argv);
    release_x_probe();  // the application has its own connection now
    set_up_application(app);

    if (view_zone_cbdm) {
        // Its file names are the caller's, relative to the folder it was started in.
        QDir::setCurrent(caller_folder);
        return viewZoneCbdm(app, argc, argv) ? 0 : 1;
    }

    quit_on_termination_signals();
    main_frame window(program_title(), start.start_file);
    QTimer::singleShot(1, &window, &QWidget::show);
    const int code = app.exec();
    end_running_jobs(code);
    return code;
}
