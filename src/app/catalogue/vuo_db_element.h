#pragma once
// One product of the catalogue as the product dialog hands it to an edit mode: its family, name,
// grid of units, sizes, frame values and the colour the user chose.

#include <QString>
#include <cstdint>

struct product_colour {
    QString name;
    int r = 255, g = 255, b = 255;
};

class VuoDBElement {
public:
    // Frame values in millimetres for one catalogue generation.
    struct frame_values {
        int width_inset = 0;
        int height_inset = 0;
        int glass_width_reduction = 0;
        int glass_height_reduction = 0;
    };

    // The model resource; for generation 1 its "_V22.obj" variant when that resource exists.
    QString model_file() const;
    // Selected size in mm, minus (false) or plus (true) the element's inset.
    int opening_width(bool with_inset) const;
    int opening_height(bool with_inset) const;
    int width_inset() const { return frame().width_inset; }
    int height_inset() const { return frame().height_inset; }
    int glass_width_reduction() const { return frame().glass_width_reduction; }
    int glass_height_reduction() const { return frame().glass_height_reduction; }

    std::uint32_t kind = 0;
    QString name;
    int columns = 1;
    int rows = 1;
    int lower_height = 0;  // mm
    int min_pitch = 0;     // degrees
    int max_pitch = 90;
    int interior_distance = 0;  // mm, facade products
    int lining_value = 0;       // roof products
    QString model_path;
    int selected_width = 0;   // mm
    int selected_height = 0;  // mm
    product_colour colour;
    int generation = 0;      // catalogue generation the element was chosen for
    frame_values frames[2];  // per generation (0 and 1)

private:
    const frame_values& frame() const { return frames[generation == 1 ? 1 : 0]; }
};
