#include "main_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <limits>

#include "NSaveFile.h"
#include "about_dialog.h"
#include "command_modes.h"
#include "config.h"
#include "debug_trace.h"
#include "diagnostics.h"
#include "gl_support.h"
#include "gl_view.h"
#include "io/eic_export.h"
#include "io/imported_floor.h"
#include "io/model_import.h"
#include "io/sensor_point_set.h"
#include "languages.h"
#include "livelink_server.h"
#include "main_panel.h"
#include "manip_button.h"
#include "preferences_dialog.h"
#include "project_file.h"
#include "project_properties_dialog.h"
#include "shortcuts_dialog.h"
#include "sky_types.h"
#include "small_widgets.h"
#include "splash_screen_dialog.h"
#include "startup_values.h"
#include "toolbox_widget.h"
#include "update_dialog.h"
#include "usage_pings.h"
#include "user_prompts.h"
#include "vuo_application.h"

main_frame* the_main_frame = nullptr;
quint16 main_frame::import_server_port = 3240;

namespace {

const QString project_filter = QStringLiteral("VUO model (*.vuo)");
const QString project_suffix = QStringLiteral(".vuo");
bool first_show = true;

user_prompts& prompts() {
    return user_prompts::current();
}

QString folder_setting(const QString& key, const QString& fallback = QDir::homePath()) {
    return config::instance()->get_string(key, fallback);
}

void remember_folder(const QString& key, const QString& file) {
    config::instance()->set_string(key, QFileInfo(file).absolutePath());
}

// The main panel with the plan, section and 3D views; its tool box host is the edit modes'.
main_panel* make_panel(scene& s, toolbox_widget*& tool_box) {
    auto* panel = new main_panel(&s);
    tool_box = panel->tool_box();
    return panel;
}

}  // namespace

main_frame::main_frame(const QString& title, const QString& start_file)
    : QMainWindow(nullptr), m_start_file(start_file) {
    setWindowIcon(QIcon(QStringLiteral(":pelk_icon_128.png")));
    QGuiApplication::setWindowIcon(windowIcon());

    config* settings = config::instance();
    for (int i = 0; i < sky_types::flag_count; ++i)
        m_scene.render.sky_types[i] = settings->get_int(QStringLiteral("cie%1").arg(i), 0);
    sky_types::apply_group_rule(m_scene.render.sky_types);

    // A shorter list written at quitting leaves the tail of a longer earlier one behind it: a
    // project found twice is listed once, where it is newest.
    for (int i = 0; i < 5; ++i) {
        QString path;
        if (settings->try_get_string(QStringLiteral("recent%1").arg(i), path) && !path.isEmpty() &&
            QFileInfo::exists(path) && !m_recent_files.contains(QDir::toNativeSeparators(path)))
            m_recent_files.append(QDir::toNativeSeparators(path));
    }

    the_main_frame = this;
    m_title_base = title;
    m_scene.project_path = scene::default_file_name();
    m_scene.set_main_window(this, [this] { update_toolbar_tabs(); });
    // Messages of the model (a converter that failed, ...) become boxes over the active window.
    set_message_hook([this](message_kind kind, const QString& title, const QString& said, void* parent) {
        end_busy();
        // The converter's remark on design values says where they are changed: here, in the window
        // (a command mode prints the remark alone).
        QString text = said;
        if (kind == message_kind::warning && said.contains(QLatin1String("take design values")))
            text += QLatin1Char('\n') + tr("The Surfaces tab shows and changes them.");
        if (m_serving_import_request) {
            show_import_notice(title.isEmpty() ? text : title + QStringLiteral("\n\n") + text);
            return;
        }
        QWidget* over = parent ? static_cast<QWidget*>(parent) : QApplication::activeWindow();
        if (kind == message_kind::critical)
            prompts().critical(over, title, text);
        else
            prompts().warning(over, title, text);
    });
    m_scene.set_window_requests([this] { on_modified(); }, [this](bool prompt) { on_new_layout(prompt); });
    update_title();

    create_menus();
    build_central_widget(true);

    resize(1280, 860);  // until a stored geometry says otherwise
    const QSettings store;
    restoreGeometry(store.value(QStringLiteral("mainframe.geometry")).toByteArray());
    restoreState(store.value(QStringLiteral("mainframe.state")).toByteArray());

    if (auto* app = qobject_cast<vuo_application*>(QCoreApplication::instance()))
        connect(app, &vuo_application::file_opened, this, &main_frame::on_qapp_file_opened);

    start_import_server();
    send_start_ping();
}

void main_frame::start_import_server() {
    using namespace plugin::livelink::server;
    // The per-user setting "import_server_port" chooses another port: 0 lets the system pick a
    // free one, a negative value turns the server off (so copies of the program, a test's among
    // them, need not share one port).
    int port = import_server_port;
    config::instance()->try_get_int(QStringLiteral("import_server_port"), port);
    if (port < 0) return;
    if (port > 65535) {
        qWarning().noquote() << QStringLiteral(
                                    "The import server port %1 is no port; the window goes on without it")
                                    .arg(port);
        return;
    }
    auto server = std::make_unique<Server>();
    if (!server->listen(quint16(port))) return;  // the window goes on without remote imports
    m_model_receiver = std::make_shared<ObjReceiver>();
    connect(m_model_receiver.get(), &ObjReceiver::importObj, this,
            [this](const QString& path) { on_import_request(path, false); });
    connect(m_model_receiver.get(), &ObjReceiver::updateObj, this,
            [this](const QString& path) { on_import_request(path, true); });
    server->add_receiver(m_model_receiver);
    m_import_server = std::move(server);
}

