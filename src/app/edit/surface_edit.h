#pragma once
// The surfaces mode: every element of the drawn house, or every material of an imported model,
// gets a library material, a hand-made one or (imported models) a BSDF file. The mode takes no
// plan input; everything happens in its tool box.

#include <QString>
#include <memory>

#include "base_edit.h"

class surface_toolbox;

class surface_edit : public base_edit {
public:
    explicit surface_edit(scene* owner);
    ~surface_edit() override;

    void activate() override;

    surface_toolbox* controller() const { return toolbox_.get(); }
    static QString help_text();

private:
    std::unique_ptr<surface_toolbox> toolbox_;
};
