#pragma once
// The render step's edit mode: it ignores the plan canvas and only builds the render tool box and
// shows the help for the chosen kind of output.

#include <QString>
#include <memory>

#include "base_edit.h"
#include "render_toolbox.h"

class render_edit : public base_edit, public render_mode {
public:
    explicit render_edit(scene* owner);
    ~render_edit() override;

    // Builds a fresh tool box from the stored settings.
    void activate() override;

    // The help text of a simulation kind (rich text), and showing the current kind's.
    static QString help_text(int simulation_kind);
    void show_help() override;
    // After the preferences were accepted: the sky list follows changed sky types.
    void refresh_toolbox();
    // The project changed under the tool box (a sensor-point file loaded or cleared): the
    // offered results follow at once.
    void update_toolbox() override;

    render_toolbox* controller() const { return toolbox_.get(); }

private:
    std::unique_ptr<render_toolbox> toolbox_;
};
