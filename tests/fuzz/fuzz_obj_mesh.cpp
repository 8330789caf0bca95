// The OBJ reader; the MTL file beside it ("m.mtl") is the second half of the input when the input
// holds the separator line "#mtl".

#include <string_view>

#include "fuzz_support.h"
#include "io/obj_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = text.find("\n#mtl\n");
    if (cut != std::string_view::npos) {
        fuzz::put(data + cut + 6, size - cut - 6, "m.mtl");
        size = cut + 1;
    }
    const QString path = fuzz::put(data, size, "input.obj");
    obj_mesh mesh;
    mesh.read(path, true);
    return 0;
}
