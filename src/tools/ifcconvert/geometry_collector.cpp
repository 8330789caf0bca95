/*
 * Gathers triangles into records by entity while a drawing pass calls in. beginEntity opens a
 * record, the setters fix the style and flags for what follows, and addTriangle stamps these onto
 * each triangle it stores. Triangles refer to styles by index, so the style list only grows until
 * clear.
 */
#include "geometry_collector.h"

namespace ifc_convert {

namespace {

// One material's style serves the glass of one product and a product of glass and steel alike:
// what the item is taken to be made of tells them apart.
bool same_style(const ifc_sdk::SurfaceStyle& a, const ifc_sdk::SurfaceStyle& b) {
    return a.present == b.present && a.id == b.id && a.name == b.name && a.has_colour == b.has_colour &&
           a.colour[0] == b.colour[0] && a.colour[1] == b.colour[1] && a.colour[2] == b.colour[2] &&
           a.transparency == b.transparency && a.pane == b.pane && a.material == b.material;
}

}  // namespace

IfcGeometryCollector::IfcGeometryCollector() {
    clear();
}

void IfcGeometryCollector::beginEntity(const ifc_sdk::ObjectId& id) {
    stack_.push_back(id);
    style_ = 0;
    open_ = false;
    cut_ = false;
    // emplace keeps an earlier entry, so an entity drawn twice collects its triangles in its first
    // record and the second stays empty.
    first_.emplace(id, records_.size());
    records_.push_back(IfcEntityRecord{id, {}});
}

void IfcGeometryCollector::endEntity() {
    // Only the id returns to the outer entity; the style and flags stay as last set.
    if (!stack_.empty()) stack_.pop_back();
}

void IfcGeometryCollector::setStyle(const ifc_sdk::SurfaceStyle& style) {
    for (std::size_t i = 0; i < styles_.size(); ++i)
        if (same_style(styles_[i], style)) {
            style_ = static_cast<std::uint32_t>(i);
            return;
        }
    style_ = static_cast<std::uint32_t>(styles_.size());
    styles_.push_back(style);
}

void IfcGeometryCollector::addTriangle(const ifc_sdk::Point3d& p0, const ifc_sdk::Point3d& p1,
                                       const ifc_sdk::Point3d& p2, const ifc_sdk::Vector3d& normal) {
    if (stack_.empty()) return;
    const auto it = first_.find(stack_.back());
    if (it == first_.end()) return;
    IfcTriangle t;
    const ifc_sdk::Point3d* p[3] = {&p0, &p1, &p2};
    for (int i = 0; i < 3; ++i) {
        t.v[i][0] = p[i]->x;
        t.v[i][1] = p[i]->y;
        t.v[i][2] = p[i]->z;
    }
    t.n[0] = normal.x;
    t.n[1] = normal.y;
    t.n[2] = normal.z;
    t.style = style_;
    t.open = open_;
    t.cut = cut_;
    records_[it->second].triangles.push_back(t);
}

void IfcGeometryCollector::clear() {
    stack_.clear();
    records_.clear();
    first_.clear();
    // Index 0 must exist before any setStyle call, because beginEntity falls back to it.
    styles_.assign(1, ifc_sdk::SurfaceStyle{});
    style_ = 0;
    open_ = false;
    cut_ = false;
    notes_.clear();
}

void IfcGeometryCollector::removeEmptyRecords() {
    std::vector<IfcEntityRecord> kept;
    kept.reserve(records_.size());
    for (IfcEntityRecord& r : records_)
        if (!r.triangles.empty()) kept.push_back(std::move(r));
    records_ = std::move(kept);
    // Dropping records shifts the positions: with an empty record before it, a record at 1 moves
    // to 0, so the index is rebuilt.
    first_.clear();
    for (std::size_t i = 0; i < records_.size(); ++i) first_.emplace(records_[i].id, i);
}

}  // namespace ifc_convert
