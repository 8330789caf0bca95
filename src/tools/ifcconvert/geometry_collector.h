#pragma once
// The triangles of a drawing pass, one record per drawn IFC entity.

#include <deque>
#include <unordered_map>
#include <vector>

#include "ifc_sdk/ifc_sdk.h"

namespace ifc_convert {

// Three corners in the order delivered and the normal, as floats.
struct IfcTriangle {
    float v[3][3];
    float n[3];
};

struct IfcEntityRecord {
    ifc_sdk::ObjectId id;
    std::vector<IfcTriangle> triangles;
};

class IfcGeometryCollector {
public:
    // Opens a record for the entity now being drawn; entities nest.
    void beginEntity(const ifc_sdk::ObjectId& id);
    void endEntity();
    // Adds the triangle to the first record of the entity being drawn; dropped when no entity
    // is open.
    void addTriangle(const ifc_sdk::Point3d& p0, const ifc_sdk::Point3d& p1, const ifc_sdk::Point3d& p2,
                     const ifc_sdk::Vector3d& normal);
    void clear();
    void removeEmptyRecords();
    const std::vector<IfcEntityRecord>& records() const { return records_; }

private:
    std::deque<ifc_sdk::ObjectId> stack_;
    std::vector<IfcEntityRecord> records_;
    // The first record of every id: the same answer as a search from the start of the list.
    std::unordered_map<ifc_sdk::ObjectId, std::size_t, ifc_sdk::ObjectIdHash> first_;
};

}  // namespace ifc_convert
