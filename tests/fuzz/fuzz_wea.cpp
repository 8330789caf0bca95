// The WEA reader of gendaymtx.

#include <sstream>
#include <string>

#include "wea_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    gendaymtx::WeaFile wea;
    std::string error;
    gendaymtx::read_wea(in, wea, error);
    return 0;
}
