#pragma once
// What a zone mode leaves while it runs (the run's report folder, the temporary files of the sky
// matrix) goes when SIGTERM or SIGINT ends it: the handler only wakes a thread of its own, which
// ends the programs the process started (gendaymtx), removes the registered folders and then ends
// the process by the same signal. A folder still
// registered when the mode returns normally is the mode's to keep or remove.

#include <QString>

namespace zone_modes {

// Installs the handlers and the thread, once per process; gives the process a private temporary
// folder (TMPDIR) inside the one it had, registered, so that every temporary file of the run goes
// with it. For the programs' modes only, never in a process that others share.
void removeOnStopSignal();

// The folders removed (with their contents) when a stop signal ends the process.
void registerStopCleanup(const QString& folder);
void unregisterStopCleanup(const QString& folder);

}  // namespace zone_modes
