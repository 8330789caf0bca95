/*
 * Builds the controls for the camera's view type, lens, output areas, saved views and sensor
 * points, and carries values both ways between them and the scene's current camera. The view
 * buttons lead to select_view_type, which decides which groups are visible. Slots that alter the
 * camera end in changed(), which marks the scene modified, renews the help and repaints through
 * the mode. In the other direction refresh() writes the camera into the boxes, which fires the
 * same slots, so callers raise the quiet counter around it. build() must run before a view type is
 * selected, since it creates the widgets that are shown and hidden.
 */
#include "camera_toolbox.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry_utils.h"
#include "io/sensor_point_set.h"
#include "scene.h"
#include "small_widgets.h"
#include "toolbox_widget.h"
#include "user_prompts.h"

namespace {

QLabel* caption(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = QApplication::font();
    font.setWeight(QFont::Bold);
    label->setFont(font);
    return label;
}

// The range is set here, so a later setValue outside it is clamped to the nearest limit instead of
// being refused.
SpinBox* spin_box(int minimum, int maximum, int step, const QString& suffix) {
    auto* box = new SpinBox();
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setSuffix(suffix);
    box->setAlignment(Qt::AlignRight);
    return box;
}

// A group: its caption above its controls, no margins, ending in a stretch.
QWidget* group(const QString& title, QLayout* controls) {
    auto* widget = new QWidget();
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption(title));
    layout->addLayout(controls);
    layout->addStretch();
    return widget;
}

// The widgets have no parent yet; they get one when group() puts the returned layout into its own
// widget's layout.
QVBoxLayout* stacked(std::initializer_list<QWidget*> widgets) {
    auto* layout = new QVBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets) layout->addWidget(w);
    return layout;
}

}  // namespace

camera_toolbox::camera_toolbox(camera_toolbox_mode* mode, scene* owner, toolbox_widget* container)
    : QWidget(nullptr), m_mode(mode), m_scene(owner), m_container(container) {}

camera_toolbox::~camera_toolbox() {
    // Installed content belongs to the container, which replaces it on the next activation.
    if (!m_container) delete m_content;
}

