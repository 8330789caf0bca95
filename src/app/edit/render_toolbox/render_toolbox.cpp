/*
 * Builds the render step's controls, keeps them in step with the scene's render and location
 * settings, and starts renderings and evaluations. A user's change runs a slot, which writes
 * through store, and store marks the project modified on a real difference. Many slots set other
 * controls, so signal blockers decide where a displayed value must not travel back into the
 * project. Render and Simulate check the inputs, then pass work to runner_ or to the installed
 * start hooks; runner_ reports back through its progress receivers, whose slots unlock the editor,
 * close the progress dialog and open the results.
 */
#include "render_toolbox.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressDialog>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "job_stop.h"
#include "location_struct.h"
#include "p_time_edit.h"
#include "p_widgets.h"
#include "render_start_hooks.h"
#include "scene.h"
#include "sky_types.h"
#include "small_widgets.h"
#include "toolbox_widget.h"
#include "user_prompts.h"

namespace {

// Each row holds id, width, height and quality as a fraction of 1. A quality of 0.25 shows as 25
// on the slider and is stored as 2.5. The row with id 3 is the custom entry: its zero size is a
// marker and is not applied.
const ResolutionStruct still_presets[4] = {
    {0, 1280, 800, 0.0f}, {1, 1680, 1050, 0.25f}, {2, 1920, 1200, 0.5f}, {3, 0, 0, 0.0f}};
// The sizes are even in both directions, as start_animation demands, and the quality of 0.1 equals
// the slider value 10 that switch_mode sets for animations.
const ResolutionStruct animation_presets[4] = {
    {0, 320, 200, 0.1f}, {1, 640, 400, 0.1f}, {2, 1024, 640, 0.1f}, {3, 0, 0, 0.0f}};

QLabel* caption(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setWeight(QFont::Bold);
    label->setFont(font);
    return label;
}

QVBoxLayout* column(QWidget* owner) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// The id is what the rest of the class uses to find the box again: in both groups 0 is the plan
// view, 1 the zones and 2 the sensor points.
QCheckBox* result_box(QButtonGroup* group, const QString& text, int id, QVBoxLayout* layout) {
    auto* box = new QCheckBox(text);
    group->addButton(box, id);
    layout->addWidget(box);
    return box;
}

bool any_checked(const QButtonGroup* group) {
    for (QAbstractButton* b : group->buttons())
        if (b->isChecked()) return true;
    return false;
}

}  // namespace

const ResolutionStruct* render_toolbox::resolution_table(int simulation_kind) {
    return simulation_kind == 2 ? animation_presets : still_presets;
}

// An unknown type, or one without a list name, gives an empty string.
QString render_toolbox::sky_name(int type) {
    const sky_types::sky_type* t = sky_types::find(type);
    return t && t->list_name ? tr(t->list_name) : QString();
}

// The order of the steps counts. The button groups must exist before build_content adds boxes to
// them, and the combo boxes are filled before connect_controls so that filling them stores nothing
// in the project. The availability update comes after the connections, because a render type it
// has to change must pass through type_changed. The final click then enters the stored mode.
render_toolbox::render_toolbox(render_mode* edit, scene* s, toolbox_widget* container)
    : edit_(edit), scene_(s), container_(container), runner_(s) {
    qRegisterMetaType<ResolutionStruct>();
    qRegisterMetaType<time_of_year_struct>();

    render_results = new QButtonGroup(this);
    // A non-exclusive group lets several results be ticked together, where the default would allow
    // one.
    render_results->setExclusive(false);
    evaluation_results = new QButtonGroup(this);
    evaluation_results->setExclusive(false);

    if (container_) container_->set_title(tr("Render specifications"));
    QWidget* content = build_content();
    if (container_) {
        container_->set_content(content);
    } else {
        content->setParent(this);  // nowhere to show it; keep it with the tool box
    }
    fill_combo_boxes();
    connect_controls();
    update_render_type_availability();

    using sensor_point_evaluation::TaskProgressReceiver;
    TaskProgressReceiver* ev = runner_.still_progress().get();
    // Qt calls slots in the order of their connection, so the result is collected and handed on
    // before sensorPointEvaluationDone drops the progress dialog.
    connect(ev, &TaskProgressReceiver::done, this, &render_toolbox::sensorPointEvaluationFinished);
    connect(ev, &TaskProgressReceiver::done, this, &render_toolbox::sensorPointEvaluationDone);
    connect(ev, &TaskProgressReceiver::progress, this, &render_toolbox::sensorPointEvaluationProgress);
    connect(ev, &TaskProgressReceiver::error, this, &render_toolbox::sensorPointEvaluationErrorOccured);
    connect(ev, &TaskProgressReceiver::cancelled, this, &render_toolbox::sensorPointEvaluationCancelled);
    TaskProgressReceiver* an = runner_.annual_progress().get();
    connect(an, &TaskProgressReceiver::done, this,
            &render_toolbox::sensorPointAnnualIlluminanceCalculationFinished);
    connect(an, &TaskProgressReceiver::done, this, &render_toolbox::sensorPointEvaluationDone);
    connect(an, &TaskProgressReceiver::progress, this, &render_toolbox::sensorPointEvaluationProgress);
    connect(an, &TaskProgressReceiver::error, this, &render_toolbox::sensorPointEvaluationErrorOccured);
    connect(an, &TaskProgressReceiver::cancelled, this, &render_toolbox::sensorPointEvaluationCancelled);
    // Connected this late, the toggles made while building and loading the boxes do not reach the
    // slots that write the sensor-point choice into the project.
    connect(render_results, &QButtonGroup::idToggled, this, &render_toolbox::renderResultIdToggled);
    connect(evaluation_results, &QButtonGroup::idToggled, this, &render_toolbox::evaluationResultIdToggled);

    // Clicking the button runs switch_mode just as a user's click would. The stored kind 1 has no
    // button and falls to the still image, so 0 is stored and the project counts as modified.
    switch (scene_->render.simulation_kind) {
        case 2:
            animation_button->click();
            break;
        case 3:
            annual_simulation_button->click();
            break;
        default:
            still_button->click();
            break;
    }
}

render_toolbox::~render_toolbox() {
    // A task still running has nobody left to report to: the runner stops it as it goes.
    if (progress_dialog) progress_dialog->deleteLater();
}

// The value is converted to the field's own type before the comparison, so both sides have the
// same precision. Setting a control to what the project already holds therefore comes back here as
// no change and does not mark the project modified.
template <typename T, typename V>
void render_toolbox::store(T& field, V value) {
    const T v = static_cast<T>(value);
    if (field == v) return;
    field = v;
    scene_->mark_modified();
}

