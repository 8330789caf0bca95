// The project file reader, and the model mesh of every project it accepts.

#include "fuzz_support.h"
#include "model/mesh/model_mesh.h"
#include "model/project_file.h"
#include "model/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = fuzz::put(data, size, "input.vuo");
    scene s;
    if (project_file::read(path, &s)) {
        model_mesh mesh;
        mesh.build(s.building);
    }
    return 0;
}
