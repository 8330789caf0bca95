#pragma once
// Rendering a scene in a separate process of the running program.

#include <string>

namespace rt_external {

// Starts the program (by default the running executable) with the arguments "-render", "-remove",
// ("-nowait" when wait is set,) and the scene path, each as one argument. With wait, returns once
// the process has ended (without a time limit); otherwise at once. True when the process started.
bool external_render_start(const char* scene_path, bool wait, const std::string& program = std::string());

}  // namespace rt_external