void main_frame::on_import_request(const QString& path, bool update) {
    // A running job holds the editor; the request would replace the model under it.
    if (editor_held()) return;
    // A question here would run a nested event loop inside the server's request, and the next
    // request would be served from it. The unsaved work is kept and the request refused: saving
    // could itself ask for a name, and discarding would lose the work.
    if (!update && !m_pristine && !m_saved) {
        show_import_notice(tr("Could not import \"%1\": the project has unsaved changes. Save the project, "
                              "then send the model again.")
                               .arg(QDir::toNativeSeparators(path)));
        return;
    }
    emit splashSreenIsDone(QDialog::Accepted);
    const QScopedValueRollback<bool> serving(m_serving_import_request, true);
    import_model(path, update);
}

void main_frame::show_import_notice(const QString& text) {
    if (m_import_notice) {
        m_import_notice->setText(text);
        m_import_notice->raise();
        return;
    }
    auto* notice = new QMessageBox(QMessageBox::Critical, tr("Obrant"), text, QMessageBox::Ok, this);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setWindowModality(Qt::NonModal);
    m_import_notice = notice;
    notice->show();
}

QString main_frame::import_notice_text() const {
    return m_import_notice ? m_import_notice->text() : QString();
}

quint16 main_frame::import_server_listening_port() const {
    return m_import_server ? m_import_server->port() : 0;
}

main_frame::~main_frame() {
    QSettings().setValue(QStringLiteral("mainframe.state"), saveState());
    m_update_dialog.reset();
    m_import_server.reset();
    m_model_receiver.reset();
    m_scene.set_main_window(nullptr);
    set_message_hook(nullptr);
    if (the_main_frame == this) the_main_frame = nullptr;
}

void main_frame::create_menus() {
    const auto add = [this](QMenu* menu, const QString& text, const QString& tip, auto slot,
                            QKeySequence key = QKeySequence()) {
        QAction* action = menu->addAction(text);
        action->setStatusTip(tip);
        if (!key.isEmpty()) action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };

    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* new_project = file->addAction(tr("New project"));
    new_project->setShortcut(QKeySequence::New);
    new_project->setStatusTip(tr("Make new Obrant project."));
    connect(new_project, &QAction::triggered, this, [this](bool checked) { on_new_layout(checked); });
    file->addSeparator();
    QAction* properties = add(file, tr("Project properties"), tr("Show project properties."),
                              &main_frame::on_project_properties);
    file->addSeparator();
    QAction* open = add(
        file, tr("Open"), tr("Open Obrant model."), [this] { on_load_model(QString()); },
        QKeySequence(QKeySequence::Open));
    QAction* import = add(file, tr("Import project"), tr("Import new Obrant model."),
                          &main_frame::on_import_project, QKeySequence(QStringLiteral("Ctrl+I")));
    m_update_project_action =
        add(file, tr("Update project"), tr("Update imported Obrant model."), &main_frame::on_update_project,
            QKeySequence(QStringLiteral("Ctrl+Shift+I")));
    m_update_project_action->setEnabled(false);
    add(file, tr("Save"), tr("Save Obrant model."), &main_frame::on_save_model,
        QKeySequence(QKeySequence::Save));
    add(file, tr("Save as"), tr("Save Obrant model."), &main_frame::on_save_as_model,
        QKeySequence(QKeySequence::SaveAs));
    file->addSeparator();
    m_eic_export_action =
        add(file, tr("Export to EIC Obrant"), tr("Export to EIC Obrant."), &main_frame::on_eic_export);
    file->addSeparator();
    QAction* load_points =
        add(file, tr("Select sensor points file"),
            tr("Load sensor points which can be used in plan view/cross section renderings with daylight "
               "factor or illuminance."),
            &main_frame::on_load_sensor_points);
    QAction* clear_points = add(file, tr("Clear sensor points"), tr("Clear selected sensor points."),
                                &main_frame::on_clear_sensor_points);
    file->addSeparator();
    add(file, tr("Exit"), tr("Quit this program."), &main_frame::on_quit, QKeySequence(QKeySequence::Quit));

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    add(edit, tr("&Copy"), tr("Copy."), &main_frame::on_copy, QKeySequence(QKeySequence::Copy));
    QAction* paste =
        add(edit, tr("&Paste"), tr("Paste."), &main_frame::on_paste, QKeySequence(QKeySequence::Paste));
    m_grid_spacing_action = add(edit, tr("Grid spacing") + QStringLiteral("...\tCtrl+G"), tr("Grid spacing."),
                                &main_frame::on_modify_layout, QKeySequence(QStringLiteral("Ctrl+G")));
    edit->addSeparator();
    QAction* preferences = add(edit, tr("Preferences") + QStringLiteral("...\tCtrl+P"), tr("Preferences."),
                               &main_frame::on_modify_preferences, QKeySequence(QStringLiteral("Ctrl+P")));

    // What replaces or changes the project goes off with the editor while a job holds it: the
    // job's thread reads the project (house, furniture, sensor points, settings) as it runs.
    // An action the window itself has switched off stays off when the group comes back.
    m_document_actions = new QActionGroup(this);
    m_document_actions->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (QAction* action : {new_project, properties, open, import, m_update_project_action, load_points,
                            clear_points, paste, m_grid_spacing_action, preferences})
        m_document_actions->addAction(action);

    QMenu* help = menuBar()->addMenu(tr("Help"));
    add(help, tr("Online tutorials"), tr("Online tutorials."), &main_frame::on_tutorials);
    add(help, tr("Online FAQ"), tr("Online frequently asked questions."), &main_frame::on_faq);
    add(help, tr("Shortcuts"), tr("Show list of shortcuts."), &main_frame::on_show_shortcuts);
    help->addSeparator();
    add(help, tr("Check for update"), tr("Check for update."), &main_frame::on_check_update);
    QAction* auto_update = help->addAction(tr("Enable auto update"));
    auto_update->setObjectName(QStringLiteral("AutoUpdateAction"));
    auto_update->setCheckable(true);
    auto_update->setChecked(config::instance()->get_bool(QStringLiteral("autoupdate"), true));
    connect(auto_update, &QAction::triggered, this, &main_frame::on_auto_update);
    help->addSeparator();
    add(help, tr("About"), tr("About the Obrant."), &main_frame::on_about,
        QKeySequence(QKeySequence::HelpContents));
}

