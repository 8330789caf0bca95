/*
 * Lets the user pick, drag, add, edit, copy and delete roof products, facade products and inner
 * wall holes on the floor plan. The selection lives in the scene: current_opening with
 * current_wall means an opening in an outer wall, current_opening alone one in the roof, and
 * current_hole with current_wall a hole in an inner wall. Mouse presses set it through pick(), and
 * most other methods act on it. The tool box keeps a remembered selection of its own, which must
 * be forgotten when objects are added, replaced or deleted.
 */
#include "opening_edit.h"

#include <QDialog>
#include <QObject>
#include <algorithm>
#include <cmath>

#include "geometry_utils.h"
#include "opening.h"
#include "opening_toolbox.h"
#include "roof_product_placement.h"
#include "scene.h"
#include "toolbox_widget.h"
#include "user_prompts.h"
#include "vuo_db_dialog.h"
#include "vuo_db_element.h"
#include "wall.h"

namespace {

// Bits of opening::kind, tested with & because one opening can carry several: a vertical element
// placed in a wall also has facade_window set.
constexpr std::uint32_t roof_product = 0x1;
constexpr std::uint32_t facade_window = 0x2;
constexpr std::uint32_t door = 0x4;
constexpr std::uint32_t fixed_lower_element = 0x80;
constexpr std::uint32_t vertical_element = 0x200;
constexpr float lower_element_height = 0.92f;
constexpr float door_sill = 1e-4f;
constexpr float window_sill = 0.9f;

// A wall that does not pass this test is treated as running along y, so the position code below
// works on one axis at a time.
bool horizontal(const wall& w) {
    return std::fabs(w.start_y - w.end_y) < 0.001f;
}

// Where a facade opening starts along its wall's axis (x or y), towards greater coordinates.
float lower_edge(const wall& w, const opening& o) {
    // The opening's x counts from the wall's start, so on a wall running towards smaller
    // coordinates the width comes off too. With start 10, end 0, x 2 and width 1 the opening
    // covers 7 to 8, and the result is 10 - 2 - 1 = 7.
    if (horizontal(w)) return w.end_x > w.start_x ? w.start_x + o.x : w.start_x - o.x - o.width;
    return w.end_y > w.start_y ? w.start_y + o.x : w.start_y - o.x - o.width;
}

// The outer face's coordinate across the wall: its y for a wall along x, its x otherwise.
float face_line(const wall& w) {
    return static_cast<float>(horizontal(w) ? w.outer_face[0].y : w.outer_face[0].x);
}

// Takes the opening out of the wall's list without deleting it.
void unlink_opening(wall& w, opening* o) {
    // The link points at the list head or at the previous opening's next, so taking out the first
    // opening needs no case of its own.
    for (opening** link = &w.openings; *link; link = &(*link)->next) {
        if (*link == o) {
            *link = o->next;
            // Leaves a loose node that no longer leads into the old list; the caller has to put it
            // into another list, or nothing owns it.
            o->next = nullptr;
            return;
        }
    }
}

void set_products_step(scene& s) {
    s.set_step_flags(s.step_flags() | design_step::products_placed);
}

// The catalogue's values of a chosen product, for insertion and editing alike.
void take_frame_values(opening& o, const VuoDBElement& e) {
    // The catalogue counts in thousandths of the scene's unit, hence the division by 1000 here and
    // in the methods below.
    o.width_inset = e.width_inset() / 1000.0f;
    o.height_inset = e.height_inset() / 1000.0f;
    o.frame_width = e.glass_width_reduction() / 1000.0f;
    o.frame_height = e.glass_height_reduction() / 1000.0f;
}

void load_model(opening& o, const VuoDBElement& e) {
    o.model.load_resource(e.model_file());
}

}  // namespace

opening_edit::opening_edit(scene* owner) : base_edit(owner) {}

opening_edit::~opening_edit() = default;

wall* opening_edit::first_outer_wall() const {
    return owner()->building.outer_walls;
}

// Null tells the caller that the opening sits in no outer wall; edit_product() then removes it
// through the house instead.
wall* opening_edit::wall_holding(const opening* o) const {
    for (wall* w = owner()->building.outer_walls; w; w = w->next)
        for (const opening* p = w->openings; p; p = p->next)
            if (p == o) return w;
    return nullptr;
}

void opening_edit::clear_clipboard() {
    clip_opening_.reset();
    clip_hole_.reset();
}

