/*
 * Builds the tool box of the openings mode and keeps it in step with the scene's current opening,
 * hole and wall. Picking a list row writes that selection into the scene and calls refresh, which
 * loads the model into the spin boxes; typing in a box runs a slot that changes the model and ends
 * in edited, which marks the scene modified and repaints. The model holds metres and the boxes
 * whole millimetres. Two guards keep loading apart from editing: signal blockers stop the slots
 * from running, and the m_loading counter stops edited from marking the scene. Adding, editing and
 * deleting objects is handed to the mode.
 */
#include "opening_toolbox.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

#include "geometry_utils.h"
#include "opening.h"
#include "scene.h"
#include "small_widgets.h"
#include "toolbox_widget.h"
#include "wall.h"

namespace {

// The selection that refresh last showed, shared by all tool boxes in the program. The pointers
// are compared and not followed, so they may outlive the object they name.
const opening* remembered_opening = nullptr;
const wall_hole* remembered_hole = nullptr;

QFont bold_font() {
    QFont font = QApplication::font();
    font.setWeight(QFont::Bold);
    return font;
}

QLabel* bold_label(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(bold_font());
    return label;
}

SpinBox* spin_box(int step) {
    auto* box = new SpinBox();
    box->setSingleStep(step);
    box->setFixedWidth(80);
    // A typed number moves the product once, on Enter or leaving the box, not at every digit.
    box->setKeyboardTracking(false);
    return box;
}

// For the float fields of openings and walls: 1.2 m becomes 1200. Holes hold doubles and go
// through millimetres_d, which avoids a detour through float.
int millimetres(float metres) {
    return round_to_int(metres * 1000.0f);
}

int millimetres_d(double metres) {
    return round_to_int_d(metres * 1000.0);
}

// setRange moves a value that falls outside the new limits and reports that as a change, which
// would run the box's slot and write the clipped number into the model. Blockers nest: this one
// puts back the state it found, so it can be used while the caller is blocking the same box.
void set_range_quietly(SpinBox* box, int low, int high) {
    const QSignalBlocker quiet(box);
    box->setRange(low, high);
}

// A null opening counts as no roof product, so callers may pass the current opening unchecked.
bool is_roof_product(const opening* o) {
    return o && (o->kind & 0x1);
}

}  // namespace

// After this the next refresh with something selected sees a change and fills the list again. With
// nothing selected the null pointers still match, and just refresh(true) would refill it.
void opening_toolbox::forget_selection() {
    remembered_opening = nullptr;
    remembered_hole = nullptr;
}

// Nothing from the model is loaded here; the list and the boxes get their contents from a later
// refresh. The container may be null, and the content then stays with this object.
opening_toolbox::opening_toolbox(opening_toolbox_mode* mode, scene* owner, toolbox_widget* container)
    : QWidget(nullptr), m_mode(mode), m_scene(owner), m_container(container) {
    m_title = tr("Define windows and doors");
    if (m_container) m_container->set_title(m_title);
    build();
}

// Content left in the container can outlive this object: Qt drops the connections and event
// filters of a destroyed QObject, so the old buttons and boxes no longer call into it.
opening_toolbox::~opening_toolbox() {
    // Installed content belongs to the container, which replaces it on the next activation.
    if (!m_container) delete m_content;
}

