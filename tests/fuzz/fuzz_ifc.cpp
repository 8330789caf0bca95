// The IFC converter's input: the file read, composed and drawn by the kit as ifcconvert does, and
// the OBJ and material texts made from what it drew.

#include <string>
#include <vector>

#include "convert_ifc.h"
#include "fuzz_support.h"
#include "ifc_output.h"

namespace {

class TextOutput : public ifc_convert::IfcOutput {
public:
    void write(const std::vector<ifc_convert::IfcEntityRecord>& records,
               const std::vector<ifc_sdk::SurfaceStyle>& styles) override {
        const std::string mtl = ifc_convert::mtl_text(records, styles);
        const std::string obj = ifc_convert::obj_text(records, styles, mtl.empty() ? std::string() : "m.mtl");
        size = obj.size() + mtl.size();
    }
    std::size_t size = 0;
};

}  // namespace

// Carve's triangulation loses its working list when it gives up inside a Boolean operation that
// fails; the converter ends with the file, and nothing on our side can keep Carve from trying.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:carve::triangulate::triangulate\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = fuzz::put(data, size, "input.ifc");
    TextOutput output;
    ifc_convert::convert_ifc(path.toStdString(), output);
    return 0;
}
