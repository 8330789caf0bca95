#pragma once
// The imported model lives with the OBJ reader in io/.
#include "model/io/imported_model.h"