// --- building -------------------------------------------------------------------------------

QWidget* render_toolbox::build_content() {
    // The content has no parent here; the constructor gives it to the container, or to the tool
    // box itself when there is no container.
    auto* content = new QWidget;
    auto* outer = column(content);
    outer->setSpacing(0);

    // Mode buttons.
    auto* modes = new QWidget;
    auto* mode_row = new QHBoxLayout(modes);
    mode_row->setContentsMargins(0, 0, 0, 0);
    mode_row->setSpacing(5);
    still_button = new ToolBoxButton(ToolBoxButton::StillImage);
    annual_simulation_button = new ToolBoxButton(ToolBoxButton::AnnualSimulation);
    animation_button = new ToolBoxButton(ToolBoxButton::Animation);
    mode_row->addWidget(still_button);
    mode_row->addWidget(annual_simulation_button);
    mode_row->addWidget(animation_button);
    mode_row->addStretch();
    modes->setMaximumHeight(still_button->sizeHint().height());
    outer->addWidget(modes);
    outer->addSpacing(3);
    outer->addWidget(make_separator_line(true));

    auto* main = new QWidget;
    main->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);
    auto* row = new QHBoxLayout(main);
    row->setContentsMargins(0, 5, 0, 0);
    row->setSpacing(10);

    // 1: render type and sky.
    render_type_group = new QWidget;
    {
        auto* l = column(render_type_group);
        l->addWidget(caption(tr("Render type")));
        render_type_combo = new QComboBox;
        l->addWidget(render_type_combo);
        l->addWidget(caption(tr("Sky condition")));
        sky_combo = new QComboBox;
        l->addWidget(sky_combo);
        l->addStretch();
    }
    row->addWidget(render_type_group);
    separator_s1 = make_separator_line(false);
    row->addWidget(separator_s1);

    // 3: time of year, of day, range.
    time_group = new QWidget;
    {
        auto* l = column(time_group);
        time_of_year_group = new QWidget;
        time_of_year_group->setFixedWidth(125);
        auto* ly = column(time_of_year_group);
        ly->addWidget(caption(tr("Time of year")));
        time_of_year_combo = new QComboBox;
        ly->addWidget(time_of_year_combo);
        ly->addWidget(make_separator_line(true));
        l->addWidget(time_of_year_group);

        time_of_day_group = new QWidget;
        auto* ld = column(time_of_day_group);
        ld->addWidget(caption(tr("Time of day")));
        time_of_day_edit = new PTimeEdit;
        time_of_day_edit->setTime(QTime(scene_->location.hour, scene_->location.minute));
        ld->addWidget(time_of_day_edit);
        l->addWidget(time_of_day_group);

        time_range_group = new QWidget;
        auto* lr = column(time_range_group);
        lr->addWidget(caption(tr("Time range")));
        auto* range_row = new QHBoxLayout;
        range_row->setContentsMargins(0, 0, 0, 0);
        range_from_edit = new PTimeEdit;
        // 8:00 to 16:00 is just a first display. When the animation is chosen,
        // update_render_type_availability loads the stored range over it.
        range_from_edit->setTime(QTime(8, 0));
        range_from_edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
        range_to_edit = new PTimeEdit;
        range_to_edit->setTime(QTime(16, 0));
        range_to_edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
        range_row->addWidget(range_from_edit);
        range_row->addWidget(new QLabel(tr("to")));
        range_row->addWidget(range_to_edit);
        lr->addLayout(range_row);
        l->addWidget(time_range_group);
        l->addStretch();
        // All three start hidden; switch_mode shows the ones its mode needs.
        time_of_year_group->hide();
        time_of_day_group->hide();
        time_range_group->hide();
    }
    row->addWidget(time_group);
    separator_s2 = make_separator_line(false);
    row->addWidget(separator_s2);

    // 5: resolution.
    resolution_group = new QWidget;
    {
        auto* l = column(resolution_group);
        l->addWidget(caption(tr("Resolution")));
        resolution_combo = new QComboBox;
        l->addWidget(resolution_combo);
        auto* wrow = new QHBoxLayout;
        wrow->addWidget(new QLabel(tr("Width")));
        width_spin = new SpinBox;
        // The limits of width and height keep the 16:10 ratio the size slots apply: 320 x 10 / 16
        // = 200 and 16384 x 10 / 16 = 10240. Changing one field at its limit thus gives a value
        // the other accepts.
        width_spin->setRange(320, 16384);
        width_spin->setFixedWidth(60);
        wrow->addWidget(width_spin);
        l->addLayout(wrow);
        auto* hrow = new QHBoxLayout;
        hrow->addWidget(new QLabel(tr("Height")));
        height_spin = new SpinBox;
        height_spin->setRange(200, 10240);
        height_spin->setFixedWidth(60);
        hrow->addWidget(height_spin);
        l->addLayout(hrow);
        l->addStretch();
    }
    row->addWidget(resolution_group);
    row->addWidget(make_separator_line(false));

    // 7: quality (a layout only).
    {
        auto* l = new QVBoxLayout;
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(caption(tr("Render quality")));
        auto* qrow = new QHBoxLayout;
        qrow->addWidget(new QLabel(tr("Low")));
        quality_slider = new PSlider(Qt::Horizontal);
        quality_slider->setRange(0, 100);
        quality_slider->setFixedWidth(100);
        qrow->addWidget(quality_slider);
        qrow->addWidget(new QLabel(tr("High")));
        l->addLayout(qrow);
        sunlight_check = new QCheckBox(tr("Include sunlight"));
        sunlight_check->setChecked(true);
        sunlight_check->setEnabled(false);
        l->addWidget(sunlight_check);
        quality_spin = new SpinBox;
        quality_spin->setRange(0, 100);
        quality_spin->setFixedWidth(60);
        // The project stores quality from 0 to 10 and the controls show 0 to 100, so 2.5 appears
        // as 25.
        const int q = static_cast<int>(scene_->render.quality * 10.0f);
        quality_slider->setValue(q);
        quality_spin->setValue(q);
        l->addWidget(quality_spin);
        l->addStretch();
        row->addLayout(l);
    }
    separator_s3 = make_separator_line(false);
    row->addWidget(separator_s3);
    row->addWidget(make_separator_line(false));

    // 10: render.
    render_group = new QWidget;
    {
        auto* l = column(render_group);
        l->addWidget(caption(tr("Render")));
        render_result_group = new QWidget;
        auto* lr = column(render_result_group);
        result_box(render_results, tr("Plan View"), 0, lr);
        result_box(render_results, tr("Zones"), 1, lr);
        result_box(render_results, tr("Sensor Points"), 2, lr);
        // The result boxes apply to a still image in plan view; switch_mode shows them there.
        render_result_group->hide();
        l->addWidget(render_result_group);
        render_button = new ToolBoxButton(ToolBoxButton::Render);
        l->addWidget(render_button);
        l->addStretch();
    }
    row->addWidget(render_group);

    // 11: simulation.
    simulation_group = new QWidget;
    {
        auto* l = column(simulation_group);
        l->addWidget(caption(tr("Simulation")));
        QCheckBox* plan = result_box(evaluation_results, tr("Plan View"), 0, l);
        QCheckBox* zones = result_box(evaluation_results, tr("Zones"), 1, l);
        QCheckBox* points = result_box(evaluation_results, tr("Sensor Points"), 2, l);
        plan->setChecked(true);
        // Every project that is not an imported model can offer zones; an imported one needs
        // materials that name them. Otherwise the box is disabled and its tool tip gives the
        // reason.
        const bool zones_ok = !scene_->imported_flag || scene_->imported.has_zone_materials();
        zones->setEnabled(zones_ok);
        zones->setChecked(zones_ok);
        zones->setToolTip(zones_ok ? QString() : imported_zones_missing());
        const bool points_ok = !scene_->sensor_point_file_path.isEmpty();
        points->setEnabled(points_ok);
        points->setChecked(points_ok && scene_->sensor_point_simulation_output);
        simulate_button = new ToolBoxButton(ToolBoxButton::Simulate);
        l->addWidget(simulate_button);
        l->addStretch();
    }
    row->addWidget(simulation_group);
    row->addStretch();
    outer->addWidget(main);

    // Both calls need finished controls: the first ends by enabling or disabling the width and
    // height fields, the second looks up the three result boxes by id.
    rebuild_resolution_combo();
    check_render_results();
    return content;
}

