#pragma once
// Range and colour map of result images.
// Placeholder: range only, empty record; the map name and the stored record come with the
// settings work.

#include <cstdint>
#include <istream>
#include <ostream>

class false_color_settings {
public:
    void reset_illuminance() {
        minimum = 0.0;
        maximum = 500.0;
    }
    void reset_dovuvuda_factor() {
        minimum = 0.0;
        maximum = 8.0;
    }
    bool read(std::istream& in, std::int32_t version) {
        (void)version;
        return !in.fail();
    }
    bool write(std::ostream& out, std::int32_t version) const {
        (void)version;
        return !out.fail();
    }

    double minimum = 0.0;
    double maximum = 500.0;
};
