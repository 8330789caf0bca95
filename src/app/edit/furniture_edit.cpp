/*
 * Places, selects, drags, turns, copies and deletes furniture on the plan, and runs the tool box
 * with the catalogue button and the rotation box. The building's list owns the pieces, while the
 * scene's current_furniture is a plain pointer to the selected one, which mouse, keys and tool box
 * act on. A deleted piece moves to removed_ because the selection still points at it;
 * release_removed() frees it once the selection has moved on, so it has to run after
 * current_furniture changes. Mode and tool box call each other: refresh() fills the rotation box,
 * whose change signal comes back through set_rotation().
 */
#include "furniture_edit.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QObject>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "catalogue_constraints.h"
#include "furniture_item.h"
#include "product_kinds.h"
#include "product_model.h"
#include "scene.h"
#include "small_widgets.h"
#include "toolbox_widget.h"
#include "user_prompts.h"
#include "vuo_db_dialog.h"

namespace {

// The catalogue generation handed to the product dialog; the project does not keep one of its
// own yet, so the current generation is used.
constexpr std::int32_t catalogue_generation = 1;

constexpr float handle_reach = 0.1f;  // metres either way around the handle

}  // namespace

// ---------------------------------------------------------------------------------------------
// The mode

furniture_edit::furniture_edit(scene* owner) : base_edit(owner) {}

furniture_edit::~furniture_edit() {
    // The selection must not outlive a removed piece this mode frees.
    scene& s = *owner();
    for (const auto& piece : removed_)
        if (s.current_furniture == piece.get()) s.current_furniture = nullptr;
}

void furniture_edit::activate() {
    scene& s = *owner();
    // The old tool box goes first, which disconnects its slots before the new one installs its own
    // controls.
    toolbox_.reset();
    toolbox_ = std::make_unique<furniture_toolbox>(this, &s, toolbox());
    if (toolbox()) toolbox()->set_title(QObject::tr("Furniture specifications"));
    toolbox_->build();

    s.section_lines_shown = 1;
    s.set_information_text(QObject::tr(
        "<h5>Add furniture</h5><ol><li>Click on \"Furniture\" to view the furniture library and select a "
        "product to insert into the model, optionally change colour of product.</li><li>Adjust the "
        "furniture position by dragging it on the floor plan.</li><li>Rotate the furniture by dragging its "
        "anchor point or by entering a rotation angle.</li><li>Remove furniture by selecting it and pressing "
        "\"Delete\".</li>"));
}

// Turns the offset (centre.x, centre.y + size.y) by the piece's rotation and adds the piece's
// position. For a piece at (5, 5) with centre (0, 0), size.y 1 and rotation 90, the handle is at
// (4, 5). Without a model it returns false and leaves hx and hy as they were.
bool furniture_edit::handle_position(const furniture_item& piece, float& hx, float& hy) {
    if (!piece.model) return false;
    const product_model& m = *piece.model;
    const double t = piece.rotation * M_PI / 180.0;
    const double fx = m.centre.x, fy = m.centre.y + m.size.y;
    hx = static_cast<float>(piece.x + std::cos(t) * fx - std::sin(t) * fy);
    hy = static_cast<float>(piece.y + std::sin(t) * fx + std::cos(t) * fy);
    return true;
}

bool furniture_edit::handle_hit(const furniture_item& piece, float x, float y) {
    float hx = 0.0f, hy = 0.0f;
    if (!handle_position(piece, hx, hy)) return false;
    return std::fabs(x - hx) < handle_reach && std::fabs(y - hy) < handle_reach;
}

// Points on the edge count as hits: with centre.x 0 and size.x 2, an offset of exactly 1 in x is
// still inside. A piece without a model can't be hit.
bool furniture_edit::piece_hit(const furniture_item& piece, float x, float y) {
    if (!piece.model) return false;
    const product_model& m = *piece.model;
    const float dx = x - piece.x, dy = y - piece.y;
    return dx >= m.centre.x - m.size.x / 2.0f && dx <= m.centre.x + m.size.x / 2.0f &&
           dy >= m.centre.y - m.size.y / 2.0f && dy <= m.centre.y + m.size.y / 2.0f;
}

