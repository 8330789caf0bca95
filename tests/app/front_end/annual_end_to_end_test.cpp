// The window room through a whole weather year, end to end: the sensor point above the roof
// against the sky matrix and the sun's own closed forms, daylight autonomy and total annual
// illuminance of the workplane samples near and far from the window, the zone picture of their
// daylight autonomy, and the zone report of the room's zone. One evaluation serves all four checks.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "annual_window_room.h"
#include "color_mapper.h"
#include "dcm_sky_illuminance.h"
#include "dovuvuda_metric.h"
#include "false_color_map.h"
#include "perez_efficacy.h"
#include "qt_test_application.h"
#include "result_image.h"
#include "sun_position.h"
#include "value_statistics.h"
#include "weather/sky_division.h"
#include "zone_image_generator.h"
#include "zone_info.h"
#include "zone_report.h"

SOLMERE_QT_TEST_APPLICATION(QGuiApplication, "obrant_annual_end_to_end_tests")

using front_end_test::annual_window_room;
using front_end_test::AnnualWindowRoom;
using sensor_point_evaluation::AnnualIlluminance;

namespace {

using AnnualZone = Zone<AnnualIlluminance>;

double sum(const std::vector<float>& series) {
    return std::accumulate(series.begin(), series.end(), 0.0);
}

// The samples of a zone that lie inside it, nearest the window (y = 0) first.
std::vector<const ZoneMeasurementSample<AnnualIlluminance>*> byDistanceFromWindow(const AnnualZone& zone) {
    std::vector<const ZoneMeasurementSample<AnnualIlluminance>*> samples;
    for (const auto& s : zone.samples)
        if (s.inside) samples.push_back(&s);
    std::stable_sort(samples.begin(), samples.end(),
                     [](const auto* a, const auto* b) { return a->position.y < b->position.y; });
    return samples;
}

constexpr int pictureWidth = 320;
constexpr int pictureHeight = 200;
const render_output::ZoneImageFraming framing = render_output::ZoneImageFraming::fit(0.9);

struct ZonePicture {
    std::vector<render_output::Rgb> pixels;
    std::vector<bool> mask;
    bool saved = false;
};

// The zone's daylight autonomy at 300 lux painted into a picture, coloured with "Obrant" over
// 0-100 and saved as PNG with its legend.
ZonePicture paintDaylightAutonomy(const AnnualZone& zone, const QString& path) {
    std::vector<std::vector<render_output::Rgb>> images(
        1, std::vector<render_output::Rgb>(std::size_t(pictureWidth) * pictureHeight, render_output::Rgb{}));
    std::vector<std::vector<bool>> masks(1,
                                         std::vector<bool>(std::size_t(pictureWidth) * pictureHeight, false));
    render_output::ZoneMeasurementImageGenerator generator;
    QSignalSpy spy(&generator, &render_output::ZoneMeasurementImageGenerator::progress);
    const std::function<float(const AnnualIlluminance&)> value = front_end_test::daylight_autonomy_300;
    generator.generate<AnnualIlluminance>({zone}, value, 1.0, pictureWidth, pictureHeight, framing, images,
                                          masks);
    const auto finished = [&spy] { return !spy.isEmpty() && spy.last().at(1).toBool(); };
    for (int i = 0; i < 100 && !finished(); ++i) spy.wait(100);
    ZonePicture picture;
    if (!finished()) return picture;
    picture.pixels = std::move(images[0]);
    picture.mask = std::move(masks[0]);

    const FalseColorMap* map = findFalseColorMap(QStringLiteral("Obrant"));
    if (!map) return picture;
    const render_output::FalseColorMapper mapper(map, 0.0f, 100.0f, &picture.mask, pictureWidth,
                                                 pictureHeight);
    const render_output::DisplayImage display =
        render_output::renderDisplayImage(picture.pixels, pictureWidth, pictureHeight, mapper, {});
    const render_output::LegendDescription legend(QStringLiteral("DA"), QStringLiteral("%"),
                                                  render_output::FalseColor, *map, 0.0f, 100.0f, 0);
    picture.saved = render_output::saveImageWithLegend(path, 1, display.image, legend);
    return picture;
}

class UrlReceiver : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

// The point 20 m above the roof sees the whole sky: its direct sky is the sky matrix's own
// horizontal illuminance, its direct sun the sun's beam on a level plane, and with the black
// photon-mapping stand-in nothing comes indirectly.
void checkSensorPointAboveTheRoom(const AnnualWindowRoom& r) {
    ASSERT_EQ(r.sensorPoints.size(), 3u);
    const AnnualIlluminance& point = r.sensorPoints[0];
    const std::size_t hours = r.weather.time_stamps.size();
    ASSERT_EQ(hours, 8760u);
    ASSERT_EQ(r.skyMatrix.size(), hours);
    for (const auto* series :
         {&point.directSun, &point.indirectSun, &point.directSky, &point.indirectSky, &point.total})
        ASSERT_EQ(series->size(), hours);
    EXPECT_EQ(sum(point.indirectSun), 0.0);
    EXPECT_EQ(sum(point.indirectSky), 0.0);

    // Direct sky: sum over the patches of luminance x cos(zenith) x solid angle.
    std::vector<double> weight(146, 0.0);
    for (int p = 1; p < 146; ++p)
        weight[p] = std::cos(sky_division::patch_centre(p, sky_division::patches_145_dc).theta) *
                    sky_division::patch_solid_angle(p, sky_division::patches_145_dc);
    int compared = 0;
    double worst = 0.0;
    std::size_t worstHour = 0;
    for (std::size_t h = 0; h < hours; ++h) {
        const auto& column = r.skyMatrix[h];
        double horizontal = 0.0;
        for (int p = 1; p < 146; ++p)
            horizontal +=
                (0.299 * column[3 * p] + 0.587 * column[3 * p + 1] + 0.114 * column[3 * p + 2]) * weight[p];
        if (std::max<double>(horizontal, point.directSky[h]) <= 1000.0) continue;
        ++compared;
        const double error = std::abs(point.directSky[h] - horizontal) / horizontal;
        if (error > worst) {
            worst = error;
            worstHour = h;
        }
    }
    ::testing::Test::RecordProperty("direct_sky_hours", compared);
    ::testing::Test::RecordProperty("direct_sky_worst_error", std::to_string(worst));
    EXPECT_GT(compared, 1000);
    EXPECT_LE(worst, 0.03) << "hour " << worstHour;

    // Direct sun over the year: direct normal illuminance (the same efficacy model and running
    // dew point) times the sine of the sun's altitude half an hour after each stamp.
    const std::vector<float>& dew = r.weather.dew_point_temperature;
    double runningDewPoint = dew.empty() ? 0.0 : dew[0];
    double expected = 0.0;
    for (std::size_t j = 0; j < hours; ++j) {
        runningDewPoint += (dew[j] - dew[j >= 3 ? j - 3 : 0]) / 3.0;
        const float directNormal = r.weather.direct_normal_radiation[j];
        if (!(directNormal >= 1e-6f)) continue;
        const render::SunPosition sun =
            render::sun_position(49.52, 8.55, r.weather.time_stamps[j].addSecs(1800).toUTC());
        if (sun.altitude <= 0.0) continue;
        const double altitude = sun.altitude * M_PI / 180.0;
        const float illuminance = render::perez_direct_normal_illuminance(
            float(M_PI / 2 - altitude), r.weather.diffuse_horizontal_radiation[j], directNormal,
            float(runningDewPoint));
        expected += illuminance * std::sin(altitude);
    }
    const double directSun = sum(point.directSun);
    ::testing::Test::RecordProperty("direct_sun_year", std::to_string(directSun));
    ::testing::Test::RecordProperty("direct_sun_expected", std::to_string(expected));
    ASSERT_GT(expected, 0.0);
    EXPECT_NEAR(directSun / expected, 1.0, 0.02);
}

// Daylight autonomy at 300 lux over the daylight hours, and total annual illuminance, of the
// workplane samples: the half nearer the window gets more of both.
void checkWorkplaneDaylight(const AnnualWindowRoom& r) {
    ASSERT_EQ(r.workplane.size(), 1u);
    const auto samples = byDistanceFromWindow(r.workplane[0]);
    ASSERT_GE(samples.size(), 8u);
    const std::size_t half = samples.size() / 2;
    double nearAutonomy = 0.0, farAutonomy = 0.0, nearTotal = 0.0, farTotal = 0.0;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const float autonomy = 100.0f * front_end_test::daylight_autonomy_300(samples[k]->value);
        EXPECT_GE(autonomy, 0.0f);
        EXPECT_LE(autonomy, 100.0f);
        const double total = sum(samples[k]->value.total) / 100000.0;
        if (k < half) {
            nearAutonomy += autonomy;
            nearTotal += total;
        } else if (k >= samples.size() - half) {
            farAutonomy += autonomy;
            farTotal += total;
        }
    }
    nearAutonomy /= double(half);
    farAutonomy /= double(half);
    nearTotal /= double(half);
    farTotal /= double(half);
    ::testing::Test::RecordProperty("samples", int(samples.size()));
    ::testing::Test::RecordProperty("near_da", std::to_string(nearAutonomy));
    ::testing::Test::RecordProperty("far_da", std::to_string(farAutonomy));
    ::testing::Test::RecordProperty("near_tai", std::to_string(nearTotal));
    ::testing::Test::RecordProperty("far_tai", std::to_string(farTotal));
    EXPECT_GE(nearAutonomy, farAutonomy + 10.0);
    EXPECT_GT(nearTotal, farTotal);
}

