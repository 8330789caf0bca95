#pragma once
// One conversion of an IFC file into an OBJ file: the kit's whole life lies inside it.

#include <QString>
#include <string>
#include <vector>

#include "ifc_output.h"
#include "ifc_sdk/ifc_sdk.h"

namespace ifc_convert {

struct ConversionResult {
    int status = 0;  // 0 success, 1 failure
    QString message;
};

// Catches every failure into the result; the output is written only when all before it worked.
ConversionResult convert_ifc(const std::string& input, IfcOutput& output);

// The contexts to draw, from the members of the IfcGeometricRepresentationContext extent: every
// context of type "Model" and every sub-context identified as "Body", in visiting order.
std::vector<ifc_sdk::ObjectId> select_contexts(const ifc_sdk::File& file,
                                               const std::vector<ifc_sdk::ObjectId>& extent);

}  // namespace ifc_convert
