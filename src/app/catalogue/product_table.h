#pragma once
// The built-in product table: product families with their products, sizes, colours and frame
// values, read once from the catalogue's resources.

#include <QByteArray>
#include <QString>
#include <vector>

#include "vuo_db_element.h"

namespace catalogue {

struct lining_choice {
    int value = 0;
    QString name;
};

struct product {
    VuoDBElement element;  // kind, name, grid, lower height, pitch range, model path, frame values
    QString description;
    std::vector<product_colour> colours;
    // Standard sizes (w, h in mm) of roof products; empty when the size is entered.
    std::vector<std::pair<int, int>> sizes;
    int min_width = 0, max_width = 0, min_height = 0, max_height = 0;  // entered sizes, mm
    int default_width = 0, default_height = 0;
    std::vector<lining_choice> linings;
    int max_shaft_length = 0;         // mm, light shafts
    bool glazed = true;               // false for a solid door leaf
    float dimensions[3] = {0, 0, 0};  // furniture: x, y, z in metres
};

struct product_family {
    QString name;
    QString folder;
    std::uint32_t kind = 0;
    bool furniture = false;
    std::vector<product> products;
};

// The table, read from ":/catalogue/products.json" on first use. A damaged table gives an empty
// list (with a message); a product that cannot be used is left out with a message.
const std::vector<product_family>& products();

// Reads a table. Families and products are refused as described for products(); models are looked
// up as resources. The messages go to the log and, joined, into *messages when given.
std::vector<product_family> read_products(const QByteArray& json, QString* messages = nullptr);

}  // namespace catalogue
