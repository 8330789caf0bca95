#include "floor_plan_toolbox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

#include "geometry_utils.h"
#include "scene.h"
#include "small_widgets.h"
#include "toolbox_widget.h"
#include "wall.h"

floor_plan_toolbox::floor_plan_toolbox(floor_plan_toolbox_mode* mode, scene* owner, toolbox_widget* container)
    : QWidget(nullptr), m_mode(mode), m_scene(owner), m_container(container) {}

floor_plan_toolbox::~floor_plan_toolbox() {
    // Installed content belongs to the container, which replaces it on the next activation.
    if (!m_container) delete m_content;
}

namespace {

QLabel* bold_label(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = QApplication::font();
    font.setWeight(QFont::Bold);
    label->setFont(font);
    return label;
}

SpinBox* spin_box(int width, int minimum, int maximum, int step, int value) {
    auto* box = new SpinBox();
    box->setFixedWidth(width);
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setValue(value);
    return box;
}

QVBoxLayout* group(QLabel* label, QWidget* box) {
    auto* layout = new QVBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(box);
    layout->addStretch();
    return layout;
}

int millimetres(float metres) {
    return round_to_int(metres * 1000.0f);
}

}  // namespace

void floor_plan_toolbox::build() {
    m_outer = new ToolBoxButton(ToolBoxButton::OuterWalls);
    m_inner = new ToolBoxButton(ToolBoxButton::InnerWalls);
    m_objects = new ToolBoxButton(ToolBoxButton::CustomObjects);
    connect(m_outer, &QPushButton::clicked, this, &floor_plan_toolbox::outer_walls_selected);
    connect(m_inner, &QPushButton::clicked, this, &floor_plan_toolbox::inner_walls_selected);
    connect(m_objects, &QPushButton::clicked, this, &floor_plan_toolbox::custom_objects_selected);

    m_length_label = bold_label(QString());
    m_height_label = bold_label(QString());
    m_thickness_label = bold_label(QString());
    m_above_ground_label = bold_label(tr("Height above ground (mm):"));
    m_rotation_label = bold_label(tr("Rotation (degrees):"));

    m_length = spin_box(80, 500, 50000, 100, 500);
    m_height = spin_box(80, 0, 50000, 100, 500);
    m_thickness = spin_box(80, 100, 200000, 1, 100);
    m_above_ground = spin_box(120, 0, 50000, 100, 0);
    m_rotation = spin_box(80, 0, 359, 1, 0);
    connect(m_length, &QSpinBox::valueChanged, this, &floor_plan_toolbox::length_updated);
    connect(m_height, &QSpinBox::valueChanged, this, &floor_plan_toolbox::height_updated);
    connect(m_thickness, &QSpinBox::valueChanged, this, &floor_plan_toolbox::thickness_updated);
    connect(m_above_ground, &QSpinBox::valueChanged, this, &floor_plan_toolbox::height_above_ground_updated);
    connect(m_rotation, &QSpinBox::valueChanged, this, &floor_plan_toolbox::rotation_updated);

    // Row 1: the sub-mode buttons.
    auto* buttons = new QWidget();
    auto* button_row = new QHBoxLayout(buttons);
    button_row->setContentsMargins(0, 0, 0, 0);
    button_row->setSpacing(5);
    button_row->addWidget(m_outer);
    button_row->addWidget(m_inner);
    button_row->addWidget(m_objects);
    button_row->addStretch();
    buttons->setMaximumHeight(m_outer->sizeHint().height());

    // Row 2: the value groups.
    auto* values = new QWidget();
    auto* value_row = new QHBoxLayout(values);
    value_row->addLayout(group(m_length_label, m_length));
    value_row->addWidget(make_separator_line(false));
    value_row->addLayout(group(m_height_label, m_height));
    value_row->addWidget(make_separator_line(false));
    value_row->addLayout(group(m_thickness_label, m_thickness));
    m_above_ground_separator = make_separator_line(false);
    value_row->addWidget(m_above_ground_separator);
    value_row->addLayout(group(m_above_ground_label, m_above_ground));
    m_rotation_separator = make_separator_line(false);
    value_row->addWidget(m_rotation_separator);
    value_row->addLayout(group(m_rotation_label, m_rotation));
    value_row->addStretch();
    values->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);
    for (QWidget* w :
         {static_cast<QWidget*>(m_above_ground_separator), static_cast<QWidget*>(m_above_ground_label),
          static_cast<QWidget*>(m_above_ground), static_cast<QWidget*>(m_rotation_separator),
          static_cast<QWidget*>(m_rotation_label), static_cast<QWidget*>(m_rotation)})
        w->hide();

    m_content = new QWidget();
    auto* layout = new QVBoxLayout(m_content);
    layout->setSpacing(0);
    layout->addWidget(buttons);
    layout->addSpacing(3);
    layout->addWidget(make_separator_line(true));
    layout->addWidget(values);
    if (m_container) m_container->set_content(m_content);
}