void furniture_edit::place_from_catalogue() {
    scene& s = *owner();
    catalogue_constraints c;
    c.lowest_pitch = 0.0f;
    c.highest_pitch = 90.0f;
    c.highest_wall_top = 1000.0f;
    c.lowest_wall_top = 0.0f;
    c.longest_wall = 1000.0f;
    c.wall_thickness = 400.0f;
    c.flat_ceiling = false;
    c.shaft_length = 0.0f;
    c.roof_type = 0;
    c.kinds = static_cast<std::int32_t>(product_kind::furniture);
    c.generation = catalogue_generation;

    VuoDBDialog dialog(c, nullptr, toolbox());
    if (user_prompts::current().run(&dialog) != QDialog::Accepted) return;
    const VuoDBElement e = dialog.chosen();

    auto piece = std::make_unique<furniture_item>();
    piece->colour_name = e.colour.name;
    piece->r = e.colour.r;
    piece->g = e.colour.g;
    piece->b = e.colour.b;
    product_model loaded;
    loaded.load_resource(e.model_file());
    piece->model = std::make_shared<product_model>();
    *piece->model = loaded;
    // The centre read below depends on the bounds, so they are brought up to date first; the new
    // piece is not in the list yet and has no part in them.
    s.building.update_bounds();
    piece->x = s.building.centre[0];
    piece->y = s.building.centre[1];

    // Taken before the move below empties the pointer; the piece keeps its address when the list
    // becomes its owner.
    s.current_furniture = piece.get();
    s.building.furniture.push_back(std::move(piece));
    s.mark_modified();
    release_removed();
    if (toolbox_) toolbox_->refresh();
    update_view();
}

void furniture_edit::on_mouse_left_down(float x, float y, unsigned) {
    scene& s = *owner();
    // The selected piece's handle is tested before any piece, so a handle that lies over a
    // neighbour starts a turn instead of selecting the neighbour.
    if (furniture_item* selected = s.current_furniture)
        rotating_ = selected->model && handle_hit(*selected, x, y);
    if (rotating_) return;

    furniture_item* hit = nullptr;
    // Where pieces overlap, the first in list order wins. A press on empty floor leaves hit null,
    // which clears the selection below.
    for (const auto& piece : s.building.furniture)
        if (piece && piece_hit(*piece, x, y)) {
            hit = piece.get();
            break;
        }
    if (hit == s.current_furniture) return;
    s.current_furniture = hit;
    release_removed();
    if (toolbox_) toolbox_->refresh();
}

void furniture_edit::on_mouse_left_up(float, float, unsigned) {
    rotating_ = false;
}

// Turns or moves the selected piece while the left button is held, as decided by rotating_ at the
// press. A move puts the piece's own position under the pointer, wherever the piece was grabbed.
void furniture_edit::on_mouse_move(float x, float y, unsigned modifiers) {
    scene& s = *owner();
    furniture_item* piece = s.current_furniture;
    if (!piece || !(modifiers & edit_input::left_button)) return;
    if (rotating_) {
        const double dx = x - piece->x, dy = y - piece->y;
        const double d = std::hypot(dx, dy);
        // On the piece's own position there is no direction: keep the angle it has.
        if (d < 1e-6) return;
        // Rotation 0 points along +y, a quarter turn from where atan2 has its zero, so that the
        // handle follows the pointer. A pointer straight along +x gives 0 - 90 = -90 degrees,
        // wrapped to 270, and handle_position() puts the handle on the +x side for 270.
        double t = std::atan2(dy / d, dx / d) - M_PI / 2.0;
        if (t < 0.0) t += 2.0 * M_PI;
        if (t > 2.0 * M_PI) t -= 2.0 * M_PI;
        piece->rotation = static_cast<float>(t * 180.0 / M_PI);
        s.mark_modified();
        // The box takes whole degrees, so when its value changes, its signal replaces the angle
        // just stored: 37.6 shows as 37 and becomes 37.
        if (toolbox_) toolbox_->refresh();
        return;
    }
    piece->x = x;
    piece->y = y;
    s.mark_modified();
}

void furniture_edit::on_key_command(int code) {
    if (code != edit_input::key_delete) return;
    scene& s = *owner();
    auto& list = s.building.furniture;
    // With nothing selected, only an empty entry could match, and the test below turns that away.
    // A second Delete finds nothing, since the piece has already left the list.
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const auto& piece) { return piece.get() == s.current_furniture; });
    if (it == list.end() || !*it) return;
    // The selection keeps pointing at the piece, so it stays alive here until it is let go.
    removed_.push_back(std::move(*it));
    // The entry is empty by now, so erasing it does not destroy the piece.
    list.erase(it);
    s.mark_modified();
    update_view();
}

// Keeps a separate copy of the selected piece, so later changes to its position or angle, or its
// deletion, don't reach the clipboard. With nothing selected the clipboard ends up empty.
void furniture_edit::copy() {
    scene& s = *owner();
    clipboard_.reset();
    if (s.current_furniture) clipboard_ = std::make_unique<furniture_item>(*s.current_furniture);
    release_removed();
}

