// Small shared utilities: solar position at the reference moments, progress ranges, numbers
// with either decimal separator, rotation of plan points.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include "geometry/plan_math.h"
#include "locale_numbers.h"
#include "progress.h"
#include "sun_position.h"

namespace {

TEST(SunPosition, ReferenceMomentsAtCopenhagen) {
    // The time is built in UTC explicitly, so the result does not depend on the time zone of the
    // machine.
    const QDateTime noon(QDate(2024, 6, 21), QTime(12, 0), QTimeZone::utc());
    const render::SunPosition p = render::sun_position(55.7, 12.6, noon);
    EXPECT_NEAR(p.altitude, 56.518, 0.01);
    EXPECT_NEAR(p.azimuth, 200.435, 0.01);
    // An hour earlier the sun is still just east of south: azimuth runs clockwise from north in
    // degrees, so 175 lies before 180 and 200 after it.
    const render::SunPosition q = render::sun_position(55.7, 12.6, noon.addSecs(-3600));
    EXPECT_NEAR(q.altitude, 57.664, 0.01);
    EXPECT_NEAR(q.azimuth, 175.057, 0.01);
    // The same moment as local time in a fixed UTC+1 zone.
    const render::SunPosition r = render::sun_position_at(55.7, 12.6, 2024, 6, 21, 13.0, 1.0);
    // 13.0 local time less the offset of 1.0 is 12:00 UTC, so both functions must agree far more
    // closely than the 0.01 degrees allowed above.
    EXPECT_NEAR(r.altitude, p.altitude, 1e-9);
    EXPECT_NEAR(r.azimuth, p.azimuth, 1e-9);
}

TEST(Progress, RangesForwardIntoTheirParent) {
    std::vector<double> seen;
    const ProgressFunction parent = [&](double p) { seen.push_back(p); };
    // 0.1 + 0.5 * (0.85 - 0.1) = 0.525.
    progress_sub_range(parent, 0.1, 0.85)(0.5);
    EXPECT_NEAR(seen.back(), 0.525, 1e-12);
    progress_full_range(parent)(0.3);
    EXPECT_EQ(seen.back(), 0.3);
    // The lambda is a temporary that ends with this statement, so the result has to hold its own
    // copy for the call below.
    const ProgressFunction owned = progress_owning_range([&](double p) { seen.push_back(2 * p); });
    owned(0.25);
    EXPECT_EQ(seen.back(), 0.5);
    const size_t before = seen.size();
    progress_none()(0.7);
    EXPECT_EQ(seen.size(), before);

    // Three cuts give four parts, as 0 and 1 are the implied outer ends.
    const auto parts = split_progress(parent, {0.2, 0.5, 0.9});
    ASSERT_EQ(parts.size(), 4u);
    const double expected[4][2] = {{0.0, 0.2}, {0.2, 0.5}, {0.5, 0.9}, {0.9, 1.0}};
    for (int i = 0; i < 4; ++i) {
        parts[i](0.0);
        EXPECT_NEAR(seen.back(), expected[i][0], 1e-12);
        parts[i](1.0);
        EXPECT_NEAR(seen.back(), expected[i][1], 1e-12);
    }
    const auto halves = split_progress_at(parent, 0.4);
    ASSERT_EQ(halves.size(), 2u);
    // The second half runs from 0.4 to 1, so its middle is 0.4 + 0.5 * 0.6 = 0.7.
    halves[1](0.5);
    EXPECT_NEAR(seen.back(), 0.7, 1e-12);
}

TEST(LocaleNumbers, BothSeparatorsInBothLocales) {
    // Holds the default locale for the restore at the end; the checks in the loop are EXPECT, not
    // ASSERT, so a failure does not skip it.
    const QLocale saved;
    for (const QLocale& locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        SCOPED_TRACE(locale.name().toStdString());
        for (const char* text : {"1,5", "1.5"}) {
            bool ok = false;
            EXPECT_DOUBLE_EQ(parse_locale_double(text, &ok), 1.5) << text;
            EXPECT_TRUE(ok);
            EXPECT_FLOAT_EQ(parse_locale_float(text, &ok), 1.5f) << text;
            EXPECT_TRUE(ok);
        }
        // Starts true, so that false can only come from the call.
        bool ok = true;
        parse_locale_double("abc", &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(parse_locale_int("42", &ok), 42);
        EXPECT_TRUE(ok);
        parse_locale_int("4.2", &ok);
        EXPECT_FALSE(ok);
        // Each separator is replaced, even if the result is no number: "1.5.2" in the US locale,
        // "1,5,2" in the German one.
        EXPECT_EQ(normalize_decimal_separators("1.5,2"),
                  QString("1") + locale.decimalPoint() + "5" + locale.decimalPoint() + "2");
    }
    QLocale::setDefault(saved);
}

TEST(PlanMath, RotatePointAbout) {
    vornVector p(1, 0, 7);
    // The point is turned in place, counterclockwise for a positive angle.
    EXPECT_NEAR(rotate_point_about(p, 90.0f, vornVector(0, 0, 0)), 1.0, 1e-7);
    EXPECT_NEAR(p.x, 0.0, 1e-7);
    EXPECT_NEAR(p.y, 1.0, 1e-7);
    EXPECT_EQ(p.z, 7.0);
}

}  // namespace
