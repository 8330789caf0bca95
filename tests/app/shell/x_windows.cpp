#include "x_windows.h"

#include <X11/Xlib.h>

namespace {

// Other tests' windows come and go on the shared X server while the tree is walked: a window
// that vanished between two requests must not end the process through Xlib's default handler.
int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

bool search(Display* display, Window window, const std::string& title, int depth) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        const bool match = title == name;
        XFree(name);
        if (match) return true;
    }
    if (depth > 8) return false;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) found = search(display, children[i], title, depth + 1);
    if (children) XFree(children);
    return found;
}

}  // namespace

x_connection::x_connection() : m_display(XOpenDisplay(nullptr)) {}

x_connection::~x_connection() {
    if (m_display) XCloseDisplay(static_cast<Display*>(m_display));
}

bool x_connection::has_window_titled(const std::string& title) const {
    if (!m_display) return false;
    auto* display = static_cast<Display*>(m_display);
    XSync(display, False);
    const auto previous = XSetErrorHandler(ignore_x_error);
    const bool found = search(display, DefaultRootWindow(display), title, 0);
    XSync(display, False);
    XSetErrorHandler(previous);
    return found;
}
