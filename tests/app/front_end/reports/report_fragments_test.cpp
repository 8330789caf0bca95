#include "report_fragments.h"

#include <gtest/gtest.h>

#include "html_template.h"

namespace {

TEST(ReportFragments, NationEntryBecomesQuotedNameAndBareNumbers) {
    QByteArray entry = nation_target_fragment;
    html_template::insertBytes(entry, QStringLiteral("nation"), "Cyprus");
    html_template::insertBytes(entry, QStringLiteral("medExtDiffIllum"), "19200");
    for (const char* key : {"d100lx", "d300lx", "d500lx", "d750lx"})
        html_template::insertBytes(entry, QLatin1String(key), "0.005");
    EXPECT_EQ(entry,
              QByteArray("\n    {\n      nation: 'Cyprus',\n      median_ext_diff_illuminance: 19200,\n"
                         "      d100lx: 0.005,\n      d300lx: 0.005,\n      d500lx: 0.005,\n"
                         "      d750lx: 0.005\n    }\n"));
}

TEST(ReportFragments, ExactFormOfTheSmallEntries) {
    EXPECT_TRUE(nation_fraction_fragment.startsWith("\n    {\n      nation: '\"insert nation\"',\n"));
    EXPECT_TRUE(nation_fraction_fragment.endsWith(
        "      fractionAboveD750lx: \"insert fractionAboveD750lx\"\n    }\n"));
    EXPECT_TRUE(
        half_dovuvuda_fractions_fragment.startsWith("\n    {\n      fractionAbove100lx_HalfDaylightHrs: "
                                                    "\"insert fractionAbove100lx_HalfDaylightHrs\",\n"));
    EXPECT_EQ(half_dovuvuda_fractions_fragment.count("insert"), 4);
}

TEST(ReportFragments, ZoneEntryHoldsEveryLevelAndEndsWithTwoBlanks) {
    const QByteArray& z = zone_data_fragment;
    for (int level = 5; level <= 95; level += 5) {
        const QByteArray n = QByteArray::number(level).rightJustified(2, '0');
        EXPECT_TRUE(z.contains("      pctl" + n + ": \"insert pctl" + n + "\",\n")) << level;
        EXPECT_TRUE(z.contains("      fracAbove" + n + ": \"insert fracAbove" + n + "\",\n")) << level;
    }
    EXPECT_EQ(z.count("pctl"), 38);
    EXPECT_EQ(z.count("fracAbove"), 38);
    EXPECT_TRUE(
        z.startsWith("\n    {\n      zoneName: '\"insert zoneName\"',\n\n      min: \"insert min\",\n"));
    EXPECT_TRUE(z.contains("      uni1: \"insert uni1Value\",\n      uni1Ratio: \"insert uni1Ratio\",\n"));
    EXPECT_TRUE(z.contains("      uni2Ratio: \"insert uni2Ratio\",\n\n      pctl05"));
    EXPECT_TRUE(z.contains("\"insert pctl95\",\n\n      fracAbove05"));
    EXPECT_TRUE(z.contains("\"insert fracAbove95\",\n\n      imgPath: '\"insert imgPath\"',\n"));
    EXPECT_TRUE(
        z.endsWith("      zoneTargets: \"insert zoneTargets\",\n"
                   "      annualZoneTarget: \"insert annualZoneTarget\"\n    }\n  "));
}

}  // namespace
