#pragma once

// Registers the edit modes with the scene, which creates them for every project document, and
// the grid-spacing dialog with the program's prompts. Call once at start-up, before the main
// window (and with it the scene) exists.
void install_edit_modes();