void main_frame::build_central_widget(bool create_panel) {
    auto* bar = new MainToolBar(m_scene.imported_flag != 0);
    connect(bar, &MainToolBar::tabSelected, this, &main_frame::onTabSelected);
    bar->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);

    if (create_panel || !m_panel) {
        auto* panel = make_panel(m_scene, m_tool_box);
        connect(panel, &main_panel::modified, this, &main_frame::on_modified);
        m_panel = panel;
    } else if (main_panel* panel = plan_panel()) {
        panel->reset_interaction_state();  // no drag or pick of the old project goes on
    }

    auto* central = new QWidget();
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 5, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_panel, 1);  // moves the panel out of the old central widget first
    setCentralWidget(central);      // the old central widget and its tab bar go
    m_tool_bar = bar;
    setMinimumWidth(1280);

    update_toolbar_tabs();
    // A locked house (products placed) would be unlocked by showing its walls or roof step, and the
    // question that asks for it defaults to removing every product: a project that is opened or
    // rebuilt here shows its windows and doors instead, and the user unlocks only by choice.
    int mode = m_scene.edit_mode_number;
    if (!m_scene.imported_flag && (m_scene.step_flags() & design_step::model_locked) &&
        (mode == MainToolBar::FloorWalls || mode == MainToolBar::RoofCeiling))
        mode = MainToolBar::WindowsDoors;
    bar->select_tab(static_cast<MainToolBar::Tab>(mode), true);
}

void main_frame::set_central_widget_enabled(bool enabled) {
    if (QWidget* central = centralWidget()) central->setEnabled(enabled);
    if (m_document_actions) m_document_actions->setEnabled(enabled);
}

bool main_frame::editor_held() const {
    const QWidget* central = centralWidget();
    return central && !central->isEnabled();
}

bool main_frame::has_project_name() const {
    return !m_scene.project_path.isEmpty() && m_scene.project_path != scene::default_file_name();
}

void main_frame::update_toolbar_tabs() {
    if (!m_tool_bar) return;
    if (m_scene.imported_flag) {
        m_tool_bar->enable_all_tabs(true);
        return;
    }
    const std::int32_t bits = m_scene.step_flags();
    m_tool_bar->set_tab_enabled(MainToolBar::FloorWalls, true);
    m_tool_bar->set_tab_enabled(MainToolBar::RoofCeiling, bits & design_step::outline_closed);
    m_tool_bar->set_tab_enabled(MainToolBar::WindowsDoors,
                                bits & (design_step::roof_made | design_step::products_placed));
    for (MainToolBar::Tab tab :
         {MainToolBar::LocationWeather, MainToolBar::Surfaces, MainToolBar::Furniture, MainToolBar::Camera})
        m_tool_bar->set_tab_enabled(tab, bits & design_step::products_placed);
    const bool camera_chosen = bits & design_step::camera_set;
    m_tool_bar->set_tab_enabled(MainToolBar::Render, camera_chosen);
    // A greyed tab says what opens it.
    m_tool_bar->set_tab_tool_tip(
        MainToolBar::Render,
        camera_chosen ? QString() : tr("Render opens once the view to render is chosen in the Camera tab."));
}

main_panel* main_frame::plan_panel() const {
    return qobject_cast<main_panel*>(m_panel.data());
}

void main_frame::frame_model() {
    main_panel* panel = plan_panel();
    if (!panel) return;
    if (!m_scene.imported_flag) {  // a drawn house has its shaded and wired 3D view again
        panel->preview_view()->set_button_visible(manip_button::shaded, true);
        panel->preview_view()->set_button_visible(manip_button::wired, true);
    }
    panel->frame_model();
}

void main_frame::end_busy() {
    if (QProgressDialog* busy = m_busy.data()) busy->close();
    m_busy = nullptr;
}

void main_frame::select_edit_mode(int mode) {
    if (auto* panel = qobject_cast<main_panel*>(m_panel.data()))
        panel->select_edit_mode(mode);
    else
        m_scene.set_edit_mode(mode);
}

