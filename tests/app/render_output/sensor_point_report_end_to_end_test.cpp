// Three sensor points of the example house through the Mannheim weather year on the real core,
// the daylight plug-in and gendaymtx (black photon-mapping stand-in), handed to the sensor-point
// report window: its CSV files hold the calculation's series, and its daylight-autonomy report
// agrees with a recount over those files.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <cmath>
#include <deque>

#include "annual_window_room.h"
#include "occupancy_filter.h"
#include "sensor_point_report_window.h"
#include "solmere_test_paths.h"
#include "tool_containers.h"
#include "user_prompts.h"

using namespace render_output;
using sensor_point_evaluation::AnnualIlluminance;

// Takes the place of the desktop for file links. QDesktopServices calls the slot by its name, so
// the class needs Q_OBJECT and the moc include at the end of the file. The list keeps the order in
// which links were opened.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

namespace {

// Every file and folder dialog answers `answer`; boxes are recorded.
class FixedAnswerPrompts : public user_prompts {
public:
    // Both pointers are borrowed. The test changes the answer between two exports without
    // installing new prompts, so the strings must live until the prompts are uninstalled.
    FixedAnswerPrompts(QString* answer, QStringList* boxes) : answer_(answer), boxes_(boxes) {}
    QMessageBox::StandardButton ask(QWidget*, const message_box& box) override {
        *boxes_ << box.title + QStringLiteral(": ") + box.text;
        return QMessageBox::Ok;
    }
    QString open_file_name(QWidget*, const QString&, const QString&, const QString&) override {
        return *answer_;
    }
    QString save_file_name(QWidget*, const QString&, const QString&, const QString&) override {
        return *answer_;
    }
    QString existing_folder(QWidget*, const QString&, const QString&) override { return *answer_; }
    bool grid_spacing(QWidget*, float&) override { return false; }
    int run(QDialog*) override { return 0; }

private:
    QString* answer_;
    QStringList* boxes_;
};

// Looks only in the pane now shown, because several panes can carry a button with the same text.
// Returns null when no text matches, so the right pane must be shown first.
QPushButton* buttonOf(StackedToolWidget* stacked, const QString& text) {
    for (QPushButton* b : stacked->tool(stacked->currentIndex())->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// The four columns of a CSV file (header checked), as floats.
std::array<std::vector<float>, 4> readCsv(const QString& path) {
    // If the file cannot be opened the columns stay empty, and the caller's length check then
    // fails for that point.
    std::array<std::vector<float>, 4> columns;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return columns;
    const QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_EQ(lines.value(0), R"("direct sun","indirect sun","direct sky","indirect sky")");
    // Starts behind the header. The line break at the end of the file leaves an empty last piece,
    // which is skipped rather than read as an hour.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) continue;
        const QList<QByteArray> cells = lines[i].split(',');
        EXPECT_EQ(cells.size(), 4) << i;
        // A row with too few cells fails the check above, and the second bound keeps the loop from
        // reading past it.
        for (int k = 0; k < 4 && k < cells.size(); ++k) columns[k].push_back(cells[k].toFloat());
    }
    return columns;
}

}  // namespace

TEST(SensorPointReportEndToEnd, ExampleHouseThroughTheWeatherYear) {
    const front_end_test::AnnualWindowRoom house = front_end_test::annual_project_sensor_points(
        QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"),
        // Under the facade window, behind the inner wall, under the roof window.
        QByteArrayLiteral("2.1 1.8 0.85 0 0 1\n4.0 4.5 0.85 0 0 1\n7.0 3.5 0.85 0 0 1\n"));
    ASSERT_TRUE(house.error.isEmpty()) << house.error.toStdString();
    ASSERT_EQ(house.sensorPoints.size(), 3u);
    const std::size_t hours = house.weather.time_stamps.size();
    // 365 days of 24 hours, so no leap day.
    ASSERT_EQ(hours, 8760u);
    for (const AnnualIlluminance& p : house.sensorPoints) ASSERT_EQ(p.directSun.size(), hours);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The same three points in the same order as given to the calculation, since result i is
    // paired with line i of this file.
    const QString pointFile = dir.filePath(QStringLiteral("points.txt"));
    {
        QFile f(pointFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("2.1 1.8 0.85 0 0 1\n4.0 4.5 0.85 0 0 1\n7.0 3.5 0.85 0 0 1\n");
    }
    QString answer;
    QStringList boxes;
    user_prompts::install(std::make_unique<FixedAnswerPrompts>(&answer, &boxes));
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");

    auto* window = new SensorPointReportWindow(
        QStringLiteral("Sensor Point Report Export"), QStringLiteral("house"),
        {house.weather.time_stamps, house.weather.diffuse_horizontal_illuminance},
        sensor_point_set(pointFile), AnnualIlluminanceResults(house.sensorPoints));
    window->show();
    auto* stacked = window->findChild<StackedToolWidget*>();
    ASSERT_NE(stacked, nullptr);

    // The CSV files: the calculation's series at four decimals.
    answer = dir.path();
    // Switches the pane directly instead of choosing another metric, so the later report still
    // runs on the window's initial metric, DA 300.
    stacked->showTool(2);
    QTest::mouseClick(buttonOf(stacked, QStringLiteral("Export CSV")), Qt::LeftButton);
    std::array<std::array<std::vector<float>, 4>, 3> csv;
    for (int i = 0; i < 3; ++i) {
        csv[i] = readCsv(dir.filePath(QStringLiteral("spnt%1.csv").arg(i)));
        const AnnualIlluminance& p = house.sensorPoints[i];
        const std::vector<float>* series[4] = {&p.directSun, &p.indirectSun, &p.directSky, &p.indirectSky};
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(csv[i][k].size(), hours) << i << " " << k;
            // Four decimals allow an error of half a unit, 5e-5. The relative part covers float
            // rounding of large values: at 10000 lx the tolerance is about 0.01.
            for (std::size_t h = 0; h < hours; ++h)
                ASSERT_NEAR(csv[i][k][h], (*series[k])[h], 5e-5 + 1e-6 * std::abs((*series[k])[h]))
                    << "point " << i << " column " << k << " hour " << h;
        }
    }

    // The report: DA 300 over the daylight hours, recounted from the CSV values.
    const QString page = dir.filePath(QStringLiteral("report.html"));
    answer = page;
    stacked->showTool(0);
    // Created after the CSV export so that the signals of that export are not counted.
    QSignalSpy enabled(window, &SensorPointReportWindow::toolEnable);
    QTest::mouseClick(buttonOf(stacked, QStringLiteral("Export report")), Qt::LeftButton);
    // Waits up to 300 times 100 ms. wait() runs the event loop, which lets the result reach the
    // window. The run has ended once there are at least two signals, tools off and on again, and
    // the last one is true.
    for (int i = 0; i < 300 && !(enabled.count() >= 2 && enabled.last().first().toBool()); ++i)
        enabled.wait(100);
    ASSERT_TRUE(enabled.count() >= 2 && enabled.last().first().toBool());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    // The folder comes first, from the CSV export, then the report page.
    EXPECT_EQ(opened.urls, (QList<QUrl>{QUrl::fromLocalFile(dir.path()), QUrl::fromLocalFile(page)}));

    const std::vector<std::size_t> occupied = cbdm::occupancy::DovuvudaHoursFilter().occupiedHours(
        house.weather.time_stamps, house.weather.diffuse_horizontal_illuminance);
    // Half the year, 4380 hours, is the divisor of each percentage below.
    ASSERT_EQ(occupied.size(), hours / 2);
    const QList<float> percentages = window->reportFuture().results();
    ASSERT_EQ(percentages.size(), 3);
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    QStringList shown;
    // Matches only a right-aligned number that closes its table row, which gives one match per
    // sensor point.
    const QRegularExpression cell(QStringLiteral(R"(<td class="right">([-0-9.]+)</td></tr>)"));
    for (auto it = cell.globalMatch(html); it.hasNext();) shown << it.next().captured(1);
    ASSERT_EQ(shown.size(), 3);
    float anyLit = 0.0f;
    for (int i = 0; i < 3; ++i) {
        std::size_t count = 0;
        for (std::size_t h : occupied)
            if (double(csv[i][1][h] + csv[i][0][h] + csv[i][2][h] + csv[i][3][h]) > 300.0) ++count;
        const float recount = float(count * 100) / float(occupied.size());
        EXPECT_NEAR(percentages[i], recount, 1e-4f) << i;
        // The page shows rounded text: two decimals can be off by 0.005, and the tolerance is just
        // above that.
        EXPECT_NEAR(shown[i].toDouble(), recount, 0.0051) << i;
        anyLit = std::max(anyLit, recount);
    }
    // The point under the facade window sees daylight above 300 lx in some occupied hours.
    EXPECT_GT(anyLit, 0.0f);

    // close() only posts the deletion, and no event loop runs here, so the posted event is sent by
    // hand. The handler and the prompts are removed afterwards, while the local objects they point
    // to still exist.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    user_prompts::install(nullptr);
}

#include "sensor_point_report_end_to_end_test.moc"
