#pragma once
// The project's weather file.
// Placeholder: path only, empty record; the stored path and the parsed EPW data come with the
// weather work.

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

class weather {
public:
    void reset() { path.clear(); }
    bool has_weather_file() const { return !path.empty(); }
    bool read(std::istream& in, std::int32_t version) {
        (void)version;
        reset();
        return true;
        (void)in;
    }
    bool write(std::ostream& out, std::int32_t version) const {
        (void)version;
        (void)out;
        return true;
    }

    std::string path;
};