// The workplane's daylight autonomy as a zone picture saved with its legend: black outside the
// zone, redder near the window.
void checkZonePicture(const AnnualWindowRoom& r) {
    ASSERT_EQ(r.workplane.size(), 1u);
    const AnnualZone& zone = r.workplane[0];
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("workplane.png");
    const ZonePicture picture = paintDaylightAutonomy(zone, path);
    ASSERT_TRUE(picture.saved);

    const QImage file(path);
    ASSERT_FALSE(file.isNull());
    ASSERT_EQ(file.width(), 342);
    ASSERT_EQ(file.height(), pictureHeight);
    const int strip = file.width() - pictureWidth;

    // Split the zone's pixels by their place on the plan: the window wall is y = 0.
    const auto samples = byDistanceFromWindow(zone);
    ASSERT_FALSE(samples.empty());
    const double middle = 0.5 * (samples.front()->position.y + samples.back()->position.y);
    const render_output::ZoneImageView view = render_output::makeZoneImageView(
        render_output::zoneGridOf(zone.grid()), pictureWidth, pictureHeight, framing);
    double nearRed = 0.0, farRed = 0.0;
    int nearCount = 0, farCount = 0, outsideNotBlack = 0, inside = 0;
    for (int y = 0; y < pictureHeight; ++y)
        for (int x = 0; x < pictureWidth; ++x) {
            const QRgb c = file.pixel(x + strip, y);
            if (!picture.mask[std::size_t(x) + std::size_t(y) * pictureWidth]) {
                if ((c & 0xffffff) != 0) ++outsideNotBlack;
                continue;
            }
            ++inside;
            // Row 0 of the picture is the plan's largest y; the generator samples pixel corners.
            const vornVector world = view.toWorld(x, pictureHeight - 1 - y);
            (world.y < middle ? nearRed : farRed) += qRed(c);
            ++(world.y < middle ? nearCount : farCount);
        }
    EXPECT_EQ(outsideNotBlack, 0);
    ASSERT_GT(nearCount, 0);
    ASSERT_GT(farCount, 0);
    ::testing::Test::RecordProperty("zone_pixels", inside);
    ::testing::Test::RecordProperty("near_red", std::to_string(nearRed / nearCount));
    ::testing::Test::RecordProperty("far_red", std::to_string(farRed / farCount));
    EXPECT_GT(nearRed / nearCount, farRed / farCount);
}