// The grid and the EIC export belong to a drawn house, the update to an imported model: each
// command that replaces the project sets all three, so none keeps the state of the project before.
void main_frame::update_project_actions() {
    const bool imported = m_scene.imported_flag != 0;
    m_eic_export_action->setEnabled(!imported);
    m_grid_spacing_action->setEnabled(!imported);
    m_update_project_action->setEnabled(imported);
}

void main_frame::update_title() {
    setWindowTitle(m_title_base + QStringLiteral(" - ") + m_scene.project_path);
}

void main_frame::add_recent_file(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    m_recent_files.removeAll(native);
    m_recent_files.prepend(native);
}

bool main_frame::inner_walls_valid() const {
    const house& h = m_scene.building;
    return !h.inner_walls || h.inner_walls_inside();
}

void main_frame::onTabSelected(MainToolBar::Tab tab) {
    if (m_scene.imported_flag) {
        select_edit_mode(tab);
        return;
    }
    if (tab != MainToolBar::FloorWalls && !inner_walls_valid()) {
        select_edit_mode(MainToolBar::FloorWalls);
        m_tool_bar->select_tab(MainToolBar::FloorWalls, false);
        prompts().warning(this, tr("Inner walls are invalid"),
                          tr("The inner walls are invalid. Make sure they are within the outer walls."));
        return;
    }
    if ((tab == MainToolBar::FloorWalls || tab == MainToolBar::RoofCeiling) &&
        (m_scene.step_flags() & design_step::model_locked)) {
        user_prompts::message_box box;
        box.icon = QMessageBox::Warning;
        box.title = tr("Unlock model");
        // What house::remove_products takes away; the inner walls with their holes and the custom
        // objects stay where they are.
        box.text =
            tr("The doors, windows and wall openings of the outer walls, the roof windows and all "
               "furniture will be removed from the scene. The inner walls with their holes and the "
               "custom objects stay.");
        box.informative_text = tr("Are you sure you want to continue?");
        box.buttons = QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Save;
        box.default_button = QMessageBox::Ok;
        box.labels.insert(QMessageBox::Save, tr("Save as.."));
        box.window_modal = true;
        QMessageBox::StandardButton answer = prompts().ask(this, box);
        if (answer == QMessageBox::Save) {
            m_saved = false;
            on_save_model();
            answer = m_saved ? QMessageBox::Ok : QMessageBox::Cancel;
        }
        if (answer == QMessageBox::Cancel) {
            m_tool_bar->select_tab(m_tool_bar->previous_tab(), false);
            return;
        }
        if (answer != QMessageBox::Ok) return;
        m_scene.reset_step_flags();
        update_toolbar_tabs();
    }
    if (tab == MainToolBar::LocationWeather && !(m_scene.step_flags() & design_step::model_locked))
        m_scene.set_step_flags(m_scene.step_flags() | design_step::model_locked);
    select_edit_mode(tab);
}

void main_frame::on_modified() {
    m_saved = false;
}

void main_frame::on_new_layout(bool promptSettings) {
    float step = m_scene.plan.grid_step;
    if (promptSettings) {
        float chosen = step;
        if (prompts().grid_spacing(this, chosen)) step = chosen;
    }
    // Unsaved work is never dropped without asking; a cancelled or failed save keeps it all.
    if (!save_before_replacing(tr("Do you want to save before creating a new project?"))) return;
    m_pristine = false;
    m_scene.reset();
    update_project_actions();
    build_central_widget(false);
    m_scene.plan.grid_step = step;
    select_edit_mode(MainToolBar::FloorWalls);
    m_scene.project_path = scene::default_file_name();
    // The empty project holds nothing to save yet.
    m_saved = true;
    update_title();
    frame_model();
}

void main_frame::on_load_model(const QString& filename) {
    QString path = filename;
    if (path.isEmpty()) {
        path = prompts().open_file_name(this, tr("Open Obrant model"),
                                        folder_setting(QStringLiteral("load_model_path")), project_filter);
        if (path.isEmpty()) return;
    }
    remember_folder(QStringLiteral("load_model_path"), path);
    if (!save_before_replacing(tr("Do you want to save before opening a project?"))) return;
    open_project(path);
}

bool main_frame::save_before_replacing(const QString& question) {
    if (m_pristine || m_saved) return true;
    const auto answer = prompts().ask(this, {QMessageBox::Question, tr("Obrant"), question,
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel});
    if (answer == QMessageBox::No) return true;
    if (answer != QMessageBox::Yes) return false;
    on_save_model();
    return m_saved;  // a failed or cancelled save keeps the project: replacing it would lose the work
}

