#pragma once
// The render step's tool box: still image, animation or annual simulation, with the render type,
// sky, time, resolution, quality and sunlight. It keeps no settings of its own: every control
// writes straight into the scene's render settings and location. The evaluations that Render and
// Simulate start run in the front end (sensor_point_evaluation::EvaluationRunner); the tool box
// shows their progress and messages and opens their results through the start hooks.

#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "evaluation.h"
#include "evaluation_runner.h"
#include "task_receivers.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QProgressDialog;
class QRunnable;
class render_start_hooks;
class PSlider;
class PTimeEdit;
class SpinBox;
class ToolBoxButton;
class scene;
namespace render {
class StopToken;
}  // namespace render
class toolbox_widget;

// A resolution preset: id 0 "Low", 1 "Medium", 2 "High", 3 "Custom".
struct ResolutionStruct {
    int id = 0;
    int width = 0;
    int height = 0;
    float quality = 0.0f;  // 0..1
};
Q_DECLARE_METATYPE(ResolutionStruct)

// A time-of-year entry: the 21st of a month.
struct time_of_year_struct {
    int index = 0;
    int month = 1;
    int day = 21;
};
Q_DECLARE_METATYPE(time_of_year_struct)

// What the tool box asks of its edit mode: showing the help of the kind of output just chosen.
class render_mode {
public:
    virtual ~render_mode() = default;
    virtual void show_help() = 0;
};

class render_toolbox : public QWidget {
    Q_OBJECT

public:
    render_toolbox(render_mode* mode, scene* scene, toolbox_widget* container);
    ~render_toolbox() override;

    // The four presets of a simulation kind (animations have their own, smaller ones).
    static const ResolutionStruct* resolution_table(int simulation_kind);
    // The name of a CIE standard general sky type, as the sky list shows it (empty for a type
    // the list never offers).
    static QString sky_name(int type);

    // Greys out the render types the view and mode cannot offer, selects a usable one and brings
    // every control in line with the stored settings; rebuilds the sky list.
    void update_render_type_availability();
    // The project's sensor-point file was set or cleared: "Sensor Points" is offered (and
    // checked) in both result groups exactly when it can be evaluated.
    void sensor_points_changed();

    // The windows and dialogs of the layers above, installed once by the program (null: none).
    static void set_start_hooks(std::unique_ptr<render_start_hooks> hooks);
    static render_start_hooks* start_hooks();
    // Who starts the evaluation tasks: the global thread pool unless replaced (tests look at the
    // task before it runs).
    static void set_task_launcher(std::function<void(QRunnable*)> launcher);
    // Where the sensor-point report of a project goes: a trailing ".vuo" (any case) becomes
    // ".sensor_points.html", any other name gets it appended; an untitled project's report gets a
    // fresh name in the user's own cache folder (empty when none can be made).
    static QString sensor_point_report_path(const QString& projectPath);
    // What the results window says of a written sensor-point report.
    static QString sensor_point_report_note(const QString& path);

    // A progress dialog over 0..1000 with a Cancel button; cancelling it, closing it or pressing
    // Escape stops the running evaluation. Locks the main window's editor until the task is done,
    // failed or stopped. Removes an earlier one.
    void show_progress_dialog(const QString& label,
                              const std::shared_ptr<sensor_point_evaluation::TaskProgressReceiver>& receiver);
    QProgressDialog* current_progress_dialog() const;
    // The stop request of the evaluation last started (null before the first).
    const std::shared_ptr<render::StopToken>& running_evaluation() const { return runner_.running(); }
    scene* document() const { return scene_; }
    // The sensor-point report the still-image evaluation last wrote and opened (empty: none).
    const QString& written_sensor_point_report() const { return runner_.written_report(); }
    const std::shared_ptr<sensor_point_evaluation::TaskProgressReceiver>& instant_progress() const {
        return runner_.still_progress();
    }
    const std::shared_ptr<sensor_point_evaluation::TaskResultReceiver<float>>& instant_result() const {
        return runner_.still_result();
    }
    const std::shared_ptr<sensor_point_evaluation::TaskProgressReceiver>& annual_progress_receiver() const {
        return runner_.annual_progress();
    }
    const std::shared_ptr<
        sensor_point_evaluation::TaskResultReceiver<sensor_point_evaluation::AnnualIlluminance>>&
    annual_result_receiver() const {
        return runner_.annual_result();
    }