// The zone report of the room's zone, from its daylight autonomy and picture, handed to the
// desktop's URL handler.
void checkZoneReport(const AnnualWindowRoom& r) {
    ASSERT_EQ(r.zones.size(), 1u);
    const AnnualZone& zone = r.zones[0];
    ASSERT_EQ(zone.name, QStringLiteral("Zone 1"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picturePath = dir.filePath("Zone 1.png");
    ASSERT_TRUE(paintDaylightAutonomy(zone, picturePath).saved);

    const dovuvuda_metric::Metric metric = dovuvuda_metric::DovuvudaAutonomy(300.0);
    std::vector<float> values;
    for (const auto& s : zone.samples) values.push_back(front_end_test::daylight_autonomy_300(s.value));
    ASSERT_FALSE(values.empty());
    const std::vector<ZoneInfo> zones{ZoneInfo{zone.name, value_statistics(std::move(values), metric)}};

    UrlReceiver receiver;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &receiver, "open");
    const QString page = dir.filePath("report.html");
    const QString error =
        zone_report::write(metric, page, QStringLiteral("window_room"), zones, QStringList{picturePath});
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("zoneName: 'Zone 1'")));
    EXPECT_TRUE(text.contains(QStringLiteral("imgPath: 'Zone 1.png'")));
    const QRegularExpressionMatch mean =
        QRegularExpression(QStringLiteral("\\bmean: ([-0-9.eE+]+)")).match(text);
    ASSERT_TRUE(mean.hasMatch());
    const double meanValue = mean.captured(1).toDouble();
    ::testing::Test::RecordProperty("zone_mean", std::to_string(meanValue));
    EXPECT_GT(meanValue, 0.0);
    EXPECT_LT(meanValue, 100.0);
    ASSERT_EQ(receiver.urls.size(), 1);
    EXPECT_EQ(receiver.urls[0], QUrl::fromLocalFile(page));
}

}  // namespace

