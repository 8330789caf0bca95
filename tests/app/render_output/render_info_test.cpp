/*
 * Checks what a render's description tells an information panel, and in which order. showIn()
 * makes its calls on a recorder that turns each into a line of text, so a test can compare values
 * and sequence together. The last test covers the movie parameters instead.
 */
#include "render_info.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "movie_job_parameters.h"

using namespace render_output;

namespace {

// Records the calls an information panel receives.
struct RecordingPanel {
    void setLocation(float lat, float lon) { calls << QString("location %1 %2").arg(lat).arg(lon); }
    void setOrientation(int degrees) { calls << QString("orientation %1").arg(degrees); }
    void setTime(int month, int hour, int minute) {
        calls << QString("time %1 %2 %3").arg(month).arg(hour).arg(minute);
    }
    void setSkyCondition(unsigned type, bool numbered) {
        calls << QString("sky %1 %2").arg(type).arg(numbered);
    }
    void setExternalIlluminance(float lux) { calls << QString("ext %1").arg(lux); }
    void nameWeatherSite(const QString& city, float lat, float lon) {
        calls << QString("weather %1 %2 %3").arg(city).arg(lat).arg(lon);
    }
    QStringList calls;
};

location_settings sydneyInMarch() {
    location_settings l;
    l.latitude = -33.9f;
    l.longitude = -151.2f;
    l.north_angle = 37.8f;
    l.month = 3;
    l.hour = 9;
    l.minute = 5;
    l.sky_type = 7;
    return l;
}

}  // namespace

TEST(RenderInfo, FillsThePanelFromTheLocationAndTheSky) {
    const RenderInfo info(1, {0.1f, 0.2f, 0.3f}, 12345.5f, sydneyInMarch());
    EXPECT_EQ(info.skyIlluminance[2], 0.3f);
    RecordingPanel panel;
    info.showIn(panel);
    // The north angle of 37.8 is cut to 37, not rounded, and the longitude keeps its sign. Without
    // a weather city there is no weather line.
    EXPECT_EQ(panel.calls, (QStringList{"location -33.9 -151.2", "orientation 37", "time 3 9 5", "sky 7 1",
                                        "ext 12345.5"}));
}

TEST(RenderInfo, AWeatherFileNamesItsSiteBeforeTheLocation) {
    RenderInfo info(1, {}, 0.0f, sydneyInMarch());
    info.weatherCity = QStringLiteral("Sydney");
    info.weatherLatitude = -33.9f;
    info.weatherLongitude = -151.2f;
    RecordingPanel panel;
    info.showIn(panel);
    ASSERT_GE(panel.calls.size(), 2);
    // A city name is what brings this call, and it has to come first.
    EXPECT_EQ(panel.calls[0], "weather Sydney -33.9 -151.2");
    EXPECT_EQ(panel.calls[1], "location -33.9 -151.2");
}

TEST(RenderInfo, DaylightFactorsShowTheSkyWithoutItsNumber) {
    RecordingPanel panel;
    RenderInfo(2, {}, 0.0f, sydneyInMarch()).showIn(panel);
    // The same sky as above, but mode 2 passes false for the flag where mode 1 passed true.
    EXPECT_TRUE(panel.calls.contains("sky 7 0"));
}

TEST(MovieJobParameters, RefersToTheSettingsPath) {
    QString path = "/tmp/a.mp4";
    const movie_job_parameters p{path, 25, 2, 8, 16, 0, 0, 0.5f};
    // Changed after construction on purpose: the struct sees the new path, so it holds a reference
    // and the string must outlive it.
    path = "/tmp/b.mp4";
    EXPECT_EQ(p.movie_file, QString("/tmp/b.mp4"));
    EXPECT_EQ(p.frame_rate * p.duration, 50);
    EXPECT_EQ(p.range_to_hour, 16);
}