// Clears the clipboard and the selection before the tool box is made, so that its first refresh
// finds nothing selected.
void opening_edit::activate() {
    scene& s = *owner();
    clear_clipboard();
    s.current_wall = nullptr;
    s.current_opening = nullptr;
    toolbox_ = std::make_unique<opening_toolbox>(this, &s, toolbox());
    toolbox_->hide_details();
    toolbox_->refresh(true);
    s.section_lines_shown = 1;
    update_help_text();
    update_view();
}

// Collects the limits the product dialog works with from the roof and the outer walls. Kinds is a
// mask of the bits above and is passed on unchanged.
catalogue_constraints opening_edit::make_constraints(int kinds) const {
    const scene& s = *owner();
    const house& h = s.building;
    const roof& r = h.the_roof;
    catalogue_constraints c;
    if (r.type == 1 || r.type == 2) {
        // A sloped roof has one pitch, so both limits are equal. A roof type other than 0, 1 and 2
        // keeps the initial limits of catalogue_constraints.
        c.lowest_pitch = c.highest_pitch = r.pitch;
    } else if (r.type == 0) {
        c.lowest_pitch = c.highest_pitch = 0.0f;
    }
    for (const wall* w = h.outer_walls; w; w = w->next) {
        // Each maximum and minimum starts from the value catalogue_constraints begins with, which
        // therefore stays when there are no outer walls.
        c.highest_wall_top = std::max(c.highest_wall_top, static_cast<float>(w->max_height()));
        c.lowest_wall_top = std::min(c.lowest_wall_top, static_cast<float>(w->min_height()));
        c.longest_wall = std::max(c.longest_wall, w->length());
    }
    c.wall_thickness = h.wall_thickness;
    c.flat_ceiling = r.flat_ceiling == 1;
    // Turns degrees into radians. The test for a pitch above 0 on the next line also keeps the
    // divisions by this sine away from zero.
    const float sine = std::sin(r.pitch / 57.29577951308232f);
    if (c.flat_ceiling && r.pitch > 0.0f) {
        if (r.type == 1 && h.outer_walls) {
            const float wall_height = static_cast<float>(h.outer_walls->min_height());
            // The height between wall top and ceiling, measured along the slope: ceiling 3.0, wall
            // 2.5 and pitch 30 give 0.5 / 0.5 = 1.0. Type 1 takes the first outer wall's height,
            // type 2 the lowest of all outer walls.
            if (wall_height < r.ceiling_height) c.shaft_length = (r.ceiling_height - wall_height) / sine;
        } else if (r.type == 2 && h.outer_walls) {
            c.shaft_length = (r.ceiling_height - c.lowest_wall_top) / sine;
        }
    }
    c.roof_type = r.type;
    c.kinds = kinds;
    return c;
}

// Runs the dialog modally and writes to out only when it is accepted, so on false the caller's
// element is as it was. A null preselect is used for new products.
bool opening_edit::choose_product(const catalogue_constraints& c, const VuoDBElement* preselect,
                                  VuoDBElement& out) {
    VuoDBDialog dialog(c, preselect);
    if (user_prompts::current().run(&dialog) != QDialog::Accepted) return false;
    out = dialog.chosen();
    return true;
}

// Clears the selection, then tries facade openings, roof products and wall holes in that order.
// The first hit wins, so an opening and a hole are never both selected here, and a miss leaves
// nothing selected.
void opening_edit::pick(float x, float y) {
    scene& s = *owner();
    s.current_hole = nullptr;
    s.current_opening = nullptr;
    s.current_wall = nullptr;
    if (pick_facade_opening(x, y)) return;
    if (pick_roof_product(x, y)) return;
    pick_wall_hole(x, y);
}

// Tests a rectangle for each opening: its width along the wall, and the strip between the wall's
// line and its outer face across it.
bool opening_edit::pick_facade_opening(float x, float y) {
    scene& s = *owner();
    for (wall* w = s.building.outer_walls; w; w = w->next) {
        const bool along_x = horizontal(*w);
        const float face = face_line(*w);
        const float line = along_x ? w->start_y : w->start_x;
        for (opening* o = w->openings; o; o = o->next) {
            const float s0 = lower_edge(*w, *o);
            float lo = std::min(line, face), hi = std::max(line, face);
            if (o->kind & vertical_element) {
                // A vertical element also reaches into the house, so its strip is made longer. A
                // stored footprint length is used when footprint_state is set, else the height
                // without the extra part.
                const float e = o->footprint_state != 0 ? o->footprint_length : o->height - o->extra_height;
                // The sloping length as seen from above: a length of 2 at pitch 60 covers 2 * 0.5
                // = 1 on the plan.
                const float beyond = std::cos(o->pitch / 57.29577951308232f) * e;
                // The strip grows on the side away from the outer face: towards smaller
                // coordinates when the face lies at the greater one, else towards greater ones.
                if (face > line)
                    lo = line - beyond;
                else
                    hi = line + beyond;
            }
            const float along = along_x ? x : y;
            const float across = along_x ? y : x;
            if (along >= s0 && along <= s0 + o->width && across >= lo && across <= hi) {
                s.current_opening = o;
                s.current_wall = w;
                return true;
            }
        }
    }
    return false;
}