void floor_plan_toolbox::set_title(const QString& title) {
    m_title = title;
    if (m_container) m_container->set_title(title);
}

void floor_plan_toolbox::set_box_range(SpinBox* box, int minimum, int step) {
    // A value the new range clamps is no entry of the user's: it must not reach the model.
    const QSignalBlocker quiet(box);
    box->setMinimum(minimum);
    box->setSingleStep(step);
}

void floor_plan_toolbox::refresh() {
    if (!m_content) return;
    ++m_refreshing;
    const int sub_mode = m_scene->floor_plan_target;
    const wall* selected = m_scene->current_wall;
    if (sub_mode == floor_plan_toolbox_mode::custom_objects) {
        set_title(tr("Custom object properties"));
        {
            const QSignalBlocker quiet(m_length);
            m_length->setSpecialValueText(QString());
            m_length->setMinimum(500);
        }
        m_length_label->setText(tr("Length (mm):"));
        m_height_label->setText(tr("Height (mm):"));
        m_thickness_label->setText(tr("Thickness (mm):"));
        m_height->setEnabled(true);
        set_box_range(m_thickness, 0, 100);
        for (QWidget* w :
             {static_cast<QWidget*>(m_above_ground_separator), static_cast<QWidget*>(m_above_ground_label),
              static_cast<QWidget*>(m_above_ground), static_cast<QWidget*>(m_rotation_separator),
              static_cast<QWidget*>(m_rotation_label), static_cast<QWidget*>(m_rotation)})
            w->show();
    } else {
        set_title(tr("Wall properties"));
        m_length_label->setText(tr("Wall length (mm):"));
        m_height_label->setText(tr("Wall height (mm):"));
        m_thickness_label->setText(tr("Wall thickness (mm):"));
        m_height->setEnabled(true);
        set_box_range(m_thickness, 100, 50);
        for (QWidget* w :
             {static_cast<QWidget*>(m_above_ground_separator), static_cast<QWidget*>(m_above_ground_label),
              static_cast<QWidget*>(m_above_ground), static_cast<QWidget*>(m_rotation_separator),
              static_cast<QWidget*>(m_rotation_label), static_cast<QWidget*>(m_rotation)})
            w->hide();
        show_wall_length(selected);
    }

    if (!m_mode->outline_closed()) {
        // Greyed, the boxes show what the next outer wall will get, never a value of their own.
        if (sub_mode == floor_plan_toolbox_mode::outer_walls) {
            const house& h = m_scene->building;
            const QSignalBlocker quiet_height(m_height), quiet_thickness(m_thickness);
            m_height->setValue(millimetres(h.wall_height));
            m_thickness->setValue(millimetres(h.wall_thickness));
        }
        for (QWidget* w : {static_cast<QWidget*>(m_inner), static_cast<QWidget*>(m_objects),
                           static_cast<QWidget*>(m_length), static_cast<QWidget*>(m_height),
                           static_cast<QWidget*>(m_thickness)})
            w->setEnabled(false);
        --m_refreshing;
        return;
    }

    m_inner->setEnabled(true);
    m_objects->setEnabled(true);
    m_length->setEnabled(selected != nullptr);  // the custom objects' boxes follow below
    m_thickness->setEnabled(true);
    const house& h = m_scene->building;
    if (sub_mode == floor_plan_toolbox_mode::custom_objects) {
        m_height->setEnabled(true);
        const custom_object* o = m_scene->custom_pick;
        for (QWidget* w : {static_cast<QWidget*>(m_length), static_cast<QWidget*>(m_thickness),
                           static_cast<QWidget*>(m_height), static_cast<QWidget*>(m_rotation),
                           static_cast<QWidget*>(m_above_ground)})
            w->setEnabled(o != nullptr);
        if (o) {
            // Each write may run its slot, which writes the box's value back into the object.
            const custom_object shown = *o;
            m_length->setValue(millimetres(shown.length));
            m_thickness->setValue(millimetres(shown.thickness));
            m_height->setValue(millimetres(shown.height));
            m_above_ground->setValue(millimetres(shown.z));
            m_rotation->setValue(static_cast<int>(shown.rotation));
        }
    } else if (sub_mode == floor_plan_toolbox_mode::outer_walls) {
        m_height->setEnabled(true);
        const float thickness = h.wall_thickness, height = h.wall_height;
        m_thickness->setValue(millimetres(thickness));
        m_height->setValue(millimetres(height));
    } else {
        m_height->setEnabled(false);
        m_thickness->setValue(
            millimetres(selected ? selected->thickness : m_scene->plan.inner_wall_thickness));
    }
    --m_refreshing;
}