// Boxes get their first values before the signals are connected, so filling them does not write
// back to the camera. The finished content goes to the container at the end; without a container
// it stays with this object, whose destructor deletes it.
void camera_toolbox::build() {
    const camera& cam = m_scene->current_camera;
    const QString mm = QStringLiteral(" ") + tr("mm");
    const QString degree = QString(QChar(0x02DA));

    m_plan_view = new ToolBoxButton(ToolBoxButton::PlanView);
    m_cross_section = new ToolBoxButton(ToolBoxButton::CrossSection);
    m_perspective = new ToolBoxButton(ToolBoxButton::Perspective);
    auto* buttons = new QWidget();
    auto* button_row = new QHBoxLayout(buttons);
    button_row->setContentsMargins(0, 0, 0, 0);
    button_row->setSpacing(5);
    button_row->addWidget(m_plan_view);
    button_row->addWidget(m_cross_section);
    button_row->addWidget(m_perspective);
    button_row->addStretch();
    buttons->setMaximumHeight(m_plan_view->sizeHint().height());

    m_view_height = spin_box(0, 10000000, 100, mm);
    // The camera keeps lengths in metres and the boxes show whole millimetres, so 1.6 is shown as
    // 1600.
    m_view_height->setValue(round_to_int(cam.plan_view_height * 1000.0f));
    m_rotation = spin_box(0, 359, 1, degree);
    m_rotation->setValue(0);
    m_tilt = spin_box(-91, 91, 1, degree);
    m_tilt->setValue(static_cast<int>(cam.tilt));
    m_height = spin_box(0, 10000000, 100, mm);
    m_height->setValue(round_to_int(cam.height() * 1000.0f));
    m_focal_length = spin_box(10, 75, 1, mm);

    auto* set_area = new QPushButton(tr("Set area"));
    auto* clear_area = new QPushButton(tr("Clear area"));
    m_sensor_area = new QPushButton(tr("Sensor area"));
    m_views = new QListWidget();
    auto* add = new QPushButton(tr("Add"));
    auto* remove = new QPushButton(tr("Remove"));
    auto* rename = new QPushButton(tr("Rename"));
    auto* select_sensor = new QPushButton(tr("Select sensor"));
    auto* clear_sensor = new QPushButton(tr("Clear sensor"));
    m_sensor_label = new QLabel();

    m_view_height_group = group(tr("View height"), stacked({m_view_height}));
    m_output_area_group = group(tr("Custom output area:"), stacked({set_area, clear_area, m_sensor_area}));
    m_rotation_group = group(tr("Rotation"), stacked({m_rotation}));
    m_tilt_group = group(tr("Tilt"), stacked({m_tilt}));
    m_height_group = group(tr("Height over ground"), stacked({m_height}));
    m_focal_length_group = group(tr("Focal length"), stacked({m_focal_length}));
    auto* list_row = new QHBoxLayout();
    list_row->setContentsMargins(0, 0, 0, 0);
    list_row->addWidget(m_views);
    list_row->addLayout(stacked({add, remove, rename}));
    m_views_group = group(tr("Camera List"), list_row);
    m_sensor_group =
        group(tr("Sensor points (optional)"), stacked({select_sensor, clear_sensor, m_sensor_label}));

    m_view_height_separator = make_separator_line(false);
    m_rotation_separator = make_separator_line(false);
    m_tilt_separator = make_separator_line(false);
    m_height_separator = make_separator_line(false);
    m_sensor_separator = make_separator_line(false);

    auto* groups = new QWidget();
    auto* row = new QHBoxLayout(groups);
    row->setContentsMargins(0, 5, 0, 0);
    row->setSpacing(10);
    // The list gives the order from left to right. A braced list in a range-for needs one common
    // element type, hence the cast. The separator made here is not kept in a member, so it stays
    // in place for every view type, unlike those that select_view_type switches.
    for (QWidget* w :
         {m_view_height_group, m_view_height_separator, m_output_area_group, m_rotation_group,
          m_rotation_separator, m_tilt_group, m_tilt_separator, m_height_group, m_height_separator,
          m_focal_length_group, static_cast<QWidget*>(make_separator_line(false)), m_views_group,
          m_sensor_separator, m_sensor_group})
        row->addWidget(w);
    groups->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);

    m_content = new QWidget();
    auto* layout = new QVBoxLayout(m_content);
    layout->setSpacing(0);
    layout->addWidget(buttons);
    layout->addSpacing(3);
    layout->addWidget(make_separator_line(true));
    layout->addWidget(groups);
    layout->addStretch();

    connect(m_plan_view, &QPushButton::clicked, this, &camera_toolbox::plan_view_selected);
    connect(m_cross_section, &QPushButton::clicked, this, &camera_toolbox::cross_section_selected);
    connect(m_perspective, &QPushButton::clicked, this, &camera_toolbox::perspective_selected);
    connect(m_rotation, &QSpinBox::valueChanged, this, &camera_toolbox::rotationDegreesChanged);
    connect(m_tilt, &QSpinBox::valueChanged, this, &camera_toolbox::tiltDegreesChanged);
    connect(m_view_height, &QSpinBox::valueChanged, this, &camera_toolbox::view_height_changed);
    connect(m_height, &QSpinBox::valueChanged, this, &camera_toolbox::heightUnitChanged);
    connect(set_area, &QPushButton::clicked, this, &camera_toolbox::customOutputAreaClicked);
    connect(clear_area, &QPushButton::clicked, this, &camera_toolbox::customOutputAreaClearClicked);
    connect(m_focal_length, &QSpinBox::valueChanged, this, &camera_toolbox::focal_length_changed);
    connect(select_sensor, &QPushButton::clicked, this, &camera_toolbox::sensorPointSelectClicked);
    connect(clear_sensor, &QPushButton::clicked, this, &camera_toolbox::sensorPointClearClicked);
    connect(m_sensor_area, &QPushButton::clicked, this, &camera_toolbox::sensorAreaClicked);
    connect(m_views, &QListWidget::itemClicked, this, &camera_toolbox::onCamItemClicked);
    connect(add, &QPushButton::clicked, this, &camera_toolbox::onCamAddClicked);
    connect(remove, &QPushButton::clicked, this, &camera_toolbox::onCamRemClicked);
    connect(rename, &QPushButton::clicked, this, &camera_toolbox::onCamRenameClicked);

    if (m_container) m_container->set_content(m_content);
}

