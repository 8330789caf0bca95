#include "roof_toolbox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "geometry_utils.h"
#include "scene.h"
#include "small_widgets.h"
#include "toolbox_widget.h"
#include "wall.h"

namespace {

QLabel* bold_label(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = QApplication::font();
    font.setWeight(QFont::Bold);
    label->setFont(font);
    return label;
}

SpinBox* spin_box(int minimum, int maximum, int step, int value) {
    auto* box = new SpinBox();
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setValue(value);
    return box;
}

// A group of controls in a column, topped by its bold title.
QWidget* group(std::initializer_list<QWidget*> controls) {
    auto* widget = new QWidget();
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* c : controls) layout->addWidget(c);
    layout->addStretch();
    return widget;
}

int millimetres(float metres) {
    return round_to_int(metres * 1000.0f);
}

// Values the tool box shows of a stored roof are cut, not rounded.
int cut_millimetres(float metres) {
    return static_cast<int>(metres * 1000.0f);
}

float greatest_overhang(const house& h) {
    float greatest = 0.0f;
    for (const wall* o = h.outer_walls; o; o = o->next) greatest = std::max(greatest, o->overhang);
    return greatest;
}

}  // namespace

roof_toolbox::roof_toolbox(roof_toolbox_mode* mode, scene* owner, toolbox_widget* container)
    : QWidget(nullptr), m_mode(mode), m_scene(owner), m_container(container) {
    m_title = tr("Roof type");
    if (m_container) m_container->set_title(m_title);
    build();

    house& h = m_scene->building;
    roof& r = h.the_roof;
    if (r.type == 3) {
        // Only the type row shows, but the hidden boxes already hold the model's values, so the
        // first choice shows the real state.
        for (QWidget* box : {static_cast<QWidget*>(m_thickness), static_cast<QWidget*>(m_pitch),
                             static_cast<QWidget*>(m_median), static_cast<QWidget*>(m_overhang),
                             static_cast<QWidget*>(m_overhang_height), static_cast<QWidget*>(m_ceiling)})
            box->blockSignals(true);
        m_thickness->setValue(cut_millimetres(r.thickness));
        m_pitch->setValue(static_cast<int>(r.pitch));
        m_median->setValue(millimetres(r.ridge_height));
        m_overhang->setValue(cut_millimetres(greatest_overhang(h)));
        m_overhang_height->setValue(cut_millimetres(h.overhang_height));
        m_overhang_height->setEnabled(h.has_overhang == 1);
        m_ceiling->setValue(cut_millimetres(r.ceiling_height));
        for (QWidget* box : {static_cast<QWidget*>(m_thickness), static_cast<QWidget*>(m_pitch),
                             static_cast<QWidget*>(m_median), static_cast<QWidget*>(m_overhang),
                             static_cast<QWidget*>(m_overhang_height), static_cast<QWidget*>(m_ceiling)})
            box->blockSignals(false);
        show_ceiling_flag();
        return;
    }

    // Showing the stored roof: the controls' slots write the same values back, which is no edit.
    ++m_loading;
    m_restoring = true;
    if (r.type == 0)
        m_flat->click();
    else if (r.type == 1)
        m_one_slope->click();
    else
        m_two_slope->click();
    if (r.type == 2) m_median->setValue(millimetres(r.ridge_height));
    m_thickness->setValue(cut_millimetres(r.thickness));
    if (r.type != 0) m_pitch->setValue(static_cast<int>(r.pitch));
    if (wall* w = m_mode->overhang_wall()) {
        m_overhang->setValue(cut_millimetres(w->overhang));
    } else {
        const QSignalBlocker quiet(m_overhang);
        m_overhang->setValue(cut_millimetres(greatest_overhang(h)));
        m_overhang_height->setEnabled(h.has_overhang == 1);
    }
    h.update_wall_offsets();
    m_overhang_height->setValue(cut_millimetres(h.overhang_height));
    m_ceiling->setEnabled(r.flat_ceiling == 1);
    m_ceiling->setValue(cut_millimetres(r.ceiling_height));
    if (r.flat_ceiling == 1)
        m_flat_ceiling->setChecked(true);
    else
        m_open->setChecked(true);
    r.build(*m_scene, false);
    m_mode->update_help_text();
    m_mode->repaint();
    --m_loading;
}

roof_toolbox::~roof_toolbox() {
    // Installed content belongs to the container, which replaces it on the next activation.
    if (!m_container) delete m_content;
}

