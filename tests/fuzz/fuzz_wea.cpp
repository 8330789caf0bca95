// The WEA reader of gendaymtx, and the sky of every record it reads: each column is made of
// numbers, none of them negative, and the unusable records are dark.

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "sky_column.h"
#include "wea_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    gendaymtx::WeaFile wea;
    std::string error;
    if (!gendaymtx::read_wea(in, wea, error)) return 0;
    const gendaymtx::Site site{wea.latitude, wea.longitude, wea.time_zone};
    gendaymtx::SkyOptions options;
    options.rotation = static_cast<double>(wea.records.size() % 720) - 360.0;
    gendaymtx::SkyColumn column;
    for (const gendaymtx::WeaRecord& record : wea.records) {
        options.visible = record.line % 2 == 0;
        const gendaymtx::SkyState state = gendaymtx::compute_sky_column(site, record, options, column);
        if (!record.usable && !state.dark) std::abort();
        for (float v : column)
            if (!std::isfinite(v) || v < 0.0f) std::abort();
    }
    return 0;
}
