#include "geometry_collector.h"

namespace ifc_convert {

void IfcGeometryCollector::beginEntity(const ifc_sdk::ObjectId& id) {
    stack_.push_back(id);
    first_.emplace(id, records_.size());
    records_.push_back(IfcEntityRecord{id, {}});
}

void IfcGeometryCollector::endEntity() {
    if (!stack_.empty()) stack_.pop_back();
}

void IfcGeometryCollector::addTriangle(const ifc_sdk::Point3d& p0, const ifc_sdk::Point3d& p1,
                                       const ifc_sdk::Point3d& p2, const ifc_sdk::Vector3d& normal) {
    if (stack_.empty()) return;
    const auto it = first_.find(stack_.back());
    if (it == first_.end()) return;
    IfcTriangle t;
    const ifc_sdk::Point3d* p[3] = {&p0, &p1, &p2};
    for (int i = 0; i < 3; ++i) {
        t.v[i][0] = static_cast<float>(p[i]->x);
        t.v[i][1] = static_cast<float>(p[i]->y);
        t.v[i][2] = static_cast<float>(p[i]->z);
    }
    t.n[0] = static_cast<float>(normal.x);
    t.n[1] = static_cast<float>(normal.y);
    t.n[2] = static_cast<float>(normal.z);
    records_[it->second].triangles.push_back(t);
}

void IfcGeometryCollector::clear() {
    stack_.clear();
    records_.clear();
    first_.clear();
}

void IfcGeometryCollector::removeEmptyRecords() {
    std::vector<IfcEntityRecord> kept;
    kept.reserve(records_.size());
    for (IfcEntityRecord& r : records_)
        if (!r.triangles.empty()) kept.push_back(std::move(r));
    records_ = std::move(kept);
    first_.clear();
    for (std::size_t i = 0; i < records_.size(); ++i) first_.emplace(records_[i].id, i);
}

}  // namespace ifc_convert
