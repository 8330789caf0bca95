#pragma once
// The program's start: command modes, the start-file rule and the main window's start-up.

#include <QString>
#include <QStringList>

struct start_arguments {
    QString start_file;          // empty when none was named
    bool valid = true;           // false: a "-V" was not followed by an integer
    bool debug_view = false;     // "-x" was given: scene-text copies and the plan's wall normals
    bool has_verbosity = false;  // "-V" was given
    int verbosity = 0;           // the number after the last "-V"
};

// The start file is the argument after the last "-x", or after the last "-V" and its number,
// whichever comes later; the first argument when neither is given; empty when there is no
// argument at that place. Every "-V" must be followed by an integer.
start_arguments parse_start_arguments(const QStringList& arguments);

// The arguments without the options Qt's application object takes for itself ("-platform xcb",
// "-style fusion", "-reverse", ..., also written with two dashes), which are not the program's.
QStringList without_qt_options(const QStringList& arguments);

// The first argument of the window's command line that looks like an option ("-..." or "--...")
// and is none of the program's ("-x", "-V <n>") nor Qt's; empty when there is none.
QString unknown_option(const QStringList& arguments);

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
// 2 an option the program does not know or a command mode without its arguments.
int run_program(int argc, char** argv);

// The logging of the whole session, set up once at start-up: the filter rules (developer traces
// only with "-x", the weather reader's field-by-field trace never; nothing else sets rules) and
// the renderer's and the model's trace sinks, which write to the terminal only errors; with "-x"
// also the developer details of the model's messages (a converter's exit code).
void set_up_logging(const QStringList& arguments);
