#pragma once
// The preferences: program language, high-DPI mode, the sun approximation of annual simulations
// and the CIE standard general skies offered. The dialog edits copies; the caller reads the
// results after OK and applies them.

#include <QDialog>
#include <array>

#include "sky_types.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QVBoxLayout;

class preferences_dialog : public QDialog {
    Q_OBJECT

public:
    preferences_dialog(const int sky_flags[sky_types::flag_count], bool high_dpi, int sun_approximation,
                       QWidget* parent);

    // Valid after OK; otherwise the values given to the constructor.
    const std::array<int, sky_types::flag_count>& cie_skies() const { return m_sky_flags; }
    bool high_dpi() const { return m_high_dpi; }
    int sun_approximation() const { return m_sun_approximation; }
    // The identifier of the chosen language; 0 when the language table has none at that place.
    int language_id() const;

    QCheckBox* sky_box(int index) const { return m_sky_boxes[index]; }
    QCheckBox* high_dpi_box() const { return m_high_dpi_box; }
    QCheckBox* closest_box() const { return m_closest_box; }
    QCheckBox* interpolate_box() const { return m_interpolate_box; }
    QComboBox* language_box() const { return m_language_box; }
    QPushButton* ok_button() const { return m_ok; }
    QPushButton* cancel_button() const { return m_cancel; }
    QPushButton* reset_button() const { return m_reset; }

public slots:
    void button_ok();
    void button_reset();

private:
    QVBoxLayout* m_layout = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_reset = nullptr;
    std::array<QCheckBox*, sky_types::flag_count> m_sky_boxes{};  // nullptr: type not offered
    QComboBox* m_language_box = nullptr;
    QCheckBox* m_high_dpi_box = nullptr;
    QCheckBox* m_closest_box = nullptr;
    QCheckBox* m_interpolate_box = nullptr;
    QButtonGroup* m_approximation = nullptr;
    std::array<int, sky_types::flag_count> m_sky_flags{};
    bool m_high_dpi = false;
    int m_sun_approximation = 0;
};