void roof_toolbox::build() {
    m_flat = new ToolBoxButton(ToolBoxButton::FlatRoof);
    m_one_slope = new ToolBoxButton(ToolBoxButton::OneSlopeRoof);
    m_two_slope = new ToolBoxButton(ToolBoxButton::TwoSlopeRoof);
    connect(m_flat, &QPushButton::clicked, this, &roof_toolbox::flat_roof_selected);
    connect(m_one_slope, &QPushButton::clicked, this, &roof_toolbox::one_slope_roof_selected);
    connect(m_two_slope, &QPushButton::clicked, this, &roof_toolbox::two_slope_roof_selected);

    m_thickness = spin_box(200, 20000, 50, 400);
    m_pitch = spin_box(0, 89, 1, 30);
    m_median = spin_box(1000, 50000, 100, 4000);
    m_overhang = spin_box(0, 20000, 100, 0);
    m_overhang_height = spin_box(0, 50000, 100, 2500);
    m_ceiling = spin_box(0, 50000, 100, 2500);
    m_ceiling->setEnabled(false);
    m_open = new QRadioButton(tr("Open"));
    m_open->setChecked(true);
    m_flat_ceiling = new QRadioButton(tr("Flat"));
    connect(m_thickness, &QSpinBox::valueChanged, this, &roof_toolbox::thickness_updated);
    connect(m_pitch, &QSpinBox::valueChanged, this, &roof_toolbox::pitch_updated);
    connect(m_median, &QSpinBox::valueChanged, this, &roof_toolbox::median_height_updated);
    connect(m_overhang, &QSpinBox::valueChanged, this, &roof_toolbox::overhang_dimension_updated);
    connect(m_overhang_height, &QSpinBox::valueChanged, this, &roof_toolbox::overhang_height_updated);
    connect(m_open, &QRadioButton::toggled, this, &roof_toolbox::open_check_toggled);
    connect(m_flat_ceiling, &QRadioButton::toggled, this, &roof_toolbox::flat_check_toggled);
    connect(m_ceiling, &QSpinBox::valueChanged, this, &roof_toolbox::ceiling_height_updated);

    auto* types = new QWidget();
    auto* type_row = new QHBoxLayout(types);
    type_row->setContentsMargins(0, 0, 0, 0);
    type_row->setSpacing(5);
    type_row->addWidget(m_flat);
    type_row->addWidget(m_one_slope);
    type_row->addWidget(m_two_slope);
    type_row->addStretch();
    types->setMaximumHeight(m_flat->sizeHint().height());

    m_median_label = new QLabel(tr("Median height (mm):"));
    m_roof_group = group({bold_label(tr("Roof")), new QLabel(tr("Thickness (mm):")), m_thickness,
                          new QLabel(tr("Pitch (degree):")), m_pitch});
    m_median_group = group({bold_label(tr("Roof")), m_median_label, m_median});
    m_overhang_group = group({bold_label(tr("Overhang")), new QLabel(tr("Dimension (mm):")), m_overhang,
                              new QLabel(tr("Height above floor (mm):")), m_overhang_height});
    m_ceiling_group = group({bold_label(tr("Ceiling")), m_open, m_flat_ceiling,
                             new QLabel(tr("Height over floor (mm):")), m_ceiling});
    for (QFrame*& separator : m_separators) separator = make_separator_line(false);
    m_median_label->hide();
    m_median->hide();

    auto* values = new QWidget();
    auto* value_row = new QHBoxLayout(values);
    value_row->setContentsMargins(0, 5, 0, 0);
    value_row->setSpacing(10);
    value_row->addWidget(m_roof_group);
    value_row->addWidget(m_separators[0]);
    value_row->addWidget(m_median_group);
    value_row->addWidget(m_separators[1]);
    value_row->addWidget(m_overhang_group);
    value_row->addWidget(m_separators[2]);
    value_row->addWidget(m_ceiling_group);
    values->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);
    show_groups(false, false);
    m_roof_group->hide();
    m_overhang_group->hide();
    m_separators[0]->hide();

    m_content = new QWidget();
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(types);
    layout->addSpacing(3);
    layout->addWidget(make_separator_line(true));
    layout->addWidget(values);
    layout->addStretch();
    if (m_container) m_container->set_content(m_content);
}

void roof_toolbox::show_groups(bool median, bool ceiling) {
    m_roof_group->show();
    m_separators[0]->show();
    m_overhang_group->show();
    m_median_group->setVisible(median);
    m_median_label->setVisible(median);
    m_median->setVisible(median);
    m_separators[1]->setVisible(median || ceiling);
    m_separators[2]->setVisible(ceiling);
    m_ceiling_group->setVisible(ceiling);
}

void roof_toolbox::user_edit() {
    if (!m_loading) m_scene->mark_modified();
}

void roof_toolbox::rebuild() {
    m_scene->building.the_roof.build(*m_scene, false);
    m_mode->update_help_text();
    m_mode->repaint();
    user_edit();
}

void roof_toolbox::roof_changed() {
    m_scene->set_step_flags(m_scene->step_flags() | design_step::roof_made);
    m_mode->set_drawing(false);
    m_scene->building.the_roof.build(*m_scene, false);
    m_scene->section_lines_shown = 1;
    m_mode->update_help_text();
    m_mode->repaint();
    user_edit();
}

void roof_toolbox::update_overhang() {
    const house& h = m_scene->building;
    if (h.the_roof.type == 3) return;
    // Not blocked: the slot writes the shown value back into the wall.
    if (const wall* w = m_mode->overhang_wall()) m_overhang->setValue(round_to_int(w->overhang * 1000.0f));
    m_overhang_height->setEnabled(h.has_overhang == 1);
}