// Puts the clipboard's own object into the house and selects it, then leaves a fresh copy behind
// for the next paste.
void furniture_edit::paste() {
    if (!clipboard_) return;
    scene& s = *owner();
    float x = 0.0f, y = 0.0f;
    if (pointer_on_view(x, y)) {
        clipboard_->x = x;
        clipboard_->y = y;
    } else {
        // The shift is made on the clipboard itself and so adds up: a piece copied at (2, 3) is
        // pasted at (3, 4), then at (4, 5).
        clipboard_->x += 1.0f;
        clipboard_->y += 1.0f;
    }
    // Copied after the position is set and before the move below, which leaves clipboard_ empty.
    auto next = std::make_unique<furniture_item>(*clipboard_);
    s.current_furniture = clipboard_.get();
    s.building.furniture.push_back(std::move(clipboard_));
    clipboard_ = std::move(next);
    s.mark_modified();
    release_removed();
    if (toolbox_) toolbox_->refresh();
    update_view();
}

// Stores the value as given; the wrap into one turn happens in rotate_spin_updated(). The equality
// test matters because refresh() also lands here through the box's signal: selecting a piece that
// stands at 45 must not mark the scene as modified.
void furniture_edit::set_rotation(int degrees) {
    scene& s = *owner();
    if (!s.current_furniture) return;
    if (s.current_furniture->rotation == static_cast<float>(degrees)) return;
    s.current_furniture->rotation = static_cast<float>(degrees);
    s.mark_modified();
}

// Only the selection needs checking, because the clipboard holds a copy of its own and never
// points into removed_.
void furniture_edit::release_removed() {
    const furniture_item* selected = owner()->current_furniture;
    std::erase_if(removed_, [&](const auto& piece) { return piece.get() != selected; });
}

// ---------------------------------------------------------------------------------------------
// The tool box

furniture_toolbox::furniture_toolbox(furniture_edit* mode, scene* owner, toolbox_widget* container)
    : m_mode(mode), m_scene(owner), m_container(container) {}

furniture_toolbox::~furniture_toolbox() {
    // Installed content belongs to the container, which replaces it on the next activation.
    if (!m_container) delete m_content;
}

// The widgets are created without a parent and get one through the layouts under m_content, so
// whoever deletes m_content deletes them too.
void furniture_toolbox::build() {
    QFont bold = m_container ? m_container->font() : font();
    bold.setWeight(QFont::Bold);

    m_furniture = new ToolBoxButton(ToolBoxButton::FurnitureSurface);
    auto* button_row = new QWidget();
    auto* row = new QHBoxLayout(button_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_furniture);
    row->addStretch();
    button_row->setMaximumHeight(m_furniture->sizeHint().height());
    connect(m_furniture, &QPushButton::clicked, this, &furniture_toolbox::furniture_button_selected);

    auto* rotation_group = new QWidget();
    rotation_group->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);
    auto* rotation_layout = new QVBoxLayout(rotation_group);
    rotation_layout->setContentsMargins(0, 5, 0, 0);
    auto* label = new QLabel(tr("Rotate selected"));
    label->setFont(bold);
    m_rotation = new SpinBox();
    m_rotation->setRange(0, 359);
    m_rotation->setValue(0);
    m_rotation->setEnabled(false);
    rotation_layout->addWidget(label);
    rotation_layout->addWidget(m_rotation);
    connect(m_rotation, &QSpinBox::valueChanged, this, &furniture_toolbox::rotate_spin_updated);

    m_content = new QWidget();
    auto* layout = new QVBoxLayout(m_content);
    layout->setSpacing(0);
    layout->addWidget(button_row);
    layout->addSpacing(3);
    layout->addWidget(make_separator_line(true));
    layout->addWidget(rotation_group);
    layout->addStretch();
    if (m_container) m_container->set_content(m_content);
    // Runs after the signals are connected, so a piece that is already selected shows its angle
    // and goes through rotate_spin_updated().
    refresh();
}

// Does nothing before build() has made the box. Without a selection the box keeps its last number
// and is only disabled.
void furniture_toolbox::refresh() {
    if (!m_rotation) return;
    const furniture_item* piece = m_scene->current_furniture;
    if (!piece) {
        m_rotation->setEnabled(false);
        return;
    }
    m_rotation->setEnabled(true);
    m_rotation->setValue(static_cast<int>(piece->rotation));
}

void furniture_toolbox::furniture_button_selected() {
    m_mode->place_from_catalogue();
}

void furniture_toolbox::rotate_spin_updated(int value) {
    if (value < 0) value += 360;
    if (value >= 360) value -= 360;
    if (m_rotation && m_rotation->value() != value) m_rotation->setValue(value);
    m_mode->set_rotation(value);
    m_mode->repaint();
}
