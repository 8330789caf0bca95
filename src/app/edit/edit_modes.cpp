/*
 * Connects the edit modes and the grid-spacing dialog to the parts of the program that use them.
 * The scene gets a factory that turns a mode number from 1 to 9 into a new mode object, owned by
 * the caller and bound to the given scene.
 */
#include "edit_modes.h"

#include "camera_edit.h"
#include "dimensions_edit.h"
#include "floor_plan_edit.h"
#include "furniture_edit.h"
#include "grid_spacing_dialog.h"
#include "location_weather_edit.h"
#include "opening_edit.h"
#include "render_edit.h"
#include "roof_edit.h"
#include "scene.h"
#include "surface_edit.h"
#include "user_prompts.h"

void install_edit_modes() {
    scene::set_edit_mode_factory([](int number, scene* owner) -> std::unique_ptr<base_edit> {
        // These numbers are the contract with the scene: changing one here makes that number open
        // a different mode.
        switch (number) {
            case 1:
                return std::make_unique<floor_plan_edit>(owner);
            case 2:
                return std::make_unique<roof_edit>(owner);
            case 3:
                return std::make_unique<location_weather_edit>(owner);
            case 4:
                return std::make_unique<opening_edit>(owner);
            case 5:
                return std::make_unique<surface_edit>(owner);
            case 6:
                return std::make_unique<furniture_edit>(owner);
            case 7:
                return std::make_unique<camera_edit>(owner);
            case 8:
                return std::make_unique<render_edit>(owner);
            case 9:
                return std::make_unique<dimensions_edit>(owner);
            default:
                return nullptr;  // the scene's inert mode until the others exist
        }
    });

    qt_user_prompts::set_grid_spacing_dialog(&grid_spacing_dialog::ask);
}