// Leaves current_wall as pick() cleared it; the null wall is what marks the selection as a roof
// product for dragging and deleting.
bool opening_edit::pick_roof_product(float x, float y) {
    scene& s = *owner();
    for (opening* o = s.building.the_roof.openings; o; o = o->next) {
        if (o->footprint_contains(s.building, x, y)) {
            s.current_opening = o;
            return true;
        }
    }
    return false;
}

// Only inner walls are searched. The point must lie within the wall's length and within half its
// thickness from its line before the holes are looked at.
bool opening_edit::pick_wall_hole(float x, float y) {
    scene& s = *owner();
    for (wall* w = s.building.inner_walls; w; w = w->next) {
        const bool along_x = horizontal(*w);
        const float a = along_x ? x : y, b = along_x ? y : x;
        const float start = along_x ? w->start_x : w->start_y;
        const float end = along_x ? w->end_x : w->end_y;
        const float line = along_x ? w->start_y : w->start_x;
        if (a < std::min(start, end) || a > std::max(start, end) || std::fabs(b - line) > w->thickness / 2.0f)
            continue;
        for (auto& hole : w->holes) {
            // The hole's x counts from the wall's start, in the direction of its end. With start
            // 5, end 0, x 1 and width 0.9 this gives 4 and 3.1, which the test below puts in
            // order.
            const float s0 = static_cast<float>(start <= end ? start + hole->x : start - hole->x);
            const float s1 = static_cast<float>(start <= end ? s0 + hole->width : s0 - hole->width);
            if (a >= std::min(s0, s1) && a <= std::max(s0, s1)) {
                s.current_hole = hole.get();
                s.current_wall = w;
                return true;
            }
        }
    }
    return false;
}

void opening_edit::on_mouse_left_down(float x, float y, unsigned modifiers) {
    (void)modifiers;
    // Records where inside the object it was grabbed, so that a drag keeps that point under the
    // pointer instead of making the object jump. Holes get no such offset, as drag_wall_hole()
    // sets their start from the pointer.
    scene& s = *owner();
    pick(x, y);
    if (s.current_opening && s.current_wall) {
        const wall& w = *s.current_wall;
        if (horizontal(w)) {
            grab_x_ = x - lower_edge(w, *s.current_opening);
            grab_y_ = y - w.start_y;
        } else {
            grab_x_ = x - w.start_x;
            grab_y_ = y - lower_edge(w, *s.current_opening);
        }
    } else if (s.current_opening) {
        // For a roof product the offset is taken from its footprint's corner on the plan, not from
        // its x and y.
        float fx, fy, fw, fd;
        s.current_opening->footprint(s.building, fx, fy, fw, fd);
        grab_x_ = x - fx;
        grab_y_ = y - fy;
    }
    if (toolbox_) toolbox_->refresh(false);
    update_help_text();
    update_view();
}

// Drags the object chosen by on_mouse_left_down(). Without the left button or a selection it
// returns early, so mere pointer movement does not mark the scene as modified.
void opening_edit::on_mouse_move(float x, float y, unsigned modifiers) {
    if (!(modifiers & edit_input::left_button)) return;
    scene& s = *owner();
    if (s.current_opening && s.current_wall) {
        drag_facade_opening(x, y);
    } else if (s.current_opening) {
        opening& o = *s.current_opening;
        if (o.kind & roof_product) {
            float fx, fy, fw, fd;
            o.footprint(s.building, fx, fy, fw, fd);
            // Passes a shift, not a position: with the corner at 2.0, grabbed at 2.3 and the
            // pointer now at 2.8, it is 2.8 - 0.3 - 2.0 = 0.5. The product is then placed anew on
            // the roof.
            drag_roof_product(s, o, x - grab_x_ - fx, y - grab_y_ - fy, fw, fd);
            place_roof_product(s, o);
        }
        if (toolbox_) toolbox_->refresh(false);
    } else if (s.current_hole && s.current_wall) {
        drag_wall_hole(x, y);
    } else {
        return;
    }
    s.mark_modified();
    update_view();
}

