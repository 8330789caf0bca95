#pragma once
// The program's start: command modes, the start-file rule and the main window's start-up.

#include <QString>
#include <QStringList>

struct start_arguments {
    QString start_file;          // empty when none was named
    bool debug_view = false;     // "-x" was given: scene-text copies and the plan's wall normals
    bool has_verbosity = false;  // "-V" was given
    int verbosity = 0;           // the number after "-V"
};

// The program's command line (without a zone mode, which parses its own), read whole before
// anything is done: the help, the version, a command mode with its paths, or the window with its
// options and start file; or refused, saying why.
struct command_line {
    enum kind { window, help, version, command_mode, refused };
    kind what = window;
    start_arguments start;  // the window's
    QString mode;           // the command mode ("-testloadsave", ...)
    QStringList paths;      // its paths, as many as it takes
    QString problem;        // refused: what is wrong ("unknown option \"-q\"")
    QString usage;          // refused: the usage line of the mode named, or of the window
};

// "-h"/"--help" or "--version" anywhere before "--" answer. Otherwise every argument must be
// taken: "-x" and "-V <integer>" at most once each, at most one command mode with exactly its
// paths after it (-testloadsave, -import, -dumpjson; -sanitycheck and -render take what follows),
// Qt's options; an unknown option, a stray argument, a missing value and a repeated option are
// refused by name. "--" ends the options. The window's file is the argument after the options
// (the first argument when there are none).
command_line parse_command_line(const QStringList& arguments);

// "Usage: obrant -import <model> <out.obj>": the usage line of a mode; the window's for any other.
QString mode_usage(const QString& mode);

// The arguments without the options Qt's application object takes for itself ("-platform xcb",
// "-style fusion", "-reverse", ..., also written with two dashes), which are not the program's.
QStringList without_qt_options(const QStringList& arguments);

// "obrant -h": every mode and option of the program, one line each.
QStringList program_usage();

// "Skorbel Solmere 3.1": the window's title and the answer to --version.
QString program_title();

// Whether the window system Qt would use is reachable. The X11 platform needs an X server that
// answers; the offscreen platform needs none. `x_server` tells whether an X server answered
// (the OpenGL utility layer ends the process without one).
bool display_available(const QStringList& arguments, bool& x_server, QString& reason);

// Reads the style sheet through the widget library, applies it to the application and keeps it
// in current_style_sheet; false when the resource cannot be read.
bool apply_style_sheet(const QString& path);

// Ends what still runs once the main loop is over: every renderer session is asked to stop and the
// background jobs get up to grace_ms to end; when one is still running then, the process ends at
// once with the code (nothing of the project is left to save by then).
void end_running_jobs(int code, int grace_ms = 1500);

// SIGTERM and SIGINT end the main loop as Quit does, without questions, stopping every job first;
// the exit code is 128 plus the signal's number. Needs the application object.
void quit_on_termination_signals();

// The model's waits (an import's converter runs) show the wait cursor over the program's windows.
// Needs the GUI application object; installed once it exists.
void show_model_waits();

// The whole program: the usage (-h, --help) or the version (--version), a command mode, or the
// main window until it is closed. The result is the process's exit code: 0 success, 1 failure,
// 2 a command line it cannot take ("obrant: <what>" and the usage line on the error output,
// before any work).
int run_program(int argc, char** argv);

// The logging of the whole session, set up once at start-up: the filter rules (developer traces
// only with "-x", the weather reader's field-by-field trace never; nothing else sets rules) and
// the renderer's and the model's trace sinks, which write to the terminal only errors; with "-x"
// also the developer details of the model's messages (a converter's exit code).
void set_up_logging(const QStringList& arguments);
