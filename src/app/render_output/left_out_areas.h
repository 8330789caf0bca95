#pragma once
// Where a plan picture holds no computed value: off the building's work plane (outside its walls,
// in its inner walls) and inside or under furniture and custom objects that rise above the plane.
// Every picture shows such areas with one look, a grey hatch that no colour map holds, drawn over
// the values it hides, and its legend names it ("not computed").

#include <QImage>
#include <QPainterPath>
#include <QTransform>
#include <vector>

#include "zone_image_generator.h"

class QBrush;
class QPainter;
class scene;

namespace render_output {

class LeftOutAreas {
public:
    static constexpr double kOpeningDepth = 0.6;  // metres: thicker than an outer wall
    // Nothing left out.
    LeftOutAreas() = default;
    // The areas of the project's building at the work plane's height: the drawn house's floor
    // without its inner walls (or the imported model's work-plane rectangle, cut to `area` when
    // one is given as left, right, bottom, top) is computed, furniture and custom objects over
    // the plane are not. An imported model's plane in the openings of its outer walls, outside the
    // glass, is outdoors: what the plane's edge reaches without crossing a solid, no farther than
    // kOpeningDepth in from the edge (an open side or doorway leaves the room beyond computed),
    // is left out in a whole-plan picture.
    static LeftOutAreas ofScene(scene& document, double planeHeight, const float* area = nullptr);

    bool empty() const {
        return plane_.isEmpty() && walls_.isEmpty() && covered_.isEmpty() && cut_.isEmpty() &&
               outdoors_.isEmpty();
    }

    // The hatch of the left-out areas, transparent elsewhere, for a picture of `width` x `height`
    // pixels whose plan points `planToImage` maps into pixel coordinates (a pixel spans one unit).
    // A whole-plan picture also hatches what lies off the plane; a zone's picture shows only its
    // zone, so only the objects count there. Null when nothing is hatched.
    QImage overlay(const QTransform& planToImage, int width, int height, bool wholePlan) const;

    // The plan-to-pixel mapping of a rendered plan picture over the plan rectangle (x0, x1, y0, y1)
    // at width x height (its top row shows y1), and that of a zone picture's view.
    static QTransform renderedPicture(double x0, double x1, double y0, double y1, int width, int height);
    static QTransform zonePicture(const ZoneImageView& view);

    // The look of what is not computed, in device pixels: light grey with dark grey stripes.
    static QBrush hatch();
    static QString legendText();

    // One overlay per zone's picture (null where nothing is left out); a framing by a plan
    // rectangle (the work plane's picture) shows the whole plan.
    template <typename T>
    std::vector<QImage> zoneOverlays(const std::vector<Zone<T>>& zones, int width, int height,
                                     const ZoneImageFraming& framing) const {
        std::vector<QImage> overlays;
        if (empty()) return overlays;
        overlays.reserve(zones.size());
        for (const Zone<T>& zone : zones)
            overlays.push_back(overlay(zonePicture(zonePictureView(zone, width, height, framing)), width,
                                       height, framing.kind == ZoneImageFraming::Area));
        return overlays;
    }

private:
    QPainterPath plane_;           // the computed work plane; empty when it is not known
    QPainterPath walls_;           // inner walls: left out, and drawn over by the plan's walls
    QPainterPath covered_;         // objects over the plane: always left out
    QPainterPath cut_;             // an imported model's solids where the plane cuts them (even-odd)
    QPainterPath outdoors_;        // its plane outside the glass of its openings (see ofScene)
    bool wallsDrawnOver_ = false;  // a drawn house's plan draws its walls over the pictures
};

// Whether any of the pictures' hatches holds something.
bool hasLeftOut(const std::vector<QImage>& hatches);
// The overlays of picture `index`: its hatch (when it has one) under the others.
std::vector<QImage> withLeftOut(const std::vector<QImage>& hatches, std::size_t index,
                                const std::vector<QImage>& others);

}  // namespace render_output
