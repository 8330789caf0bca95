#pragma once
// Asks, before a movie rendering, for the movie's output file, its length, frame rate and
// exposure. The caller reads the four values after an accepted exec().

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

class DoubleSpinBox;
class PSlider;
class QGridLayout;
class QLineEdit;
class QPushButton;
class SpinBox;
class scene;

class movie_settings_dialog : public QDialog {
    Q_OBJECT

public:
    // What the dialog needs of the main window: whether the project has a file name of its own,
    // and saving it (which asks for a name when it has none).
    struct project_access {
        std::function<bool()> has_project_name;
        std::function<void()> save_project;
    };

    movie_settings_dialog(scene* owner, project_access project, QWidget* parent = nullptr);
    ~movie_settings_dialog() override;

    QString movie_file_name() const { return m_movie_file; }
    std::int32_t frame_rate() const { return m_frame_rate; }
    std::int32_t duration() const { return m_duration; }
    float exposure() const { return m_exposure; }

    QLineEdit* file_edit() const { return m_file_edit; }
    QPushButton* file_button() const { return m_file_button; }
    SpinBox* duration_box() const { return m_duration_box; }
    SpinBox* frame_rate_box() const { return m_frame_rate_box; }
    PSlider* exposure_slider() const { return m_exposure_slider; }
    DoubleSpinBox* exposure_box() const { return m_exposure_box; }

public slots:
    void select_file_button_clicked();
    void duration_spin_changed(int value);
    void frame_rate_spin_changed(int value);
    void exposure_spin_changed(double value);
    void exposure_slider_changed(int value);

private:
    void show_file(const QString& path);

    QString m_movie_file;
    std::int32_t m_frame_rate = 0;
    std::int32_t m_duration = 0;
    float m_exposure = 0.0f;

    QGridLayout* m_layout = nullptr;
    QLineEdit* m_file_edit = nullptr;
    QPushButton* m_file_button = nullptr;
    SpinBox* m_duration_box = nullptr;
    SpinBox* m_frame_rate_box = nullptr;
    PSlider* m_exposure_slider = nullptr;
    DoubleSpinBox* m_exposure_box = nullptr;
};