void render_toolbox::fill_combo_boxes() {
    render_type_combo->addItem(tr("Luminance"));
    render_type_combo->addItem(tr("Illuminance"));
    render_type_combo->addItem(tr("Daylight factor"));
    // The program's style reserves less than its arrow takes: leave room for the longest entry.
    int longest = 0;
    for (int i = 0; i < render_type_combo->count(); ++i)
        longest = std::max(
            longest, render_type_combo->fontMetrics().horizontalAdvance(render_type_combo->itemText(i)));
    render_type_combo->setMinimumWidth(longest + 40);
    const int type = scene_->render.result_type;
    // A stored type other than 1 or 2 is shown as luminance.
    render_type_combo->setCurrentIndex(type == 1 || type == 2 ? type : 0);

    for (int i = 0; i < 12; ++i) {
        // Each entry stands for the 21st of its month, so index 5 carries month 6 and reads
        // "(21/6)".
        const time_of_year_struct entry{i, i + 1, 21};
        const QString text = location_struct::month_name(entry.month, "render_edit") +
                             QStringLiteral(" (%1/%2)").arg(entry.day).arg(entry.month);
        time_of_year_combo->addItem(text, QVariant::fromValue(entry));
    }
    // Entries are in month order from 0, hence month minus 1. The slot is not connected yet, so a
    // stored day other than 21 survives until another entry is selected.
    time_of_year_combo->setCurrentIndex(scene_->location.month - 1);
    time_of_day_edit->setTime(QTime(scene_->location.hour, scene_->location.minute));
}

void render_toolbox::connect_controls() {
    connect(still_button, &QPushButton::clicked, this, &render_toolbox::still_selected);
    connect(annual_simulation_button, &QPushButton::clicked, this,
            &render_toolbox::annualEvaluation_selected);
    connect(animation_button, &QPushButton::clicked, this, &render_toolbox::animation_selected);
    connect(render_button, &QPushButton::clicked, this, &render_toolbox::render_selected);
    connect(simulate_button, &QPushButton::clicked, this, &render_toolbox::simulateCBDM_selected);
    connect(render_type_combo, &QComboBox::currentIndexChanged, this, &render_toolbox::type_changed);
    connect(sky_combo, &QComboBox::currentIndexChanged, this, &render_toolbox::sky_changed);
    connect(time_of_year_combo, &QComboBox::currentIndexChanged, this, &render_toolbox::time_year_changed);
    connect(time_of_day_edit, &QTimeEdit::timeChanged, this, &render_toolbox::timeDayChanged);
    connect(range_from_edit, &QTimeEdit::timeChanged, this, &render_toolbox::timeRangeFromChanged);
    connect(range_to_edit, &QTimeEdit::timeChanged, this, &render_toolbox::timeRangeToChanged);
    connect(quality_slider, &QSlider::valueChanged, this, &render_toolbox::quality_changed);
    connect(quality_spin, &QSpinBox::valueChanged, this, &render_toolbox::quality_spinbox_changed);
    connect(sunlight_check, &QCheckBox::stateChanged, this, &render_toolbox::render_sunlight_changed);
    connect(resolution_combo, &QComboBox::currentIndexChanged, this, &render_toolbox::resolution_changed);
    connect(width_spin, &QSpinBox::valueChanged, this, &render_toolbox::resolution_width_changed);
    connect(height_spin, &QSpinBox::valueChanged, this, &render_toolbox::resolution_height_changed);
}

// --- modes ----------------------------------------------------------------------------------

void render_toolbox::switch_mode(int kind) {
    // Shows the controls of one mode, stores the mode and then brings the dependent controls in
    // line. Calling it again with the current mode is harmless to the stored kind, but the
    // animation's quality is set each time.
    const bool annual = kind == 3;
    const bool animation = kind == 2;
    for (QWidget* w :
         {render_type_group, time_group, static_cast<QWidget*>(separator_s1),
          static_cast<QWidget*>(separator_s2), static_cast<QWidget*>(sunlight_check), render_group})
        w->setVisible(!annual);
    if (!annual) {
        time_of_year_group->show();
        time_of_day_group->setVisible(!animation);
        time_range_group->setVisible(animation);
        if (animation) {
            render_result_group->hide();
        } else if (scene_->current_camera.type == 0) {
            render_result_group->show();
            check_render_results();
        }
    } else {
        time_of_year_group->hide();
        time_of_day_group->hide();
        time_range_group->hide();
    }
    simulation_group->setVisible(annual);
    separator_s3->setVisible(annual);

    // Stored before the two calls at the end, since both update_render_type_availability and
    // show_help read the kind from the scene.
    store(scene_->render.simulation_kind, kind);
    if (animation) {
        // The slider value 10 means a quality of 1.0. The direct store covers the case where the
        // controls already stand at 10 and send no signal.
        quality_slider->setValue(10);
        quality_spin->setValue(10);
        store(scene_->render.quality, 1.0f);
    }
    update_render_type_availability();
    if (edit_) edit_->show_help();
}