// The common end of the slots that alter the camera. A raised quiet counter holds back only the
// modified mark; the help text and the view are still brought up to date, so a refresh of the
// boxes remains visible.
void camera_toolbox::changed() {
    if (!quiet) m_scene->mark_modified();
    m_mode->show_help();
    m_mode->repaint();
}

void camera_toolbox::refresh() {
    if (!m_content) return;
    // Each write may run its slot, which stores the shown whole value in the camera.
    const camera& cam = m_scene->current_camera;
    m_focal_length->setValue(static_cast<int>(cam.focal_length() * 1000.0f));
    if (cam.type == 2) {
        // A copy, because cam refers to the very camera that the slots write to while the boxes
        // are being set. Each box is thus filled from the state before the first write.
        const camera shown = cam;
        m_rotation->setValue(static_cast<int>(shown.rotation));
        m_height->setValue(round_to_int(shown.height() * 1000.0f));
        m_tilt->setValue(static_cast<int>(shown.tilt));
    } else if (cam.type == 0) {
        m_view_height->setValue(round_to_int(cam.plan_view_height * 1000.0f));
    }
    // The path passed is the scene's own, so set_sensor_file treats it as current: the output
    // flags stay as they are and the reader's note is not shown again.
    set_sensor_file(m_scene->sensor_point_file_path);
}

// --- view types -----------------------------------------------------------------------------

void camera_toolbox::select_view_type(int view_type) {
    camera& cam = m_scene->current_camera;
    // The old type has to be read before it is overwritten; the test for a fresh perspective below
    // depends on it.
    const int previous = cam.type;
    cam.type = view_type;
    m_scene->section_lines_shown = view_type != 2 ? 1 : 0;
    // Only an area that belongs to the chosen type may remain set. The flag alone is cleared, and
    // the corner coordinates are left as they were.
    if (view_type == 0) cam.section_area.set = 0;
    if (view_type == 1) cam.plan_area.set = 0;
    if (view_type == 2) cam.plan_area.set = cam.section_area.set = 0;

    const bool imported = m_scene->imported_flag != 0;
    m_view_height_group->setVisible(view_type == 0);
    m_view_height_separator->setVisible(view_type == 0);
    m_output_area_group->setVisible(view_type != 2);
    for (QWidget* w : {m_rotation_group, m_rotation_separator, m_tilt_group, m_tilt_separator, m_height_group,
                       m_height_separator, m_focal_length_group})
        w->setVisible(view_type == 2);
    m_sensor_group->setVisible(imported && view_type != 2);
    m_sensor_separator->setVisible(imported && view_type != 2);

    // Runs only on a change into perspective. Clicking the button again, or activating the mode
    // with a perspective camera, keeps the camera where the user put it. The refresh is quiet
    // because changed() at the end of this method marks the scene once for the whole switch.
    if (view_type == 2 && previous != 2) {
        // A fresh perspective stands in the middle of the model.
        cam.reset_perspective();
        float centre[3], size[3];
        m_scene->bounding_box(centre, size);
        cam.set_position_x(centre[0]);
        cam.set_position_y(centre[1]);
        cam.set_height(centre[2]);
        ++quiet;
        refresh();
        --quiet;
    }
    // Both calls follow the change of type: the list takes the views of the given type, and the
    // button's visibility is read from the camera's new type.
    reload_view_list(view_type);
    update_sensor_area_button();
    changed();
}

void camera_toolbox::plan_view_selected() {
    select_view_type(0);
}

void camera_toolbox::cross_section_selected() {
    select_view_type(1);
}

void camera_toolbox::perspective_selected() {
    select_view_type(2);
}

