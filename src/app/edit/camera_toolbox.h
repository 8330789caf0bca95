#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class SpinBox;
class ToolBoxButton;
class scene;
class toolbox_widget;

// What the views tool box asks of its mode. The tool box shows the camera and takes the typed
// values; the mode decides what the plan shows.
class camera_toolbox_mode {
public:
    virtual void show_help() = 0;
    virtual void repaint() const = 0;

protected:
    ~camera_toolbox_mode() = default;
};

// The views mode's tool box. The controller itself is never shown (it parents the mode's dialogs);
// its controls live in the content widget it installs in the tool box container.
class camera_toolbox : public QWidget {
    Q_OBJECT

public:
    camera_toolbox(camera_toolbox_mode* mode, scene* owner, toolbox_widget* container);
    ~camera_toolbox() override;

    void build();
    // The boxes from the camera, and the sensor-point label from the scene.
    void refresh();
    // The saved views of one view type, in name order.
    void reload_view_list(int view_type);
    void set_sensor_file(const QString& path);

    QWidget* content() const { return m_content; }
    ToolBoxButton* plan_view_button() const { return m_plan_view; }
    ToolBoxButton* cross_section_button() const { return m_cross_section; }
    ToolBoxButton* perspective_button() const { return m_perspective; }
    SpinBox* view_height_box() const { return m_view_height; }
    SpinBox* rotation_box() const { return m_rotation; }
    SpinBox* tilt_box() const { return m_tilt; }
    SpinBox* height_box() const { return m_height; }
    SpinBox* focal_length_box() const { return m_focal_length; }
    QListWidget* view_list() const { return m_views; }
    QLabel* sensor_label() const { return m_sensor_label; }
    QPushButton* sensor_area_button() const { return m_sensor_area; }
    QWidget* view_height_group() const { return m_view_height_group; }
    QWidget* output_area_group() const { return m_output_area_group; }
    QWidget* rotation_group() const { return m_rotation_group; }
    QWidget* tilt_group() const { return m_tilt_group; }
    QWidget* height_group() const { return m_height_group; }
    QWidget* focal_length_group() const { return m_focal_length_group; }
    QWidget* views_group() const { return m_views_group; }
    QWidget* sensor_group() const { return m_sensor_group; }

public slots:
    void plan_view_selected();
    void cross_section_selected();
    void perspective_selected();
    void rotationDegreesChanged(int value);
    void tiltDegreesChanged(int value);
    void view_height_changed(int value);
    void heightUnitChanged(int value);
    void customOutputAreaClicked();
    void customOutputAreaClearClicked();
    void focal_length_changed(int value);
    void sensorPointSelectClicked();
    void sensorPointClearClicked();
    void sensorAreaClicked();
    void onCamItemClicked(QListWidgetItem* item);
    void onCamAddClicked();
    void onCamRemClicked();
    void onCamRenameClicked();

private:
    void select_view_type(int view_type);
    void update_sensor_area_button();
    // A camera change: the help text, the plan and, for the user's own edits, the unsaved mark.
    void changed();
    // Asks for a saved-view name until one is usable or the user cancels.
    bool ask_view_name(const QString& title, const QString& initial, QString& name);
    void warn(const QString& text);

    camera_toolbox_mode* m_mode;
    scene* m_scene;
    toolbox_widget* m_container;
    QWidget* m_content = nullptr;
    ToolBoxButton* m_plan_view = nullptr;
    ToolBoxButton* m_cross_section = nullptr;
    ToolBoxButton* m_perspective = nullptr;
    SpinBox* m_view_height = nullptr;
    SpinBox* m_rotation = nullptr;
    SpinBox* m_tilt = nullptr;
    SpinBox* m_height = nullptr;
    SpinBox* m_focal_length = nullptr;
    QListWidget* m_views = nullptr;
    QLabel* m_sensor_label = nullptr;
    QPushButton* m_sensor_area = nullptr;
    QWidget* m_view_height_group = nullptr;
    QWidget* m_output_area_group = nullptr;
    QWidget* m_rotation_group = nullptr;
    QWidget* m_tilt_group = nullptr;
    QWidget* m_height_group = nullptr;
    QWidget* m_focal_length_group = nullptr;
    QWidget* m_views_group = nullptr;
    QWidget* m_sensor_group = nullptr;
    QWidget* m_view_height_separator = nullptr;
    QWidget* m_rotation_separator = nullptr;
    QWidget* m_tilt_separator = nullptr;
    QWidget* m_height_separator = nullptr;
    QWidget* m_sensor_separator = nullptr;

public:
    // While positive, values written into the boxes are the model's own, not edits of the user.
    int quiet = 0;
};
