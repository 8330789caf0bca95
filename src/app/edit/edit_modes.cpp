#include "edit_modes.h"

#include "floor_plan_edit.h"
#include "grid_spacing_dialog.h"
#include "model/scene.h"
#include "user_prompts.h"

void install_edit_modes() {
    scene::set_edit_mode_factory([](int number, scene* owner) -> std::unique_ptr<base_edit> {
        switch (number) {
            case 1:
                return std::make_unique<floor_plan_edit>(owner);
            default:
                return nullptr;  // the scene's inert mode until the others exist
        }
    });
    qt_user_prompts::set_grid_spacing_dialog(&grid_spacing_dialog::ask);
}