// --- boxes -------------------------------------------------------------------------------------

void camera_toolbox::rotationDegreesChanged(int value) {
    if (value < 0)
        value += 360;
    else if (value >= 360)
        value -= 360;
    if (m_rotation->value() != value) m_rotation->setValue(value);
    // The box holds whole degrees, so a finer angle loses its fraction here. Aiming at 90.6 while
    // the box shows 45 sets the box to 90, and this line then stores 90 in the camera.
    m_scene->current_camera.rotation = static_cast<float>(value);
    changed();
}

void camera_toolbox::tiltDegreesChanged(int value) {
    value = std::clamp(value, -91, 91);
    if (m_tilt->value() != value) m_tilt->setValue(value);
    m_scene->current_camera.tilt = static_cast<float>(value);
    changed();
}

void camera_toolbox::view_height_changed(int value) {
    // Back from millimetres to metres: 850 in the box is stored as 0.85.
    m_scene->current_camera.plan_view_height = static_cast<float>(value) / 1000.0f;
    changed();
}

void camera_toolbox::heightUnitChanged(int value) {
    m_scene->current_camera.set_height(static_cast<float>(value) / 1000.0f);
    changed();
}

void camera_toolbox::focal_length_changed(int value) {
    m_scene->current_camera.set_focal_length(static_cast<float>(value) / 1000.0f);
    changed();
}

// --- output areas -------------------------------------------------------------------------------

void camera_toolbox::customOutputAreaClicked() {
    // Starts the custom area at the extent of the whole model, built from the bounding box's
    // centre and size. A perspective has no output area, so neither branch applies to it.
    camera& cam = m_scene->current_camera;
    float c[3], size[3];
    m_scene->bounding_box(c, size);
    if (cam.type == 1) {
        output_area& a = cam.section_area;
        a.set = 1;
        a.y1 = c[2] + size[2] / 2.0f;  // top
        a.y2 = c[2] - size[2] / 2.0f;  // bottom
        // Directions from 2 up take their width from the model's x extent, lower ones from its y
        // extent. The area's y is height here: a model centred at 1.5 and 3 high gives y1 = 3 and
        // y2 = 0.
        const int axis = cam.section_direction >= 2 ? 0 : 1;
        a.x1 = c[axis] - size[axis] / 2.0f;
        a.x2 = c[axis] + size[axis] / 2.0f;
    } else if (cam.type == 0) {
        output_area& a = cam.plan_area;
        a.set = 1;
        // A model centred at (5, 4) and 10 by 8 in size gives the corners (0, 0) and (10, 8).
        a.x1 = c[0] - size[0] / 2.0f;
        a.y1 = c[1] - size[1] / 2.0f;
        a.x2 = c[0] + size[0] / 2.0f;
        a.y2 = c[1] + size[1] / 2.0f;
    }
    changed();
}

void camera_toolbox::customOutputAreaClearClicked() {
    // The rectangles stay for the next "Set area" of the user's dragging.
    m_scene->current_camera.plan_area.set = 0;
    m_scene->current_camera.section_area.set = 0;
    changed();
}

// --- sensor points --------------------------------------------------------------------------------

void camera_toolbox::update_sensor_area_button() {
    // The button needs both a sensor file and a plan view, so this has to be called after either
    // of them changes.
    m_sensor_area->setVisible(!m_scene->sensor_point_file_path.isEmpty() &&
                              m_scene->current_camera.type == 0);
}

