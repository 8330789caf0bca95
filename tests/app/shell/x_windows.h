#pragma once
// A look at the X server's windows, kept apart from Qt because Xlib's macros clash with it.

#include <string>

class x_connection {
public:
    x_connection();  // to $DISPLAY
    ~x_connection();
    x_connection(const x_connection&) = delete;
    x_connection& operator=(const x_connection&) = delete;

    bool is_open() const { return m_display != nullptr; }
    // True when some window on the server carries exactly this title.
    bool has_window_titled(const std::string& title) const;

private:
    void* m_display = nullptr;
};
