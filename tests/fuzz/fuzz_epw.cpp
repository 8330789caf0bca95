// The EPW weather reader, and the WEA file written from what it accepts.

#include "epw_reader.h"
#include "fuzz_support.h"
#include "sky_matrix.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = fuzz::put(data, size, "input.epw");
    const epw_read_result r = read_epw_file(path);
    if (r.status != 2) sky_matrix::writeWeaFile(path + QStringLiteral(".wea"), r.weather);
    return 0;
}