void render_toolbox::still_selected() {
    switch_mode(0);
}

void render_toolbox::annualEvaluation_selected() {
    // The annual metrics keep ranges of their own: the still image's scale stays as it is.
    switch_mode(3);
}

void render_toolbox::animation_selected() {
    switch_mode(2);
}

// --- Render and Simulate ----------------------------------------------------------------------

namespace {

std::unique_ptr<render_start_hooks>& installed_hooks() {
    // The static is created on first use and shared by all tool boxes, so hooks can be installed
    // before any tool box exists. Installing new ones destroys the old.
    static std::unique_ptr<render_start_hooks> hooks;
    return hooks;
}

}  // namespace

void render_toolbox::set_start_hooks(std::unique_ptr<render_start_hooks> hooks) {
    installed_hooks() = std::move(hooks);
}

render_start_hooks* render_toolbox::start_hooks() {
    // The pointer is borrowed and null until hooks are installed, so callers test it before use.
    return installed_hooks().get();
}

void render_toolbox::set_task_launcher(std::function<void(QRunnable*)> launcher) {
    sensor_point_evaluation::EvaluationRunner::set_task_launcher(std::move(launcher));
}

void render_toolbox::set_central_widget_enabled(bool enabled) {
    if (render_start_hooks* hooks = start_hooks()) hooks->set_central_widget_enabled(*this, enabled);
}

QString render_toolbox::sensor_point_report_path(const QString& projectPath) {
    return sensor_point_evaluation::EvaluationRunner::sensor_point_report_path(projectPath);
}

void render_toolbox::cancel_evaluation() {
    // The stop is requested first. Clearing progress_dialog afterwards makes later progress
    // reports fall through, while the editor is unlocked by whichever end slot runs when the task
    // is over.
    runner_.stop();
    // The dialog goes at once; the editor stays locked until the task has really ended.
    if (progress_dialog) {
        progress_dialog->setLabelText(tr("Cancelling..."));
        // This slot runs from the dialog's own canceled signal, so the dialog must not be deleted
        // on the spot; deleteLater waits until control is back in the event loop.
        progress_dialog->deleteLater();
    }
    progress_dialog = nullptr;
}

QProgressDialog* render_toolbox::current_progress_dialog() const {
    return progress_dialog;
}

void render_toolbox::show_progress_dialog(
    const QString& label, const std::shared_ptr<sensor_point_evaluation::TaskProgressReceiver>&) {
    if (progress_dialog) progress_dialog->deleteLater();
    // Progress arrives as a fraction and is scaled to these 1000 steps, so 0.25 becomes 250.
    auto* dialog = new QProgressDialog(label, tr("Cancel"), 0, 1000, this);
    dialog->setWindowFlags(Qt::Window | Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                           Qt::WindowCloseButtonHint);
    // Untitled, the window system would show the program's internal name.
    dialog->setWindowTitle(tr("Solmere"));
    // The Cancel button, the window's close button and Escape all end up here.
    connect(dialog, &QProgressDialog::canceled, this, &render_toolbox::cancel_evaluation);
    dialog->setMinimumWidth(300);
    // Without these two settings the dialog would reset and hide itself on reaching 1000. The end
    // slots are to close it instead, after the result has been collected.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // By default a progress dialog waits some seconds before it appears; with 0 it is there at
    // once, together with the lock on the editor.
    dialog->setMinimumDuration(0);
    dialog->setValue(0);
    progress_dialog = dialog;
    // Every way a task can end must undo this lock. The two finished slots, the error slot and the
    // cancelled slot each do so.
    set_central_widget_enabled(false);
    dialog->show();
}

void render_toolbox::render_selected() {
    render_start_hooks* hooks = start_hooks();
    if (hooks) hooks->set_main_window_enabled(*this, false);
    // The destructor unlocks the main window on every return below, including the early ones. A
    // running evaluation outlives this method; from then on the editor lock of
    // show_progress_dialog is what keeps the model from being edited.
    struct enable_again {
        render_toolbox* box;
        render_start_hooks* hooks;
        ~enable_again() {
            if (hooks) hooks->set_main_window_enabled(*box, true);
        }
    } guard{this, hooks};

    render_settings& r = scene_->render;
    switch (r.simulation_kind) {
        case 1:
            if (hooks) hooks->start_annual_overview(*this, *scene_);
            return;
        case 2:
            start_animation();
            return;
        default:
            break;
    }

    // A still image: the sensor points and zones are evaluated first, and the end of that
    // evaluation opens the results window; with nothing to evaluate the plan-view picture's
    // window opens at once, its rendering started with it.
    const bool points = sensor_points_available() && render_results->button(2)->isChecked();
    // An unusable file ends the whole request, after sensor_point_file_usable has told the user
    // why, so nothing is evaluated or rendered halfway.
    if (points && !sensor_point_file_usable()) return;
    const bool zones = zones_available() && render_results->button(1)->isChecked();
    if (!points && !zones) {
        runner_.skip_still();
        // With no zones or points there is no evaluation to wait for, so the window gets an empty
        // result. If the plan view is not ticked either, nothing opens.
        if (hooks && render_results->button(0)->isChecked())
            hooks->open_still_results(*this, *scene_, true, render_start_hooks::InstantResult{});
        return;
    }
    // The runner receives the showing of the dialog as a callback, which keeps it free of widgets.
    runner_.start_still(points, zones, [this] {
        show_progress_dialog(tr("Simulating sensor points..."), runner_.still_progress());
    });
}

