// Operations of the session interface that this build does not offer yet: each reports itself
// and returns its failure value.

#include "rt_session.h"
#include "vorn/messages.h"

void rt_session_core::not_available(const char* slot) {
    vorn_critical("%s is not available in this build\n", slot);
}
