// The sensor-point report window offscreen: metric panes, the per-point percentages of occupied
// hours, the report and CSV outputs with their failures, and closing while the computation runs.
#include "sensor_point_report_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <deque>

#include "cbdm_metric_selection_widget.h"
#include "dovuvuda_autonomy_toolset.h"
#include "occupancy_schedule_widget.h"
#include "tool_containers.h"
#include "udi_toolset.h"
#include "user_prompts.h"

using namespace render_output;
namespace dm = dovuvuda_metric;
using sensor_point_evaluation::AnnualIlluminance;

// Receives the URLs the window opens instead of the desktop.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Called by name through the handler set in SetUp, so renaming it means changing the string
    // there too.
    void open(const QUrl& url) { urls << url; }
};

namespace {

// Answers the report and folder dialogs from a list and records every box; the report dialog also
// notes whether the computation had ended when it was shown, and whether the tools were disabled.
class ReportPrompts : public user_prompts {
public:
    // Kept outside the prompts object, because install() takes that object over while the tests
    // still have to queue answers and read the records.
    struct Shared {
        // Answers are used up from the front, one per dialog. An empty queue stands for a
        // cancelled dialog.
        std::deque<QString> names;
        QStringList captions;
        QStringList warnings;
        // Runs while the save dialog would be open, before its answer is taken, so a test can look
        // at the window's state at that moment.
        std::function<void()> onSave;
    };
    explicit ReportPrompts(Shared* shared) : s(shared) {}