bool main_frame::open_project(const QString& path) {
    QString failure;
    QString reason;
    // The file is read into a scratch scene first: a file that cannot be read leaves the project
    // in the window as it was.
    const auto read_into = [&](scene* target) {
        try {
            if (!project_file::read(path, target, &reason)) failure = tr("Failed to open VUO model.");
        } catch (const std::exception& e) {
            failure = tr("Failed to open VUO2 model") + QStringLiteral("(error: ") +
                      QString::fromLocal8Bit(e.what()) + QStringLiteral(")");
        } catch (...) {
            failure = tr("Failed to open VUO model (unhandled exception)");
        }
    };
    // Taken before the reads: a file that changes while it is read counts as changed.
    const project_file::disk_stamp stamp = project_file::stamp_of(path);
    {
        scene scratch;
        read_into(&scratch);
    }
    bool replaced = false;
    if (failure.isEmpty()) {
        read_into(&m_scene);
        replaced = true;
    }
    if (!failure.isEmpty()) {
        // A missing file is told as such; otherwise the reader's reason (where it stopped) follows.
        const QFileInfo file(path);
        const QString name = QDir::toNativeSeparators(path);
        if (!file.exists()) {
            failure += QStringLiteral("\n\n") + tr("The file \"%1\" does not exist.").arg(name);
        } else {
            if (!file.isFile() || !file.isReadable())
                failure += QStringLiteral("\n\n") + tr("The file \"%1\" cannot be read.").arg(name);
            else
                failure += QStringLiteral("\n\n") +
                           tr("The file \"%1\" is damaged or is not an Obrant project.").arg(name);
            if (!reason.isEmpty()) failure += QLatin1Char('\n') + reason;
        }
        end_busy();
        prompts().critical(this, QString(), failure);
        if (replaced) {  // the file changed between the two reads: the half-read project goes
            m_scene.reset();
            m_scene.project_path = scene::default_file_name();
            build_central_widget(false);
            update_project_actions();
            update_title();
        }
        return false;
    }

    m_scene.project_path = path;
    m_project_stamp = stamp;
    build_central_widget(false);
    update_project_actions();
    if (const weather& w = m_scene.weather_record; !w.refusal().isEmpty()) {
        // The project opens without it; its name stays with the project for the next save.
        end_busy();
        prompts().warning(
            this, tr("Weather file not used"),
            tr("The project's weather file \"%1\" cannot be used, so the project opens without weather. "
               "The file stays named in the project until another one is chosen under Location/Weather.")
                    .arg(QDir::toNativeSeparators(QString::fromStdString(w.refused_path()))) +
                QStringLiteral("\n\n") + w.refusal());
    }
    if (m_scene.old_two_slope_roof) {
        m_scene.reset_step_flags();
        update_toolbar_tabs();
        select_edit_mode(MainToolBar::RoofCeiling);
        m_tool_bar->select_tab(MainToolBar::RoofCeiling, false);
        end_busy();
        prompts().critical(this, QString(),
                           tr("The loaded model is reset due to an older 2 slope roof definition."));
        return false;
    }
    update_toolbar_tabs();
    update_title();
    m_pristine = false;
    m_saved = true;  // just as it is on disk
    add_recent_file(path);
    m_scene.update_marker_size();
    frame_model();
    return true;
}

bool main_frame::load_file(const QString& path) {
    const bool project = QFileInfo(path).suffix().toLower() == QStringLiteral("vuo");
    QProgressDialog progress(QStringLiteral("%1 \"%2\"..")
                                 .arg(project ? tr("Loading") : tr("Importing"), QFileInfo(path).fileName()),
                             QString(), 0, 0, this);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    progress.show();
    QCoreApplication::processEvents();
    // A message on the way closes the busy box first: it must not sit over the message.
    m_busy = &progress;
    const bool result = project ? open_project(path) : import_model(path, false);
    end_busy();
    return result;
}

bool main_frame::import_model(const QString& path, bool update) {
    return import_model_file(path, update);
}

