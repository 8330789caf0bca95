// The runtime of the shared object: started when the library is loaded and stopped when it is
// unloaded, so that a host using only the socket class has reports, locks and tracked memory.
#include "link_runtime.h"

namespace {
struct RuntimeLifetime {
    RuntimeLifetime() { vorn_runtime_init(); }
    ~RuntimeLifetime() { vorn_runtime_exit(); }
};
const RuntimeLifetime g_lifetime;
}  // namespace