    QMessageBox::StandardButton ask(QWidget*, const message_box& box) override {
        s->warnings << box.title + QStringLiteral(": ") + box.text;
        return QMessageBox::Ok;
    }
    QString open_file_name(QWidget*, const QString& caption, const QString&, const QString&) override {
        return next(caption);
    }
    QString save_file_name(QWidget*, const QString& caption, const QString&, const QString&) override {
        if (s->onSave) s->onSave();
        return next(caption);
    }
    QString existing_folder(QWidget*, const QString& caption, const QString&) override {
        return next(caption);
    }
    bool grid_spacing(QWidget*, float&) override { return false; }
    int run(QDialog*) override { return 0; }

private:
    // Records the caption even when no answer is left, so a cancelled dialog can still be told
    // from one that was never shown.
    QString next(const QString& caption) {
        s->captions << caption;
        if (s->names.empty()) return {};
        const QString name = s->names.front();
        s->names.pop_front();
        return name;
    }
    Shared* s;
};

constexpr std::size_t hours = 8760;

// One year of hours; the values rank the daylight hours (a daily bell, brighter in summer).
SensorPointReportWindow::HourTable yearTable() {
    SensorPointReportWindow::HourTable table;
    // UTC has no daylight-saving change, so steps of 3600 s give 24 distinct hours on each day.
    // 2021 is not a leap year, which fits the 8760 hours.
    const QDateTime start(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC);
    for (std::size_t h = 0; h < hours; ++h) {
        table.first.push_back(start.addSecs(qint64(h) * 3600));
        const int hourOfDay = int(h % 24);
        const float day = float(h / 24);
        // Noon gives 1200 and the hours 6 and 18 give 600, in steps of 100. The day term reaches
        // at most 3.64, so it only orders equal hours of different days. 13 hours a day are above
        // zero, 4745 in the year, which is more than the 4380 occupied hours the tests expect.
        table.second.push_back(hourOfDay >= 6 && hourOfDay <= 18
                                   ? float((12 - std::abs(hourOfDay - 12)) * 100) + day * 0.01f
                                   : 0.0f);
    }
    return table;
}

// Every hour the same four components (summed: ds + is + dk + ik).
AnnualIlluminance constantPoint(float directSun, float indirectSun, float directSky, float indirectSky,
                                std::size_t n = hours) {
    // The four series follow the member order of the aggregate, so the order of the arguments
    // matters. The last member stays empty.
    return {std::vector<float>(n, directSun),
            std::vector<float>(n, indirectSun),
            std::vector<float>(n, directSky),
            std::vector<float>(n, indirectSky),
            {}};
}

class ReportWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        user_prompts::install(std::make_unique<ReportPrompts>(&prompts));
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "open");
    }
    void TearDown() override {
        // The global hooks go first, then the pool is drained so that no computation of this test
        // runs on into the next one. The window itself is deleted later, in the destructor.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        user_prompts::install(nullptr);
        QThreadPool::globalInstance()->waitForDone();
    }

    // Writes one line per point with x equal to its index, y 1 and height 0.85, which the value
    // table test reads back. The file is closed before it is loaded so that all lines are on disk.
    sensor_point_set points(int count) {
        const QString path = dir.filePath(QStringLiteral("points.txt"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < count; ++i) f.write(QStringLiteral("%1 1 0.85 0 0 1\n").arg(i).toUtf8());
        f.close();
        return sensor_point_set(path);
    }

    // A window over the three reference points: 300.5 lx, exactly 300 lx, and 301 lx in even hours.
    SensorPointReportWindow* open(AnnualIlluminanceResults results = {}, bool validPoints = true) {
        // An empty argument selects the reference points, so a window without any results cannot
        // be opened through this helper.
        if (results.empty()) {
            // 100 + 100 + 50 + 50.5 = 300.5 lx, just above the DA target. The next point sums to
            // exactly 300 lx, which shows whether the comparison is strict.
            results.push_back(constantPoint(100.0f, 100.0f, 50.0f, 50.5f));
            results.push_back(constantPoint(100.0f, 100.0f, 50.0f, 50.0f));
            AnnualIlluminance alternating = constantPoint(0.0f, 0.0f, 0.0f, 0.0f);
            for (std::size_t h = 0; h < hours; h += 2) alternating.directSky[h] = 301.0f;
            results.push_back(std::move(alternating));
        }
        // The number of points is taken from the results, so this has to come before they are
        // moved into the window.
        const sensor_point_set set =
            validPoints ? points(int(results.size())) : sensor_point_set(dir.filePath("missing.txt"));
        auto* w = new SensorPointReportWindow(QStringLiteral("Sensor Point Report Export"),
                                              QStringLiteral("house"), table, set, std::move(results));
        // The window deletes itself when closed. The guarded pointer then becomes null, so the
        // destructor can delete it without freeing it twice.
        window = w;
        w->show();
        return w;
    }
    ~ReportWindow() override { delete window.data(); }

    // Gives the first descendant of that type, or null if there is none.
    template <typename T>
    T* child() const {
        return window->findChild<T*>();
    }
    StackedToolWidget* stacked() const { return child<StackedToolWidget>(); }
    CbdmMetricSelectionWidget* selection() const { return child<CbdmMetricSelectionWidget>(); }
    // The button of the pane shown.
    QPushButton* currentButton(const QString& text) const {
        // Limited to the pane shown, because the DA and UDI panes both have a button named "Export
        // report".
        for (QPushButton* b : stacked()->tool(stacked()->currentIndex())->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
    QStringList currentButtons() const {
        QStringList texts;
        for (QPushButton* b : stacked()->tool(stacked()->currentIndex())->findChildren<QPushButton*>())
            texts << b->text();
        return texts;
    }
    // The ids are those of the metric choice: 0 is DA, 1 is UDI, 2 is the annual hourly
    // illuminance and 3 the total annual illuminance.
    void clickMetric(int id) { QTest::mouseClick(selection()->group()->button(id), Qt::LeftButton); }

    // Starts a report and waits until its outcome (tools enabled again).
    bool report() {
        // Listens before the click, since the signal that disables the tools can be sent while the
        // click is still being handled.
        QSignalSpy enabled(window.data(), &SensorPointReportWindow::toolEnable);
        QPushButton* button = currentButton(QStringLiteral("Export report"));
        if (!button) return false;
        QTest::mouseClick(button, Qt::LeftButton);
        for (int i = 0; i < 200 && !(enabled.count() > 0 && enabled.last().first().toBool()); ++i)
            enabled.wait(100);
        // True means that the run disabled the tools and enabled them again. It does not mean that
        // a page was written: cancelled and failed runs return true as well, so each test checks
        // the outcome itself.
        return enabled.count() >= 2 && !enabled.first().first().toBool() && enabled.last().first().toBool();
    }
    std::vector<float> percentages() const {
        const QList<float> list = window->reportFuture().results();
        return {list.begin(), list.end()};
    }
    // An unreadable file gives an empty array, so a check on its content fails.
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    ReportPrompts::Shared prompts;
    UrlRecorder urls;
    SensorPointReportWindow::HourTable table = yearTable();
    QPointer<SensorPointReportWindow> window;
};

TEST_F(ReportWindow, PanesFollowTheMetricChoice) {
    open();
    EXPECT_EQ(window->objectName(), QStringLiteral("Sensor Point Report Output"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Sensor Point Report Export"));
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(window->currentMetric(), dm::CbdmMetric(dm::DovuvudaAutonomy(300.0)));
    EXPECT_EQ(selection()->selectedMetric(), 0);
    EXPECT_EQ(stacked()->currentIndex(), 0);
    EXPECT_NE(child<DovuvudaAutonomyTargetValueWidget>(), nullptr);
    EXPECT_EQ(currentButtons(), QStringList{"Export report"});

    // Choice, metric, pane shown.
    const struct {
        int choice;
        dm::CbdmMetric metric;
        int pane;
        QString button;
    } cases[] = {
        {2, dm::AnnualHourlyIlluminance{}, 2, "Export CSV"},
        {1, dm::UsefulDovuvudaIlluminance(dm::UsefulDovuvudaIlluminance::autonomous, 300.0, 2000.0), 1,
         "Export report"},
        {3, dm::Undefined{}, 0, "Export report"},
        {0, dm::DovuvudaAutonomy(300.0), 0, "Export report"},
    };
    // The cases run in sequence on one window. Choice 3 follows UDI, so the return from pane 1 to
    // pane 0 is seen, and the last case changes the metric while the pane stays the same.
    for (const auto& c : cases) {
        clickMetric(c.choice);
        EXPECT_EQ(window->currentMetric(), c.metric) << c.choice;
        EXPECT_EQ(stacked()->currentIndex(), c.pane) << c.choice;
        EXPECT_EQ(currentButtons(), QStringList{c.button}) << c.choice;
    }
}

TEST_F(ReportWindow, DaTargetChangedUnderUdiIsUsedWhenDaReturns) {
    open();
    clickMetric(1);
    // The DA tools are changed while hidden: the new target is stored, but the current metric must
    // remain UDI.
    child<DovuvudaAutonomyTargetValueWidget>()->setTargetValue(500.0, true);
    EXPECT_TRUE(std::holds_alternative<dm::UsefulDovuvudaIlluminance>(window->currentMetric()));
    EXPECT_FLOAT_EQ(window->daTarget(), 500.0f);
    // The UDI bin follows its own tools.
    child<UdiMapSelectionWidget>()->setMap(dm::UsefulDovuvudaIlluminance::exceeded, true);
    // The exceeded bin begins at 2000 lx, the upper limit of the autonomous bin, and carries 0.0
    // as its second bound.
    EXPECT_EQ(window->currentMetric(), dm::CbdmMetric(dm::UsefulDovuvudaIlluminance(
                                           dm::UsefulDovuvudaIlluminance::exceeded, 2000.0, 0.0)));
    clickMetric(0);
    EXPECT_EQ(window->currentMetric(), dm::CbdmMetric(dm::DovuvudaAutonomy(500.0)));
}

TEST_F(ReportWindow, DaReportIsStrictAtThreeHundredLuxAndAsksOnlyAfterTheComputation) {
    open();
    const QString page = dir.filePath(QStringLiteral("report.html"));
    prompts.names.push_back(page);
    bool finishedAtDialog = false, toolsDisabledAtDialog = false;
    // Captures local variables by reference, which works because the dialog is shown inside
    // report(), before this test returns.
    prompts.onSave = [&] {
        finishedAtDialog = window->reportFuture().isFinished();
        toolsDisabledAtDialog = !selection()->isEnabled() && !stacked()->isEnabled();
    };
    ASSERT_TRUE(report());
    EXPECT_TRUE(finishedAtDialog);
    EXPECT_TRUE(toolsDisabledAtDialog);
    EXPECT_TRUE(selection()->isEnabled() && stacked()->isEnabled());
    EXPECT_EQ(prompts.captions, QStringList{"Save Sensor Point CBDM Report"});

    const std::vector<std::size_t> occupied =
        cbdm::occupancy::DovuvudaHoursFilter().occupiedHours(table.first, table.second);
    ASSERT_EQ(occupied.size(), hours / 2);
    // Counts the occupied hours with an even index, which are the ones where the third point has
    // 301 lx.
    const auto even =
        std::count_if(occupied.begin(), occupied.end(), [](std::size_t h) { return h % 2 == 0; });
    ASSERT_GT(even, 0);
    const std::vector<float> got = percentages();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], 100.0f);
    // 300 lx in every hour is not above the target of 300, so no hour counts.
    EXPECT_EQ(got[1], 0.0f);
    // Hours times 100, divided by the number of occupied hours: 2190 of 4380 would give 50.
    EXPECT_FLOAT_EQ(got[2], float(even * 100) / float(occupied.size()));

    // The project name given to the window in open() has to appear on the page.
    EXPECT_TRUE(read(page).contains("house"));
    EXPECT_EQ(urls.urls, QList<QUrl>{QUrl::fromLocalFile(page)});
    EXPECT_TRUE(prompts.warnings.isEmpty());
}

// The window itself shows every point's value under the metric, target and schedule chosen.
TEST_F(ReportWindow, ValuesShowInTheWindowAndFollowTheTools) {
    open();
    QTableWidget* grid = window->valueTable();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 3);
    const QLocale locale;
    const auto column = [&](int c) {
        QStringList texts;
        for (int row = 0; row < grid->rowCount(); ++row) texts << grid->item(row, c)->text();
        return texts;
    };
    // The x coordinates written by points(), shown in the format of the user's locale. Building
    // the expected text with the same locale keeps the test independent of the machine's settings.
    EXPECT_EQ(column(0), (QStringList{locale.toString(0.0, 'f', 2), locale.toString(1.0, 'f', 2),
                                      locale.toString(2.0, 'f', 2)}));
    EXPECT_EQ(column(2).front(), locale.toString(0.85, 'f', 2));
    EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), QStringLiteral("DA (300) [%]"));
    const std::vector<std::size_t> occupied =
        cbdm::occupancy::DovuvudaHoursFilter().occupiedHours(table.first, table.second);
    const auto even =
        std::count_if(occupied.begin(), occupied.end(), [](std::size_t h) { return h % 2 == 0; });
    const float evenShare = float(even * 100) / float(occupied.size());
    // Compared exactly, so the share is worked out here with the same float steps as in the report
    // test.
    EXPECT_EQ(window->shownValues(), (std::vector<float>{100.0f, 0.0f, evenShare}));
    EXPECT_EQ(column(3).front(), locale.toString(100.0, 'f', 1));
    EXPECT_TRUE(window->valueSummary()->text().startsWith("3 sensor point(s): mean "))
        << window->valueSummary()->text().toStdString();

    // A lower target lets the 300 lx point pass; the values are the report's.
    child<DovuvudaAutonomyTargetValueWidget>()->setTargetValue(250.0, true);
    EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), QStringLiteral("DA (250) [%]"));
    // Only the second point changes. The third has either 301 lx or 0 lx, so a limit of 250 splits
    // its hours just as 300 did.
    EXPECT_EQ(window->shownValues(), (std::vector<float>{100.0f, 100.0f, evenShare}));

    // Another schedule: every hour counts.
    auto all = std::make_shared<cbdm::occupancy::CustomFilter>(QTime(0, 0), QTime(23, 59));
    // Sends the widget's signal directly instead of operating its controls. The window must
    // recompute the values from the filter that comes with it.
    emit child<OccupancyScheduleWidget>()->scheduleChanged(all);
    // With all 8760 hours counted, the 4380 even ones are exactly half.
    EXPECT_EQ(window->shownValues()[2], 50.0f);

    clickMetric(2);  // annual hourly illuminance: each point's yearly mean in lux
    EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), QStringLiteral("Mean illuminance [lux]"));
    // The third mean is 301 lx in half the hours and 0 in the others, so 150.5. These values do
    // not depend on the schedule set above.
    EXPECT_EQ(column(3), (QStringList{locale.toString(300.5, 'f', 1), locale.toString(300.0, 'f', 1),
                                      locale.toString(150.5, 'f', 1)}));
    clickMetric(3);  // no values for a metric the window does not evaluate
    EXPECT_TRUE(window->shownValues().empty());
    EXPECT_EQ(column(3), (QStringList{"-", "-", "-"}));
}