// Widgets are made without a parent and get one when the layout they are added to belongs to a
// widget. In the end everything hangs below m_content, so deleting or handing over that one widget
// covers the lot. A widget that is created but not added to a layout would leak.
void opening_toolbox::build() {
    m_roof = new ToolBoxButton(ToolBoxButton::AddRoofProduct);
    m_facade = new ToolBoxButton(ToolBoxButton::AddFacadeProduct);
    m_hole = new ToolBoxButton(ToolBoxButton::InnerWallOpening);
    auto* top = new QWidget();
    auto* top_layout = new QHBoxLayout(top);
    top_layout->setContentsMargins(0, 0, 0, 0);
    top_layout->setSpacing(5);
    top_layout->addWidget(m_roof);
    top_layout->addWidget(m_facade);
    top_layout->addWidget(m_hole);
    top_layout->addStretch();
    top->setMaximumHeight(m_roof->sizeHint().height());

    auto* objects_group = new QWidget();
    auto* objects_layout = new QVBoxLayout(objects_group);
    objects_layout->setContentsMargins(0, 0, 0, 0);
    m_list = new QListWidget();
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit = new QPushButton(tr("Edit selected"));
    objects_layout->addWidget(bold_label(tr("Objects in model")));
    objects_layout->addWidget(m_list);
    objects_layout->addWidget(m_edit);

    m_selected_group = new QWidget();
    auto* selected_layout = new QVBoxLayout(m_selected_group);
    selected_layout->setContentsMargins(0, 0, 0, 0);
    m_selected_title = bold_label(tr("Selected roof window"));
    m_side_label = new QLabel(tr("Distance to side wall (mm):"));
    m_height_label = new QLabel(tr("Height above floor (mm):"));
    m_bottom_label = new QLabel(tr("Distance to bottom wall (mm):"));
    m_side = spin_box(100);
    m_height = spin_box(100);
    m_bottom = spin_box(100);
    m_rotation = spin_box(10);
    m_rotation->setRange(0, 359);
    // Stepping up from 359 goes on at 0, so 360 can't be entered as a second name for 0.
    m_rotation->setWrapping(true);
    // The lambda is called on the spot, so column is the finished widget with the label above its
    // box, not a function.
    auto* column = [](QWidget* a, QWidget* b) {
        auto* w = new QWidget();
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(a);
        l->addWidget(b);
        return w;
    }(m_side_label, m_side);
    auto* height_column = new QWidget();
    {
        auto* l = new QVBoxLayout(height_column);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(m_height_label);
        l->addWidget(m_height);
    }
    auto* row1 = new QHBoxLayout();
    row1->addWidget(column);
    row1->addWidget(height_column);
    auto* bottom_column = new QWidget();
    {
        auto* l = new QVBoxLayout(bottom_column);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(m_bottom_label);
        l->addWidget(m_bottom);
    }
    // Label and box share one widget, so refresh can show or hide the rotation control as a whole.
    m_rotation_widget = new QWidget();
    {
        auto* l = new QVBoxLayout(m_rotation_widget);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(tr("Product rotation (deg.)") + ":"));
        l->addWidget(m_rotation);
    }
    auto* row2 = new QHBoxLayout();
    row2->addWidget(bottom_column);
    row2->addWidget(m_rotation_widget);
    row2->addStretch();
    selected_layout->addWidget(m_selected_title);
    selected_layout->addLayout(row1);
    selected_layout->addLayout(row2);
    selected_layout->addStretch();

    m_hole_group = new QWidget();
    auto* hole_layout = new QVBoxLayout(m_hole_group);
    hole_layout->setContentsMargins(0, 0, 0, 0);
    m_hole_width = spin_box(100);
    m_hole_height = spin_box(100);
    hole_layout->addWidget(bold_label(tr("Hole dimensions")));
    hole_layout->addWidget(new QLabel(tr("Width (mm):")));
    hole_layout->addWidget(m_hole_width);
    hole_layout->addWidget(new QLabel(tr("Height (mm):")));
    hole_layout->addWidget(m_hole_height);
    hole_layout->addStretch();

    m_shaft_group = new QWidget();
    auto* shaft_layout = new QGridLayout(m_shaft_group);
    shaft_layout->setContentsMargins(0, 0, 0, 0);
    m_shaft_width = spin_box(50);
    m_shaft_height = spin_box(50);
    m_shaft_x = spin_box(50);
    m_shaft_y = spin_box(50);
    // A Qt spin box starts with the range 0 to 99 and would clip 1200 to 99, so a range has to be
    // in place before a value is loaded. The shaft boxes get theirs once, here; the side, height,
    // bottom and hole boxes get theirs when values are loaded.
    for (SpinBox* b : {m_shaft_width, m_shaft_height, m_shaft_x, m_shaft_y}) b->setRange(0, 100000);
    shaft_layout->addWidget(bold_label(tr("Shaft")), 0, 0, 1, 2);
    shaft_layout->addWidget(new QLabel(tr("Width (mm):")), 1, 0);
    shaft_layout->addWidget(new QLabel(tr("X (mm):")), 1, 1);
    shaft_layout->addWidget(m_shaft_width, 2, 0);
    shaft_layout->addWidget(m_shaft_x, 2, 1);
    shaft_layout->addWidget(new QLabel(tr("Height (mm):")), 3, 0);
    shaft_layout->addWidget(new QLabel(tr("Y (mm):")), 3, 1);
    shaft_layout->addWidget(m_shaft_height, 4, 0);
    shaft_layout->addWidget(m_shaft_y, 4, 1);

    m_properties_group = new QWidget();
    auto* properties_layout = new QVBoxLayout(m_properties_group);
    properties_layout->setContentsMargins(0, 0, 0, 0);
    m_properties_title = bold_label(tr("Window properties"));
    m_properties = new QLabel();
    properties_layout->addWidget(m_properties_title);
    properties_layout->addWidget(m_properties);
    properties_layout->addStretch();

    // The loop variable is a reference to the array element, so the new lines land in
    // m_separators. In the row they stand in the order 0, 2, 1: after the list, after the selected
    // group, and before the properties.
    for (QFrame*& s : m_separators) s = make_separator_line(false);
    auto* content_row = new QWidget();
    auto* row = new QHBoxLayout(content_row);
    row->setContentsMargins(0, 5, 0, 0);
    row->setSpacing(10);
    row->addWidget(objects_group);
    row->addWidget(m_separators[0]);
    row->addWidget(m_selected_group);
    row->addWidget(m_separators[2]);
    row->addWidget(m_hole_group);
    row->addWidget(m_shaft_group);
    row->addWidget(m_separators[1]);
    row->addWidget(m_properties_group);
    content_row->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);

    m_content = new QWidget();
    auto* outer = new QVBoxLayout(m_content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(top);
    outer->addSpacing(3);
    outer->addWidget(make_separator_line(true));
    outer->addWidget(content_row);
    outer->addStretch();
    // Delete released anywhere in the tool box deletes the current object.
    m_content->installEventFilter(this);
    m_list->installEventFilter(this);

    // The slots are connected after the ranges are set, so building the boxes can't run a slot and
    // touch the model.
    connect(m_roof, &QPushButton::clicked, this, &opening_toolbox::roof_product_selected);
    connect(m_facade, &QPushButton::clicked, this, &opening_toolbox::facade_product_selected);
    connect(m_hole, &QPushButton::clicked, this, &opening_toolbox::inner_wall_product_selected);
    connect(m_list, &QListWidget::itemSelectionChanged, this,
            &opening_toolbox::objects_list_selection_changed);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &opening_toolbox::objects_list_double_clicked);
    connect(m_edit, &QPushButton::clicked, this, &opening_toolbox::objects_button_clicked);
    connect(m_side, &SpinBox::valueChanged, this, &opening_toolbox::distance_side_wall_changed);
    connect(m_height, &SpinBox::valueChanged, this, &opening_toolbox::height_above_wall_changed);
    connect(m_bottom, &SpinBox::valueChanged, this, &opening_toolbox::distance_bottom_wall_changed);
    connect(m_hole_width, &SpinBox::valueChanged, this, &opening_toolbox::hole_dim_width_changed);
    connect(m_hole_height, &SpinBox::valueChanged, this, &opening_toolbox::hole_dim_height_changed);
    connect(m_shaft_width, &SpinBox::valueChanged, this, &opening_toolbox::shaft_width_changed);
    connect(m_shaft_height, &SpinBox::valueChanged, this, &opening_toolbox::shaft_height_changed);
    connect(m_shaft_x, &SpinBox::valueChanged, this, &opening_toolbox::shaft_x_changed);
    connect(m_shaft_y, &SpinBox::valueChanged, this, &opening_toolbox::shaft_y_changed);
    connect(m_rotation, &SpinBox::valueChanged, this, &opening_toolbox::rotateSpinChanged);

    // Handed over last, once the content is complete.
    if (m_container) m_container->set_content(m_content);
}