void opening_edit::drag_facade_opening(float x, float y) {
    scene& s = *owner();
    house& h = s.building;
    opening& o = *s.current_opening;
    // The opening goes over to whichever outer wall is nearest to the pointer; without a result it
    // stays in its wall.
    wall* nearest = find_nearest_wall(h.outer_walls, x, y);
    if (nearest && nearest != s.current_wall) {
        // Must come before add_opening(): an opening has a single next link and can be in one list
        // only. The object itself survives, so current_opening stays valid.
        unlink_opening(*s.current_wall, &o);
        nearest->add_opening(&o);
        s.current_wall = nearest;
    }
    const wall& w = *s.current_wall;
    const bool along_x = horizontal(w);
    const float start = along_x ? w.start_x : w.start_y;
    const bool forward = along_x ? w.end_x > w.start_x : w.end_y > w.start_y;
    const float lower = along_x ? x - grab_x_ : y - grab_y_;
    // The reverse of lower_edge(): with start 10, lower edge 7 and width 1 on a wall running
    // backward, x is 10 - 7 - 1 = 2.
    o.x = forward ? lower - start : start - lower - o.width;

    // Both edges are snapped separately, each on the wall's own axis; the other coordinate is not
    // needed and goes into unused.
    float lo = lower, hi = lower + o.width, unused = 0.0f;
    if (along_x) {
        s.snap_to_grid(lo, unused);
        s.snap_to_grid(hi, unused);
    } else {
        s.snap_to_grid(unused, lo);
        s.snap_to_grid(unused, hi);
    }
    // The shifts that would put the lower edge, the upper edge or the middle between both snapped
    // edges in place. The last is the mean of the first two: -0.2 and 0.2 give 0, so the opening
    // stays centred.
    const float candidates[3] = {lo - lower, hi - (lower + o.width),
                                 (lo + hi) / 2.0f - (lower + o.width / 2.0f)};
    // The smallest movement wins; on a tie the earlier candidate stays, as the comparison is
    // strict.
    float shift = 0.0f, best = 1e8f;
    for (float c : candidates) {
        if (std::fabs(c) < best) {
            best = std::fabs(c);
            shift = c;
        }
    }
    // The shift is in plan coordinates, while x grows against them on a wall running backward,
    // hence the sign.
    o.x += forward ? shift : -shift;

    const float length = w.length();
    // Keeps the opening from ending exactly on a wall end: if an edge is within 1e-4 of it, it is
    // set 1e-4 inside.
    if (std::fabs(o.x) < 1e-4f) o.x = 1e-4f;
    if (std::fabs(o.x + o.width - length) < 1e-4f) o.x = length - o.width - 1e-4f;
    fit_vertical_element(o, w, s);
    if (toolbox_) toolbox_->refresh(false);
}

void opening_edit::drag_wall_hole(float x, float y) {
    scene& s = *owner();
    house& h = s.building;
    wall_hole* hole = s.current_hole;
    wall* nearest = find_nearest_wall(h.inner_walls, x, y);
    if (nearest && nearest != s.current_wall) {
        // Copied before remove_hole(), since the wall owns its holes and the old pointer must not
        // be used after that. The pointer returned by add_hole() takes its place in the selection.
        wall_hole moved = *hole;
        moved.x = 0.0;
        s.current_wall->remove_hole(hole);
        hole = nearest->add_hole(moved);
        s.current_hole = hole;
        s.current_wall = nearest;
        if (toolbox_) opening_toolbox::forget_selection();
    }
    const wall& w = *s.current_wall;
    float px = x, py = y;
    // Here the pointer itself is snapped, and the hole's start follows it, not the point at which
    // the hole was grabbed.
    s.snap_to_grid(px, py);
    const bool along_x = horizontal(w);
    const float p = along_x ? px : py;
    const float start = along_x ? w.start_x : w.start_y;
    const float end = along_x ? w.end_x : w.end_y;
    // Put back below if the hole does not fit at its new place. It is read after a change of wall,
    // so it is then 0 and not the position in the old wall.
    const double saved = hole->x;
    const float length = w.length();
    if (p < start && end > start)
        hole->x = 0.0;
    else if (p > start && end < start)
        hole->x = length - hole->width;
    else if (p >= std::min(start, end) && p <= std::max(start, end))
        hole->x = std::fabs(p - start);
    // As with openings, a hole never stays exactly flush with a wall end; here the gap is 1e-7.
    if (std::fabs(hole->x) < 0.001)
        hole->x = 1e-7;
    else if (std::fabs(hole->x + hole->width - length) < 0.001)
        hole->x = length - hole->width - 1e-7;
    if (!h.hole_fits_wall(*hole, w))
        hole->x = saved;
    else if (toolbox_)
        toolbox_->refresh(false);
}

