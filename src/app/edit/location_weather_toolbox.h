#pragma once

#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SpinBox;
class scene;
class toolbox_widget;

// What the location tool box asks of its mode: the tool box writes the site and north it is given;
// the mode shows them in the views.
class location_weather_toolbox_mode {
public:
    virtual void repaint_views() const = 0;

protected:
    ~location_weather_toolbox_mode() = default;
};

// The location mode's tool box: the city list with the custom coordinates, the north orientation
// and the weather file. The controller itself is never shown; its controls live in the content
// widget it installs in the tool box container.
class location_weather_toolbox : public QWidget {
    Q_OBJECT

public:
    location_weather_toolbox(location_weather_toolbox_mode* mode, scene* owner, toolbox_widget* container);
    ~location_weather_toolbox() override;

    // The first built-in city within 0.001 degrees in both coordinates, else "Custom".
    static QString city_name_at(double latitude, double longitude);
    // The translated name of month 1 to 12, "Unknown" for any other number.
    static QString month_name(int month);

    // Controls, city list, values from the scene and weather, then the connections.
    void build();
    void build_layout();
    void load_values();
    void refresh_weather();
    void apply_weather_location();
    void set_location(float latitude, float longitude);
    void apply_postfix(QComboBox* list);
    void import_weather();
    void clear_weather();

    QWidget* content() const { return m_content; }
    QComboBox* location_list() const { return m_locations; }
    QLineEdit* longitude_edit() const { return m_longitude; }
    QLineEdit* latitude_edit() const { return m_latitude; }
    QComboBox* longitude_postfix() const { return m_longitude_postfix; }
    QComboBox* latitude_postfix() const { return m_latitude_postfix; }
    SpinBox* orientation_box() const { return m_orientation; }
    QPushButton* import_button() const { return m_import; }
    QPushButton* clear_button() const { return m_clear; }
    QLabel* location_label() const { return m_location_label; }
    QLabel* time_zone_label() const { return m_time_zone_label; }

public slots:
    void on_location_changed(int index);
    void on_longitude_postfix_changed();
    void on_latitude_postfix_changed();
    void on_orientation_changed(int degrees);
    void update_longitude_latitude();

private:
    void set_coordinate_controls_enabled(bool enabled);
    QString formatted(double value) const;

    location_weather_toolbox_mode* m_mode;
    scene* m_scene;
    toolbox_widget* m_container;
    QWidget* m_content = nullptr;
    QComboBox* m_locations = nullptr;
    QLineEdit* m_longitude = nullptr;
    QLineEdit* m_latitude = nullptr;
    QComboBox* m_longitude_postfix = nullptr;
    QComboBox* m_latitude_postfix = nullptr;
    SpinBox* m_orientation = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_clear = nullptr;
    QLabel* m_location_label = nullptr;
    QLabel* m_time_zone_label = nullptr;
};
