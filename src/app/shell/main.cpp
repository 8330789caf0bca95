#include "render_start.h"
#include "start_up.h"

int main(int argc, char* argv[]) {
    install_render_start();
    return run_program(argc, argv);
}
