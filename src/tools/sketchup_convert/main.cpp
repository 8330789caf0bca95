// Obrant_geometry_sketchup marker input.skp output.obj
// Started by the program to import a SketchUp model: writes the OBJ file and its MTL file. Exit
// code 0 when both are written, 1 when the model cannot be read or a file cannot be written (one
// line on standard error says why), -1 without the program's marker (with a line saying how it is
// meant to be started).

#include <cstdio>
#include <cstring>
#include <string>

#include "converter_marker.h"
#include "sketchup_convert.h"

namespace {

// Whoever starts it by hand learns who does; the exit code stays the program's -1.
int usage() {
    std::fprintf(stderr,
                 "Obrant_geometry_sketchup converts a SketchUp model to OBJ for the program, which starts "
                 "it: use \"obrant -import <model.skp> <out.obj>\" or File > Import project.\n");
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    constexpr std::size_t marker_length = sizeof(converter_marker) - 1;
    if (std::strlen(argv[1]) != marker_length || std::memcmp(argv[1], converter_marker, marker_length) != 0)
        return usage();
    std::string failure;
    if (!sketchup_convert::convert_model(argv[2], argv[3], failure)) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    return 0;
}
