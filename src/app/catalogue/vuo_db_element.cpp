/*
 * Derives the model path and the opening size from the chosen generation and size.
 */
#include "vuo_db_element.h"

#include <QResource>

QString VuoDBElement::model_file() const {
    if (generation == 1 && model_path.endsWith(QLatin1String(".obj"))) {
        QString variant = model_path;
        // ":/a/b.obj" becomes ":/a/b_V22.obj"; without that resource the plain path is used.
        variant.replace(variant.size() - 4, 4, QStringLiteral("_V22.obj"));
        if (QResource(variant).isValid()) return variant;
    }
    return model_path;
}

// A width of 780 with an inset of 20 gives 760, or 800 with_inset.
int VuoDBElement::opening_width(bool with_inset) const {
    return with_inset ? selected_width + width_inset() : selected_width - width_inset();
}

int VuoDBElement::opening_height(bool with_inset) const {
    return with_inset ? selected_height + height_inset() : selected_height - height_inset();
}
