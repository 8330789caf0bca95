#pragma once
// Where real-time sessions are made and released: by the program alone. Plug-ins never make one;
// they reach the session registered with their scene through vorn_get_rt_api.

#include "vorn/rt_api.h"

extern "C" {
// A new session in the created state, or null when memory is exhausted.
vornRT_api* vorn_rt_api_init();
// Ends the session (exit) and frees it; null is ignored.
void vorn_rt_api_exit(vornRT_api* session);
}
