/*
 * Defines the edit-mode interface's virtual destructor out of line, in one place.
 */
#include "base_edit.h"

base_edit::~base_edit() = default;
