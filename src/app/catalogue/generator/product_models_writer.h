#pragma once
// Writes the built-in product table and the product models (OBJ and MTL, each with its "_V22"
// variant) of the catalogue into a folder that mirrors the resource tree.

#include <QString>

namespace catalogue {
// Writes "catalogue/products.json", "catalogue/<family>/<code>[_V22].obj|.mtl" and
// "furniture/<group>/<name>[_V22].obj|.mtl" under the folder. False (with a message) when a file
// cannot be written.
bool write_product_models(const QString& folder, QString* error);
}  // namespace catalogue
