#pragma once
// What Render and Simulate need of the main window showing a project: the window itself (locked
// while a rendering is set up, and the parent of the results windows), the lock of its editor and
// saving the project. The shell's main window implements it; render_start finds it among the
// top-level widgets by the project it shows.

class QWidget;
class scene;

class project_window {
public:
    virtual ~project_window() = default;

    virtual QWidget* window_widget() = 0;
    virtual const scene& shown_document() const = 0;
    // Locks or unlocks the editor while a job runs.
    virtual void set_central_widget_enabled(bool enabled) = 0;
    // True when the project has a file name of its own.
    virtual bool has_project_name() const = 0;
    // Saves the project, asking for a name when it has none.
    virtual void save_project() = 0;
};
