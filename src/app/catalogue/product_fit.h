#pragma once
// Which product families a request offers and why a product does not fit the house.

#include <QString>

#include "catalogue_constraints.h"

namespace catalogue {
struct product;
struct product_family;

// True when the request's kinds offer the family: roof bits the roof families, facade bits the
// facade windows and doors alike (a window may become a door), furniture bits the furniture.
bool family_offered(const product_family& f, const catalogue_constraints& c);

// Empty when the product may be chosen; otherwise the reason, as shown to the user.
QString refusal(const product& p, const catalogue_constraints& c);

// The largest facade size (mm) that fits under the lowest wall top and along the longest wall.
int facade_max_width(const product& p, const catalogue_constraints& c);
int facade_max_height(const product& p, const catalogue_constraints& c);
// Height of a facade product's sill above the floor, mm: doors stand on the floor.
int facade_sill(const product& p);
}  // namespace catalogue