// Selects what is under the pointer and opens the product dialog through the tool box for an
// opening; a hole is only selected.
void opening_edit::on_mouse_double_click(float x, float y, unsigned modifiers) {
    (void)modifiers;
    pick(x, y);
    if (toolbox_) {
        toolbox_->refresh(false);
        if (owner()->current_opening) toolbox_->edit_selected_entry();
    }
    update_help_text();
}

void opening_edit::on_key_command(int code) {
    if (code == edit_input::key_delete) delete_selected();
}

void opening_edit::add_facade_product() {
    scene& s = *owner();
    house& h = s.building;
    // A facade product needs an outer wall to sit in.
    if (!h.outer_walls) return;
    VuoDBElement e;
    if (!choose_product(make_constraints(facade_window | door), nullptr, e)) return;
    // The selected wall may be an inner one or none at all. The test at the top guarantees that
    // there is a first outer wall to fall back on.
    if (!h.is_outer_wall(s.current_wall)) s.current_wall = first_outer_wall();

    auto o = std::make_unique<opening>();
    load_model(*o, e);
    o->width = e.opening_width(false) / 1000.0f;
    o->height = e.opening_height(false) / 1000.0f;
    take_frame_values(*o, e);
    o->setback = s.plan.value_9;
    o->kind = e.kind;
    o->lining_depth = e.interior_distance / 1000.0f;
    // A new product starts 1.0 from the wall's start; a door stands practically on the floor, a
    // window 0.9 above it.
    o->x = 1.0f;
    o->y = (e.kind & door) ? door_sill : window_sill;
    o->name = e.name;
    // Taken before release() empties the pointer. From then on the wall's list owns the opening,
    // and the scene only refers to it.
    s.current_opening = o.get();
    s.current_wall->add_opening(o.release());
    s.current_hole = nullptr;

    update_view();
    opening_toolbox::forget_selection();
    if (toolbox_) toolbox_->refresh(true);
    set_products_step(s);
    s.mark_modified();
    update_help_text();
}

void opening_edit::add_roof_product() {
    scene& s = *owner();
    house& h = s.building;
    VuoDBElement e;
    if (!choose_product(make_constraints(roof_product), nullptr, e)) return;
    // A vertical element needs an outer wall to sit in.
    if ((e.kind & vertical_element) && !h.outer_walls) return;

    auto o = std::make_unique<opening>();
    o->kind = e.kind;
    load_model(*o, e);
    o->columns = e.columns;
    o->rows = e.rows;
    // Columns stand side by side in one opening: two of 780 give 780 * 2 / 1000 = 1.56.
    o->width = e.opening_width(false) * e.columns / 1000.0f;
    o->height = e.opening_height(false) / 1000.0f;
    o->extra_height = e.lower_height / 1000.0f;
    take_frame_values(*o, e);
    if (e.rows > 1 || e.lower_height > 1) o->height += o->extra_height;
    if (e.kind & fixed_lower_element) {
        // The fixed lower part counts in the height, not as an extra height: a product of 1180
        // with no other lower part becomes 1.18 + 0.92 = 2.10. edit_product() takes it off again.
        o->height += lower_element_height;
        o->extra_height = 0.0f;
    }
    o->setback = s.plan.value_9;
    float centre[3], size[3];
    s.bounding_box(centre, size);
    // A roof product starts at the house's centre; for a vertical element x is replaced below by a
    // distance along its wall.
    o->x = h.centre[0];
    o->y = h.centre[1];
    o->name = e.name;
    o->option = e.lining_value;
    o->min_pitch = static_cast<float>(e.min_pitch);
    o->max_pitch = static_cast<float>(e.max_pitch);
    o->footprint_width = o->width / 1000.0f;
    o->footprint_length = o->height / 1000.0f;
    s.current_hole = nullptr;

    if (e.kind & vertical_element) {
        wall* w = first_outer_wall();
        s.current_wall = w;
        // Marks the element as a wall opening, which paste() relies on to put a copy into a wall.
        // edit_product() removes the bit before asking the catalogue.
        o->kind |= facade_window;
        o->lining_depth = w->thickness - o->setback;
        o->x = 1.0f;
        opening* placed = o.release();
        w->add_opening(placed);
        s.current_opening = placed;
        fit_vertical_element(*placed, *w, s);
    } else {
        s.current_wall = nullptr;
        opening* placed = o.release();
        // New roof products go to the head of the list, which then owns them. edit_product()
        // compares this head to find out whether one was added.
        placed->next = h.the_roof.openings;
        h.the_roof.openings = placed;
        s.current_opening = placed;
        place_roof_product(s, *placed);
    }

    update_view();
    opening_toolbox::forget_selection();
    if (toolbox_) toolbox_->refresh(true);
    set_products_step(s);
    s.mark_modified();
    update_help_text();
}