void render_toolbox::start_animation() {
    render_settings& r = scene_->render;
    // Both ends are turned into minutes since midnight, so 8:30 is 510. Equal times are refused as
    // well, as the range would have no length.
    const int from = r.range_from_hour * 60 + r.range_from_minute;
    const int to = r.range_to_hour * 60 + r.range_to_minute;
    if (from >= to) {
        user_prompts::current().warning(
            this, tr("Invalid time range"),
            tr("The time range for the animation is invalid. Set different start and end times."));
        return;
    }
    if (r.width % 2 != 0 || r.height % 2 != 0) {
        // Odd sizes are rounded up: 1023 x 639 becomes 1024 x 640. The upper limits of both fields
        // are even, so rounding up cannot leave their range.
        const int width = r.width + (r.width % 2 != 0 ? 1 : 0);
        const int height = r.height + (r.height % 2 != 0 ? 1 : 0);
        const user_prompts::message_box box(QMessageBox::Warning, tr("Odd resolution"),
                                            tr("The resolution for animation output must be even in both "
                                               "dimensions. Adjust resolution to %1 x "
                                               "%2?")
                                                .arg(width)
                                                .arg(height),
                                            QMessageBox::Yes | QMessageBox::Cancel);
        if (user_prompts::current().ask(this, box) != QMessageBox::Yes) return;
        qDebug("Yes was clicked");
        {
            // Unblocked, each field would recompute the other from the 16:10 ratio. For 1001 x 627
            // the user agreed to 1002 x 628, but the width slot would turn the height into 626.
            const QSignalBlocker block_width(width_spin);
            const QSignalBlocker block_height(height_spin);
            width_spin->setValue(width);
            height_spin->setValue(height);
        }
        store(r.width, width);
        store(r.height, height);
        // The rounded size may now equal a preset, in which case the list shows that preset
        // instead of the custom entry.
        select_matching_resolution();
    }

    render_start_hooks* hooks = start_hooks();
    if (!hooks) return;
    movie_choice choice;
    // If the dialog is not accepted, no movie setting changes; an even size agreed to above stays.
    if (!hooks->movie_settings(*this, *scene_, choice)) return;
    store(r.simulation_kind, 2);
    store(r.frame_rate, choice.frame_rate);
    if (r.movie_file != choice.movie_file) {
        r.movie_file = choice.movie_file;
        scene_->mark_modified();
    }
    store(r.duration, choice.duration);
    store(r.exposure, choice.exposure);
    // The movie is made from the scene's current settings, so the accepted choices must be stored
    // before this call.
    hooks->start_movie(*this, *scene_);
}

void render_toolbox::simulateCBDM_selected() {
    // The annual simulation needs a weather file, so this is tested before anything else.
    if (scene_->weather_record.path().empty()) {
        user_prompts::current().warning(this, tr("Calculation failed"), tr("No EPW file available."));
        return;
    }
    // The file is examined only when its points are wanted. An unticked box or an empty path
    // leaves the plan view and zones free to run without it.
    if (evaluation_results->button(2)->isChecked() && !scene_->sensor_point_file_path.isEmpty() &&
        !sensor_point_file_usable())
        return;
    // A tick alone is not enough: zones and sensor points are checked against the model again, so
    // the runner is not asked for results the project has no data for.
    sensor_point_evaluation::AnnualChoice what;
    what.workplane = evaluation_results->button(0)->isChecked();
    what.zones = evaluation_results->button(1)->isChecked() &&
                 (scene_->imported_flag == 0 || scene_->imported.has_zone_materials());
    what.sensor_points =
        evaluation_results->button(2)->isChecked() && !scene_->sensor_point_file_path.isEmpty();
    runner_.start_annual(what, [this] {
        show_progress_dialog(tr("Simulating annual illuminance"), runner_.annual_progress());
    });
}

// --- render type, sky and availability ------------------------------------------------------

void render_toolbox::type_changed(int value) {
    render_settings& r = scene_->render;
    // The new type is stored first because the result boxes, the sunlight box and the sky list
    // below are all derived from it.
    const int type = value == 0 ? 0 : value == 1 ? 1 : 2;
    store(r.result_type, type);
    store(scene_->location.sky_type, sky_combo->count() > 0 ? sky_combo->currentData().toInt() : 0);
    check_render_results();
    // Each render type keeps its own colour range: a change of type shows the range that type
    // had, never a reset one. The map starts again from the first.
    const QString map = scene_->colour_scale.map_name();
    scene_->colour_scale.reset_map();
    // The project is marked modified only when resetting really changed the map's name.
    if (map != scene_->colour_scale.map_name()) scene_->mark_modified();
    if (type == 2) {
        // The daylight factor does not depend on time, so it gets fixed values: entry 2, which is
        // 21 March, and 12:00, without sunlight. The signals are not blocked, so the controls' own
        // slots write these values into the project.
        time_of_year_combo->setCurrentIndex(2);
        time_of_day_edit->setTime(QTime(12, 0));
        sunlight_check->setChecked(false);
        sunlight_check->setEnabled(false);
        time_of_year_combo->setEnabled(false);
        if (r.simulation_kind != 2) time_of_day_edit->setEnabled(false);
    } else {
        update_sunlight_enabled();
        time_of_year_combo->setEnabled(true);
        if (r.simulation_kind != 2) time_of_day_edit->setEnabled(true);
    }
    // The list must be rebuilt for the new type before an entry is chosen, because the two kinds
    // of render type offer different skies.
    rebuild_sky_combo();
    select_sky_entry();
    rebuild_resolution_combo();
}

void render_toolbox::sky_changed(int value) {
    // An index below 0 means that nothing is selected, as in an empty list, and counts as sky type
    // 0.
    const int type = value < 0 ? 0 : sky_combo->itemData(value).toInt();
    store(scene_->location.sky_type, type);
    update_sunlight_enabled();
}

void render_toolbox::update_sunlight_enabled() {
    const int sky = scene_->location.sky_type;
    const bool applies = scene_->render.result_type != 2 && sky_types::has_sun(sky);
    // A sky without a sun shows the box unticked; the project keeps its choice for a sunny sky.
    {
        // Blocked, because unticking the box here would otherwise store "no sunlight" in the
        // project through render_sunlight_changed.
        const QSignalBlocker quiet(sunlight_check);
        sunlight_check->setChecked(applies && scene_->render.include_sunlight != 0);
    }
    sunlight_check->setEnabled(applies);
}

void render_toolbox::rebuild_sky_combo() {
    // The slot runs once for the entry chosen afterwards, not for the entries the clearing and
    // filling pass through, so the stored sky type survives the rebuild.
    const QSignalBlocker block(sky_combo);
    sky_combo->clear();
    // The type number is kept as the entry's data, and select_sky_entry searches by it; the
    // position in the list says nothing about the type.
    auto add = [this](int n) { sky_combo->addItem(sky_name(n) + QStringLiteral(" (%1)").arg(n), n); };
    const bool daylight_factor = scene_->render.result_type == 2;
    for (const sky_types::sky_type* t = sky_types::begin(); t != sky_types::end(); ++t) {
        // For the daylight factor the sky's own flag decides. Otherwise the sky needs a list name
        // and must be switched on in the project, where type n is found at index n - 1.
        if (daylight_factor ? t->for_daylight_factor
                            : t->list_name && scene_->render.sky_types[t->number - 1])
            add(t->number);
    }
}

