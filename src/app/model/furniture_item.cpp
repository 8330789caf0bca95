/*
 * Reads and writes one placed piece as a flat binary record. The fields carry no tags or lengths
 * here, so load and save must name them in the same order, with the model last.
 */
#include "furniture_item.h"

#include "binary_stream.h"
#include "product_model.h"

furniture_item::furniture_item() = default;
furniture_item::~furniture_item() = default;
furniture_item::furniture_item(const furniture_item&) = default;
furniture_item& furniture_item::operator=(const furniture_item&) = default;

bool furniture_item::load(std::istream& in, std::int32_t version) {
    read_value(in, x);
    read_value(in, y);
    read_value(in, z);
    read_value(in, rotation);
    // Records up to version 18 go straight from rotation to model; the colour members then keep
    // the values they had.
    if (version > 18) {
        read_utf8_to_nul(in, colour_name);
        read_value(in, r);
        read_value(in, g);
        read_value(in, b);
    }
    if (!stream_ok(in)) return false;
    // A new object, not a read into the old one, which copies of this piece may still share.
    model = std::make_shared<product_model>();
    return model->read(in, version) && stream_ok(in);
}

bool furniture_item::save(std::ostream& out) const {
    write_value(out, x);
    write_value(out, y);
    write_value(out, z);
    write_value(out, rotation);
    write_utf8_to_nul(out, colour_name);
    write_value(out, r);
    write_value(out, g);
    write_value(out, b);
    if (model) {
        model->write(out);
    } else {
        // A piece is always given a model; an empty one keeps the record readable.
        product_model().write(out);
    }
    return stream_ok(out);
}