// Sees the events of m_content and m_list before those widgets do. A key release that the list
// doesn't use travels up to m_content, so both places are covered.
bool opening_toolbox::eventFilter(QObject* watched, QEvent* event) {
    // Delete released while a number is being typed edits the number, not the model.
    if (event->type() == QEvent::KeyRelease && !qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
            m_mode->delete_selected();
            // Returning true ends the event here. Passed on from the list, the same release would
            // reach m_content and delete a second object.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Handles keys sent to this widget itself, which is not a parent of the content. Other keys are
// ignored so that Qt offers them to the parent.
void opening_toolbox::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        m_mode->delete_selected();
    else
        event->ignore();
}

void opening_toolbox::hide_details() {
    for (QWidget* w : {static_cast<QWidget*>(m_separators[0]), static_cast<QWidget*>(m_separators[1]),
                       static_cast<QWidget*>(m_separators[2]), m_selected_group, m_properties_group,
                       m_hole_group, m_shaft_group})
        w->hide();
}

// The last step of the slots that change the model. The repaint happens even while values are
// being loaded, but the modified mark does not.
void opening_toolbox::edited() {
    if (m_loading == 0) m_scene->mark_modified();
    m_mode->repaint();
}

// Shows the scene's current state. The list is filled again when the selection differs from the
// one last shown, or on force, which is needed when objects or their order changed under the same
// selection.
void opening_toolbox::refresh(bool force) {
    scene& s = *m_scene;
    house& h = s.building;
    // A counter and not a flag, because refresh can run inside itself: filling the list selects a
    // row, whose slot calls refresh again. The inner call must not end the loading state of the
    // outer one.
    ++m_loading;
    const bool rebuild =
        force || s.current_opening != remembered_opening || s.current_hole != remembered_hole;
    // Must be stored before the list is filled. Filling selects the current row, the slot calls
    // refresh(false), and that inner call finds equal pointers and skips the rebuild. Stored
    // afterwards, the two would call each other without end.
    remembered_opening = s.current_opening;
    remembered_hole = s.current_hole;
    if (rebuild) fill_objects_list();

    // Showing the model is no edit: the boxes show the values without writing them back.
    const QSignalBlocker q1(m_side), q2(m_height), q3(m_bottom), q4(m_hole_width), q5(m_hole_height),
        q6(m_rotation);
    opening* o = s.current_opening;
    // A null wall goes with a roof opening: the list gives roof entries no holder, while facade
    // openings and holes carry their wall.
    if (o && !s.current_wall) {
        // On a flat roof too: the side and bottom distances are the product's real ones.
        if (!(o->kind & 0x200)) set_roof_distances(true, true, true);
        if (o->kind & 0x40) show_shaft_distances();
    } else if (o && s.current_wall && (o->kind & 0x206)) {
        // The limit keeps the opening within its wall: a 5.0 m wall and a 1.2 m wide opening give
        // 0 to 3800. The range comes before the value, which would otherwise be clipped to the old
        // limits.
        set_range_quietly(m_side, 0, millimetres(s.current_wall->length() - o->width));
        m_side->setValue(millimetres(o->x));
        if ((o->kind & 0x2) && !(o->kind & 0x200)) {
            set_range_quietly(m_height, 0, 10000);
            m_height->setValue(millimetres(o->y));
            m_height->setEnabled(true);
        }
    } else if (!o && s.current_hole && s.current_wall) {
        const wall_hole& hole = *s.current_hole;
        set_range_quietly(m_side, 0, millimetres_d(s.current_wall->length() - hole.width));
        m_side->setValue(millimetres_d(hole.x));
        for (SpinBox* b : {m_height, m_hole_width, m_hole_height}) set_range_quietly(b, 0, 100000);
        m_height->setValue(millimetres_d(hole.y));
        m_hole_width->setValue(millimetres_d(hole.width));
        m_hole_height->setValue(millimetres_d(hole.height));
    }
    // Cut to whole degrees for display: 37.8 shows as 37, and as the box is blocked the opening
    // keeps 37.8.
    if (o) m_rotation->setValue(static_cast<int>(o->rotation));
    // Needs all three at once: a roof of type 0, kind bit 0x1, and at least one bit of 0x8100.
    // Kind 0x101 on such a roof shows the control, plain 0x1 hides it.
    m_rotation_widget->setVisible(o && h.the_roof.type == 0 && is_roof_product(o) && (o->kind & 0x8100));
    update_properties_text();
    --m_loading;
}

// Loads the chosen boxes from the current opening, which must not be null. After a successful move
// the slots leave out the box that was typed in and reload the other two, whose distances may have
// changed. After a refused move they reload just the typed box, so it falls back to what the
// opening really has.
void opening_toolbox::set_roof_distances(bool side, bool bottom, bool height) {
    const house& h = m_scene->building;
    const opening* o = m_scene->current_opening;
    // Shown values are not written back: each box's slot would move the product again.
    auto load = [](SpinBox* box, bool found, float value) {
        const QSignalBlocker quiet(box);
        box->setRange(0, 100000);
        box->setValue(found ? millimetres(value) : 0);
        // Without a wall or floor to measure from, the box shows 0 and takes no input, so that 0
        // can't be mistaken for a distance to edit.
        box->setEnabled(found);
    };
    float v = 0.0f;
    if (height) {
        const bool found = o->height_above_floor(h, v);
        load(m_height, found, v);
    }
    if (bottom) {
        const bool found = o->distance_to_horizontal_wall(h, v);
        load(m_bottom, found, v);
    }
    if (side) {
        const bool found = o->distance_to_vertical_wall(h, v);
        load(m_side, found, v);
    }
}

// Needs a current opening. The shaft slots call this after each change, so the boxes are blocked
// or they would run those slots again. Where no wall is found, the box is disabled and keeps its
// old number.
void opening_toolbox::show_shaft_distances() {
    const opening* o = m_scene->current_opening;
    wall *bottom = nullptr, *side = nullptr;
    float bottom_distance = 0.0f, side_distance = 0.0f;
    o->nearest_walls(m_scene->building, bottom, bottom_distance, side, side_distance);
    const QSignalBlocker q1(m_shaft_x), q2(m_shaft_y), q3(m_shaft_height), q4(m_shaft_width);
    m_shaft_x->setEnabled(side != nullptr);
    if (side) m_shaft_x->setValue(millimetres(side_distance));
    m_shaft_y->setEnabled(bottom != nullptr);
    if (bottom) m_shaft_y->setValue(millimetres(bottom_distance));
    m_shaft_width->setValue(millimetres(o->shaft_width));
    m_shaft_height->setValue(millimetres(o->along_y ? o->shaft_depth : o->shaft_width));
}

// Rebuilds rows and entries together: first every opening and hole is gathered, then those with a
// known name get a row. Entries hold plain pointers into the model, so the list has to be filled
// again after an object is deleted and before an entry is used.
void opening_toolbox::fill_objects_list() {
    const scene& s = *m_scene;
    const house& h = s.building;
    {
        const QSignalBlocker quiet(m_list);
        m_list->clear();
    }
    m_entries.clear();
    // The order of the three loops, roof, outer walls, inner walls, sets the order of the rows and
    // with it the numbers in their names.
    for (opening* o = h.the_roof.openings; o; o = o->next)
        m_entries.push_back({static_cast<int>(o->kind), o, nullptr, nullptr});
    for (wall* w = h.outer_walls; w; w = w->next)
        for (opening* o = w->openings; o; o = o->next)
            m_entries.push_back({static_cast<int>(o->kind), o, nullptr, w});
    // The kind 8 is not tested anywhere here: the hole pointer is checked before the kind bits.
    for (wall* w = h.inner_walls; w; w = w->next)
        for (auto& hole : w->holes) m_entries.push_back({8, nullptr, hole.get(), w});

    int roof = 0, windows = 0, doors = 0, holes = 0;
    int selected_row = -1;
    // Grows in step with the list, so row n belongs to kept[n]. Objects skipped below get neither.
    std::vector<object_entry> kept;
    // Rows are added with signals off; the selection slot must not run while m_entries still holds
    // the skipped objects too.
    QSignalBlocker quiet(m_list);
    for (const object_entry& e : m_entries) {
        QString name;
        int number = 0;
        if (e.hole) {
            name = tr("Hole in wall");
            number = ++holes;
        } else if (e.kind & 0x1) {
            name = tr("Roof window");
            number = ++roof;
        } else if (e.kind & 0x2) {
            name = tr("Facade window");
            number = ++windows;
        } else if (e.kind & 0x4) {
            name = tr("Door");
            number = ++doors;
        } else {
            continue;
        }
        // Numbers are padded to two digits: the third roof window ends in 03, the twelfth in 12.
        const QString text = QStringLiteral("%1 %2").arg(name).arg(number, 2, 10, QLatin1Char('0'));
        if (!m_list->findItems(text, Qt::MatchExactly).isEmpty()) continue;
        m_list->addItem(text);
        kept.push_back(e);
        if ((e.product && e.product == s.current_opening) || (e.hole && e.hole == s.current_hole))
            selected_row = static_cast<int>(kept.size()) - 1;
    }
    // Has to come before the row is selected, since the slot looks the row up in m_entries. With
    // the unfiltered entries it could pick a different object.
    m_entries = std::move(kept);
    // Selecting the current object's row shows its groups.
    quiet.unblock();
    if (selected_row >= 0) m_list->item(selected_row)->setSelected(true);
    // An empty list selects nothing, so no slot would hide the groups of the last object.
    if (m_list->count() == 0) hide_details();
}

// Turns the selected row into its entry, or null when nothing is selected. The pointer is good
// until the list is filled again.
const opening_toolbox::object_entry* opening_toolbox::selected_entry() const {
    const QList<QListWidgetItem*> items = m_list->selectedItems();
    if (items.isEmpty()) return nullptr;
    const int row = m_list->row(items.front());
    if (row < 0 || row >= static_cast<int>(m_entries.size())) return nullptr;
    return &m_entries[static_cast<std::size_t>(row)];
}

// The list is filled again whether or not the mode added something; this also selects the row of
// the current object. The other two add buttons work the same way.
void opening_toolbox::roof_product_selected() {
    m_mode->add_roof_product();
    fill_objects_list();
}

void opening_toolbox::facade_product_selected() {
    m_mode->add_facade_product();
    fill_objects_list();
}

void opening_toolbox::inner_wall_product_selected() {
    m_mode->add_hole();
    fill_objects_list();
}

// Runs for a click and also when fill_objects_list selects the current row. It makes the entry the
// scene's selection, shows the groups that fit its kind, and lets refresh load the values.
void opening_toolbox::objects_list_selection_changed() {
    const object_entry* e = selected_entry();
    if (!e) return;
    scene& s = *m_scene;
    // Everything but the shaft group is shown first and each branch then hides what doesn't fit,
    // so nothing stays hidden from the object shown before.
    for (QWidget* w :
         {static_cast<QWidget*>(m_separators[0]), m_selected_group, static_cast<QWidget*>(m_separators[1]),
          m_properties_group, static_cast<QWidget*>(m_separators[2]), m_hole_group})
        w->show();
    m_shaft_group->hide();
    auto show_rows = [this](bool side, bool bottom, bool height) {
        m_side->setVisible(side);
        m_side_label->setVisible(side);
        m_bottom->setVisible(bottom);
        m_bottom_label->setVisible(bottom);
        m_height->setVisible(height);
        m_height_label->setVisible(height);
    };
    // Opening and hole exclude each other: each branch sets one and clears the other, because the
    // slots look at the opening first and would otherwise change it in place of the hole.
    if (e->hole) {
        s.current_hole = e->hole;
        s.current_opening = nullptr;
        s.current_wall = e->holder;
        m_selected_title->setText(tr("Selected hole"));
        show_rows(true, false, true);
        m_separators[1]->hide();
        m_properties_group->hide();
    } else if (e->kind & 0x1) {
        s.current_hole = nullptr;
        s.current_opening = e->product;
        s.current_wall = e->holder;
        m_selected_title->setText(tr("Selected roof window"));
        m_properties_title->setText(tr("Window properties"));
        show_rows(true, true, true);
        m_separators[2]->hide();
        m_hole_group->hide();
        if (e->kind & 0x40) {
            m_separators[2]->show();
            m_shaft_group->show();
            // Reads the scene's current opening, so it must come after that has been set above.
            show_shaft_distances();
        }
    } else if (e->kind & 0x2) {
        s.current_hole = nullptr;
        s.current_opening = e->product;
        s.current_wall = e->holder;
        m_selected_title->setText(tr("Selected facade window"));
        m_properties_title->setText(tr("Window properties"));
        show_rows(true, false, true);
        m_separators[2]->hide();
        m_hole_group->hide();
    } else if (e->kind & 0x4) {
        s.current_hole = nullptr;
        s.current_opening = e->product;
        s.current_wall = e->holder;
        m_selected_title->setText(tr("Selected facade door"));
        m_properties_title->setText(tr("Door properties"));
        // A door has just its place along the wall; it gets no height row.
        show_rows(true, false, false);
        m_separators[2]->hide();
        m_hole_group->hide();
    } else {
        return;
    }
    // This may fill the list anew and replace m_entries, so the entry must not be used from here
    // on.
    refresh(false);
    m_mode->repaint();
    m_mode->update_help_text();
}

void opening_toolbox::objects_list_double_clicked(QListWidgetItem* item) {
    (void)item;
    edit_selected_entry();
}

void opening_toolbox::objects_button_clicked() {
    edit_selected_entry();
}

void opening_toolbox::edit_selected_entry() {
    const object_entry* e = selected_entry();
    // A hole has no catalogue product, so the button and a double click do nothing for it.
    if (!e || e->hole) return;
    m_mode->edit_product(e->product);
}

// Three cases: an opening placed along its wall takes the number as x, a roof product is moved by
// its distance to a side wall, and a hole is set along its inner wall.
void opening_toolbox::distance_side_wall_changed(int value) {
    scene& s = *m_scene;
    const float x = value / 1000.0f;
    opening* o = s.current_opening;
    if (o && (!is_roof_product(o) || (o->kind & 0x200))) {
        // The tiny offset keeps an opening typed to 0 off the exact start of the wall.
        o->x = x + 1e-7f;
    } else if (o) {
        if (o->set_distance_to_vertical_wall(s.building, x, s.visible_width)) {
            ++m_loading;
            set_roof_distances(false, true, true);
            --m_loading;
        } else {
            ++m_loading;
            set_roof_distances(true, false, false);
            --m_loading;
        }
    } else if (s.current_hole && s.current_wall) {
        wall_hole& hole = *s.current_hole;
        const double length = s.current_wall->length();
        hole.x = value / 1000.0;
        // A hole within a millimetre of either wall end is set just inside it. On a 4.0 m wall, a
        // 1.0 m hole typed to 3000 ends exactly at 4.0, so x becomes 2.9999999; typed to 0 it
        // becomes 0.0000001.
        if (std::fabs(hole.x) < 0.001)
            hole.x = 1e-7;
        else if (std::fabs(hole.x + hole.width - length) < 0.001)
            hole.x = length - hole.width - 1e-7;
    } else {
        // Nothing is selected, so the scene is not marked as modified.
        return;
    }
    edited();
}

void opening_toolbox::height_above_wall_changed(int value) {
    scene& s = *m_scene;
    const float x = value / 1000.0f;
    opening* o = s.current_opening;
    if (!o) {
        if (!s.current_hole) return;
        // The extra hundredth of a millimetre keeps the hole off the exact floor line and doesn't
        // show: 900 is stored as 0.90001 and comes back as 900.
        s.current_hole->y = value / 1000.0 + 1e-5;
    } else if (is_roof_product(o)) {
        ++m_loading;
        // The model decides whether the height can be reached. If so, side and bottom are read
        // again; if not, the height box returns to the opening's own value.
        if (o->set_height_above_floor(s.building, x))
            set_roof_distances(true, true, false);
        else
            set_roof_distances(false, false, true);
        --m_loading;
    } else {
        o->y = x + 1e-5f;
    }
    edited();
}

// The row is shown for roof products alone, so holes and facade openings don't get here by typing.
void opening_toolbox::distance_bottom_wall_changed(int value) {
    scene& s = *m_scene;
    opening* o = s.current_opening;
    if (!o) return;
    ++m_loading;
    if (o->set_distance_to_horizontal_wall(s.building, value / 1000.0f))
        set_roof_distances(true, false, true);
    else
        set_roof_distances(false, true, false);
    --m_loading;
    edited();
}

void opening_toolbox::hole_dim_width_changed(int value) {
    if (!m_scene->current_hole) return;
    m_scene->current_hole->width = value / 1000.0;
    edited();
}

void opening_toolbox::hole_dim_height_changed(int value) {
    if (!m_scene->current_hole) return;
    m_scene->current_hole->height = value / 1000.0;
    edited();
}

void opening_toolbox::shaft_width_changed(int value) {
    opening* o = m_scene->current_opening;
    if (!o || !(o->kind & 0x40)) return;
    const float w = value / 1000.0f;
    if (o->along_y) {
        o->shaft_width = w;
        // Keeps the shaft centred on the product: with x at 2.0, a 0.8 wide product and a typed
        // 1000, the shaft starts at 2.0 - 0.1 = 1.9.
        o->shaft_x = o->x - (w - o->width) / 2.0f;
    } else {
        o->shaft_depth = w;
        o->shaft_y = o->y - (w - o->height) / 2.0f;
    }
    show_shaft_distances();
    edited();
}

void opening_toolbox::shaft_height_changed(int value) {
    opening* o = m_scene->current_opening;
    if (!o || !(o->kind & 0x40)) return;
    // Writes the same field that show_shaft_distances reads back into this box.
    if (o->along_y)
        o->shaft_depth = value / 1000.0f;
    else
        o->shaft_width = value / 1000.0f;
    show_shaft_distances();
    edited();
}

// A typed distance from the nearest side (x) or bottom (y) wall moves the shaft by the difference.
static void move_shaft_to_wall_distance(scene* doc, opening* o, bool from_side, int value) {
    o->auto_shaft = 0;
    wall *bottom = nullptr, *side = nullptr;
    float bottom_distance = 0.0f, side_distance = 0.0f;
    o->nearest_walls(doc->building, bottom, bottom_distance, side, side_distance);
    // With the side wall 1.2 away and 1500 typed, shaft_x grows by 0.3. Without a wall there is
    // nothing to measure from and the shaft stays where it is.
    if (from_side && side) o->shaft_x += value / 1000.0f - side_distance;
    if (!from_side && bottom) o->shaft_y += value / 1000.0f - bottom_distance;
}

void opening_toolbox::shaft_x_changed(int value) {
    opening* o = m_scene->current_opening;
    if (!o || !(o->kind & 0x40)) return;
    move_shaft_to_wall_distance(m_scene, o, true, value);
    // Measured afresh after the move: another wall may now be the nearest, and the box then shows
    // the distance to that one.
    show_shaft_distances();
    edited();
}

void opening_toolbox::shaft_y_changed(int value) {
    opening* o = m_scene->current_opening;
    if (!o || !(o->kind & 0x40)) return;
    move_shaft_to_wall_distance(m_scene, o, false, value);
    show_shaft_distances();
    edited();
}

// The rotation also stands in the properties text, so that is rewritten before the repaint.
void opening_toolbox::rotateSpinChanged(int value) {
    opening* o = m_scene->current_opening;
    if (!o) return;
    o->rotation = static_cast<float>(value);
    update_properties_text();
    edited();
}

// Without an opening the old text stays, which doesn't show for a hole because its properties
// group is hidden.
void opening_toolbox::update_properties_text() {
    const opening* o = m_scene->current_opening;
    if (!o) return;
    const float area = o->glass_area();
    QString text;
    if (is_roof_product(o)) {
        text = QStringLiteral("%1: %2 m2\n%3: %4 %5\n%6: %7 %8")
                   .arg(tr("Area"))
                   .arg(area, 0, 'f', 2)
                   .arg(tr("Roof angle"))
                   .arg(std::fabs(o->pitch), 0, 'f', 1)
                   .arg(tr("degrees"))
                   .arg(tr("Rotation"))
                   .arg(std::fabs(o->rotation), 0, 'f', 1)
                   .arg(tr("degrees"));
    } else {
        text = QStringLiteral("%1: %2 m2\n").arg(tr("Area")).arg(area, 0, 'f', 2);
    }
    // Setting the same text again is skipped, which spares the label a needless update.
    if (m_properties->text() != text) m_properties->setText(text);
}
