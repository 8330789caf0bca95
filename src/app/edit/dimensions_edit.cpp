/*
 * Sets up the dimensions mode and its tool box, where an imported model is scaled and the length
 * unit is chosen. Activation rebuilds the tool box from the scene's current values. From then on
 * its two slots write straight to the scene's imported model and mark the project as modified. The
 * scale takes effect only when Apply is clicked, the unit as soon as another entry is chosen. The
 * content widget goes to the container if there is one, otherwise the tool box deletes it itself.
 */
#include "dimensions_edit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "international_double_spin_box.h"
#include "scene.h"
#include "small_widgets.h"
#include "toolbox_widget.h"

dimensions_edit::dimensions_edit(scene* owner) : base_edit(owner) {}

dimensions_edit::~dimensions_edit() = default;

void dimensions_edit::activate() {
    scene& s = *owner();
    // The old tool box is destroyed before its successor is constructed, so two of them never
    // exist side by side.
    toolbox_.reset();
    toolbox_ = std::make_unique<dimensions_toolbox>(this, &s, toolbox());
    if (toolbox()) toolbox()->set_title(QObject::tr("Dimensions"));
    toolbox_->build();

    s.section_lines_shown = 1;
    s.set_information_text(QObject::tr("Dimensions") + QStringLiteral("\n") +
                           QObject::tr("1. Use measure tool to check dimensions of the model") +
                           QStringLiteral("\n") + QObject::tr("2. Scale model to the right size") +
                           QStringLiteral("\n") + QObject::tr("3. Choose unit type for measure tool") +
                           QStringLiteral("\n"));
}

dimensions_toolbox::dimensions_toolbox(dimensions_edit* mode, scene* owner, toolbox_widget* container)
    : m_mode(mode), m_scene(owner), m_container(container) {}

dimensions_toolbox::~dimensions_toolbox() {
    // Installed content belongs to the container, which replaces it on the next activation.
    if (!m_container) delete m_content;
}

void dimensions_toolbox::build() {
    auto* scale_group = new QVBoxLayout();
    scale_group->setContentsMargins(0, 0, 0, 0);
    m_scale = new InternationalDoubleSpinBox();
    m_scale->setDecimals(4);
    // The lower bound is the smallest step that four decimals can show, which keeps zero and
    // negative factors out.
    m_scale->setRange(0.0001, 1000.0);
    m_scale->setSingleStep(0.1);
    m_scale->setValue(m_scene->imported.scale());
    m_apply = new QPushButton(tr("Apply"));
    scale_group->addWidget(new QLabel(tr("Scale factor:")));
    scale_group->addWidget(m_scale);
    scale_group->addWidget(m_apply);
    scale_group->addStretch();
    connect(m_apply, &QPushButton::clicked, this, &dimensions_toolbox::scale_factor_apply_clicked);

    auto* units_group = new QVBoxLayout();
    units_group->setContentsMargins(0, 0, 0, 0);
    m_units = new QComboBox();
    const char* patterns[] = {QT_TR_NOOP("Metres (%1)"), QT_TR_NOOP("Centimetres (%1)"),
                              QT_TR_NOOP("Millimetres (%1)"), QT_TR_NOOP("Inches (%1)"),
                              QT_TR_NOOP("Feet (%1)")};
    // Each entry carries its unit number as item data, and the slot reads that number instead of
    // relying on the position in the list.
    for (int i = 0; i < 5; ++i) m_units->addItem(tr(patterns[i]).arg(unit_symbol(i)), i);
    m_units->setCurrentIndex(std::clamp(static_cast<int>(m_scene->imported.units()), 0, 4));
    units_group->addWidget(new QLabel(tr("Units:")));
    units_group->addWidget(m_units);
    units_group->addStretch();
    // Connected only after the current unit was selected, so filling the box does not mark the
    // project as modified.
    connect(m_units, &QComboBox::currentIndexChanged, this, &dimensions_toolbox::units_box_index_changed);

    auto* row = new QHBoxLayout();
    row->addLayout(scale_group);
    row->addWidget(make_separator_line(false));
    row->addLayout(units_group);
    row->addStretch();

    m_content = new QWidget();
    auto* layout = new QVBoxLayout(m_content);
    layout->setSpacing(0);
    layout->addLayout(row);
    if (m_container) m_container->set_content(m_content);
}

void dimensions_toolbox::scale_factor_apply_clicked() {
    scene& s = *m_scene;
    s.imported.set_scale(static_cast<float>(m_scale->value()), true);
    // The box is measured after scaling, so the camera and the section lines move to the centre of
    // the model at its new size.
    float c[3], size[3];
    s.bounding_box(c, size);
    s.current_camera.set_position_x(c[0]);
    s.current_camera.set_position_y(c[1]);
    s.current_camera.section_x = c[0];
    s.current_camera.section_y = c[1];
    s.current_camera.section_height = c[2];
    s.mark_modified();
    m_mode->repaint();
}

void dimensions_toolbox::units_box_index_changed(int index) {
    bool ok = false;
    int unit = m_units->itemData(index).toInt(&ok);
    // Item data that is not a number, as for an index of -1 with no entry selected, falls back to
    // unit 0.
    if (!ok) unit = 0;
    m_scene->imported.set_units(std::clamp(unit, 0, 4));
    m_scene->mark_modified();
}