// Far from the room nothing is in the way. Facing down, a point sees the ground alone: hour by
// hour pi x the ground luminance of the sky matrix, 0.2 x the global horizontal illuminance, no
// sun and no sky, and dark at night. Facing south it gets the sky in front of it and half of that
// ground light.
void checkPointsFacingDownAndSouth(const AnnualWindowRoom& r) {
    ASSERT_EQ(r.sensorPoints.size(), 3u);
    const AnnualIlluminance& down = r.sensorPoints[1];
    const AnnualIlluminance& south = r.sensorPoints[2];
    const std::size_t hours = r.weather.time_stamps.size();
    ASSERT_EQ(down.total.size(), hours);
    ASSERT_EQ(south.total.size(), hours);
    EXPECT_EQ(sum(down.directSun), 0.0);
    double worst = 0.0, groundYear = 0.0;
    int lit = 0;
    for (std::size_t h = 0; h < hours; ++h) {
        const double ground = M_PI * sensor_point_evaluation::groundLuminance(r.skyMatrix[h]);
        groundYear += ground;
        if (ground <= 0.0) {
            ASSERT_EQ(down.total[h], 0.0f) << h;
            continue;
        }
        ++lit;
        worst = std::max(worst, std::abs(down.total[h] - ground) / ground);
    }
    ::testing::Test::RecordProperty("facing_down_worst_error", std::to_string(worst));
    EXPECT_GT(lit, 4000);
    EXPECT_LE(worst, 0.01);

    // Facing south: the sky patches in front, each by the cosine at its centre, and half the ground.
    const vornVector n(0, -1, 0);
    std::vector<double> weight(146, 0.0);
    for (int p = 1; p < 146; ++p) {
        const auto a = sky_division::patch_centre(p, sky_division::patches_145_dc);
        weight[p] = std::max(0.0, sky_division::direction(a.theta, a.phi).dot(n)) *
                    sky_division::patch_solid_angle(p, sky_division::patches_145_dc);
    }
    double skyYear = 0.0;
    for (std::size_t h = 0; h < hours; ++h) {
        const auto& column = r.skyMatrix[h];
        for (int p = 1; p < 146; ++p)
            skyYear +=
                (0.299 * column[3 * p] + 0.587 * column[3 * p + 1] + 0.114 * column[3 * p + 2]) * weight[p];
    }
    const double expected = skyYear + 0.5 * groundYear;
    ::testing::Test::RecordProperty("facing_south_sky_year", std::to_string(sum(south.directSky)));
    EXPECT_NEAR(sum(south.directSky), expected, 0.02 * expected);
    EXPECT_GT(sum(south.directSun), 0.0);
    EXPECT_EQ(*std::min_element(south.total.begin(), south.total.end()), 0.0f);
}

// One test: CTest runs every test in a process of its own, and the year's evaluation is the
// expensive part, so the four checks share one run.
TEST(AnnualWindowRoom, EndToEnd) {
    const AnnualWindowRoom& r = annual_window_room();
    if (r.error == QStringLiteral("plug-ins not built")) GTEST_SKIP() << "plug-ins not built";
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    {
        SCOPED_TRACE("sensor point above the room");
        checkSensorPointAboveTheRoom(r);
    }
    {
        SCOPED_TRACE("points facing down and south");
        checkPointsFacingDownAndSouth(r);
    }
    {
        SCOPED_TRACE("workplane daylight");
        checkWorkplaneDaylight(r);
    }
    {
        SCOPED_TRACE("zone picture");
        checkZonePicture(r);
    }
    {
        SCOPED_TRACE("zone report");
        checkZoneReport(r);
    }
}

#include "annual_end_to_end_test.moc"
