#include "NsgValues.h"