// The total annual illuminance gives no share of hours: no page of 0 % at every point is written,
// and the user is told why, before any file is asked for.
TEST_F(ReportWindow, TotalAnnualIlluminanceWritesNoReportAndSaysWhy) {
    open();
    clickMetric(3);
    const QString page = dir.filePath(QStringLiteral("tai.html"));
    prompts.names.push_back(page);
    // The tools are switched off and on again here too, although the run ends with a warning.
    ASSERT_TRUE(report());
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_TRUE(prompts.warnings[0].startsWith("Output failed: The total annual illuminance has no report"))
        << prompts.warnings[0].toStdString();
    // The queued file name was not used. It stays in the queue and answers the dialog of the DA
    // report below, which is why the page is checked for absence before that run.
    EXPECT_TRUE(prompts.captions.isEmpty());
    EXPECT_TRUE(urls.urls.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(page));
    // The other metrics report as before.
    clickMetric(0);
    ASSERT_TRUE(report());
    EXPECT_EQ(prompts.captions, QStringList{"Save Sensor Point CBDM Report"});
}

TEST_F(ReportWindow, CancelledDialogWritesNothingAndEnablesTheTools) {
    open();
    // No name is queued, so the save dialog returns an empty string, as if it had been cancelled.
    ASSERT_TRUE(report());
    EXPECT_EQ(prompts.captions.size(), 1);
    EXPECT_TRUE(urls.urls.isEmpty());
    EXPECT_TRUE(selection()->isEnabled() && stacked()->isEnabled());
}

