#pragma once
// Command-line modes of the program: each runs, prints its result and gives the exit code.

#include <QString>
#include <QStringList>

// Loads a project, saves it to a private temporary folder, loads that copy and compares the two.
int testloadsave_mode(const QString& path);

// Converts a model file (or takes an OBJ file as it is) and puts the OBJ at output.
int import_mode(const QString& input, const QString& output);

// Writes the counts of an OBJ file as JSON to output.
int dumpjson_mode(const QString& obj_path, const QString& output);

// True when the arguments name a command mode (which then runs instead of the window).
bool names_command_mode(const QStringList& arguments);

// Runs the command mode named by the arguments (program name excluded); handled is false when
// the arguments name no command mode.
int run_command_mode(const QStringList& arguments, bool& handled);
