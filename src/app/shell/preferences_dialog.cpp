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

preferences_dialog::preferences_dialog(const int sky_flags[sky_types::flag_count], bool high_dpi,
                                       int sun_approximation, QWidget* parent)
    : QDialog(parent), m_high_dpi(high_dpi), m_sun_approximation(sun_approximation) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    m_layout = new QVBoxLayout(this);
    for (int i = 0; i < sky_types::flag_count; ++i) m_sky_flags[i] = sky_flags[i];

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

    m_layout->addWidget(bold_label(tr("Set CIE skies")));
    for (const sky_types::sky_type* t = sky_types::begin(); t != sky_types::end(); ++t) {
        if (!t->description) continue;
        QCheckBox*& box = m_sky_boxes[t->number - 1];
        box = new QCheckBox(tr(t->description));
        box->setChecked(m_sky_flags[t->number - 1] == 1);
        m_layout->addWidget(box);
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
    // A type the dialog does not offer is never on.
    for (int i = 0; i < sky_types::flag_count; ++i)
        m_sky_flags[i] = m_sky_boxes[i] && m_sky_boxes[i]->isChecked();
    m_high_dpi = m_high_dpi_box->isChecked();
    m_sun_approximation = m_closest_box->isChecked() ? 0 : 1;
    accept();
}

void preferences_dialog::button_reset() {
    // One sky of each group: overcast, intermediate, clear.
    std::int32_t flags[sky_types::flag_count];
    sky_types::default_flags(flags);
    for (int i = 0; i < sky_types::flag_count; ++i)
        if (m_sky_boxes[i]) m_sky_boxes[i]->setChecked(flags[i] != 0);
}
