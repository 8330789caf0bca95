#include <gtest/gtest.h>

#include <QString>

#include "dovuvuda_metric.h"

namespace dm = dovuvuda_metric;

namespace {

// What each zone metric was called, measured in and named in reports before the table held it.
struct Expected {
    dm::ZoneMetricId id;
    const char* name;
    const char* unit;
    bool percentage;
    const char* option;
    const char* help;
    int values;
    dm::CbdmMetric metric;  // of the values 100 and 300
    const char* identifier;
    const char* symbol;
    const char* fileTag;
    const char* reportType;
};

const Expected expected[] = {
    {dm::ZoneMetricId::dovuvudaAutonomy, "Daylight Autonomy", "%", true, "-da",
     "Daylight Autonomy [autonomous value]", 1, dm::DovuvudaAutonomy(100), "DA_100", "DA", "SDA-<lower>",
     "DOVUVUDA_AUTONOMY"},
    {dm::ZoneMetricId::udiInsufficient, "Useful Daylight Illuminance", "%", true, "-udi_insufficient",
     "Useful Daylight Illuminance [upper]", 1,
     dm::UsefulDovuvudaIlluminance(dm::UdiMap::insufficient, 0.0, 100), "UDI_insufficient_100", "UDI",
     "UDI-_-<upper>", "USEFUL_DOVUVUDA_ILLUMINANCE"},
    {dm::ZoneMetricId::udiSupplementary, "Useful Daylight Illuminance", "%", true, "-udi_supplementary",
     "Useful Daylight Illuminance [lower] [upper]", 2,
     dm::UsefulDovuvudaIlluminance(dm::UdiMap::supplementary, 100, 300), "UDI_supplementary_100-300", "UDI",
     "UDI-<lower>-<upper>", "USEFUL_DOVUVUDA_ILLUMINANCE"},
    {dm::ZoneMetricId::udiAutonomous, "Useful Daylight Illuminance", "%", true, "-udi_autonomous",
     "Useful Daylight Illuminance [lower] [upper]", 2,
     dm::UsefulDovuvudaIlluminance(dm::UdiMap::autonomous, 100, 300), "UDI_autonomous_100-300", "UDI",
     "UDI-<lower>-<upper>", "USEFUL_DOVUVUDA_ILLUMINANCE"},
    {dm::ZoneMetricId::udiExceeded, "Useful Daylight Illuminance", "%", true, "-udi_exceeded",
     "Useful Daylight Illuminance [lower]", 1, dm::UsefulDovuvudaIlluminance(dm::UdiMap::exceeded, 100, 0.0),
     "UDI_exceeded_100", "UDI", "UDI-<lower>-_", "USEFUL_DOVUVUDA_ILLUMINANCE"},
    {dm::ZoneMetricId::totalAnnualIlluminance, "Total Annual Illuminance", "klux h", false, "-tai",
     "Total Annual Illuminance", 0, dm::TotalAnnualIlluminance{}, "TAI", "TAI", "TAI",
     "TOTAL_ANNUAL_ILLUMINANCE"},
};

TEST(ZoneMetricTable, RowsKeepTheNamesUnitsOptionsAndIdentifiers) {
    const auto& rows = dm::zoneMetrics();
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const dm::ZoneMetricDescriptor& row = rows[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.option);
        EXPECT_EQ(row.id, e.id);
        EXPECT_EQ(&dm::zoneMetric(e.id), &row);
        EXPECT_STREQ(row.name, e.name);
        EXPECT_STREQ(row.unit, e.unit);
        EXPECT_STREQ(row.symbol, e.symbol);
        EXPECT_STREQ(row.fileTag, e.fileTag);
        EXPECT_STREQ(row.reportType, e.reportType);
        EXPECT_EQ(row.percentage, e.percentage);
        EXPECT_STREQ(row.option, e.option);
        EXPECT_STREQ(row.optionHelp, e.help);
        EXPECT_EQ(row.optionValues, e.values);
        const double second = e.values == 2 ? 300 : 0;
        const dm::CbdmMetric made = row.make(100, second);
        EXPECT_EQ(made, e.metric);
        EXPECT_EQ(dm::cbdmMetricIdentifier(made), QString::fromLatin1(e.identifier));
        EXPECT_EQ(dm::cbdmMetricName(made), QString::fromLatin1(e.name));
        EXPECT_EQ(dm::cbdmMetricUnit(made), QString::fromLatin1(e.unit));
        EXPECT_EQ(dm::metricSymbol(dm::toMetric(made)), QString::fromLatin1(e.symbol));
        EXPECT_EQ(dm::zoneMetricRow(dm::toMetric(made)), &row);
        for (int v = 0; v < row.optionValues; ++v) EXPECT_NE(row.valueNames[v], nullptr);
        EXPECT_EQ(row.boundsSubject != nullptr, row.optionValues == 2);
    }
}

TEST(ZoneMetricTable, OtherMetricsHaveNoRowAndKeepTheirNames) {
    EXPECT_EQ(dm::zoneMetricRow(dm::Illuminance{}), nullptr);
    EXPECT_EQ(dm::zoneMetricRow(dm::AnnualHourlyIlluminance{}), nullptr);
    EXPECT_EQ(dm::metricName(dm::DovuvudaFactor{}), QStringLiteral("Daylight Factor"));
    EXPECT_EQ(dm::metricName(dm::Undefined{}), QStringLiteral("Undefined"));
    EXPECT_EQ(dm::metricName(dm::AnnualHourlyIlluminance{}), QStringLiteral("Annual Hourly Illuminance"));
    EXPECT_EQ(dm::metricUnit(dm::AnnualHourlyIlluminance{}), QString());
    // An undefined bin is still useful daylight illuminance, in percent.
    EXPECT_EQ(dm::cbdmMetricName(dm::UsefulDovuvudaIlluminance()),
              QStringLiteral("Useful Daylight Illuminance"));
    EXPECT_EQ(dm::cbdmMetricUnit(dm::UsefulDovuvudaIlluminance()), QStringLiteral("%"));
}

}  // namespace
