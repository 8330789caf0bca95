/*
 * Asks for the plan's grid spacing, taking and returning metres while the box works in whole
 * millimetres. ask() runs the whole exchange and writes the caller's value only after OK.
 */
#include "grid_spacing_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "geometry_utils.h"
#include "small_widgets.h"
#include "user_prompts.h"

// The window flags name only the title, so the frame gets no close control of its own and the
// dialog's buttons end it.
grid_spacing_dialog::grid_spacing_dialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
    setWindowTitle(tr("Grid spacing"));
    setWindowModality(Qt::WindowModal);

    m_layout = new QGridLayout();
    m_label = new QLabel(tr("Grid spacing (mm):"), this);
    m_spacing = new SpinBox(this);
    m_spacing->setRange(100, 5000);
    m_spacing->setSingleStep(100);
    m_spacing->setValue(1000);
    m_ok = new QPushButton(tr("OK"), this);
    m_close = new QPushButton(tr("Close"), this);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    m_layout->addWidget(m_label, 0, 0);
    m_layout->addWidget(m_spacing, 0, 1);
    m_layout->addWidget(m_ok, 1, 0);
    m_layout->addWidget(m_close, 1, 1);
    setLayout(m_layout);
}

grid_spacing_dialog::~grid_spacing_dialog() = default;

// Rounded, because a float product can land just under the whole millimetre. The box then applies
// its limits: 0.05 m becomes 50, is held at 100, and spacing() returns 0.1.
void grid_spacing_dialog::set_spacing(float metres) {
    m_spacing->setValue(round_to_int(metres * 1000.0f));
}

float grid_spacing_dialog::spacing() const {
    return static_cast<float>(m_spacing->value()) * 0.001f;
}

bool grid_spacing_dialog::ask(QWidget* parent, float& spacing) {
    grid_spacing_dialog dialog(parent);
    dialog.set_spacing(spacing);
    if (user_prompts::current().run(&dialog) != QDialog::Accepted) return false;
    spacing = dialog.spacing();
    return true;
}
