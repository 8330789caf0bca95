// The SketchUp converter on our SketchUp layer's JSON models: the model read, its faces collected
// and triangulated, and the OBJ and MTL files written.

#include "fuzz_support.h"
#include "sketchup_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString input = fuzz::put(data, size, "input.skp");
    const std::string in = QFile::encodeName(input).toStdString();
    std::string failure;
    (void)sketchup_convert::convert_model(in, in + ".obj", failure);
    return 0;
}
