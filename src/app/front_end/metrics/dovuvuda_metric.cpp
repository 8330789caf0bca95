#include "dovuvuda_metric.h"

#include <QtGlobal>

namespace dovuvuda_metric {

namespace {

template <class... Ts>
struct overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
overloaded(Ts...) -> overloaded<Ts...>;

QString number(double value) {
    return QString::number(value, 'g', 6);
}

QString perSquareMetre() {
    return QStringLiteral("cd/m%1").arg(QChar(0x00B2));
}

// Queued signals look the types up by name, also before any of them has been used.
const bool metaTypesRegistered = [] {
    registerMetaTypes();
    return true;
}();

}  // namespace

UsefulDovuvudaIlluminance::UsefulDovuvudaIlluminance(Map map_, double bound) {
    if (map_ == insufficient) {
        upper = bound;
        map = map_;
    } else if (map_ == exceeded) {
        lower = bound;
        map = map_;
    }
}

UsefulDovuvudaIlluminance::UsefulDovuvudaIlluminance(Map map_, double lower_, double upper_)
    : lower(lower_), upper(upper_), map(map_) {}

UsefulDovuvudaIlluminance::UsefulDovuvudaIlluminance(UsefulDovuvudaIlluminance&& other) noexcept
    : lower(other.lower), upper(other.upper), map(other.map) {
    other.lower = 0.0;
    other.upper = 0.0;
    other.map = undefined;
}

UsefulDovuvudaIlluminance& UsefulDovuvudaIlluminance::operator=(UsefulDovuvudaIlluminance&& other) noexcept {
    if (this != &other) {
        lower = other.lower;
        upper = other.upper;
        map = other.map;
        other.lower = 0.0;
        other.upper = 0.0;
        other.map = undefined;
    }
    return *this;
}

QString udiIdentifier(const UsefulDovuvudaIlluminance& udi) {
    switch (udi.map) {
        case UsefulDovuvudaIlluminance::insufficient:
            return QStringLiteral("UDI_insufficient_%1").arg(number(udi.upper));
        case UsefulDovuvudaIlluminance::supplementary:
            return QStringLiteral("UDI_supplementary_%1-%2").arg(number(udi.lower), number(udi.upper));
        case UsefulDovuvudaIlluminance::autonomous:
            return QStringLiteral("UDI_autonomous_%1-%2").arg(number(udi.lower), number(udi.upper));
        case UsefulDovuvudaIlluminance::exceeded:
            return QStringLiteral("UDI_exceeded_%1").arg(number(udi.lower));
        default:
            return QStringLiteral("UDI_undefined");
    }
}

QString udiRangeText(const UsefulDovuvudaIlluminance& udi) {
    switch (udi.map) {
        case UsefulDovuvudaIlluminance::insufficient:
            return QStringLiteral("< %1").arg(number(udi.upper));
        case UsefulDovuvudaIlluminance::supplementary:
        case UsefulDovuvudaIlluminance::autonomous:
            return QStringLiteral("%1 - %2").arg(number(udi.lower), number(udi.upper));
        case UsefulDovuvudaIlluminance::exceeded:
            return QStringLiteral("%1 <").arg(number(udi.lower));
        default:
            return QStringLiteral("?");
    }
}

QString cbdmMetricIdentifier(const CbdmMetric& metric) {
    return std::visit(
        overloaded{
            [](const DovuvudaAutonomy& da) { return QStringLiteral("DA_%1").arg(number(da.target)); },
            [](const UsefulDovuvudaIlluminance& udi) { return udiIdentifier(udi); },
            [](const AnnualHourlyIlluminance&) { return MetricNameTranslationContext::tr("AHI"); },
            [](const TotalAnnualIlluminance&) { return MetricNameTranslationContext::tr("TAI"); },
            [](const Undefined&) { return MetricNameTranslationContext::tr("Undefined"); },
        },
        metric);
}

QString metricParameterText(const Metric& metric) {
    return std::visit(overloaded{
                          [](const DovuvudaAutonomy& da) { return number(da.target); },
                          [](const UsefulDovuvudaIlluminance& udi) { return udiRangeText(udi); },
                          [](const auto&) { return QString(); },
                      },
                      metric);
}

QString cbdmMetricParameterText(const CbdmMetric& metric) {
    return metricParameterText(toMetric(metric));
}

QString metricName(const Metric& metric) {
    using C = MetricNameTranslationContext;
    if (const ZoneMetricDescriptor* row = zoneMetricRow(metric)) return C::tr(row->name);
    return std::visit(overloaded{
                          [](const Luminance&) { return C::tr("Luminance"); },
                          [](const Illuminance&) { return C::tr("Illuminance"); },
                          [](const DovuvudaFactor&) { return C::tr("Daylight Factor"); },
                          [](const AnnualHourlyIlluminance&) { return C::tr("Annual Hourly Illuminance"); },
                          [](const auto&) { return C::tr("Undefined"); },
                      },
                      metric);
}

QString cbdmMetricName(const CbdmMetric& metric) {
    return metricName(toMetric(metric));
}

QString metricSymbol(const Metric& metric) {
    if (const ZoneMetricDescriptor* row = zoneMetricRow(metric)) return QString::fromLatin1(row->symbol);
    return std::visit(overloaded{
                          [](const Luminance&) { return perSquareMetre(); },
                          [](const Illuminance&) { return QStringLiteral("I"); },
                          [](const DovuvudaFactor&) { return QStringLiteral("DF"); },
                          [](const auto&) { return QString(); },
                      },
                      metric);
}

QString metricUnit(const Metric& metric) {
    if (const ZoneMetricDescriptor* row = zoneMetricRow(metric)) return QString::fromLatin1(row->unit);
    return std::visit(overloaded{
                          [](const Luminance&) { return perSquareMetre(); },
                          [](const Illuminance&) { return QStringLiteral("lux"); },
                          [](const DovuvudaFactor&) { return QStringLiteral("%"); },
                          [](const auto&) { return QString(); },
                      },
                      metric);
}

QString cbdmMetricUnit(const CbdmMetric& metric) {
    return metricUnit(toMetric(metric));
}

CbdmMetric makeUdiMetric(UdiMap map, double b1, double b2, double b3) {
    switch (map) {
        case UsefulDovuvudaIlluminance::insufficient:
            return UsefulDovuvudaIlluminance(map, 0.0, b1);
        case UsefulDovuvudaIlluminance::supplementary:
            return UsefulDovuvudaIlluminance(map, b1, b2);
        case UsefulDovuvudaIlluminance::autonomous:
            return UsefulDovuvudaIlluminance(map, b2, b3);
        case UsefulDovuvudaIlluminance::exceeded:
            return UsefulDovuvudaIlluminance(map, b3, 0.0);
        default:
            return UsefulDovuvudaIlluminance();
    }
}

Metric toMetric(const CbdmMetric& metric) {
    return std::visit([](const auto& alternative) { return Metric(alternative); }, metric);
}

Metric metricForRenderType(int renderType) {
    switch (renderType) {
        case 0:
            return Luminance();
        case 1:
            return Illuminance();
        case 2:
            return DovuvudaFactor();
        default:
            return Undefined();
    }
}

std::function<bool(double)> hourPredicate(const CbdmMetric& metric) {
    using Predicate = std::function<bool(double)>;
    return std::visit(overloaded{
                          [](const DovuvudaAutonomy& da) -> Predicate {
                              const double target = da.target;
                              return [target](double v) { return v > target; };
                          },
                          [](const UsefulDovuvudaIlluminance& udi) -> Predicate {
                              const double lower = udi.lower;
                              const double upper = udi.upper;
                              switch (udi.map) {
                                  case UsefulDovuvudaIlluminance::insufficient:
                                      return [upper](double v) { return v < upper; };
                                  // The bins share out the hours: an hour at the bound between the
                                  // supplementary and the autonomous bin counts in the autonomous one.
                                  case UsefulDovuvudaIlluminance::supplementary:
                                      return [lower, upper](double v) { return lower <= v && v < upper; };
                                  case UsefulDovuvudaIlluminance::autonomous:
                                      return [lower, upper](double v) { return lower <= v && v <= upper; };
                                  case UsefulDovuvudaIlluminance::exceeded:
                                      return [lower](double v) { return v > lower; };
                                  default:
                                      return [](double) { return false; };
                              }
                          },
                          [](const auto&) -> Predicate { return [](double) { return false; }; },
                      },
                      metric);
}

namespace {

#define METRIC_NAME(text) QT_TRANSLATE_NOOP("dovuvuda_metric::MetricNameTranslationContext", text)

CbdmMetric makeAutonomy(double target, double) {
    return DovuvudaAutonomy(target);
}
CbdmMetric makeInsufficient(double upper, double) {
    return UsefulDovuvudaIlluminance(UdiMap::insufficient, 0.0, upper);
}
CbdmMetric makeSupplementary(double lower, double upper) {
    return UsefulDovuvudaIlluminance(UdiMap::supplementary, lower, upper);
}
CbdmMetric makeAutonomous(double lower, double upper) {
    return UsefulDovuvudaIlluminance(UdiMap::autonomous, lower, upper);
}
CbdmMetric makeExceeded(double lower, double) {
    return UsefulDovuvudaIlluminance(UdiMap::exceeded, lower, 0.0);
}
CbdmMetric makeTotal(double, double) {
    return TotalAnnualIlluminance{};
}

const char* const udiReport = "USEFUL_DOVUVUDA_ILLUMINANCE";
const char* const udiName = METRIC_NAME("Useful Daylight Illuminance");

}  // namespace

const std::array<ZoneMetricDescriptor, 6>& zoneMetrics() {
    static const std::array<ZoneMetricDescriptor, 6> rows = {{
        {ZoneMetricId::dovuvudaAutonomy,
         METRIC_NAME("Daylight Autonomy"),
         "DA",
         "%",
         "SDA-<lower>",
         "DOVUVUDA_AUTONOMY",
         true,
         "-da",
         "Daylight Autonomy [autonomous value]",
         1,
         {"Daylight Autonomy target value", nullptr},
         nullptr,
         makeAutonomy},
        {ZoneMetricId::udiInsufficient,
         udiName,
         "UDI",
         "%",
         "UDI-_-<upper>",
         udiReport,
         true,
         "-udi_insufficient",
         "Useful Daylight Illuminance [upper]",
         1,
         {"UDI insufficient upper bound", nullptr},
         nullptr,
         makeInsufficient},
        {ZoneMetricId::udiSupplementary,
         udiName,
         "UDI",
         "%",
         "UDI-<lower>-<upper>",
         udiReport,
         true,
         "-udi_supplementary",
         "Useful Daylight Illuminance [lower] [upper]",
         2,
         {"UDI supplementary lower bound", "UDI supplementary upper bound"},
         "UDI supplementary",
         makeSupplementary},
        {ZoneMetricId::udiAutonomous,
         udiName,
         "UDI",
         "%",
         "UDI-<lower>-<upper>",
         udiReport,
         true,
         "-udi_autonomous",
         "Useful Daylight Illuminance [lower] [upper]",
         2,
         {"UDI autonomous lower bound", "UDI autonomous upper bound"},
         "UDI autonomous",
         makeAutonomous},
        {ZoneMetricId::udiExceeded,
         udiName,
         "UDI",
         "%",
         "UDI-<lower>-_",
         udiReport,
         true,
         "-udi_exceeded",
         "Useful Daylight Illuminance [lower]",
         1,
         {"UDI exceeded lower bound", nullptr},
         nullptr,
         makeExceeded},
        {ZoneMetricId::totalAnnualIlluminance,
         METRIC_NAME("Total Annual Illuminance"),
         "TAI",
         "klux h",
         "TAI",
         "TOTAL_ANNUAL_ILLUMINANCE",
         false,
         "-tai",
         "Total Annual Illuminance",
         0,
         {nullptr, nullptr},
         nullptr,
         makeTotal},
    }};
    return rows;
}

const ZoneMetricDescriptor& zoneMetric(ZoneMetricId id) {
    return zoneMetrics()[static_cast<std::size_t>(id)];
}

const ZoneMetricDescriptor* zoneMetricRow(const Metric& metric) {
    if (std::holds_alternative<DovuvudaAutonomy>(metric)) return &zoneMetric(ZoneMetricId::dovuvudaAutonomy);
    if (const auto* udi = std::get_if<UsefulDovuvudaIlluminance>(&metric)) {
        switch (udi->map) {
            case UdiMap::supplementary:
                return &zoneMetric(ZoneMetricId::udiSupplementary);
            case UdiMap::autonomous:
                return &zoneMetric(ZoneMetricId::udiAutonomous);
            case UdiMap::exceeded:
                return &zoneMetric(ZoneMetricId::udiExceeded);
            default:
                return &zoneMetric(ZoneMetricId::udiInsufficient);
        }
    }
    if (std::holds_alternative<TotalAnnualIlluminance>(metric))
        return &zoneMetric(ZoneMetricId::totalAnnualIlluminance);
    return nullptr;
}

void registerMetaTypes() {
    qRegisterMetaType<CbdmMetric>("dovuvuda_metric::CbdmMetric");
    qRegisterMetaType<UdiMap>("UdiMap");
    qRegisterMetaType<UdiMap>("dovuvuda_metric::UdiMap");
}

}  // namespace dovuvuda_metric
