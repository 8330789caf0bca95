#pragma once
// The OBJ file of a conversion, in metres: one group per entity record and material, labelled
// "<Name or type>:<GlobalId>", and beside it a material file with the colours of the items'
// surface styles and the transmittance of glazing.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "design_reflectance.h"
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
    virtual void write(const std::vector<IfcEntityRecord>& records,
                       const std::vector<ifc_sdk::SurfaceStyle>& styles) = 0;
};

class IfcObjOutput : public IfcOutput {
public:
    explicit IfcObjOutput(std::string path) : path_(std::move(path)) {}
    // Writes the material file (when a material has values to give) and then the OBJ file; raises
    // OutputError when either cannot be written whole, and then leaves neither behind.
    void write(const std::vector<IfcEntityRecord>& records,
               const std::vector<ifc_sdk::SurfaceStyle>& styles) override;
    const std::string& path() const { return path_; }
    // The material file beside an OBJ file (beside the file a link to one names): its name with
    // ".mtl" for the last suffix, blanks and control characters as underscores.
    static std::string materialPath(const std::string& obj_path);

private:
    std::string path_;
};

// Texts of an entity through the kit; an id that opens to nothing gives "" (the GlobalId: the
// unset marker, one byte 0xFF).
std::string entityGlobalId(const ifc_sdk::ObjectId& id);
std::string entityName(const ifc_sdk::ObjectId& id);
std::string entityTypeName(const ifc_sdk::ObjectId& id);
std::string entityLabel(const ifc_sdk::ObjectId& id);

// How the triangles of one style of a product render.
struct ObjMaterial {
    std::string name;
    bool glazing = false;
    bool has_colour = false;
    double colour[3] = {0.8, 0.8, 0.8};  // what a viewer paints
    double transmittance = -1;           // glazing: 0.05..0.95; -1: the program's default glass
    // Opaque: the diffuse reflectance, stated by the style or else the design value of its kind.
    bool stated = false;
    double reflectance[3] = {0.5, 0.5, 0.5};
    SurfaceKind kind = SurfaceKind::wall;
};

// Opaque surfaces of a conversion: how many there are, and how many take design reflectances.
struct ReflectanceSummary {
    std::size_t surfaces = 0;
    std::size_t design = 0;
};
ReflectanceSummary reflectance_summary(const std::vector<IfcEntityRecord>& records,
                                       const std::vector<ifc_sdk::SurfaceStyle>& styles);
// Glazing is what windows, doors, plates and curtain walls hold behind a transparent surface
// style or in a material named as glass.
ObjMaterial material_for(const ifc_sdk::ObjectId& product, const ifc_sdk::SurfaceStyle& style);

// The unit line the import looks for.
inline constexpr std::string_view obj_unit_line = "## Units: metres";

// The OBJ text for the records, handed out in chunks; materials that have values to give go to
// the material file named (none when the name is empty or no material needs it).
void write_obj(const std::vector<IfcEntityRecord>& records, const std::vector<ifc_sdk::SurfaceStyle>& styles,
               const std::string& material_file, const std::function<void(std::string_view)>& out);
// The material file's text; empty when no material needs one.
std::string mtl_text(const std::vector<IfcEntityRecord>& records,
                     const std::vector<ifc_sdk::SurfaceStyle>& styles);
// The whole OBJ text, as the file holds it.
std::string obj_text(const std::vector<IfcEntityRecord>& records,
                     const std::vector<ifc_sdk::SurfaceStyle>& styles = {},
                     const std::string& material_file = {});
// A coordinate as the file writes it: fixed, ten decimals.
std::string obj_number(double value);

}  // namespace ifc_convert
