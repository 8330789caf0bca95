// The zone daylight-coefficient file reader.

#include "fuzz_support.h"
#include "serialize.h"
#include "zone_dcm_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        serialize::registerSerializers();
        return true;
    }();
    (void)registered;
    const QString path = fuzz::put(data, size, "input.zdc");
    DcmZoneList zones;
    readZoneDcmFile(path, zones);
    return 0;
}