void render_toolbox::select_sky_entry() {
    int index = sky_combo->findData(scene_->location.sky_type);
    // A stored sky that is no longer offered is replaced by the first entry.
    if (index < 0) index = 0;
    {
        const QSignalBlocker block(sky_combo);
        sky_combo->setCurrentIndex(index);
    }
    // Called directly because the signal was blocked, and because it must also run when the index
    // stayed the same but now stands for another sky. In an empty list the index is -1, and type 0
    // is stored.
    sky_changed(sky_combo->currentIndex());
}

// Disabling works through the combo box's item model, as single entries have no switch of their
// own. It stops the user from picking the entry, but code can still select it, so
// update_render_type_availability has to move the selection itself.
void render_toolbox::grey_out_type(int item, const QString& tip) {
    auto* model = qobject_cast<QStandardItemModel*>(render_type_combo->model());
    QStandardItem* it = model ? model->item(item) : nullptr;
    if (!it) return;
    QFont font = render_type_combo->font();
    font.setItalic(true);
    font.setStrikeOut(true);
    it->setFont(font);
    it->setToolTip(tip);
    it->setEnabled(false);
}

void render_toolbox::make_type_available(int item) {
    auto* model = qobject_cast<QStandardItemModel*>(render_type_combo->model());
    QStandardItem* it = model ? model->item(item) : nullptr;
    if (!it) return;
    // The combo box's own font replaces the italic, struck-out one, and the tool tip with the
    // reason goes too.
    it->setFont(render_type_combo->font());
    it->setToolTip(QString());
    it->setEnabled(true);
}

bool render_toolbox::type_enabled(int item) const {
    auto* model = qobject_cast<QStandardItemModel*>(render_type_combo->model());
    QStandardItem* it = model ? model->item(item) : nullptr;
    // An entry that cannot be found counts as not available.
    return it && it->isEnabled();
}

// Reloads the controls from the scene after a change of mode or of the offered skies. It first
// settles which render types are possible, then selects one, and only then fills the controls that
// depend on the type. The signals of most controls stay active here, so the slots may store values
// while it runs.
void render_toolbox::update_render_type_availability() {
    render_settings& r = scene_->render;
    const int view = scene_->current_camera.type;
    if (view == 0) {
        grey_out_type(0, tr("Luminance is unavailable in floor view mode."));
        make_type_available(2);
    } else {
        make_type_available(0);
        grey_out_type(2, tr("Daylight factor is unavailable in perspective and cross section modes."));
    }
    // This follows the view test because in plan view that test has just made the daylight factor
    // available; the kind of output overrules it.
    if (r.simulation_kind == 1 || r.simulation_kind == 2)
        grey_out_type(2, tr("Daylight factor is unavailable for annual overview or animation."));

    check_render_results();

    // Read before the selection changes, since type_changed overwrites the stored type.
    const int stored = r.result_type;
    int item = 0;
    if (stored == 1) {
        item = 1;
    } else if (stored == 2) {
        item = type_enabled(2) ? 2 : 0;
        time_of_year_combo->setEnabled(false);
    } else {
        // Luminance is not offered in plan view, so a stored 0 moves to illuminance there.
        item = type_enabled(0) ? 0 : 1;
    }
    // A different index runs type_changed at once, so r.result_type read below is already the new
    // type.
    render_type_combo->setCurrentIndex(item);
    // Zones and sensor points follow the type now selected.
    enable_render_results(r.result_type == 1 || r.result_type == 2);

    sunlight_check->setChecked(r.include_sunlight != 0);
    width_spin->setValue(r.width);
    height_spin->setValue(r.height);
    const int q = static_cast<int>(r.quality * 10.0f);
    quality_slider->setValue(q);
    quality_spin->setValue(q);

    if (r.result_type == 2) {
        {
            const QSignalBlocker block(sky_combo);
            sky_combo->setCurrentIndex(0);
        }
        // With 0 stored, select_sky_entry below takes the first offered sky if none has that
        // number.
        store(scene_->location.sky_type, 0);
        time_of_day_edit->setEnabled(false);
    } else {
        time_of_day_edit->setEnabled(true);
    }
    select_matching_resolution();
    rebuild_sky_combo();
    select_sky_entry();
    update_sunlight_enabled();

    if (r.simulation_kind == 2) {
        range_from_edit->setTime(QTime(r.range_from_hour, r.range_from_minute));
        range_to_edit->setTime(QTime(r.range_to_hour, r.range_to_minute));
    }
}

// --- render and evaluation results ----------------------------------------------------------

void render_toolbox::sensor_points_changed() {
    QAbstractButton* still = render_results->button(2);
    // The still image needs a plan view of illuminance or daylight factor besides the file. The
    // box is disabled before it is unticked: the toggle slot keeps only choices made on an enabled
    // box, so the project's choice survives while no points are available.
    still->setEnabled(render_results->button(0)->isEnabled() && sensor_points_available());
    still->setChecked(sensor_points_available() && scene_->sensor_point_render_output);
    QAbstractButton* annual = evaluation_results->button(2);
    const bool points_ok = !scene_->sensor_point_file_path.isEmpty();
    // The annual simulation asks for the file alone, whatever the camera and the render type. The
    // order of enabling and ticking matters here for the same reason.
    annual->setEnabled(points_ok);
    annual->setChecked(points_ok && scene_->sensor_point_simulation_output);
}

bool render_toolbox::zones_available() const {
    const int type = scene_->render.result_type;
    // Three conditions together: the plan view, a type of illuminance or daylight factor, and, for
    // an imported model, materials that name zones.
    return scene_->current_camera.type == 0 && (type == 1 || type == 2) &&
           (!scene_->imported_flag || scene_->imported.has_zone_materials());
}

bool render_toolbox::sensor_point_file_usable() {
    // An empty text means that the file can be used. Otherwise the user is told here, so callers
    // simply return.
    const QString problem = runner_.sensor_point_file_problem();
    if (problem.isEmpty()) return true;
    user_prompts::current().warning(this, tr("Evaluation failed"), problem);
    return false;
}

bool render_toolbox::sensor_points_available() const {
    const int type = scene_->render.result_type;
    return scene_->current_camera.type == 0 && (type == 1 || type == 2) &&
           !scene_->sensor_point_file_path.isEmpty();
}

