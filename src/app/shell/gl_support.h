#pragma once

// True when an OpenGL context can be created and made current on this platform. The GL views
// are made only then: without a display (the offscreen platform without X) Qt has no OpenGL,
// and a GL widget there crashes as soon as it paints. The answer is worked out once.
bool opengl_available();
