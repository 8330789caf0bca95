#pragma once
// Material roles of the parts of a product model, found from the part's material name.

#include <string>

enum class product_role { glass, frame, lining, flashing, handle, metal };

inline product_role role_of_material(const std::string& name) {
    if (name.find("glass") != std::string::npos) return product_role::glass;
    if (name.find("win_frame") != std::string::npos) return product_role::frame;
    if (name.find("win_flashing") != std::string::npos) return product_role::flashing;
    if (name.find("win_handle") != std::string::npos) return product_role::handle;
    if (name.find("win_metal") != std::string::npos) return product_role::metal;
    return product_role::lining;
}
