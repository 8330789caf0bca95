#pragma once
// Site and time of the scene.
// Placeholder: no fields and an empty record yet; the full record comes with the settings work.

#include <cstdint>
#include <istream>
#include <ostream>

class location_settings {
public:
    void reset() {}
    bool read(std::istream& in, std::int32_t version) {
        (void)version;
        return !in.fail();
    }
    bool write(std::ostream& out, std::int32_t version) const {
        (void)version;
        return !out.fail();
    }
};
