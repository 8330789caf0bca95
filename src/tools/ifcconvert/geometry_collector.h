#pragma once
// The triangles of a drawing pass, one record per drawn IFC entity, each triangle with the
// surface style of the item it came from; and the kit's notes on what it could not draw.

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "ifc_sdk/ifc_sdk.h"

namespace ifc_convert {

// Three corners in the order delivered, the normal, and the index of the item's style in the
// collector's style list. Coordinates stay in double precision: a model at surveyed coordinates
// needs every digit.
struct IfcTriangle {
    double v[3][3];
    double n[3];
    std::uint32_t style = 0;
    bool open = false;  // of an open surface (a sheet), not of a solid
    bool cut = false;   // made by an opening (its reveal), not drawn as the element's face
};

struct IfcEntityRecord {
    ifc_sdk::ObjectId id;
    std::vector<IfcTriangle> triangles;
};

class IfcGeometryCollector {
public:
    IfcGeometryCollector();
    // Opens a record for the entity now being drawn; entities nest.
    void beginEntity(const ifc_sdk::ObjectId& id);
    void endEntity();
    // The style of the triangles that follow.
    void setStyle(const ifc_sdk::SurfaceStyle& style);
    // Whether the triangles that follow are of an open surface.
    void setOpen(bool open) { open_ = open; }
    // Whether the triangles that follow are faces an opening made in the element.
    void setCut(bool cut) { cut_ = cut; }
    // Adds the triangle to the first record of the entity being drawn; dropped when no entity
    // is open.
    void addTriangle(const ifc_sdk::Point3d& p0, const ifc_sdk::Point3d& p1, const ifc_sdk::Point3d& p2,
                     const ifc_sdk::Vector3d& normal);
    void addNote(const ifc_sdk::DrawNote& note) { notes_.push_back(note); }
    void clear();
    void removeEmptyRecords();
    const std::vector<IfcEntityRecord>& records() const { return records_; }
    // Style 0 is "no style".
    const std::vector<ifc_sdk::SurfaceStyle>& styles() const { return styles_; }
    const std::vector<ifc_sdk::DrawNote>& notes() const { return notes_; }

private:
    std::deque<ifc_sdk::ObjectId> stack_;
    std::vector<IfcEntityRecord> records_;
    // The first record of every id: the same answer as a search from the start of the list.
    std::unordered_map<ifc_sdk::ObjectId, std::size_t, ifc_sdk::ObjectIdHash> first_;
    std::vector<ifc_sdk::SurfaceStyle> styles_;
    std::uint32_t style_ = 0;
    bool open_ = false;
    bool cut_ = false;
    std::vector<ifc_sdk::DrawNote> notes_;
};

}  // namespace ifc_convert