// Adds a hole to the first inner wall, whatever wall is selected. Without inner walls it tells the
// user, changes nothing and returns false.
bool opening_edit::add_hole() {
    scene& s = *owner();
    wall* w = s.building.inner_walls;
    if (!w) {
        user_prompts::message_box box(QMessageBox::Information, QObject::tr("Information"),
                                      QObject::tr("Information"));
        box.informative_text = QObject::tr("No inner walls to add a hole to.");
        user_prompts::current().ask(nullptr, box);
        return false;
    }
    wall_hole hole;
    hole.x = 1.0;
    hole.y = static_cast<double>(1e-5f);
    hole.width = static_cast<double>(0.9f);
    hole.height = static_cast<double>(2.1f);
    // The selection must refer to the wall's own hole, not to the local one, which ends with this
    // method.
    s.current_hole = w->add_hole(hole);
    s.current_wall = w;
    s.current_opening = nullptr;
    update_view();
    opening_toolbox::forget_selection();
    if (toolbox_) toolbox_->refresh(true);
    s.mark_modified();
    update_help_text();
    return true;
}

// Rebuilds a catalogue element from the opening to preselect it in the dialog, then either updates
// the opening in place or replaces it when the new product belongs elsewhere. A null opening and a
// cancelled dialog change nothing.
void opening_edit::edit_product(opening* o) {
    if (!o) return;
    scene& s = *owner();
    house& h = s.building;
    const std::uint32_t old_kind = o->kind;
    const bool was_vertical = (old_kind & vertical_element) != 0;
    const std::uint32_t asked_kind = was_vertical ? (old_kind & ~facade_window) : old_kind;

    VuoDBElement pre;
    pre.name = o->name;
    pre.kind = asked_kind;
    pre.columns = o->columns;
    pre.rows = o->rows;
    float a = o->width, b = o->height;
    // Outside walls, an opening without along_y has width and height the other way round, so they
    // are swapped back for the catalogue.
    if (!o->along_y && !was_vertical) std::swap(a, b);
    // Keeps the division for a single column's width away from zero for openings that have no
    // column count.
    const int columns = std::max(1, o->columns);
    pre.selected_width = round_to_int(a / columns * 1000.0f);
    // Undoes the sums of add_roof_product(): a height of 2.10 with the fixed lower part and no
    // extra height gives (2.10 - 0.92) * 1000 = 1180.
    pre.selected_height = round_to_int(
        ((old_kind & fixed_lower_element ? b - lower_element_height : b) - o->extra_height) * 1000.0f);
    pre.lower_height = round_to_int(o->extra_height * 1000.0f);
    pre.lining_value = o->option;
    pre.interior_distance = round_to_int(o->lining_depth * 1000.0f);
    pre.model_path = o->model.resource_path;

    VuoDBElement e;
    if (!choose_product(make_constraints(static_cast<int>(asked_kind)), &pre, e)) return;

    const bool becomes_vertical = (e.kind & vertical_element) != 0;
    if ((was_vertical && !becomes_vertical) ||
        (!was_vertical && (old_kind & roof_product) && becomes_vertical)) {
        // The product changes place (wall or roof); it is replaced only when the second dialog
        // yields a product, so that cancelling it keeps the old one.
        opening* const before = h.the_roof.openings;
        wall* const first = first_outer_wall();
        opening* const before_wall = first ? first->openings : nullptr;
        // Cleared so that a cancelled second dialog is not mistaken for a selection; the branch
        // for that case puts the old opening and its wall back.
        s.current_opening = nullptr;
        add_roof_product();
        // add_roof_product() returns nothing, so success shows only in a changed head of the
        // roof's list or of the first outer wall's list, the two places it can add to.
        const bool added = h.the_roof.openings != before || (first && first->openings != before_wall);
        if (!added) {
            s.current_opening = o;
            s.current_wall = wall_holding(o);
            update_help_text();
            return;
        }
        // Kept aside so that the selection is on the replacement after the old opening is removed,
        // whatever the removal does to it.
        opening* const replacement = s.current_opening;
        wall* const replacement_wall = s.current_wall;
        if (wall* w = wall_holding(o))
            w->remove_opening(o);
        else
            h.remove_opening(o);
        s.current_opening = replacement;
        s.current_wall = replacement_wall;
        clear_clipboard();
        opening_toolbox::forget_selection();
        if (toolbox_) toolbox_->refresh(true);
        return;
    }

    // From here the same object is updated, so pointers to it stay valid and values not set below,
    // such as its x, are kept unless the placing at the end changes them.
    o->name = e.name;
    o->option = e.lining_value;
    o->columns = e.columns;
    o->rows = e.rows;
    o->width = e.opening_width(false) * e.columns / 1000.0f;
    o->height = e.opening_height(false) / 1000.0f;
    o->extra_height = e.lower_height / 1000.0f;
    take_frame_values(*o, e);
    if (e.rows > 1 || o->extra_height > 1.0f) o->height += o->extra_height;
    if (old_kind & fixed_lower_element) {
        o->height += lower_element_height;
        o->extra_height = 0.0f;
    }
    // The height above the floor changes only when a window becomes a door or the reverse;
    // otherwise the user's own value stays.
    if ((old_kind & facade_window) && (e.kind & door)) o->y = door_sill;
    if ((old_kind & door) && (e.kind & facade_window)) o->y = window_sill;
    o->lining_depth = e.interior_distance / 1000.0f;
    o->kind = e.kind;
    load_model(*o, e);
    // Width and height have just been stored the catalogue's way round, so the swap at the top
    // must not apply on the next edit.
    o->along_y = 1;
    o->min_pitch = static_cast<float>(e.min_pitch);
    o->max_pitch = static_cast<float>(e.max_pitch);
    o->footprint_state = 0;

    if (was_vertical) {
        // The new kind from the catalogue overwrote this bit, which an element in a wall must
        // have.
        o->kind |= facade_window;
        wall* holder = wall_holding(o);
        if (!s.current_wall) s.current_wall = holder;
        if (holder) {
            o->lining_depth = holder->thickness - o->setback;
            fit_vertical_element(*o, *holder, s);
        }
    } else if (old_kind & roof_product) {
        // Keeps to the rule that a selected roof product has no current wall, which dragging and
        // deleting depend on.
        s.current_wall = nullptr;
        place_roof_product(s, *o);
    }

    update_view();
    if (toolbox_) toolbox_->refresh(true);
    s.mark_modified();
    update_help_text();
}

