#include "custom_object.h"

#include "binary_stream.h"

bool custom_object::load(std::istream& in, std::int32_t) {
    const std::streamoff at = in.tellg();
    in.read(reinterpret_cast<char*>(this), sizeof(custom_object));
    return stream_ok(in) && check_stored_numbers(in, at, &x, sizeof(custom_object) / sizeof(float));
}

bool custom_object::write(std::ostream& out, std::int32_t) const {
    out.write(reinterpret_cast<const char*>(this), sizeof(custom_object));
    return stream_ok(out);
}
