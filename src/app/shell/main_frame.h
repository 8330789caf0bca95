#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "main_tool_bar.h"
#include "project_file.h"
#include "project_window.h"
#include "scene.h"

class QAction;
class QActionGroup;
namespace plugin::livelink::server {
class Server;
class ObjReceiver;
}  // namespace plugin::livelink::server
class toolbox_widget;
class update_dialog;

// The program's one top-level window: the project document, the menus, the edit-mode tab bar
// over the main panel, the start dialog, and the questions before quitting. Every modal box
// and file dialog goes through user_prompts.
class main_panel;
class QProgressDialog;

class main_frame : public QMainWindow, public project_window {
    Q_OBJECT

public:
    main_frame(const QString& title, const QString& start_file);
    ~main_frame() override;

    scene& document() { return m_scene; }
    MainToolBar* tool_bar() const { return m_tool_bar; }
    toolbox_widget* tool_box() const { return m_tool_box; }
    QWidget* panel() const { return m_panel; }

    // Locks or unlocks the editor (tab bar and panel), and the menu entries that replace or
    // change the project, while a job runs.
    void set_central_widget_enabled(bool enabled) override;
    // True while a job holds the editor.
    bool editor_held() const;
    // True when the project has a file name of its own.
    bool has_project_name() const override;
    QWidget* window_widget() override { return this; }
    const scene& shown_document() const override { return m_scene; }
    void save_project() override { on_save_model(); }
    // Enables the tabs the design steps have reached; an imported model gets all.
    void update_toolbar_tabs();
    // A new tab bar for the scene's model kind over the (new or kept) panel.
    void build_central_widget(bool create_panel);

    bool open_project(const QString& path);
    // Opens a project file or imports any other model file, with a busy indicator.
    bool load_file(const QString& path);
    bool import_model(const QString& path, bool update);
    // Imports a model file into the scene (update: replaces the geometry of the imported model
    // and keeps its materials); false when the file cannot be converted or read.
    bool import_model_file(const QString& path, bool update);

    bool is_saved() const { return m_saved; }
    bool is_pristine() const { return m_pristine; }
    // From the first show of the program's first window until its start-up dialog has been
    // answered (the dialog runs one event-loop turn after that show).
    bool start_up_dialog_pending() const { return m_start_up_dialog_pending; }
    QString start_file() const { return m_start_file; }
    const QStringList& recent_files() const { return m_recent_files; }
    QAction* eic_export_action() const { return m_eic_export_action; }
    QAction* update_project_action() const { return m_update_project_action; }
    QAction* grid_spacing_action() const { return m_grid_spacing_action; }

    // The TCP port the import server is asked to listen on (tests set 0: any free port), unless
    // the per-user setting "import_server_port" gives another (0: any free port; negative: none).
    static quint16 import_server_port;
    // The port the import server listens on; 0 when it could not start.
    quint16 import_server_listening_port() const;
    // The import server itself (null when it could not start).
    const plugin::livelink::server::Server* import_server() const { return m_import_server.get(); }
    // The text of the notice of a failed import that another program asked for; empty while none
    // is shown.
    QString import_notice_text() const;

signals:
    void splashSreenIsDone(QDialog::DialogCode code);
    // Emitted when quitting goes ahead, just before the event loop is told to end.
    void quit_confirmed();

public slots:
    void on_modified();
    void on_new_layout(bool promptSettings);
    void on_save_model();
    void on_project_properties();
    void on_load_model(const QString& filename = QString());
    void on_import_project();
    void on_update_project();
    void on_save_as_model();
    void on_eic_export();
    void on_load_sensor_points();
    void on_clear_sensor_points();
    void on_quit();
    void on_copy();
    void on_paste();
    void on_modify_layout();
    void on_modify_preferences();
    void on_tutorials();
    void on_faq();
    void on_show_shortcuts();
    void on_check_update();
    void on_auto_update();
    void on_about();
    void on_qapp_file_opened(const QString& filename);
    void onTabSelected(MainToolBar::Tab tab);
    void show_splash_screen();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void create_menus();
    // The message of a failed save: the fixed text, then the file and the writer's reason.
    QString save_failure(const QString& path, const QString& reason) const;
    // True when the file a suffix was added to may be written: it does not exist, or the user
    // agrees to replace it.
    bool may_replace_completed_name(const QString& typed, const QString& completed);
    void select_edit_mode(int mode);
    // The menu entries of the project's kind (drawn house or imported model).
    void update_project_actions();
    main_panel* plan_panel() const;
    // Fits the model into the views after the project was replaced.
    void frame_model();
    void update_title();
    // Closes the busy box of a start file, if one is shown.
    void end_busy();
    void add_recent_file(const QString& path);
    // The recent list, window geometry and state, written when quitting.
    void store_session();
    bool inner_walls_valid() const;
    void open_help_page(const QString& config_key, const QString& what);
    void not_available(const QString& command);
    void start_import_server();
    // A model sent by another program: imported (or the imported model updated) unless a job
    // holds the editor.
    void on_import_request(const QString& path, bool update);
    // A failed import that another program asked for: one notice that does not block the window
    // (no nested event loop), updated by the next failure while it is shown.
    void show_import_notice(const QString& text);
    // Before the project is replaced: asks whether to save unsaved work; false when the user
    // cancels or the save did not happen.
    bool save_before_replacing(const QString& question);

    MainToolBar* m_tool_bar = nullptr;
    QPointer<QWidget> m_panel;
    QPointer<QProgressDialog> m_busy;
    toolbox_widget* m_tool_box = nullptr;
    std::unique_ptr<update_dialog> m_update_dialog;
    std::unique_ptr<plugin::livelink::server::Server> m_import_server;
    std::shared_ptr<plugin::livelink::server::ObjReceiver> m_model_receiver;
    QPointer<QMessageBox> m_import_notice;
    bool m_serving_import_request = false;  // failures go to the notice, not to message boxes
    QString m_title_base;
    scene m_scene;
    bool m_saved = false;
    // The project file as it was opened or last saved: a save over a file another program has
    // changed since asks first.
    project_file::disk_stamp m_project_stamp;
    bool m_pristine = true;
    bool m_start_up_dialog_pending = false;
    QAction* m_eic_export_action = nullptr;
    QAction* m_grid_spacing_action = nullptr;
    QAction* m_update_project_action = nullptr;
    QActionGroup* m_document_actions = nullptr;  // off while a job holds the editor
    QString m_start_file;
    QStringList m_recent_files;
};

// The one main window, set by its constructor.
extern main_frame* the_main_frame;
