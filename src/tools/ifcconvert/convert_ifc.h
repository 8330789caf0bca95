#pragma once
// One conversion of an IFC file into an OBJ file: the kit's whole life lies inside it.

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "ifc_output.h"
#include "ifc_sdk/ifc_sdk.h"

namespace ifc_convert {

struct ConversionResult {
    int status = 0;  // 0 success, 1 failure
    QString message;
    // What the user should know of a conversion that went through: openings that could not be
    // cut, items left out, products without geometry, damaged lines of the file.
    QStringList warnings;
};

// Catches every failure into the result; the output is written only when all before it worked.
ConversionResult convert_ifc(const std::string& input, IfcOutput& output);

// The contexts to draw, from the members of the IfcGeometricRepresentationContext extent: every
// context of type "Model" and every sub-context identified as "Body", in visiting order. A file
// without a "Model" context (older exports use "Design" and others) gets every
// three-dimensional context and its Body sub-contexts instead, so that no body is lost.
std::vector<ifc_sdk::ObjectId> select_contexts(const ifc_sdk::File& file,
                                               const std::vector<ifc_sdk::ObjectId>& extent);

// The user's text for the opaque surfaces that take design reflectances; empty when none does.
QString design_value_text(const ReflectanceSummary& summary);

// The user's texts for the kit's notes of one drawing pass, at most `limit` lines.
QStringList note_texts(const std::vector<ifc_sdk::DrawNote>& notes, std::size_t limit = 20);

}  // namespace ifc_convert