void render_toolbox::check_render_results() {
    // Enabling goes first, so that a box unticked for lack of data is already disabled and its
    // toggle is not taken for the user's choice.
    enable_render_results(true);
    render_results->button(0)->setChecked(true);
    render_results->button(1)->setChecked(zones_available());
    render_results->button(2)->setChecked(sensor_points_available() && scene_->sensor_point_render_output);
}

QString render_toolbox::imported_zones_missing() {
    return tr(
        "This imported model names no zones. Zones come from surfaces whose material name "
        "begins with \"w_\" (an OBJ file's \"usemtl w_kitchen\"); the plan view and the sensor "
        "points work without them.");
}

QString render_toolbox::zones_unavailable_reason() const {
    // The order of the reasons matters. A model without zones comes first, as neither another
    // camera nor another render type would help there.
    if (scene_->imported_flag && !scene_->imported.has_zone_materials()) return imported_zones_missing();
    if (scene_->current_camera.type != 0) return tr("Zones are evaluated in the plan view (Camera step).");
    const int type = scene_->render.result_type;
    if (type != 1 && type != 2) return tr("Zones are evaluated for illuminance and daylight factor.");
    return {};
}

void render_toolbox::enable_render_results(bool flag) {
    render_results->button(0)->setEnabled(flag);
    render_results->button(1)->setEnabled(flag && zones_available());
    // The text is empty when zones are available, which also removes an earlier reason.
    render_results->button(1)->setToolTip(zones_unavailable_reason());
    render_results->button(2)->setEnabled(flag && sensor_points_available());
}

namespace {

// The "Sensor Points" choices are the project's: only a choice the user could make is kept.
void keep_sensor_point_choice(scene& s, QAbstractButton* box, bool& choice) {
    // A disabled box is changed by the program and not by the user, so its state is ignored. An
    // unchanged choice does not mark the project modified.
    if (!box || !box->isEnabled() || box->isChecked() == choice) return;
    choice = box->isChecked();
    s.mark_modified();
}

}  // namespace

void render_toolbox::renderResultIdToggled(int id, bool checked) {
    if (id == 2)
        keep_sensor_point_choice(*scene_, render_results->button(2), scene_->sensor_point_render_output);
    // Rendering needs at least one result. A box just ticked is enough; after unticking, the
    // others are looked through, and the last one to go disables the button.
    render_button->setEnabled(checked || any_checked(render_results));
}

void render_toolbox::evaluationResultIdToggled(int id, bool checked) {
    if (id == 2)
        keep_sensor_point_choice(*scene_, evaluation_results->button(2),
                                 scene_->sensor_point_simulation_output);
    // The same rule as for Render: with no result ticked there is nothing to simulate.
    simulate_button->setEnabled(checked || any_checked(evaluation_results));
}

// --- time -----------------------------------------------------------------------------------

void render_toolbox::repaint_preview() const {
    // The canvas is called by method name, so its class need not be known here. Without a canvas
    // nothing happens.
    if (scene_->repaint_canvas) QMetaObject::invokeMethod(scene_->repaint_canvas, "update");
}

void render_toolbox::time_year_changed(int value) {
    if (value < 0) return;
    const auto entry = time_of_year_combo->itemData(value).value<time_of_year_struct>();
    store(scene_->location.month, entry.month);
    store(scene_->location.day, entry.day);
    repaint_preview();
}

void render_toolbox::timeDayChanged(QTime time) {
    store(scene_->location.hour, time.hour());
    store(scene_->location.minute, time.minute());
    repaint_preview();
}

void render_toolbox::timeRangeFromChanged(QTime time) {
    render_settings& r = scene_->render;
    store(r.range_from_hour, time.hour());
    store(r.range_from_minute, time.minute());
    // An end in a later hour needs no change. Otherwise the end is pulled along: with an end at
    // 16:00, a start of 17:30 moves it to 17:30. With an end at 16:45, a start of 17:15 gives
    // 17:45, as only a smaller minute is raised.
    if (r.range_from_hour < r.range_to_hour) return;
    store(r.range_to_hour, r.range_from_hour);
    if (r.range_to_minute < r.range_from_minute) store(r.range_to_minute, r.range_from_minute);
    // Without the blocker, moving the end would run timeRangeToChanged, which could move the start
    // the user is just typing.
    const QSignalBlocker block(range_to_edit);
    range_to_edit->setTime(QTime(r.range_to_hour, r.range_to_minute));
}

void render_toolbox::timeRangeToChanged(QTime time) {
    render_settings& r = scene_->render;
    store(r.range_to_hour, time.hour());
    store(r.range_to_minute, time.minute());
    // The mirror of the rule for the start: with a start at 8:30, an end of 7:15 moves the start
    // to 7:15. The two times may then be equal, which start_animation refuses.
    if (r.range_from_hour < r.range_to_hour) return;
    store(r.range_from_hour, r.range_to_hour);
    if (r.range_to_minute < r.range_from_minute) store(r.range_from_minute, r.range_to_minute);
    const QSignalBlocker block(range_from_edit);
    range_from_edit->setTime(QTime(r.range_from_hour, r.range_from_minute));
}

// --- quality, sunlight and resolution -------------------------------------------------------

void render_toolbox::quality_changed(int value) {
    // A slider value of 25 is stored as 2.5. Slider and number field set each other, and the
    // exchange ends because Qt sends valueChanged only when a value really differs.
    store(scene_->render.quality, value / 10.0f);
    quality_spin->setValue(value);
}

void render_toolbox::quality_spinbox_changed(int value) {
    quality_slider->setValue(value);
    store(scene_->render.quality, value / 10.0f);
}

void render_toolbox::render_sunlight_changed(int value) {
    store(scene_->render.include_sunlight, value == Qt::Checked ? 1 : 0);
}

void render_toolbox::rebuild_resolution_combo() {
    {
        // Clearing and filling pass through the entries: none of them is the user's choice, so
        // none may store its preset's size and quality over the project's.
        const QSignalBlocker block(resolution_combo);
        resolution_combo->clear();
        const ResolutionStruct* table = resolution_table(scene_->render.simulation_kind);
        const QString names[4] = {tr("Low"), tr("Medium"), tr("High"), tr("Custom")};
        // The whole preset is kept as the entry's data, so later lookups use the table the list
        // was filled from.
        for (int i = 0; i < 4; ++i) resolution_combo->addItem(names[i], QVariant::fromValue(table[i]));
    }
    select_matching_resolution();
}