bool roof_toolbox::resets() const {
    return !m_restoring || m_two_slopes_chosen;
}

void roof_toolbox::clear_ridge() {
    roof& r = m_scene->building.the_roof;
    r.ridge.clear();
    r.faces.clear();
    m_mode->set_drawing(false);
}

void roof_toolbox::show_ceiling_flag() {
    // The radios follow the ceiling flag, quietly: the flag is already the model's.
    const bool flat = m_scene->building.the_roof.flat_ceiling == 1;
    const QSignalBlocker quiet_open(m_open);
    const QSignalBlocker quiet_flat(m_flat_ceiling);
    (flat ? m_flat_ceiling : m_open)->setChecked(true);
    m_ceiling->setEnabled(flat);
}

void roof_toolbox::show_pitch(bool sloped) {
    // A flat roof has no pitch: its box is off and reads 0, a sloped one's shows the model's.
    const QSignalBlocker quiet(m_pitch);
    m_pitch->setEnabled(sloped);
    m_pitch->setValue(sloped ? static_cast<int>(m_scene->building.the_roof.pitch) : 0);
    m_pitch->setToolTip(sloped ? QString() : tr("A flat roof has no pitch."));
}

void roof_toolbox::flat_roof_selected() {
    show_groups(false, false);
    show_pitch(false);
    roof& r = m_scene->building.the_roof;
    if (resets()) {
        clear_ridge();
        r.flat_ceiling = 0;
        show_ceiling_flag();
        m_scene->current_wall = nullptr;
    }
    r.type = 0;
    roof_changed();
    rebuild();
}

void roof_toolbox::one_slope_roof_selected() {
    show_groups(false, true);
    show_pitch(true);
    roof& r = m_scene->building.the_roof;
    if (resets()) {
        clear_ridge();
        m_scene->raise_wall = m_scene->building.outer_walls;
        r.raise_wall = m_scene->raise_wall;
        m_scene->current_wall = m_scene->raise_wall;
    }
    r.type = 1;
    roof_changed();
    rebuild();
}

void roof_toolbox::two_slope_roof_selected() {
    show_groups(true, true);
    show_pitch(true);
    roof& r = m_scene->building.the_roof;
    if (resets()) {
        clear_ridge();
        r.flat_ceiling = 0;
        show_ceiling_flag();
        m_scene->current_wall = nullptr;
    }
    r.type = 2;
    m_scene->section_lines_shown = 0;
    m_two_slopes_chosen = true;
    rebuild();
}

void roof_toolbox::thickness_updated(int value) {
    m_scene->building.the_roof.thickness = static_cast<float>(value) / 1000.0f;
    rebuild();
}

void roof_toolbox::pitch_updated(int value) {
    roof& r = m_scene->building.the_roof;
    if (r.type == 0) return;
    r.pitch = static_cast<float>(value);
    rebuild();
    if (r.type == 2) {
        // The ridge height the build derived, shown only: it is the model's already.
        const QSignalBlocker quiet(m_median);
        m_median->setValue(millimetres(r.ridge_height));
    }
}

void roof_toolbox::median_height_updated(int value) {
    roof& r = m_scene->building.the_roof;
    if (r.type != 2) return;
    r.ridge_height = static_cast<float>(value) / 1000.0f;
    for (vornVector& p : r.ridge) p.z = r.ridge_height;
    r.build(*m_scene, true);
    m_mode->update_help_text();
    m_mode->repaint();
    user_edit();
    const QSignalBlocker quiet(m_median);
    m_median->setValue(millimetres(r.ridge_height));
}

void roof_toolbox::overhang_dimension_updated(int value) {
    house& h = m_scene->building;
    const float v = static_cast<float>(value) / 1000.0f;
    if (wall* w = m_mode->overhang_wall()) {
        w->overhang = v;
        // The house's flag says whether any wall still has an overhang.
        bool any = false;
        for (const wall* o = h.outer_walls; o; o = o->next) any = any || o->overhang > 0.0f;
        h.has_overhang = any ? 1 : 0;
    } else {
        h.overhang = v;
        for (wall* o = h.outer_walls; o; o = o->next) o->overhang = v;
        h.has_overhang = value != 0 ? 1 : 0;
    }
    m_overhang_height->setEnabled(h.has_overhang == 1);
    h.update_wall_offsets();
    rebuild();
}

void roof_toolbox::overhang_height_updated(int value) {
    m_scene->building.overhang_height = static_cast<float>(value) / 1000.0f;
    rebuild();
}

void roof_toolbox::open_check_toggled(bool checked) {
    (void)checked;
    rebuild();
}

void roof_toolbox::flat_check_toggled(bool checked) {
    roof& r = m_scene->building.the_roof;
    r.flat_ceiling = checked ? 1 : 0;
    m_ceiling->setEnabled(r.flat_ceiling == 1);
    r.ceiling_height = static_cast<float>(m_ceiling->value()) / 1000.0f;
    rebuild();
}

void roof_toolbox::ceiling_height_updated(int value) {
    m_scene->building.the_roof.ceiling_height = static_cast<float>(value) / 1000.0f;
    rebuild();
}
