#pragma once
// The OBJ file of a conversion: one group per entity record, labelled "<Name or type>:<GlobalId>".

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "geometry_collector.h"

namespace ifc_convert {

// The OBJ file could not be written; nothing of it is left behind.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IfcOutput {
public:
    virtual ~IfcOutput() = default;
    virtual void write(const std::vector<IfcEntityRecord>& records) = 0;
};

class IfcObjOutput : public IfcOutput {
public:
    explicit IfcObjOutput(std::string path) : path_(std::move(path)) {}
    // Raises OutputError when the file cannot be written whole.
    void write(const std::vector<IfcEntityRecord>& records) override;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Texts of an entity through the kit; an id that opens to nothing gives "" (the GlobalId: the
// unset marker, one byte 0xFF).
std::string entityGlobalId(const ifc_sdk::ObjectId& id);
std::string entityName(const ifc_sdk::ObjectId& id);
std::string entityTypeName(const ifc_sdk::ObjectId& id);
std::string entityLabel(const ifc_sdk::ObjectId& id);

// The OBJ text for the records, handed out in chunks.
void write_obj(const std::vector<IfcEntityRecord>& records, const std::function<void(std::string_view)>& out);
// The whole OBJ text, as the file holds it.
std::string obj_text(const std::vector<IfcEntityRecord>& records);
// A coordinate as the file writes it: fixed, ten decimals.
std::string obj_number(float value);

}  // namespace ifc_convert