// Removes the selected opening or else the selected hole. The rest also runs when nothing was
// selected, and so empties the clipboard, but the scene is then not marked as modified.
void opening_edit::delete_selected() {
    scene& s = *owner();
    house& h = s.building;
    bool changed = false;
    if (s.current_opening) {
        // The current wall tells which list holds the opening, so it may be cleared only after the
        // removal.
        if (s.current_wall)
            s.current_wall->remove_opening(s.current_opening);
        else
            h.remove_opening(s.current_opening);
        s.current_opening = nullptr;
        changed = true;
    } else if (s.current_wall && s.current_hole) {
        s.current_wall->remove_hole(s.current_hole);
        s.current_hole = nullptr;
        changed = true;
    }
    s.current_wall = nullptr;
    clear_clipboard();
    // A new object may come to live at a deleted one's address.
    opening_toolbox::forget_selection();
    // With the last opening gone, the steps that depend on openings no longer count as done.
    if (!h.has_openings()) {
        s.set_step_flags(s.step_flags() & ~design_step::products_placed);
        s.set_step_flags(s.step_flags() & ~design_step::camera_set);
    }
    if (toolbox_) toolbox_->fill_objects_list();
    if (changed) s.mark_modified();
    update_view();
    update_help_text();
}

// Stores a separate copy, so later changes to the original do not reach the clipboard. At most one
// of the two clips is filled, and copying with nothing selected empties both.
void opening_edit::copy() {
    scene& s = *owner();
    clear_clipboard();
    if (s.current_opening)
        clip_opening_ = std::make_unique<opening>(*s.current_opening);
    else if (s.current_hole)
        clip_hole_ = std::make_unique<wall_hole>(*s.current_hole);
}