void camera_toolbox::set_sensor_file(const QString& path) {
    // An empty path only clears the label; the scene's path and kept points are not touched here.
    if (path.isEmpty()) {
        m_sensor_label->clear();
        return;
    }
    // The project's own copy stands in for its file when that has gone.
    const bool current = path == m_scene->sensor_point_file_path;
    const sensor_point_set points(path, *m_scene);
    // A rejected file leaves the scene's path, the kept points and the label as they were, so a
    // file chosen earlier stays in use.
    if (!points.valid()) {
        // The reader's reason names the line that stopped it.
        QString text = tr(
            "The selected sensor points file is not valid!\n\nIt needs to be a CSV file with two consecutive "
            "vectors on each row.");
        if (!points.error().isEmpty()) text += QStringLiteral("\n\n") + points.error();
        warn(text);
        return;
    }
    // The size is capped before the cast, because a count above the largest int would not fit.
    const int count =
        static_cast<int>(std::min<std::size_t>(points.points().size(), std::numeric_limits<int>::max()));
    // Only a path that differs from the scene's turns on both sensor outputs and shows the
    // reader's note. The comparison was made above, before the new path is stored; afterwards the
    // two would be equal.
    if (!current) {
        m_scene->sensor_point_render_output = m_scene->sensor_point_simulation_output = true;
        if (!points.note().isEmpty()) user_prompts::current().information(this, QString(), points.note());
    }
    m_scene->sensor_point_file_path = path;
    m_scene->keep_sensor_points(path, points.points());
    m_sensor_label->setText(path + QStringLiteral(" (") + tr("contains") + QStringLiteral(" ") +
                            QString::number(count) + QStringLiteral(" ") +
                            (count < 2 ? tr("point") : tr("points")) + QStringLiteral(")"));
}

void camera_toolbox::sensorPointSelectClicked() {
    const QString path = user_prompts::current().open_file_name(
        this, tr("Open Sensor Points file"), m_scene->dialog_folder(), sensor_point_set::file_filter());
    if (!path.isEmpty()) {
        // Comparing the path before and after tells whether the choice was accepted. A rejected
        // file, or the same file picked again, leaves the path equal and does not mark the scene
        // modified. A cancelled dialog returns an empty path and skips this block.
        const QString before = m_scene->sensor_point_file_path;
        set_sensor_file(path);
        if (m_scene->sensor_point_file_path != before) m_scene->mark_modified();
    }
    update_sensor_area_button();
}

void camera_toolbox::sensorPointClearClicked() {
    // Tested before the path is cleared, so clearing when there is no file does not count as an
    // edit.
    if (!m_scene->sensor_point_file_path.isEmpty()) m_scene->mark_modified();
    m_scene->sensor_point_file_path.clear();
    m_scene->keep_sensor_points(QString(), {});
    m_sensor_label->clear();
    m_sensor_area->hide();
}

void camera_toolbox::sensorAreaClicked() {
    camera& cam = m_scene->current_camera;
    if (m_scene->sensor_point_file_path.isEmpty() || cam.type != 0) return;
    const sensor_point_set points(m_scene->sensor_point_file_path, *m_scene);
    if (points.points().empty()) return;
    // Both ranges start from the first point, which is why an empty set has to return above. The
    // points (1, 2), (4, 0) and (3, 5) give x from 1 to 4 and y from 0 to 5; their height plays no
    // part.
    double xmin = points.points().front()[0], xmax = xmin;
    double ymin = points.points().front()[1], ymax = ymin;
    for (const auto& p : points.points()) {
        xmin = std::min(xmin, p[0]);
        xmax = std::max(xmax, p[0]);
        ymin = std::min(ymin, p[1]);
        ymax = std::max(ymax, p[1]);
    }
    output_area& a = cam.plan_area;
    a.set = 1;
    a.x1 = static_cast<float>(xmin);
    a.y1 = static_cast<float>(ymin);
    a.x2 = static_cast<float>(xmax);
    a.y2 = static_cast<float>(ymax);
    changed();
}

// --- saved views ------------------------------------------------------------------------------------

void camera_toolbox::reload_view_list(int view_type) {
    // The map of saved views may not exist until the first one is added. QMap iterates in key
    // order, so the names appear sorted here, whereas a newly added view stands at the end until
    // the next reload.
    m_views->clear();
    if (!m_scene->saved_views) return;
    for (auto it = m_scene->saved_views->cbegin(); it != m_scene->saved_views->cend(); ++it)
        if (it.value().type == view_type) m_views->addItem(it.key());
}

void camera_toolbox::warn(const QString& text) {
    user_prompts::current().warning(this, QString(), text);
}

