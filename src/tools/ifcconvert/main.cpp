// ifcconvert: turns an IFC model into an OBJ file for the main program. Its arguments are Base64
// items of numbered values (11 the IFC file, 12 the OBJ file); its answer is the exit code, with
// the reason of a failure and the warnings of a conversion on standard error, one per line.

#include <cstdio>

#include "convert_ifc.h"
#include "import_args.h"

int main(int argc, char** argv) {
    const ifc_convert::ImportArgs args(argc, argv);
    // Without both paths there is nothing to read or nowhere to write: the run ends before the
    // kit starts, and no file named "-" appears. Whoever started it by hand learns who does.
    if (!args.hasKey(11) || !args.hasKey(12)) {
        std::fprintf(stderr,
                     "ifcconvert converts an IFC model to OBJ for the program, which starts it: use "
                     "\"obrant -import <model.ifc> <out.obj>\" or File > Import project.\n");
        return 1;
    }
    const std::string input = args.getString(11, "-");
    const std::string output_path = args.getString(12, "-");
    ifc_convert::IfcObjOutput output(output_path);
    const ifc_convert::ConversionResult result = ifc_convert::convert_ifc(input, output);
    for (const QString& w : result.warnings) std::fprintf(stderr, "Warning: %s\n", w.toUtf8().constData());
    if (result.status != 0) std::fprintf(stderr, "%s\n", result.message.toUtf8().constData());
    return result.status == 0 ? 0 : 1;
}