// Puts a roof product on the roof, a facade product or vertical element into the selected outer
// wall, and a hole into the selected wall. If none of these fits, nothing changes.
void opening_edit::paste() {
    scene& s = *owner();
    house& h = s.building;
    float px = 0.0f, py = 0.0f;
    const bool inside = pointer_on_view(px, py);
    bool pasted = false;
    if (clip_opening_ && (clip_opening_->kind & roof_product) && !(clip_opening_->kind & vertical_element)) {
        auto* o = new opening(*clip_opening_);
        const float nx = inside ? px : 1.0f, ny = inside ? py : 1.0f;
        if (inside) {
            // The shaft moves by the same distance as the product, so their relative position is
            // kept.
            o->shaft_x += nx - o->x;
            o->shaft_y += ny - o->y;
        }
        o->x = nx;
        o->y = ny;
        o->next = h.the_roof.openings;
        h.the_roof.openings = o;
        s.current_opening = o;
        s.current_wall = nullptr;
        place_roof_product(s, *o);
        // The clipboard takes over the copy as it was placed, so the next paste starts from its
        // adjusted values.
        clip_opening_ = std::make_unique<opening>(*o);
        pasted = true;
    } else if (clip_opening_ && (clip_opening_->kind & (facade_window | door)) && s.current_wall &&
               h.is_outer_wall(s.current_wall)) {
        wall& w = *s.current_wall;
        auto* o = new opening(*clip_opening_);
        // Stays 0, the wall's start, when the pointer is off the view or beyond the wall's ends.
        float offset = 0.0f;
        if (inside) {
            const bool along_x = horizontal(w);
            const float p = along_x ? px : py;
            const float start = along_x ? w.start_x : w.start_y;
            const float end = along_x ? w.end_x : w.end_y;
            // The opening's lower edge goes to the pointer. On a wall running backward from 10,
            // with the pointer at 7 and width 1, x is 10 - 7 - 1 = 2, which covers 7 to 8.
            if (end > start && p >= start && p <= end)
                offset = p - start;
            else if (end < start && p <= start && p >= end)
                offset = start - p - o->width;
        }
        // Keeps the copy within the wall: length 4, width 1 and offset 3.6 give 3. The inner max()
        // matters for an opening longer than the wall, as std::clamp needs an upper limit not
        // below the lower one.
        o->x = std::clamp(offset, 0.0f, std::max(0.0f, w.length() - o->width));
        w.add_opening(o);
        s.current_opening = o;
        fit_vertical_element(*o, w, s);
        clip_opening_ = std::make_unique<opening>(*o);
        pasted = true;
    } else if (clip_hole_ && s.current_wall && !clip_opening_) {
        wall_hole hole = *clip_hole_;
        hole.x = 1.0;
        s.current_hole = s.current_wall->add_hole(hole);
        clip_hole_ = std::make_unique<wall_hole>(*s.current_hole);
        pasted = true;
    }
    if (!pasted) return;
    opening_toolbox::forget_selection();
    if (toolbox_) toolbox_->fill_objects_list();
    s.mark_modified();
    update_view();
    update_help_text();
}

// Chooses the help text by the selection. The roof bit is tested first, so an opening with both
// roof and facade bits gets the roof text.
void opening_edit::update_help_text() {
    const scene& s = *owner();
    const opening* o = s.current_opening;
    QString text;
    if (o && (o->kind & roof_product)) {
        text = QObject::tr(
            "<h5>Adjust roof product</h5><ol><li>Adjust a roof product position by dragging it on the floor "
            "plan "
            "or by entering numerical values for its distance from the side and bottom walls and its height "
            "above the floor.</li><li>Change a roof product by selecting it from the list of objects in the "
            "model "
            "and clicking \"Edit selected\" or by double - clicking on the product in the floor plan "
            "window.</li><li>Remove a roof product by selecting it and pressing \"Delete\".</li><</ol>");
    } else if (o && (o->kind & (facade_window | door))) {
        text = QObject::tr(
            "<h5>Adjust facade product</h5><ol><li>Adjust a facade product position by dragging it on the "
            "floor "
            "plan or by entering numerical values for its distance from the side wall and its height above "
            "the "
            "floor.</li><li>Change a facade product by selecting it from the list of objects in the model "
            "and "
            "clicking \"Edit selected\" or by double - clicking on the product in the floor plan "
            "window.</li><li>Remove a facade product by selecting it and pressing \"Delete\".</li></ol>");
    } else if (!o && !s.current_hole) {
        text = QObject::tr(
            "<h5>Add a new opening</h5><ol><li>Select a category to view the relevant product "
            "library:<br>roof "
            "product or facade product.</li><li>For roof products, select the product type, size and lining "
            "properties.</li><li>For facade products, select the product type, and enter the dimensions and "
            "distance from the interior wall surface.</li><li>Add a duplicate of an existing opening by "
            "selecting "
            "it and typing \"Ctrl\" + \"C\" and then \"Ctrl\" + \"V\".</li></ol>");
    } else if (s.current_hole) {
        text = QObject::tr(
            "<h5>Edit inner wall opening</h5><ol><li>Adjust the opening position by dragging it on the floor "
            "plan "
            "view or by entering numerical values for its distance from the side wall and its height above "
            "the "
            "floor.</li><li>Adjust the opening size by entering dimensions.</li><li>Remove an inner wall "
            "opening "
            "by selecting it and pressing \"Delete\".</li>");
    } else {
        // An opening of none of these kinds leaves the text shown before.
        return;
    }
    owner()->set_information_text(text);
}