bool camera_toolbox::ask_view_name(const QString& title, const QString& initial, QString& name) {
    // Every round asks the user, so the loop ends with a usable name or a cancel.
    for (;;) {
        // Each round starts again from the initial text, not from the refused entry. One map holds
        // the views of all types, so a name must be unused across them, even where the list shows
        // only one type.
        name = initial;
        if (!user_prompts::current().text_input(this, title, tr("Camera name:"), name)) return false;
        if (name.isEmpty()) {
            warn(tr("Camera name cannot be empty!"));
            continue;
        }
        if (m_scene->saved_views && m_scene->saved_views->contains(name)) {
            warn(tr("Camera name already exists!"));
            continue;
        }
        return true;
    }
}

void camera_toolbox::onCamItemClicked(QListWidgetItem* item) {
    if (!item || !m_scene->saved_views) return;
    const auto it = m_scene->saved_views->constFind(item->text());
    if (it == m_scene->saved_views->cend()) return;
    camera& cam = m_scene->current_camera;
    // The list holds views of one type, and the controls are laid out for it. Loading a view of
    // another type would leave the wrong groups visible, so it is only logged.
    if (it.value().type != cam.type) {
        qDebug().noquote() << QStringLiteral("Camera is not same type! saved %1, current %2")
                                  .arg(it.value().type)
                                  .arg(cam.type);
        return;
    }
    // Replaces the whole camera, including its output areas. The boxes are then filled quietly,
    // and changed() marks the scene modified once.
    cam = it.value();
    ++quiet;
    refresh();
    --quiet;
    changed();
}

void camera_toolbox::onCamAddClicked() {
    QString name;
    if (!ask_view_name(tr("Add Camera"), QString(), name)) return;
    camera saved = m_scene->current_camera;
    // The shown values take the place of the camera's own for these four fields, so the view is
    // saved as the boxes display it, in whole degrees and millimetres.
    saved.rotation = static_cast<float>(m_rotation->value());
    saved.tilt = static_cast<float>(m_tilt->value());
    saved.plan_view_height = static_cast<float>(m_view_height->value()) / 1000.0f;
    saved.set_focal_length(static_cast<float>(m_focal_length->value()) / 1000.0f);
    if (!m_scene->saved_views) m_scene->saved_views = std::make_shared<QMap<QString, camera>>();
    m_scene->saved_views->insert(name, saved);
    m_views->addItem(name);
    m_scene->mark_modified();
}

void camera_toolbox::onCamRemClicked() {
    QListWidgetItem* item = m_views->currentItem();
    if (!item || m_views->currentRow() < 0) {
        warn(tr("No camera item selected!"));
        return;
    }
    // The name is copied now because the item is deleted before the map entry is removed.
    const QString name = item->text();
    const user_prompts::message_box box(QMessageBox::Question, QString(),
                                        tr("Are you sure you want to remove camera \"%1\"").arg(name),
                                        QMessageBox::Yes | QMessageBox::No);
    if (user_prompts::current().ask(this, box) == QMessageBox::No) return;
    // takeItem only detaches the item and hands its ownership to the caller, so it has to be
    // deleted here.
    delete m_views->takeItem(m_views->row(item));
    if (m_scene->saved_views) m_scene->saved_views->remove(name);
    m_scene->mark_modified();
}

void camera_toolbox::onCamRenameClicked() {
    QListWidgetItem* item = m_views->currentItem();
    if (!item || m_views->currentRow() < 0) {
        warn(tr("No camera item selected!"));
        return;
    }
    const QString old_name = item->text();
    QString name;
    if (!ask_view_name(tr("Rename Camera"), old_name, name)) return;
    if (!m_scene->saved_views) return;
    // The view is copied out before its old key is removed, then stored under the new one.
    // ask_view_name has made sure that the new name is free, so the insert cannot overwrite
    // another view.
    const camera saved = m_scene->saved_views->value(old_name);
    m_scene->saved_views->remove(old_name);
    m_scene->saved_views->insert(name, saved);
    // The item's text is the key by which clicking, removing and renaming find the view, so it has
    // to follow the map.
    item->setText(name);
    m_scene->mark_modified();
}
