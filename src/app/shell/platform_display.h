#pragma once
// The X11 and OpenGL utility calls of the start-up, kept apart because their headers define
// macros that clash with Qt's.

// True when $DISPLAY names an X server that accepts a connection.
bool x_server_answers();
// Closes the connection x_server_answers keeps; call it once other connections are up.
void release_x_probe();
// Initialises the OpenGL utility layer with the command line; only with an X server.
void init_glut(int& argc, char** argv);
