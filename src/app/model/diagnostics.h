#pragma once
// The model's developer trace and its way of telling the user something. The model never opens
// windows itself: the application installs a message hook that shows a box; without one the
// message goes to standard error. The trace prints nothing unless a sink is installed.

#include <functional>
#include <string>

class QString;

using trace_sink = std::function<void(const std::string& line)>;
void set_model_trace_sink(trace_sink sink);
void model_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Whether messages to the user carry their developer details (a converter's exit code and
// status): on with the debug view ("-x"), off otherwise.
void set_developer_details(bool on);
bool developer_details();

enum class message_kind { critical, warning };
// parent is the widget the box belongs to (null: no parent window).
using message_hook =
    std::function<void(message_kind kind, const QString& title, const QString& text, void* parent)>;
void set_message_hook(message_hook hook);
void show_user_message(message_kind kind, const QString& title, const QString& text, void* parent = nullptr);

// While the model makes the user wait (an import's converter runs) it says so through a hook the
// application installs at start-up (a wait cursor); without one nothing shows.
using busy_hook = std::function<void(bool busy)>;
void set_busy_hook(busy_hook hook);
// Tells the hook busy while it lives.
class busy_scope {
public:
    busy_scope();
    ~busy_scope();
    busy_scope(const busy_scope&) = delete;
    busy_scope& operator=(const busy_scope&) = delete;
};

// The program's folder, recorded at start-up; falls back to the running executable's folder.
QString program_folder();
void set_program_folder(const QString& folder);

// Process-wide switch of the model checks: 1 while they are in force, 0 while a project is being
// loaded (the plan canvas switches them back on after it has rebuilt the mesh).
extern unsigned char model_checks_enabled;
