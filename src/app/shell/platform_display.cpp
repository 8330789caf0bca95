#include "platform_display.h"

#include <GL/freeglut.h>
#include <X11/Xlib.h>

#include <cstdlib>

namespace {
Display* probe = nullptr;
}

bool x_server_answers() {
    if (probe) return true;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    // Kept open: an X server resets when its last client leaves, and a connection made during
    // that reset fails.
    probe = XOpenDisplay(name);
    return probe != nullptr;
}

void release_x_probe() {
    if (probe) XCloseDisplay(probe);
    probe = nullptr;
}

void init_glut(int& argc, char** argv) {
    glutInit(&argc, argv);
}