TEST_F(ReportWindow, UnreadableSensorPointsGiveOutputFailedAndNoDialog) {
    // The default results with a sensor-point file that does not exist. points() is not called, so
    // the folder must still be empty at the end.
    open({}, false);
    ASSERT_TRUE(report());
    // Joining the list also checks the count, because a second warning would add a separator and
    // more text.
    EXPECT_EQ(prompts.warnings.join('|').toStdString(),
              ("Output failed: Could not read the sensor points: Sensor-point file \"" +
               QDir::toNativeSeparators(dir.filePath("missing.txt")) + "\": No such file or directory.")
                  .toStdString());
    EXPECT_TRUE(prompts.captions.isEmpty());
    EXPECT_TRUE(urls.urls.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ReportWindow, ReportThatCannotBeWrittenIsReportedAndNotOpened) {
    open();
    // The parent folders do not exist and the window is not expected to create them, so opening
    // the page for writing fails after the dialog has been answered.
    const QString page = dir.filePath(QStringLiteral("no/such/folder/report.html"));
    prompts.names.push_back(page);
    ASSERT_TRUE(report());
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_EQ(prompts.warnings[0].toStdString(),
              ("Output failed: Could not write the report " + QDir::toNativeSeparators(page) +
               ": No such file or directory.")
                  .toStdString());
    EXPECT_TRUE(urls.urls.isEmpty());
}

TEST(OccupiedHourPercentage, NoOccupiedHourGivesZero) {
    // Runs the mapping applied to each point on its own, without a window or a thread pool.
    occupied_hour_percentage mapping;
    mapping.test = dm::hourPredicate(dm::DovuvudaAutonomy(300.0));
    // An empty list of hours would mean dividing zero by zero. The result has to be 0, even though
    // each hour of this point is bright enough.
    mapping.hours = std::make_shared<const std::vector<std::size_t>>();
    EXPECT_EQ(mapping(constantPoint(1000.0f, 0.0f, 0.0f, 0.0f, 24)), 0.0f);
    // Hours beyond a short series do not count, but still weigh.
    mapping.hours = std::make_shared<const std::vector<std::size_t>>(std::vector<std::size_t>{0, 1, 30, 40});
    // The series has 24 hours, so 30 and 40 lie outside it and are not read. Hours 0 and 1 pass,
    // and 2 of 4 gives 50.
    EXPECT_EQ(mapping(constantPoint(1000.0f, 0.0f, 0.0f, 0.0f, 24)), 50.0f);
}

TEST_F(ReportWindow, CsvFilesHoldTheFourComponentsWithFourDecimals) {
    AnnualIlluminanceResults results;
    // Values that are awkward to print: a tiny negative one that rounds to zero but keeps its
    // sign, one so large that a short format would use an exponent, and 0.12345, which as a float
    // lies slightly above the tie and so rounds up to 0.1235.
    for (int i = 0; i < 3; ++i) results.push_back(constantPoint(300.0f, -0.00004f, 1.0e20f, 0.12345f));
    // A single different hour in the last point shows that rows and files are not mixed up.
    results[2].directSun[5] = 12.5f;
    open(std::move(results));
    clickMetric(2);
    prompts.names.push_back(dir.path());
    QSignalSpy enabled(window.data(), &SensorPointReportWindow::toolEnable);
    QTest::mouseClick(currentButton(QStringLiteral("Export CSV")), Qt::LeftButton);
    EXPECT_EQ(prompts.captions, QStringList{"Save Sensor Point Hourly Annual Illuminance"});
    // Checked right after the click without waiting: the CSV export runs within the click, unlike
    // the report.
    ASSERT_EQ(enabled.count(), 2);
    EXPECT_FALSE(enabled[0][0].toBool());
    EXPECT_TRUE(enabled[1][0].toBool());

    for (int i = 0; i < 3; ++i) {
        const QByteArray text = read(dir.filePath(QStringLiteral("spnt%1.csv").arg(i)));
        const QList<QByteArray> lines = text.split('\n');
        ASSERT_EQ(lines.size(), 8762) << i;  // 8761 lines, each ending in a line break
        EXPECT_TRUE(lines.last().isEmpty());
        EXPECT_EQ(lines[0], R"("direct sun","indirect sun","direct sky","indirect sky")");
        EXPECT_EQ(lines[1], "300.0000,-0.0000,100000002004087734272.0000,0.1235");
        // The header is cut off first because its own words contain the letter e.
        EXPECT_FALSE(text.mid(lines[0].size()).contains('e'));  // no exponent below the header
    }
    // Hour 5 is at index 6 because the header takes index 0.
    EXPECT_TRUE(read(dir.filePath("spnt2.csv")).split('\n')[6].startsWith("12.5000,"));
    EXPECT_EQ(urls.urls, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
    EXPECT_TRUE(prompts.warnings.isEmpty());
}

TEST_F(ReportWindow, CsvFilesThatCannotBeCreatedAreReportedOnce) {
    open();
    // spnt1.csv is taken by a folder.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("spnt1.csv")));
    clickMetric(2);
    prompts.names.push_back(dir.path());
    QTest::mouseClick(currentButton(QStringLiteral("Export CSV")), Qt::LeftButton);
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_TRUE(prompts.warnings[0].startsWith("Output failed: "));
    EXPECT_TRUE(prompts.warnings[0].contains("spnt1.csv"));
    EXPECT_FALSE(prompts.warnings[0].contains("spnt0.csv"));
    // A failure in the middle must not stop the export: the files before and after it are still
    // written, and the folder is opened because it holds results.
    EXPECT_TRUE(QFile::exists(dir.filePath("spnt0.csv")) && QFile::exists(dir.filePath("spnt2.csv")));
    EXPECT_EQ(urls.urls, QList<QUrl>{QUrl::fromLocalFile(dir.path())});

    // Nothing written at all: the warning, and no folder opened.
    urls.urls.clear();
    prompts.warnings.clear();
    // This folder does not exist, so all three files fail, yet there is still a single warning.
    prompts.names.push_back(dir.filePath(QStringLiteral("gone")));
    QTest::mouseClick(currentButton(QStringLiteral("Export CSV")), Qt::LeftButton);
    EXPECT_EQ(prompts.warnings.size(), 1);
    EXPECT_TRUE(urls.urls.isEmpty());
    // A cancelled folder dialog: nothing at all, the tools stay enabled.
    prompts.warnings.clear();
    QSignalSpy enabled(window.data(), &SensorPointReportWindow::toolEnable);
    // Both queued names are used up by now, so this click meets a cancelled dialog.
    QTest::mouseClick(currentButton(QStringLiteral("Export CSV")), Qt::LeftButton);
    EXPECT_EQ(enabled.count(), 0);
    EXPECT_TRUE(prompts.warnings.isEmpty() && urls.urls.isEmpty());
}

TEST_F(ReportWindow, ClosingWhileComputingIsSafeAndFreesTheResults) {
    AnnualIlluminanceResults results;
    // 400 points of four yearly series hold about 14 million floats, roughly 56 MB, so results
    // kept alive after closing would matter.
    for (int i = 0; i < 400; ++i) results.push_back(constantPoint(100.0f, 100.0f, 50.0f, float(i)));
    open(std::move(results));
    // A weak pointer, so that the test does not keep the results alive itself.
    const std::weak_ptr<const AnnualIlluminanceResults> shared = window->results();
    // Every pool thread held, so the computation is certainly running (queued) when the window goes.
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore gate;
    const int threads = pool->maxThreadCount();
    // Each task blocks one thread until the gate opens. They refer to the local semaphore, so all
    // of them must have ended before the test returns.
    for (int i = 0; i < threads; ++i) pool->start([&gate] { gate.acquire(); });
    QTest::mouseClick(currentButton(QStringLiteral("Export report")), Qt::LeftButton);
    // Copied now because the window, and its own future with it, is gone before the computation
    // ends.
    QFuture<float> running = window->reportFuture();
    EXPECT_FALSE(running.isFinished());
    window->close();
    // Delivers the deletion that close() has posted, as no event loop is running to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(shared.expired());  // the computation still holds them
    // One permit for each blocked task. Only then does the queued computation get a thread.
    gate.release(threads);
    running.waitForFinished();
    // The future can be finished while its task is still being cleaned up on a pool thread.
    // Waiting for the pool ensures that the task's hold on the results is gone before the check.
    pool->waitForDone();
    EXPECT_TRUE(shared.expired());
    // No dialog from a window that has gone.
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompts.captions.isEmpty());
}

}  // namespace

#include "sensor_point_report_window_test.moc"
