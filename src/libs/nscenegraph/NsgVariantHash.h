#pragma once
// Stable 64-bit hash of the value a holder carries, by its type: the same value hashes alike in
// every process (strings through qHash with seed 0).

#include <cstdint>

#include "NsgGlobal.h"

namespace nsg {

class Variant;

// 0 for a null pointer.
NSG_EXPORT uint64_t hash_variant(const Variant* v);

}  // namespace nsg