    // The controls, for the render mode and the tests.
    ToolBoxButton* still_button = nullptr;
    ToolBoxButton* annual_simulation_button = nullptr;
    ToolBoxButton* animation_button = nullptr;
    ToolBoxButton* render_button = nullptr;
    ToolBoxButton* simulate_button = nullptr;
    QComboBox* render_type_combo = nullptr;
    QComboBox* sky_combo = nullptr;
    QComboBox* time_of_year_combo = nullptr;
    QComboBox* resolution_combo = nullptr;
    PTimeEdit* time_of_day_edit = nullptr;
    PTimeEdit* range_from_edit = nullptr;
    PTimeEdit* range_to_edit = nullptr;
    SpinBox* width_spin = nullptr;
    SpinBox* height_spin = nullptr;
    SpinBox* quality_spin = nullptr;
    PSlider* quality_slider = nullptr;
    QCheckBox* sunlight_check = nullptr;
    QButtonGroup* render_results = nullptr;
    QButtonGroup* evaluation_results = nullptr;

    QWidget* render_type_group = nullptr;
    QWidget* time_group = nullptr;
    QWidget* time_of_year_group = nullptr;
    QWidget* time_of_day_group = nullptr;
    QWidget* time_range_group = nullptr;
    QWidget* resolution_group = nullptr;
    QWidget* render_group = nullptr;
    QWidget* render_result_group = nullptr;
    QWidget* simulation_group = nullptr;
    QFrame* separator_s1 = nullptr;
    QFrame* separator_s2 = nullptr;
    QFrame* separator_s3 = nullptr;

public slots:
    void still_selected();
    void annualEvaluation_selected();
    void animation_selected();
    void render_selected();
    void simulateCBDM_selected();
    void type_changed(int value);
    void sky_changed(int value);
    void time_year_changed(int value);
    void timeDayChanged(QTime time);
    void timeRangeFromChanged(QTime time);
    void timeRangeToChanged(QTime time);
    void quality_changed(int value);
    void quality_spinbox_changed(int value);
    void render_sunlight_changed(int value);
    void resolution_changed(int value);
    void resolution_width_changed(int value);
    void resolution_height_changed(int value);
    void sensor_preview_finished(int result);
    void sensorPointEvaluationFinished();
    void sensorPointAnnualIlluminanceCalculationFinished();
    void sensorPointEvaluationProgress(double progress);
    void sensorPointEvaluationDone();
    void sensorPointEvaluationErrorOccured(QString message);
    void sensorPointEvaluationCancelled(double progress);
    // Stops the running evaluation; its end is reported by sensorPointEvaluationCancelled.
    void cancel_evaluation();
    void renderResultIdToggled(int id, bool checked);
    void evaluationResultIdToggled(int id, bool checked);

private:
    QWidget* build_content();
    void fill_combo_boxes();
    void connect_controls();
    void start_animation();
    void set_central_widget_enabled(bool enabled);

    void switch_mode(int kind);
    bool zones_available() const;
    // Why "Zones" is off, for its tool tip (empty when it is on).
    QString zones_unavailable_reason() const;
    static QString imported_zones_missing();
    bool sensor_points_available() const;
    // False, after saying why (the file and the line), when the sensor-point file holds a line
    // that does not read: nothing is evaluated then.
    bool sensor_point_file_usable();
    void check_render_results();
    void enable_render_results(bool flag);
    void rebuild_sky_combo();
    void select_sky_entry();
    void update_sunlight_enabled();
    void rebuild_resolution_combo();
    void select_matching_resolution();
    void grey_out_type(int item, const QString& tip);
    void make_type_available(int item);
    bool type_enabled(int item) const;
    void repaint_preview() const;
    // Writes a value of the project and marks it unsaved when it changes.
    template <typename T, typename V>
    void store(T& field, V value);

    render_mode* edit_;
    scene* scene_;
    toolbox_widget* container_;
    QPointer<QProgressDialog> progress_dialog;
    sensor_point_evaluation::EvaluationRunner runner_;
};
