#pragma once
// Zone and workplane samples: the rooms of the drawn house, the zone-tagged materials of an
// imported model and the workplane become regular grids of sample points, appended to the
// evaluation points of a task, with the outlines and grids that tie the points back to zones.

#include <QObject>
#include <functional>
#include <stdexcept>
#include <vector>

#include "evaluation_points.h"

class scene;
class imported_model;

namespace sensor_point_evaluation::zone_sample_gen {

// Carries the translation context of the zone names.
class ZoneSampleGenTranslationContext : public QObject {
    Q_OBJECT
};

using Progress = std::function<void(double)>;

// The most samples one zone's grid may hold: some 2 GB for the points alone, before the
// evaluation's own share. A larger zone (a site many kilometres across at a spacing of 0.1 m)
// is refused: it ran out of memory or got the program killed.
constexpr double largestZoneSamples = 5.0e7;

// Thrown before anything is reserved for a zone whose grid would hold more samples than
// largestZoneSamples; what() is the message for the user.
class ZoneTooLarge : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The plan rectangle the workplane is limited to.
struct WorkplaneArea {
    float left = -0.5f;
    float right = 0.5f;
    float top = 0.5f;
    float bottom = -0.5f;
};

// The least distance of a drawn house's samples from any wall face, in metres: samples of the
// grid that fall in a wall or closer to its face are evaluated this far from the face, on the
// room's side (their place in the grid stays).
constexpr double wallClearance = 0.05;

// (fine, coarse) grid spacing in metres: render quality 10 gives the fine one, 0 the coarse one.
struct Spacing {
    double fine = 0.1;
    double coarse = 0.3;
};

// The rooms of the house as zones "Zone 1", "Zone 2", ... at the given height, islands subtracted.
std::vector<ZoneOutline> houseZoneOutlines(const scene& document, double height);
// The house's floor without its inner walls, cut to the area when one is given; none without floor.
std::vector<ZoneOutline> houseWorkplaneOutline(const scene& document, const WorkplaneArea* area,
                                               double height);
// The rectangle of the imported model's section at the height, or the area when one is given.
ZoneOutline importWorkplaneOutline(const imported_model& model, const WorkplaneArea* area, double height);
// One zone per zone-tagged material with triangles, sampled at the top of its geometry.
std::vector<ZoneOutline> importZoneOutlines(const imported_model& model);

// Appends the samples of one outline and returns its grid. Samples inside a triangle (in plan)
// are inside; those within one grid step of a triangle are border samples.
GridDescriptor sampleZone(EvaluationPoints& points, const ZoneOutline& outline, Spacing spacing,
                          double quality, const Progress& progress);
SampleSet sampleZones(EvaluationPoints& points, std::vector<ZoneOutline> outlines, Spacing spacing,
                      double quality, const Progress& progress);

SampleSet zonesFromHouse(EvaluationPoints& points, const scene& document, double workplaneHeight,
                         double quality, const Progress& progress);
SampleSet zonesFromImport(EvaluationPoints& points, const imported_model& model, double quality,
                          const Progress& progress);
// Rebuilds the house's floor triangles before it reads them.
SampleSet workplaneFromHouse(EvaluationPoints& points, scene& document, double workplaneHeight,
                             const WorkplaneArea* area, double quality, const Progress& progress);
SampleSet workplaneFromImport(EvaluationPoints& points, const imported_model& model, double workplaneHeight,
                              const WorkplaneArea* area, double quality, const Progress& progress);

}  // namespace sensor_point_evaluation::zone_sample_gen