bool main_frame::import_model_file(const QString& path, bool update) {
    if (update && m_scene.imported_flag == 0) return false;
    const auto fail = [this, &path](const QString& reason) {
        end_busy();
        set_central_widget_enabled(true);
        const QString text = tr("Could not import \"%1\".\n\n%2").arg(QDir::toNativeSeparators(path), reason);
        if (m_serving_import_request)
            show_import_notice(text);
        else
            prompts().critical(this, QString(), text);
        return false;
    };
    const QFileInfo input(path);
    if (!input.exists()) return fail(tr("The file does not exist."));
    if (!input.isFile() || !input.isReadable()) return fail(tr("The file cannot be read."));
    if (!importable_model_file(path)) return fail(unimportable_model_reason());

    set_central_widget_enabled(false);
    // A converter runs as a program of its own: while it works the window shows it and answers,
    // and Cancel stops it. A message of the import closes the box first (end_busy).
    end_busy();
    QProgressDialog progress(tr("Importing \"%1\"...").arg(input.fileName()), tr("Cancel"), 0, 0, this);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    if (QFileInfo(path).suffix().toLower() != QLatin1String("obj")) {
        progress.show();
        m_busy = &progress;
    }
    set_converter_wait_hook([&progress] {
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
    // Converted files are removed when the job ends, after the model has read them.
    model_import job(path, true);
    set_converter_wait_hook(nullptr);
    end_busy();
    // The box must not come up by itself, from its own timer, over a message of what follows (it
    // shows itself once its minimum duration has passed, shown before or not).
    progress.reset();
    if (!job.succeeded()) {
        set_central_widget_enabled(true);  // the converter run has told the user why
        return false;
    }
    // The file is read aside: the project in the window stays as it is until the new geometry
    // is known to be usable.
    imported_model model;
    if (update) model = m_scene.imported;
    const bool read = update ? model.update_from_obj(job.path()) : model.import_obj(job.path());
    const QString problem = obj_problem(job.path(), job.status() != model_import::obj_file, read, model);
    if (!problem.isEmpty()) {
        qCritical().noquote() << "Could not import converted OBJ file:" << job.path();
        return fail(problem);
    }
    // The DWG/DXF converter writes millimetres; SketchUp and OBJ files come in metres, and IFC
    // conversions say which they are in.
    // (Asked once: for an IFC conversion the answer reads the converted file.)
    if (const float to_metres = job.scale_to_metres(); to_metres != 1.0f) model.set_scale(to_metres, true);

    if (!update) m_scene.reset();
    m_scene.imported = std::move(model);
    if (update) {
        select_edit_mode(m_scene.edit_mode_number);
    } else {
        m_scene.imported_flag = 1;
        m_scene.project_path = scene::default_file_name();
        update_project_actions();
        m_scene.edit_mode_number = MainToolBar::ScaleUnits;
        build_central_widget(false);
        update_toolbar_tabs();
        select_edit_mode(MainToolBar::ScaleUnits);
        // The camera stands at the model's centre; the plan cuts the model at the work plane
        // above its lowest floor (the model's centre would lie above the ground floor's windows).
        float c[3], size[3];
        m_scene.imported.get_bounds(c, size);
        const float z = lowest_floor_height(m_scene.imported) + m_scene.current_camera.plan_view_height;
        m_scene.current_camera.set_position_x(c[0]);
        m_scene.current_camera.set_position_y(c[1]);
        m_scene.current_camera.section_height = m_scene.current_camera.plan_view_height =
            m_scene.current_camera.third_height = z;
        if (main_panel* panel = plan_panel()) {
            panel->preview_view()->set_button_visible(manip_button::shaded, false);
            panel->preview_view()->set_button_visible(manip_button::wired, false);
        }
        m_pristine = false;
        update_title();
    }
    m_scene.update_marker_size();
    set_central_widget_enabled(true);
    frame_model();
    on_modified();
    return true;
}

void main_frame::on_qapp_file_opened(const QString& filename) {
    debug_trace("QApplication file open: %s\n", qPrintable(filename));
    if (editor_held()) {
        // The running job reads the project: it is not replaced under it.
        prompts().warning(this, QString(),
                          tr("Could not open \"%1\": an evaluation or rendering is running. Open the file "
                             "again once it has ended.")
                              .arg(QDir::toNativeSeparators(filename)));
        return;
    }
    if (m_start_file.isEmpty()) m_start_file = filename;
    if (!save_before_replacing(tr("Do you want to save before opening a project?"))) return;
    open_project(filename);
}

void main_frame::on_import_project() {
    const QString path = prompts().open_file_name(
        this, tr("Import model"), folder_setting(QStringLiteral("import_path")), import_file_filter);
    if (path.isEmpty()) return;
    remember_folder(QStringLiteral("import_path"), path);
    if (!save_before_replacing(tr("Do you want to save before importing a model?"))) return;
    import_model(path, false);
}

void main_frame::on_update_project() {
    const QString path = prompts().open_file_name(
        this, tr("Update model"), folder_setting(QStringLiteral("import_path")), import_file_filter);
    if (path.isEmpty()) return;
    remember_folder(QStringLiteral("import_path"), path);
    import_model(path, true);
    send_interaction_ping(QStringLiteral("update-project"));
}

void main_frame::on_save_model() {
    if (m_scene.project_path == scene::default_file_name()) {
        on_save_as_model();
        return;
    }
    const QString& path = m_scene.project_path;
    // Another program (or another window) saved the project since: its save is not lost unasked.
    if (project_file::stamp_of(path) != m_project_stamp) {
        user_prompts::message_box box(
            QMessageBox::Warning, tr("Obrant"),
            tr("The project \"%1\" was changed on disk since it was opened or last saved, perhaps by "
               "another program.\n\nDo you want to save over it?")
                .arg(QDir::toNativeSeparators(path)),
            QMessageBox::Yes | QMessageBox::No);
        box.default_button = QMessageBox::No;
        if (prompts().ask(this, box) != QMessageBox::Yes) return;
    }
    QString reason;
    if (project_file::write(path, &m_scene, &reason)) {
        m_saved = true;
        m_project_stamp = project_file::stamp_of(path);
    } else {
        prompts().critical(this, QString(), save_failure(path, reason));
    }
}

// The failed save names the file and why (a read-only file, a full disk, a folder without room
// for the new file beside it).
QString main_frame::save_failure(const QString& path, const QString& reason) const {
    const QString file = QDir::toNativeSeparators(path);
    return tr("Failed to save the VUO2 model.") + QStringLiteral("\n\n") +
           (reason.isEmpty() ? tr("Could not write \"%1\".").arg(file)
                             : tr("Could not write \"%1\": %2").arg(file, reason));
}

// The file dialog asks before replacing the name as it was typed; a name completed here with its
// suffix names another file, which is not replaced unasked.
bool main_frame::may_replace_completed_name(const QString& typed, const QString& completed) {
    if (completed == typed || !QFileInfo::exists(completed)) return true;
    user_prompts::message_box box(
        QMessageBox::Warning, tr("Obrant"),
        tr("\"%1\" already exists.\n\nDo you want to replace it?").arg(QDir::toNativeSeparators(completed)),
        QMessageBox::Yes | QMessageBox::No);
    box.default_button = QMessageBox::No;
    return prompts().ask(this, box) == QMessageBox::Yes;
}

void main_frame::on_save_as_model() {
    // A saved project is saved again beside itself; an untitled one where the last save went.
    const bool titled = m_scene.project_path != scene::default_file_name();
    QString path = prompts().save_file_name(
        this, tr("Save Obrant model"),
        titled ? m_scene.dialog_folder() : folder_setting(QStringLiteral("save_model_path")), project_filter);
    if (path.isEmpty()) return;
    const QString typed = path;
    if (!path.endsWith(project_suffix)) path += project_suffix;
    if (!may_replace_completed_name(typed, path)) return;
    remember_folder(QStringLiteral("save_model_path"), path);
    QString reason;
    if (!project_file::write(path, &m_scene, &reason)) {
        prompts().critical(this, QString(), save_failure(path, reason));
        return;
    }
    m_scene.project_path = path;
    m_project_stamp = project_file::stamp_of(path);
    update_title();
    m_saved = true;
    add_recent_file(path);
}

void main_frame::on_eic_export() {
    const QString path = prompts().save_file_name(this, tr("Export to EIC Obrant"), m_scene.dialog_folder(),
                                                  tr("EIC model (*.exp)"));
    if (path.isEmpty()) return;
    const QString target = path.endsWith(QStringLiteral(".exp")) ? path : path + QStringLiteral(".exp");
    if (!may_replace_completed_name(path, target)) return;
    // Why the file cannot be written is found before it is written (a missing folder, a read-only
    // file); the old file stays as it was when the write fails.
    QString reason = NSaveFile::check(target);
    if (reason.isEmpty() && eic_export::write_file(target.toUtf8().constData(), m_scene, &reason)) return;
    if (reason.isEmpty()) reason = tr("the file could not be written in full");
    prompts().critical(this, tr("Obrant"),
                       tr("Failed to export to EIC model!") + QStringLiteral("\n\n") +
                           tr("Could not write \"%1\": %2").arg(QDir::toNativeSeparators(target), reason));
}

void main_frame::on_load_sensor_points() {
    const QString path =
        prompts().open_file_name(this, tr("Open Sensor Points file"),
                                 folder_setting(QStringLiteral("sensor_path"), m_scene.dialog_folder()),
                                 sensor_point_set::file_filter());
    if (path.isEmpty()) return;
    remember_folder(QStringLiteral("sensor_path"), path);
    // A file in the surveyed coordinates of a moved imported model comes in moved with it.
    const sensor_point_set points(path, m_scene);
    if (!points.valid()) {
        // The reader's reason names the line that stopped it.
        QString text =
            tr("The selected sensor points file is not valid!\n\nIt needs to be a CSV file with two "
               "consecutive vectors on each row.");
        if (!points.error().isEmpty()) text += QStringLiteral("\n\n") + points.error();
        prompts().warning(this, QString(), text);
        return;
    }
    const int count =
        static_cast<int>(std::min<std::size_t>(points.points().size(), std::numeric_limits<int>::max()));
    m_scene.sensor_point_file_path = path;
    m_scene.keep_sensor_points(path, points.points());
    m_scene.sensor_point_render_output = m_scene.sensor_point_simulation_output = true;
    m_scene.mark_modified();  // the project keeps its sensor points
    m_scene.refresh_tool_box();
    if (main_panel* panel = qobject_cast<main_panel*>(m_panel.data())) panel->update_all_views();
    QString text = tr("Loaded %1 sensor %2 from %3\n\nThey are applicable in plan view and cross section "
                      "renderings using Daylight Factor or Illuminance mode.")
                       .arg(count)
                       .arg(count < 2 ? tr("point") : tr("points"), path);
    if (!points.note().isEmpty()) text += QStringLiteral("\n\n") + points.note();
    prompts().information(this, QString(), text);
}

void main_frame::on_clear_sensor_points() {
    if (!m_scene.sensor_point_file_path.isEmpty()) m_scene.mark_modified();
    m_scene.sensor_point_file_path.clear();
    m_scene.keep_sensor_points(QString(), {});
    m_scene.refresh_tool_box();
    if (main_panel* panel = qobject_cast<main_panel*>(m_panel.data())) panel->update_all_views();
}

void main_frame::not_available(const QString& command) {
    prompts().information(this, QString(), tr("%1 is not available in this version yet.").arg(command));
}

void main_frame::on_project_properties() {
    project_properties_dialog dialog(&m_scene, this);
    prompts().run(&dialog);
}

void main_frame::store_session() {
    config* settings = config::instance();
    for (int i = 0; i < m_recent_files.size(); ++i)
        settings->set_string(QStringLiteral("recent%1").arg(i), m_recent_files.at(i));
    QSettings store;
    store.setValue(QStringLiteral("mainframe.geometry"), saveGeometry());
    store.setValue(QStringLiteral("mainframe.state"), saveState());
}

void main_frame::on_quit() {
    store_session();
    if (!m_saved) {
        const auto answer = prompts().ask(
            this, {QMessageBox::Question, tr("Obrant"), tr("Do you want to save before quitting?"),
                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel});
        if (answer == QMessageBox::Yes) {
            on_save_model();
            // A failed or cancelled save keeps the window: quitting now would lose the work.
            if (!m_saved) return;
            store_session();  // a "Save as" put a new name at the front of the recent list
        } else if (answer != QMessageBox::No) {
            return;
        }
    }
    emit quit_confirmed();
    QCoreApplication::exit(0);
}

void main_frame::on_copy() {
    m_scene.copy();
}

void main_frame::on_paste() {
    m_scene.paste();
}

void main_frame::on_modify_layout() {
    float step = m_scene.plan.grid_step;
    if (!prompts().grid_spacing(this, step)) return;
    m_scene.plan.grid_step = step;
    // Before a roof is chosen the house still follows the grid.
    if (m_scene.building.the_roof.type == 3 && !m_scene.imported_flag)
        m_scene.building.center_on_grid(m_scene.visible_width, m_scene.visible_height, step);
    // The grid is drawn by the plan view itself: repainting the panel alone leaves the old grid.
    if (main_panel* panel = plan_panel()) panel->update_all_views();
}

void main_frame::on_modify_preferences() {
    config* settings = config::instance();
    const bool high_dpi = settings->get_bool(QStringLiteral("enable_high_dpi"), true);
    int flags[sky_types::flag_count];
    for (int i = 0; i < sky_types::flag_count; ++i) flags[i] = m_scene.render.sky_types[i];
    preferences_dialog dialog(flags, high_dpi, m_scene.render.cbdm_sun_pos_approximation, this);
    if (prompts().run(&dialog) != QDialog::Accepted) return;

    const std::array<int, sky_types::flag_count>& chosen = dialog.cie_skies();
    for (int i = 0; i < sky_types::flag_count; ++i) {
        if (m_scene.render.sky_types[i] != chosen[i]) m_scene.sky_types_changed = 1;
        m_scene.render.sky_types[i] = chosen[i];
    }
    sky_types::apply_group_rule(m_scene.render.sky_types);
    for (int i = 0; i < sky_types::flag_count; ++i)
        settings->set_int(QStringLiteral("cie%1").arg(i), m_scene.render.sky_types[i]);

    if (dialog.sun_approximation() != m_scene.render.cbdm_sun_pos_approximation) {
        m_scene.render.cbdm_sun_pos_approximation = dialog.sun_approximation();
        settings->set_int(QStringLiteral("cbdm_sun_pos_approximation"), dialog.sun_approximation());
    }

    QStringList restart_bound;
    if (set_interface_language(dialog.language_id(), false)) restart_bound.append(tr("Language"));
    if (dialog.high_dpi() != high_dpi) {
        settings->set_bool(QStringLiteral("enable_high_dpi"), dialog.high_dpi());
        restart_bound.append(tr("High DPI mode"));
    }
    if (!restart_bound.isEmpty())
        prompts().information(
            this, QString(),
            tr("The following settings will be applied the next time you start the program: ") +
                restart_bound.join(QStringLiteral(", ")));
    // The render mode offers the render types the chosen skies allow.
    if (m_scene.edit_mode_number == 8) m_scene.refresh_tool_box();
}

void main_frame::open_help_page(const QString& config_key, const QString& what) {
    const QUrl url(config::instance()->get_string(config_key, QString()), QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QStringLiteral("https") && url.scheme() != QStringLiteral("http"))) {
        prompts().information(this, QString(), tr("No address is set for the %1.").arg(what));
        return;
    }
    QDesktopServices::openUrl(url);
}

void main_frame::on_tutorials() {
    open_help_page(QStringLiteral("tutorials_url"), tr("online tutorials"));
}

void main_frame::on_faq() {
    open_help_page(QStringLiteral("faq_url"), tr("online FAQ"));
}

void main_frame::on_show_shortcuts() {
    shortcuts_dialog dialog(this);
    prompts().run(&dialog);
}

void main_frame::on_check_update() {
    m_update_dialog.reset();
    m_update_dialog = std::make_unique<update_dialog>(nullptr, true, false);
    m_update_dialog->run();
}

void main_frame::on_auto_update() {
    if (auto* action = qobject_cast<QAction*>(sender()))
        config::instance()->set_bool(QStringLiteral("autoupdate"), action->isChecked());
}

void main_frame::on_about() {
    about_dialog dialog(this);
    prompts().run(&dialog);
}

void main_frame::keyPressEvent(QKeyEvent* event) {
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (command && event->key() == Qt::Key_C)
        m_scene.copy();
    else if (command && event->key() == Qt::Key_V)
        m_scene.paste();
    else
        event->ignore();
}

void main_frame::closeEvent(QCloseEvent* event) {
    on_quit();
    event->ignore();
}

void main_frame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!first_show) return;
    first_show = false;
    m_start_up_dialog_pending = true;
    center_on_screen(this);
    QTimer::singleShot(1, this, &main_frame::show_splash_screen);
}

void main_frame::show_splash_screen() {
    const auto answered = qScopeGuard([this] { m_start_up_dialog_pending = false; });
    if (!m_start_file.isEmpty() && load_file(m_start_file)) return;
    splash_screen_dialog dialog(&m_recent_files, this);
    connect(&dialog, &splash_screen_dialog::newProject, this, &main_frame::on_new_layout);
    connect(&dialog, &splash_screen_dialog::openProject, this,
            [this](const QString& f) { on_load_model(f); });
    connect(&dialog, &splash_screen_dialog::importProject, this, &main_frame::on_import_project);
    connect(this, &main_frame::splashSreenIsDone, &dialog,
            [&dialog](QDialog::DialogCode code) { dialog.done(code); });
    if (prompts().run(&dialog) == QDialog::Rejected) on_new_layout(false);
}