void render_toolbox::select_matching_resolution() {
    const render_settings& r = scene_->render;
    // Custom is the answer when no preset fits. The loop leaves out entry 3, whose size of 0 x 0
    // is no real size; 1680 x 1050 from the still presets gives entry 1.
    int match = 3;
    for (int i = 0; i < 3 && i < resolution_combo->count(); ++i) {
        const auto preset = resolution_combo->itemData(i).value<ResolutionStruct>();
        if (preset.width == r.width && preset.height == r.height) {
            match = i;
            break;
        }
    }
    {
        // The entry only shows the size the project has: a preset's quality is the user's only
        // when the user picks the preset.
        const QSignalBlocker block(resolution_combo);
        resolution_combo->setCurrentIndex(match);
    }
    // Only a custom size can be typed; a preset fixes both numbers.
    width_spin->setEnabled(match == 3);
    height_spin->setEnabled(match == 3);
}

void render_toolbox::resolution_changed(int value) {
    if (value < 0) return;
    const auto preset = resolution_combo->itemData(value).value<ResolutionStruct>();
    // Choosing the custom entry changes no value: it opens both fields, starting from the present
    // size.
    if (preset.id == 3) {
        width_spin->setEnabled(true);
        height_spin->setEnabled(true);
        return;
    }
    render_settings& r = scene_->render;
    store(r.width, preset.width);
    store(r.height, preset.height);
    {
        // Both fields are blocked together because each one's slot would recompute the other and
        // select an entry again while the preset is only half applied.
        const QSignalBlocker bw(width_spin), bh(height_spin);
        width_spin->setValue(preset.width);
        height_spin->setValue(preset.height);
    }
    width_spin->setEnabled(false);
    height_spin->setEnabled(false);
    // Round half down: 0.5 % steps never occur in the presets, but keep the rule exact.
    const int q = static_cast<int>(std::ceil(double(preset.quality) * 100.0 - 0.5));
    quality_slider->setValue(q);
    quality_spin->setValue(q);
    store(r.quality, preset.quality * 10.0f);
}

void render_toolbox::resolution_width_changed(int value) {
    render_settings& r = scene_->render;
    store(r.width, value);
    // Width and height are tied to 16:10 in whole numbers, so 1600 gives 1000. Setting the height
    // field runs its slot, which computes 1000 x 16 / 10 = 1600 again, and the exchange stops
    // because nothing changes any more.
    store(r.height, value * 10 / 16);
    height_spin->setValue(r.height);
    select_matching_resolution();
}

void render_toolbox::resolution_height_changed(int value) {
    render_settings& r = scene_->render;
    store(r.height, value);
    // The reverse of the width rule: a height of 1050 gives a width of 1680, which
    // select_matching_resolution then recognises as a preset if the list holds it.
    store(r.width, value * 16 / 10);
    width_spin->setValue(r.width);
    select_matching_resolution();
}

// --- evaluation tasks -----------------------------------------------------------------------

void render_toolbox::sensor_preview_finished(int) {
    // The object that sent the signal is disposed of here. It is deleted later because it is still
    // inside its own signal, and a direct call without a sender does nothing.
    if (QObject* s = sender()) s->deleteLater();
}

void render_toolbox::sensorPointEvaluationFinished() {
    // The editor is unlocked first, so it is usable again even when the runner has no result to
    // give and the slot returns early.
    set_central_widget_enabled(true);
    std::optional<sensor_point_evaluation::TaskResultReceiver<float>> result = runner_.finish_still();
    if (!result) return;
    const bool planView = render_results->button(0)->isChecked();
    // With neither the plan view nor an evaluated zone, a results window would have nothing to
    // show.
    if (!planView && (!result->zones || result->zones->empty())) {
        // No results window opens to say where the values went.
        if (!runner_.written_report().isEmpty())
            user_prompts::current().information(this, tr("Sensor point report"),
                                                sensor_point_report_note(runner_.written_report()));
        return;
    }
    // The result is moved because this is its last use here; zone data need not be copied.
    if (render_start_hooks* hooks = start_hooks())
        hooks->open_still_results(*this, *scene_, planView, std::move(*result));
}

QString render_toolbox::sensor_point_report_note(const QString& path) {
    return tr("The sensor points' values are in %1, opened in the web browser; each still image with "
              "sensor points writes it anew.")
        .arg(QDir::toNativeSeparators(path));
}

void render_toolbox::sensorPointAnnualIlluminanceCalculationFinished() {
    // As with the still image, unlocking comes before the test for a result, so no outcome leaves
    // the editor locked.
    set_central_widget_enabled(true);
    auto result = runner_.finish_annual();
    if (!result) return;
    if (render_start_hooks* hooks = start_hooks())
        hooks->open_annual_results(*this, *scene_, std::move(*result));
}

void render_toolbox::sensorPointEvaluationProgress(double progress) {
    // Progress can still arrive after cancelling has dropped the dialog, and is then ignored.
    if (!progress_dialog) return;
    progress_dialog->setValue(static_cast<int>(progress_dialog->maximum() * progress));
}

void render_toolbox::sensorPointEvaluationDone() {
    if (progress_dialog) progress_dialog->deleteLater();
    progress_dialog = nullptr;
}

void render_toolbox::sensorPointEvaluationErrorOccured(QString message) {
    // The dialog is dropped and the editor unlocked before the message, which may wait for the
    // user, and also before the early return below.
    if (progress_dialog) progress_dialog->deleteLater();
    progress_dialog = nullptr;
    set_central_widget_enabled(true);
    if (render::all_sessions_stopping()) return;  // the program is ending: nobody to tell
    user_prompts::current().warning(this, tr("Evaluation failed"), message);
}

void render_toolbox::sensorPointEvaluationCancelled(double progress) {
    if (progress_dialog) progress_dialog->deleteLater();
    progress_dialog = nullptr;
    // This is where the editor becomes usable after cancelling, since cancel_evaluation leaves the
    // lock in place.
    set_central_widget_enabled(true);
    if (render::all_sessions_stopping()) return;
    // The fraction is clamped so the message stays between 0 and 100, and cut to a whole number:
    // 0.427 reads as 42 %.
    const int percent = static_cast<int>(std::clamp(progress, 0.0, 1.0) * 100.0);
    user_prompts::current().information(
        this, tr("Evaluation cancelled"),
        tr("The evaluation was stopped after %1 % of its work. Nothing of it was kept; the project is "
           "unchanged.")
            .arg(percent));
}
