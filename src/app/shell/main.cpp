#include "render_start.h"
#include "start_up.h"
#include "vorn/plugin.h"

int main(int argc, char* argv[]) {
    install_render_start();
    const int code = run_program(argc, argv);
    // Every scene has ended: the renderer's plug-ins get their exit call and are closed.
    vorn_unload_shared_libraries();
    return code;
}
