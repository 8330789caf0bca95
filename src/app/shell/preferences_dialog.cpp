#include "preferences_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "languages.h"
#include "small_widgets.h"

namespace {

QLabel* bold_label(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = QApplication::font();
    font.setWeight(QFont::Bold);
    label->setFont(font);
    return label;
}

}  // namespace

preferences_dialog::preferences_dialog(const int sky_flags[16], bool high_dpi, int sun_approximation,
                                       QWidget* parent)
    : QDialog(parent), m_high_dpi(high_dpi), m_sun_approximation(sun_approximation) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    m_layout = new QVBoxLayout(this);
    for (int i = 0; i < 16; ++i) m_sky_flags[i] = sky_flags[i];

    auto* language_row = new QWidget();
    auto* language_layout = new QHBoxLayout(language_row);
    m_language_box = new QComboBox();
    for (const language_record& language : language_table())
        m_language_box->addItem(tr(language.display_name.toUtf8().constData()));
    m_language_box->setCurrentIndex(current_language().id);
    language_layout->addWidget(bold_label(tr("Please select a program language from the list:")));
    language_layout->addWidget(m_language_box);
    m_layout->addWidget(language_row);
    m_layout->addWidget(make_separator_line(true));

    m_high_dpi_box = new QCheckBox(tr("Enable High DPI mode"));
    m_high_dpi_box->setChecked(high_dpi);
    m_layout->addWidget(m_high_dpi_box);
    m_layout->addWidget(make_separator_line(true));

    m_layout->addWidget(bold_label(tr("Annual Simulation") + QLatin1Char(' ') + tr("Sun Approximation")));
    m_closest_box = new QCheckBox(tr("Closest Predefined"));
    m_interpolate_box = new QCheckBox(tr("Interpolate"));
    m_approximation = new QButtonGroup(this);
    m_approximation->setExclusive(true);
    m_approximation->addButton(m_closest_box, 0);
    m_approximation->addButton(m_interpolate_box, 1);
    m_closest_box->setChecked(sun_approximation == 0);
    m_interpolate_box->setChecked(sun_approximation == 1);
    m_layout->addWidget(m_closest_box);
    m_layout->addWidget(m_interpolate_box);
    m_layout->addWidget(make_separator_line(true));

    static const char* const sky_names[15] = {
        QT_TR_NOOP(
            "1 - CIE Standard Overcast Sky, steep luminance gradation towards zenith, azimuthal uniformity"),
        QT_TR_NOOP("2 - Overcast with steep luminance gradation and slight brightening towards the sun"),
        QT_TR_NOOP("3 - Overcast, moderately graded with azimuthal uniformity"),
        QT_TR_NOOP("4 - Overcast, moderately graded and slight brightening towards the sun"),
        QT_TR_NOOP("5 - Sky of uniform luminance"),
        QT_TR_NOOP("6 - Partly cloudy sky, no gradation towards zenith, slight brightening towards the sun"),
        QT_TR_NOOP("7 - Partly cloudy sky, no gradation towards zenith, brighter circumsolar region"),
        QT_TR_NOOP("8 - Partly cloudy sky, no gradation towards zenith, distinct solar corona"),
        QT_TR_NOOP("9 - Partly cloudy sky with the obscured sun"),
        QT_TR_NOOP("10 - Partly cloudy with brighter circumsolar region"),
        QT_TR_NOOP("11 - White-blue sky with distinct solar corona"),
        QT_TR_NOOP("12 - CIE Standard Clear Sky low luminance turbidity"),
        QT_TR_NOOP("13 - CIE Standard Clear Sky polluted atmosphere"),
        QT_TR_NOOP("14 - Cloudless turbid sky with broad solar corona"),
        QT_TR_NOOP("15 - White-blue turbid sky with broad solar corona"),
    };
    m_layout->addWidget(bold_label(tr("Set CIE skies")));
    for (int i = 0; i < 15; ++i) {
        m_sky_boxes[i] = new QCheckBox(tr(sky_names[i]));
        m_sky_boxes[i]->setChecked(m_sky_flags[i] == 1);
        m_layout->addWidget(m_sky_boxes[i]);
    }
    m_layout->addWidget(make_separator_line(true));

    auto* button_row = new QWidget();
    auto* button_layout = new QHBoxLayout(button_row);
    m_reset = new QPushButton(tr("Reset"));
    m_ok = new QPushButton(tr("OK"));
    m_cancel = new QPushButton(tr("Cancel"));
    m_cancel->setDefault(true);
    connect(m_reset, &QPushButton::clicked, this, &preferences_dialog::button_reset);
    connect(m_ok, &QPushButton::clicked, this, &preferences_dialog::button_ok);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    button_layout->addWidget(m_reset);
    button_layout->addWidget(m_ok);
    button_layout->addWidget(m_cancel);
    m_layout->addWidget(button_row);

    setWindowTitle(tr("Preferences"));
    setWindowModality(Qt::WindowModal);
}

int preferences_dialog::language_id() const {
    const auto language = find_language(m_language_box->currentIndex());
    return language ? language->id : 0;
}

void preferences_dialog::button_ok() {
    for (int i = 0; i < 15; ++i) m_sky_flags[i] = m_sky_boxes[i]->isChecked() ? 1 : 0;
    m_sky_flags[15] = 0;
    m_high_dpi = m_high_dpi_box->isChecked();
    m_sun_approximation = m_closest_box->isChecked() ? 0 : 1;
    accept();
}

void preferences_dialog::button_reset() {
    // One sky of each group: overcast, intermediate, clear.
    for (int i = 0; i < 15; ++i) m_sky_boxes[i]->setChecked(i == 0 || i == 6 || i == 11);
}
