#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "command_modes.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    bool handled = false;
    const int result = run_command_mode(arguments, handled);
    if (handled) return result;
    std::fprintf(stderr, "obrant: only the command mode -testloadsave <project.vuo> is available so far\n");
    return 2;
}
