#pragma once
// The imported model lives with the OBJ reader in io/.
#include "io/imported_model.h"