void floor_plan_toolbox::show_wall_length(const wall* w) {
    // Without a wall there is no length: the box reads "-" and is off, rather than showing its
    // smallest value as if a wall had it.
    if (w) {
        {
            const QSignalBlocker quiet(m_length);  // the clamp to the minimum is no length
            m_length->setSpecialValueText(QString());
            m_length->setMinimum(500);
        }
        // Its slot runs: the wall gets its whole-millimetre length.
        m_length->setValue(millimetres(w->length()));
    } else {
        const QSignalBlocker quiet(m_length);
        m_length->setMinimum(0);
        m_length->setSpecialValueText(QStringLiteral("-"));
        m_length->setValue(0);
    }
    m_length->setEnabled(w != nullptr);
}

void floor_plan_toolbox::user_edit() {
    if (!m_refreshing) m_scene->mark_modified();
}

void floor_plan_toolbox::outer_walls_selected() {
    m_mode->select_sub_mode(floor_plan_toolbox_mode::outer_walls);
}

void floor_plan_toolbox::inner_walls_selected() {
    m_mode->select_sub_mode(floor_plan_toolbox_mode::inner_walls);
}

void floor_plan_toolbox::custom_objects_selected() {
    m_mode->select_sub_mode(floor_plan_toolbox_mode::custom_objects);
}

void floor_plan_toolbox::length_updated(int value) {
    const float v = static_cast<float>(value) / 1000.0f;
    m_length->setValue(millimetres(v));
    house& h = m_scene->building;
    wall* w = m_scene->current_wall;
    if (!w) {
        if (custom_object* o = m_scene->custom_pick) o->length = v;
    } else if (!h.is_outer_wall(w)) {
        const float delta = v - w->length();
        if (std::fabs(w->start_y - w->end_y) >= 0.001f) {
            if (w->start_y > w->end_y)
                w->start_y += delta;
            else
                w->end_y += delta;
        } else if (w->start_x <= w->end_x) {
            w->end_x += delta;
        } else {
            w->start_x += delta;
        }
        m_mode->refresh_inner_handles();
    } else if (!m_mode->resize_outer_wall(w, v)) {
        {
            const QSignalBlocker quiet(m_length);
            m_length->setValue(millimetres(w->length()));
        }
        m_mode->repaint();
        m_mode->report_refused_wall_change();
        return;
    }
    h.update_wall_faces();
    m_mode->repaint();
    user_edit();
}

void floor_plan_toolbox::height_updated(int value) {
    const float v = static_cast<float>(value) / 1000.0f;
    m_height->setValue(millimetres(v));
    if (custom_object* o = m_scene->custom_pick) o->height = v;
    if (m_scene->floor_plan_target != floor_plan_toolbox_mode::custom_objects) {
        house& h = m_scene->building;
        h.wall_height = v;
        for (wall* head : {h.outer_walls, h.inner_walls}) {
            for (wall* w = head; w; w = w->next) {
                w->start_height = w->end_height = v;
                for (vornVector& p : w->top_points) p.z = v;
            }
        }
        // A roof stands on the walls: it is raised with them, and gives the outer walls their
        // sloping tops again (the inner walls follow it when the mesh is rebuilt).
        if (h.the_roof.type != 3 && h.outer_walls) h.the_roof.build(*m_scene, false);
    }
    m_mode->repaint();
    user_edit();
}

void floor_plan_toolbox::thickness_updated(int value) {
    const float v = static_cast<float>(value) / 1000.0f;
    m_thickness->setValue(millimetres(v));
    house& h = m_scene->building;
    const int sub_mode = m_scene->floor_plan_target;
    if (sub_mode == floor_plan_toolbox_mode::outer_walls) h.wall_thickness = v;
    if (custom_object* o = m_scene->custom_pick) o->thickness = v;
    if (sub_mode == floor_plan_toolbox_mode::outer_walls) {
        for (wall* w = h.outer_walls; w; w = w->next) w->thickness = v;
        h.update_wall_faces();
    } else if (sub_mode == floor_plan_toolbox_mode::inner_walls && m_scene->current_wall) {
        m_scene->current_wall->thickness = v;
        m_mode->refresh_inner_handles();
    }
    m_mode->repaint();
    user_edit();
}

void floor_plan_toolbox::height_above_ground_updated(int value) {
    custom_object* o = m_scene->custom_pick;
    if (!o) return;
    o->z = static_cast<float>(value) / 1000.0f;
    m_mode->repaint();
    user_edit();
}

void floor_plan_toolbox::rotation_updated(int value) {
    custom_object* o = m_scene->custom_pick;
    if (!o) return;
    o->rotation = static_cast<float>(value);
    m_mode->repaint();
    user_edit();
}
