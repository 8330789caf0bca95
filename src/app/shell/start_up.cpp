#include "start_up.h"

#include <NSettings.h>
#include <NSettingsIO.h>
#include <sys/socket.h>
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
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "command_modes.h"
#include "config.h"
#include "debug_trace.h"
#include "edit_modes.h"
#include "input_parser.h"
#include "job_stop.h"
#include "languages.h"
#include "main_frame.h"
#include "model/diagnostics.h"
#include "model/location_struct.h"
#include "model/render_settings.h"
#include "nstylesheets.h"
#include "plan/plan_gl.h"
#include "platform_display.h"
#include "render_output/false_color_map.h"
#include "render_session.h"
#include "serialize.h"
#include "solmere_version.h"
#include "startup_values.h"
#include "vorn/messages.h"
#include "vuo_application.h"
#include "zone_cbdm.h"
#include "zone_modes.h"

namespace {

bool is_integer(const QString& text) {
    bool ok = false;
    text.toInt(&ok);
    return ok;
}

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

start_arguments parse_start_arguments(const QStringList& arguments) {
    start_arguments result;
    qsizetype place = 0;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QStringLiteral("-x")) {
            place = i + 1;
            result.debug_view = true;
        } else if (arguments.at(i) == QStringLiteral("-V")) {
            if (i + 1 >= arguments.size() || !is_integer(arguments.at(i + 1))) {
                result.valid = false;
                return result;
            }
            place = i + 2;
            result.has_verbosity = true;
            result.verbosity = arguments.at(i + 1).toInt();
            ++i;  // the number is no option
        }
    }
    if (place < arguments.size()) result.start_file = arguments.at(place);
    return result;
}

namespace {

// Qt takes its options with one dash or two ("-platform", "--platform").
QString single_dash(const QString& argument) {
    return argument.startsWith(QLatin1String("--")) && argument.size() > 2 ? argument.mid(1) : argument;
}

bool names_option(const QString& argument) {
    return argument.startsWith(QLatin1Char('-'));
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

QString unknown_option(const QStringList& arguments) {
    const QStringList own = without_qt_options(arguments);
    for (qsizetype i = 0; i < own.size(); ++i) {
        const QString& a = own.at(i);
        if (a == QLatin1String("-x")) continue;
        if (a == QLatin1String("-V")) {
            ++i;  // its number may be negative
            continue;
        }
        if (names_option(a)) return a;
    }
    return {};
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
        QStringLiteral("  Qt's own options (-platform <name>, -style <name>, ...) go to Qt."),
        QString(),
        QStringLiteral("Exit codes: 0 success, 1 failure, 2 an unknown option or missing arguments."),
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

bool names_zone_mode(int argc, char** argv) {
    if (argc < 2) return false;
    const QByteArray first(argv[1]);
    return first == "genzonedcm" || first == "zonecbdm" || first == "viewzonecbdm";
}

// Why the start file named on the command line cannot be opened; empty when it can be.
QString start_file_problem(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return QStringLiteral("the file does not exist");
    if (info.isDir()) return QStringLiteral("it is a folder, not a file");
    if (!info.isReadable()) return QStringLiteral("the file cannot be read");
    return {};
}

}  // namespace

int run_program(int argc, char** argv) {
    serialize::registerSerializers();  // before the command modes, which read and write zone files
    // Projects name their false-colour map: the known names must be in place before any is read.
    installPredefinedFalseColorMapNames();
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    set_up_logging(arguments);

    // The help and the version need neither a display nor an application object. A zone mode
    // answers its own "-h".
    if (!names_zone_mode(argc, argv)) {
        if (arguments.contains(QStringLiteral("-h")) || arguments.contains(QStringLiteral("--help"))) {
            print_lines(stdout, program_usage());
            return 0;
        }
        if (arguments.contains(QStringLiteral("--version"))) {
            print_lines(stdout, {program_title()});
            return 0;
        }
    }

    // The zone modes are named by the first argument only, so a project named like one still opens.
    if (argc > 1 && QByteArray(argv[1]) == "genzonedcm") {
        QCoreApplication app(argc, argv);
        return genZoneDcm(argc, argv) ? 0 : 1;
    }
    if (argc > 1 && QByteArray(argv[1]) == "zonecbdm") {
        // Its legends and zone pictures paint text, which needs a GUI application: offscreen when
        // no display answers.
        bool x_server = false;
        QString reason;
        if (!display_available(arguments, x_server, reason)) qputenv("QT_QPA_PLATFORM", "offscreen");
        release_x_probe();
        QGuiApplication app(argc, argv);
        return zoneCbdm(argc, argv) ? 0 : 1;
    }
    // viewzonecbdm opens the results window under the program's application object, set up as
    // for the main window; without a display it ends before the OpenGL utility layer is touched.
    const bool view_zone_cbdm = argc > 1 && QByteArray(argv[1]) == "viewzonecbdm";
    const QString caller_folder = QDir::currentPath();  // the application object moves away from it
    if (view_zone_cbdm) {
        // Its help needs no window.
        if (zone_modes::helpWanted(InputParser(argc, argv, true))) {
            QCoreApplication app(argc, argv);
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
    }
    // Command modes print their result and end; they need neither a display nor OpenGL.
    if (!view_zone_cbdm && names_command_mode(arguments)) {
        QCoreApplication app(argc, argv);
        bool handled = false;
        return run_command_mode(arguments, handled);
    }

    start_arguments start = parse_start_arguments(without_qt_options(arguments));
    if (!start.valid) {
        qWarning("Argument for -V must be an integer!");
        return 1;
    }
    if (!view_zone_cbdm) {
        const QString unknown = unknown_option(arguments);
        if (!unknown.isEmpty()) {
            std::fprintf(stderr, "obrant: unknown option \"%s\"\n\n", qPrintable(unknown));
            print_lines(stderr, program_usage());
            return 2;
        }
    }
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
            return 1;
        }
    }

    bool x_server = false;
    QString reason;
    if (!display_available(arguments, x_server, reason)) {
        release_x_probe();
        std::fprintf(stderr,
                     "obrant: %s. The main window needs a graphical display; command modes such as "
                     "-testloadsave <project.vuo> run without one (obrant -h lists them).\n",
                     qPrintable(reason));
        return 1;
    }
    // The OpenGL utility layer ends the process when it finds no X server.
    if (x_server) init_glut(argc, argv);

    config::instance();
    if (config::instance()->get_bool(QStringLiteral("enable_high_dpi"), true))
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
            Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    vuo_application app(argc, argv);
    release_x_probe();  // the application has its own connection now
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
