#pragma once
// Command-line modes of the program: each runs, prints its result and gives the exit code.

#include <QString>
#include <QStringList>

// Loads a project, saves it to a private temporary folder, loads that copy and compares the two.
int testloadsave_mode(const QString& path);

// True when the arguments name a command mode (which then runs instead of the window).
bool names_command_mode(const QStringList& arguments);

// Runs the command mode named by the arguments (program name excluded); handled is false when
// the arguments name no command mode.
int run_command_mode(const QStringList& arguments, bool& handled);
