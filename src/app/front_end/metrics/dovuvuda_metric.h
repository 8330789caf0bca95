#pragma once
// The result metrics that renderings, sensor-point evaluations, zone managers, legends and reports
// share: what a set of values measures, its name, symbol, unit, file identifier and parameter
// text, and for the climate-based metrics the test that decides whether one hourly value counts.

#include <QMetaType>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <variant>

namespace dovuvuda_metric {

// Translation context of the metric names; has no members of its own.
class MetricNameTranslationContext : public QObject {
    Q_OBJECT
};

struct DovuvudaAutonomy {
    double target = 0.0;  // lux

    DovuvudaAutonomy() = default;
    explicit DovuvudaAutonomy(double target_) : target(target_) {}
    bool operator==(const DovuvudaAutonomy&) const = default;
};

// Useful daylight illuminance: one of the four bins between the boundaries.
struct UsefulDovuvudaIlluminance {
    enum Map : std::int32_t {
        insufficient = 0,
        supplementary = 1,
        autonomous = 2,
        exceeded = 3,
        undefined = 4,
    };

    double lower = 0.0;  // lux
    double upper = 0.0;  // lux
    Map map = undefined;

    UsefulDovuvudaIlluminance() = default;
    // insufficient takes its upper bound, exceeded its lower bound; the others take both.
    UsefulDovuvudaIlluminance(Map map_, double bound);
    UsefulDovuvudaIlluminance(Map map_, double lower_, double upper_);

    UsefulDovuvudaIlluminance(const UsefulDovuvudaIlluminance&) = default;
    UsefulDovuvudaIlluminance& operator=(const UsefulDovuvudaIlluminance&) = default;
    // A moved-from value is left undefined rather than keeping stale bounds.
    UsefulDovuvudaIlluminance(UsefulDovuvudaIlluminance&& other) noexcept;
    UsefulDovuvudaIlluminance& operator=(UsefulDovuvudaIlluminance&& other) noexcept;
    bool operator==(const UsefulDovuvudaIlluminance&) const = default;
};

using UdiMap = UsefulDovuvudaIlluminance::Map;

struct AnnualHourlyIlluminance {
    bool operator==(const AnnualHourlyIlluminance&) const = default;
};
struct TotalAnnualIlluminance {
    bool operator==(const TotalAnnualIlluminance&) const = default;
};
struct Undefined {
    bool operator==(const Undefined&) const = default;
};
struct Luminance {
    bool operator==(const Luminance&) const = default;
};
struct Illuminance {
    bool operator==(const Illuminance&) const = default;
};
struct DovuvudaFactor {
    bool operator==(const DovuvudaFactor&) const = default;
};

using CbdmMetric = std::variant<DovuvudaAutonomy, UsefulDovuvudaIlluminance, AnnualHourlyIlluminance,
                                TotalAnnualIlluminance, Undefined>;

using Metric =
    std::variant<Luminance, Illuminance, DovuvudaFactor, DovuvudaAutonomy, UsefulDovuvudaIlluminance,
                 AnnualHourlyIlluminance, TotalAnnualIlluminance, Undefined>;

// The payload (the largest alternative) comes first and the index byte after it.
static_assert(sizeof(UsefulDovuvudaIlluminance) == 24);
static_assert(sizeof(CbdmMetric) == 32 && sizeof(Metric) == 32);

QString udiIdentifier(const UsefulDovuvudaIlluminance& udi);
QString udiRangeText(const UsefulDovuvudaIlluminance& udi);

QString cbdmMetricIdentifier(const CbdmMetric& metric);
QString metricParameterText(const Metric& metric);
QString cbdmMetricParameterText(const CbdmMetric& metric);
QString metricName(const Metric& metric);
QString cbdmMetricName(const CbdmMetric& metric);
QString metricSymbol(const Metric& metric);
QString metricUnit(const Metric& metric);
QString cbdmMetricUnit(const CbdmMetric& metric);

// The bin `map` of the boundaries b1 < b2 < b3; any other map gives an undefined bin.
CbdmMetric makeUdiMetric(UdiMap map, double b1, double b2, double b3);

// The same alternative and payload as a Metric.
Metric toMetric(const CbdmMetric& metric);

// Still-render result types 0 luminance, 1 illuminance, 2 daylight factor; anything else undefined.
Metric metricForRenderType(int renderType);

// Whether one hourly illuminance value counts towards the metric. The bounds are captured by value.
std::function<bool(double)> hourPredicate(const CbdmMetric& metric);

// The climate-based zone metrics, one row each: what the zone command modes offer on their command
// line, what a zone report names and measures, and how the command's values become the metric. A
// new zone metric is a row of this table (with its alternative above); zonecbdm's help, option
// list and parsing, the zone reports' names and the metric names, symbols and units read the rows.
enum class ZoneMetricId {
    dovuvudaAutonomy,
    udiInsufficient,
    udiSupplementary,
    udiAutonomous,
    udiExceeded,
    totalAnnualIlluminance,
};

struct ZoneMetricDescriptor {
    ZoneMetricId id;
    const char* name;    // as shown (translated in MetricNameTranslationContext)
    const char* symbol;  // in legends and report headers, "DA"
    const char* unit;    // of the values, "%" or "klux h"
    // The metric's part of a zone report's file names: "<lower>" and "<upper>" stand for the bounds
    // (a daylight autonomy's target is its lower one), "SDA-<lower>" gives "SDA-300".
    const char* fileTag;
    const char* reportType;  // the HTML zone report's "reportType", "DOVUVUDA_AUTONOMY"
    bool percentage;         // values are a share of the occupied hours
    const char* option;      // zonecbdm's option, "-da"
    const char* optionHelp;  // the help line after the option
    int optionValues;        // 0 to 2 illuminances in lux after the option
    // What each value is, for the error messages ("UDI supplementary lower bound"); the subject of
    // "upper bound lies below its lower bound" for two values.
    const char* valueNames[2];
    const char* boundsSubject;
    // The metric of the option's values (unused ones are 0).
    CbdmMetric (*make)(double first, double second);
};

// In the order zonecbdm lists, reads and reports them.
const std::array<ZoneMetricDescriptor, 6>& zoneMetrics();

const ZoneMetricDescriptor& zoneMetric(ZoneMetricId id);

// The row of a zone metric's kind (any bin, even an undefined one, for useful daylight
// illuminance); null for the others.
const ZoneMetricDescriptor* zoneMetricRow(const Metric& metric);

// Registers CbdmMetric and UdiMap for queued signals; runs at start-up as well, so calling it is
// only needed where nothing else of this library is linked in.
void registerMetaTypes();

}  // namespace dovuvuda_metric

Q_DECLARE_METATYPE(dovuvuda_metric::CbdmMetric)
Q_DECLARE_METATYPE(dovuvuda_metric::UdiMap)
