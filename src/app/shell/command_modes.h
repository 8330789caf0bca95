#pragma once
// Command-line modes of the program: each runs, prints its result and gives the exit code.

#include <QString>
#include <QStringList>

class imported_model;
class scene;

// Why an OBJ file gives nothing to show, in the words the main window uses: the file is gone,
// cannot be read, is not OBJ text, or holds no vertices or faces. Empty when the model is usable.
// converted: the file was written by a converter; read: what reading it returned.
QString obj_problem(const QString& obj_path, bool converted, bool read, const imported_model& model);

// Loads a project, saves it to a private temporary folder, loads that copy and compares the two.
int testloadsave_mode(const QString& path);
// What -testloadsave says when the project at path read back (reloaded) otherwise than it was
// loaded: the file and what changed. Empty when the two agree.
QString round_trip_change(const QString& path, const scene& loaded, const scene& reloaded);

// Converts a model file (or takes an OBJ file as it is) and puts the OBJ at output.
int import_mode(const QString& input, const QString& output);

// Writes the counts of an OBJ file as JSON to output.
int dumpjson_mode(const QString& obj_path, const QString& output);

// Runs a command mode (as parse_command_line found it) on its paths; the output is checked first,
// before any work. The result is the exit code.
int run_command_mode(const QString& mode, const QStringList& paths);
