#pragma once
// A placed piece of furniture from the catalogue, held by the house's furniture list. Copies of a
// piece share its product model.

#include <QString>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>

class product_model;

class furniture_item {
public:
    furniture_item();
    ~furniture_item();
    furniture_item(const furniture_item&);
    furniture_item& operator=(const furniture_item&);

    // The project record: position, rotation, colour name and colour (from version 19), then the
    // product model, which always replaces the piece's model. True while the stream is good.
    bool load(std::istream& in, std::int32_t version);
    bool save(std::ostream& out) const;

    std::shared_ptr<product_model> model;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float rotation = 0.0f;  // degrees, counter-clockwise
    QString colour_name;
    std::int32_t r = 0, g = 0, b = 0;  // 0..255
};
