// zonecbdm: its options, the names and numbers of the text reports, the report folder's safety
// rule, the metric loop, and the whole mode through the program itself on the delivered weather
// file and gendaymtx.

#include "zone_cbdm.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>
#include <csignal>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "doc_blocks.h"
#include "ground_zone.h"
#include "qt_test_application.h"
#include "report_folder.h"
#include "serialize.h"
#include "solmere_test_paths.h"
#include "zone_dcm_file.h"
#include "zone_metric_evaluation.h"
#include "zone_text_reports.h"

SOLMERE_QT_TEST_APPLICATION(QGuiApplication, "obrant_zone_modes_tests")

namespace {

using namespace dovuvuda_metric;

struct Arguments {
    explicit Arguments(std::vector<std::string> tokens) : storage(std::move(tokens)) {
        storage.insert(storage.begin(), {"obrant", "zonecbdm"});
        for (std::string& s : storage) pointers.push_back(s.data());
    }
    int argc() const { return static_cast<int>(pointers.size()); }
    char** argv() { return pointers.data(); }
    std::vector<std::string> storage;
    std::vector<char*> pointers;
};

QStringList fileLines(const QString& path);

QStringList linesOf(QString text) {
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

struct Parsed {
    ZoneCbdmOptions options;
    QStringList lines;
};

Parsed parse(std::vector<std::string> tokens) {
    Arguments a(std::move(tokens));
    QString text;
    QTextStream out(&text);
    Parsed p{parseZoneCbdmOptions(a.argc(), a.argv(), out), {}};
    out.flush();
    p.lines = linesOf(text);
    return p;
}

const std::vector<std::string> required = {"-w", "w.epw", "-i", "z.zdcm", "-o", "out"};

std::vector<std::string> with(std::vector<std::string> more) {
    std::vector<std::string> tokens = required;
    tokens.insert(tokens.end(), more.begin(), more.end());
    return tokens;
}

TEST(ZoneCbdmOptions, HelpAndMissingMetric) {
    Arguments a({});
    QString text;
    QTextStream out(&text);
    EXPECT_TRUE(zoneCbdm(a.argc(), a.argv(), out));  // the help is no failure
    out.flush();
    QStringList expected = zone_modes::zoneCbdmHelp();
    EXPECT_EQ(expected.size(), 24);
    expected.prepend("Skorbel Solmere - zonecbdm");
    EXPECT_EQ(linesOf(text), expected);
    EXPECT_EQ(expected.at(1), "Generates a cbdm report based on a zdcm file");
    EXPECT_EQ(expected.last(),
              "    -model_id: Model id used when naming reports. Defaults to the zdcm file name.");

    const Parsed p = parse(required);
    EXPECT_FALSE(p.options.valid);
    EXPECT_EQ(p.lines,
              (QStringList{"Skorbel Solmere - zonecbdm", "Info: No orientation set, using 0. See -r option.",
                           "Info: No occupancy schedule set, defaulting to daylight hours. See -ocp option.",
                           "Error: Please set report options."}));
}

TEST(ZoneCbdmOptions, OccupancySchedule) {
    Parsed p = parse(with({"-ocp", "8:00", "17:30", "-tai"}));
    ASSERT_TRUE(p.options.valid);
    const auto* filter = dynamic_cast<const cbdm::occupancy::CustomFilter*>(p.options.occupancyFilter.get());
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->start(), QTime(8, 0));
    EXPECT_EQ(filter->end(), QTime(17, 30));

    p = parse(with({"-tai"}));
    EXPECT_NE(dynamic_cast<const cbdm::occupancy::DovuvudaHoursFilter*>(p.options.occupancyFilter.get()),
              nullptr);

    // The text reports' names tell the hours taken: a schedule of one hour a day is no whole day,
    // and only the daylight hours of no schedule are named 00h00-24h00.
    const std::pair<std::vector<std::string>, QString> named[] = {
        {{"-tai"}, "00h00-24h00"},
        {{"-tai", "-ocp", "12:00", "12:00"}, "12h00-12h00"},
        {{"-tai", "-ocp", "0:00", "0:00"}, "00h00-00h00"},
        {{"-tai", "-ocp", "8:00", "17:30"}, "08h00-17h30"}};
    for (const auto& [tokens, occupancy] : named) {
        p = parse(with(tokens));
        ASSERT_TRUE(p.options.valid);
        EXPECT_EQ(zone_modes::zoneReportNameTemplate("m", TotalAnnualIlluminance{}, 0,
                                                     p.options.occupancyStart, p.options.occupancyEnd, "w"),
                  "m-%6-TAI-000-" + occupancy + "-w");
    }

    const QString start = "Error: Could not parse occupancy schedule start time. Check format hh:mm.";
    const QString end = "Error: Could not parse occupancy schedule end time. Check format hh:mm.";
    struct Case {
        std::vector<std::string> tokens;
        QString message;
    };
    // Times outside the clock are refused like unreadable ones.
    const std::vector<Case> cases = {
        {{"-tai", "-ocp", "8", "17:00"}, start},
        {{"-tai", "-ocp", "8:00"},
         "Error: Missing value for \"-ocp\". obrant zonecbdm -h lists the options."},
        {{"-tai", "-ocp", "24:00", "17:00"}, start},
        {{"-tai", "-ocp", "8:00", "17:60"}, end},
        {{"-tai", "-ocp", "8:-1", "17:00"}, start},
        {{"-tai", "-ocp", ":30", "17:00"}, start},
        // Across midnight no hour would count: refused, not reported as a year without light.
        {{"-tai", "-ocp", "17:00", "08:00"},
         "Error: The occupancy schedule ends before it starts, so no hour would count. Give the hours of one "
         "day, the earlier time first."}};
    for (const Case& c : cases) {
        p = parse(with(c.tokens));
        EXPECT_FALSE(p.options.valid);
        EXPECT_EQ(p.lines.last(), c.message) << c.tokens.back();
    }
    bool ok = true;
    EXPECT_TRUE(parseTimeOfDay("8:5", &ok).isNull() == false && ok);
    EXPECT_EQ(parseTimeOfDay("23:59", &ok), QTime(23, 59));
    EXPECT_TRUE(parseTimeOfDay("8:00:00", &ok).isNull());
    EXPECT_FALSE(ok);
}

// A folder zonecbdm made is replaced whole by the next run: a zone or weather file kept in it
// would go with the earlier reports, so the run is refused before it starts.
TEST(ZoneCbdmOptions, InputsInsideTheOutputFolderAreRefused) {
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(out));
    for (const char* name : {"out/.zonecbdm", "out/z.zdcm", "out/w.epw", "z.zdcm", "w.epw"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(dir.filePath("out/z.zdcm"), dir.filePath("link.zdcm")));
    const std::string outside = dir.filePath("z.zdcm").toStdString(),
                      weather = dir.filePath("w.epw").toStdString(),
                      inside = dir.filePath("out/z.zdcm").toStdString(),
                      insideWeather = dir.filePath("out/w.epw").toStdString(),
                      linked = dir.filePath("link.zdcm").toStdString(), o = out.toStdString();
    const auto refusal = [&out](const char* kind, const std::string& path) {
        return QStringLiteral(
                   "Error: Output folder %1 holds the %2 %3, which the new reports would replace. "
                   "Choose another output folder.")
            .arg(out, QLatin1String(kind), QString::fromStdString(path));
    };
    const std::pair<std::vector<std::string>, QString> cases[] = {
        {{"-w", weather, "-i", inside, "-o", o, "-tai"}, refusal("zdcm file", inside)},
        {{"-w", insideWeather, "-i", outside, "-o", o, "-tai"}, refusal("weather file", insideWeather)},
        {{"-w", weather, "-i", linked, "-o", o, "-tai"}, refusal("zdcm file", linked)},
        {{"-w", weather, "-i", outside, "-o", o, "-tai"}, QString()}};
    for (const auto& [tokens, message] : cases) {
        const Parsed p = parse(tokens);
        EXPECT_EQ(p.options.valid, message.isEmpty()) << tokens[3];
        if (!message.isEmpty()) {
            EXPECT_EQ(p.lines.last(), message);
        }
    }
}

TEST(ZoneCbdmOptions, MetricsAndTheirParameters) {
    // The table's order, whatever the command line's.
    Parsed p =
        parse(with({"-tai", "-udi_exceeded", "2000", "-da", "300", "-udi_supplementary", "100", "300"}));
    ASSERT_TRUE(p.options.valid);
    ASSERT_EQ(p.options.metrics.size(), 4u);
    EXPECT_EQ(p.options.metrics[0], CbdmMetric(DovuvudaAutonomy(300)));
    EXPECT_EQ(p.options.metrics[1], CbdmMetric(UsefulDovuvudaIlluminance(UdiMap::supplementary, 100, 300)));
    EXPECT_EQ(p.options.metrics[2], CbdmMetric(UsefulDovuvudaIlluminance(UdiMap::exceeded, 2000, 0)));
    EXPECT_TRUE(std::holds_alternative<TotalAnnualIlluminance>(p.options.metrics[3]));
    const auto bounds =
        zone_modes::udiTargetValues(std::get<UsefulDovuvudaIlluminance>(p.options.metrics[1]));
    ASSERT_TRUE(bounds.has_value());
    EXPECT_EQ(*bounds, (std::array<double, 3>{100, 300, 300}));
    EXPECT_FALSE(zone_modes::udiTargetValues(UsefulDovuvudaIlluminance()).has_value());

    // The range belongs to "-tai": alone it is refused.
    p = parse(with({"-da", "300", "-tai_mapping_range", "10", "20"}));
    EXPECT_FALSE(p.options.valid);
    p = parse(with(
        {"-tai", "-tai_mapping_range", "10", "20", "-ascii", "-model_id", "m", "-r", "45", "-fle", "-isp"}));
    ASSERT_TRUE(p.options.valid);
    EXPECT_TRUE(p.options.taiRangeSet);
    EXPECT_EQ(p.options.taiRangeMin, 10.0f);
    EXPECT_EQ(p.options.taiRangeMax, 20.0f);
    EXPECT_TRUE(p.options.ascii);
    EXPECT_EQ(p.options.modelId, "m");
    EXPECT_EQ(p.options.orientation, 45);
    EXPECT_FALSE(p.options.usePerez);
    EXPECT_TRUE(p.options.interpolateSunPosition && p.options.fixedDewPoint);

    struct Case {
        std::vector<std::string> tokens;
        QString message;
    };
    const std::vector<Case> cases = {
        {{"-da", "x"}, "Error: Could not parse Daylight Autonomy target value."},
        {{"-udi_supplementary", "100"},
         "Error: Missing value for \"-udi_supplementary\". obrant zonecbdm -h lists the options."},
        {{"-udi_insufficient", "1.5"}, "Error: Could not parse UDI insufficient upper bound."},
        {{"-tai", "-tai_mapping_range", "a", "5"},
         "Error: Could not parse TAI mapping range minimum. See -tai_mapping_range option."},
        {{"-tai", "-r", "north"}, "Error: Could not parse orientation. See -r option."},
        // A picture needs at least one pixel, and a mistyped size must not ask for gigabytes.
        // A size that is a number but out of range says the range, not that it could not be read.
        {{"-tai", "-image_width", "0"},
         "Error: Image width must lie in [1, 8192] pixels. See -image_width option."},
        {{"-tai", "-image_height", "-800"},
         "Error: Image height must lie in [1, 8192] pixels. See -image_height option."},
        {{"-tai", "-image_width", "100000"},
         "Error: Image width must lie in [1, 8192] pixels. See -image_width option."},
        {{"-tai", "-image_height", "tall"},
         "Error: Could not parse image height. See -image_height option."}};
    for (const Case& c : cases) {
        p = parse(with(c.tokens));
        EXPECT_FALSE(p.options.valid);
        EXPECT_EQ(p.lines.last(), c.message) << c.tokens.front();
    }
}

TEST(ZoneTextReports, NamesAndNumbers) {
    const QString name =
        zone_modes::zoneReportNameTemplate("house", DovuvudaAutonomy(300), 45, QTime(), QTime(), "city");
    EXPECT_EQ(QString(name).replace("%6", "Kitchen"), "house-Kitchen-SDA-300-045-00h00-24h00-city");
    EXPECT_EQ(zone_modes::cbdmMetricTag(UsefulDovuvudaIlluminance(UdiMap::supplementary, 100, 300)),
              "UDI-100-300");
    EXPECT_EQ(zone_modes::cbdmMetricTag(UsefulDovuvudaIlluminance(UdiMap::exceeded, 2000, 0)), "UDI-2000-_");
    EXPECT_EQ(zone_modes::cbdmMetricTag(UsefulDovuvudaIlluminance(UdiMap::insufficient, 0, 100)),
              "UDI-_-100");
    EXPECT_EQ(zone_modes::cbdmMetricTag(UsefulDovuvudaIlluminance()), "UDI-?");
    EXPECT_EQ(zone_modes::cbdmMetricTag(TotalAnnualIlluminance{}), "TAI");
    EXPECT_EQ(zone_modes::cbdmMetricTag(Undefined{}), "_");
    EXPECT_EQ(zone_modes::orientationText(7), "007");
    EXPECT_EQ(zone_modes::orientationText(180), "180");
    EXPECT_EQ(zone_modes::orientationText(-5), "00-5");
    EXPECT_EQ(zone_modes::orientationText(0), "000");
    EXPECT_EQ(zone_modes::occupancyText(QTime(8, 5), QTime(17, 30)), "08h05-17h30");
    EXPECT_EQ(zone_modes::occupancyText(QTime(9, 0), QTime(9, 0)), "09h00-09h00");
    EXPECT_EQ(zone_modes::occupancyText(QTime(), QTime()), "00h00-24h00");
    EXPECT_EQ(zone_modes::formatReportNumber(0.4567f * 100.0f, 4), "      45.6700");
    EXPECT_EQ(zone_modes::formatReportNumber(1e9f, 4), "1000000000.0000");
    // A "%" in a name is kept as it stands.
    EXPECT_EQ(zone_modes::zoneReportNameTemplate("a%1", TotalAnnualIlluminance{}, 0, {}, {}, "w"),
              "a%1-%6-TAI-000-00h00-24h00-w");
}

TEST(ZoneTextReports, ZoneNamesBecomeSafeUniqueFileNames) {
    const QStringList cleaned =
        zone_modes::cleanZoneFileNames({"../x", "a/b\\c", "Room", "room", "..", "", QString("t\tab"),
                                        QString(100, 'L'), "why?", ".zonecbdm"});
    ASSERT_EQ(cleaned.size(), 10);
    QSet<QString> seen;
    for (const QString& c : cleaned) {
        EXPECT_FALSE(c.contains('/') || c.contains('\\') || c.contains("..") || c.contains('\t') ||
                     c.isEmpty())
            << c.toStdString();
        EXPECT_LE(c.size(), 64);
        EXPECT_FALSE(seen.contains(c.toLower())) << c.toStdString();
        seen.insert(c.toLower());
    }
    EXPECT_EQ(cleaned[2], "Room");
    EXPECT_EQ(cleaned[3], "room-2");
    EXPECT_EQ(cleaned[8], "why_");
    EXPECT_EQ(cleaned[9], "_zonecbdm");
}

// A source with fixed zones, for the writer alone.
class FixedSource : public zone_modes::ZoneReportSource {
public:
    QStringList names;
    QImage image;
    int zoneCount() const override { return int(names.size()); }
    ZoneInfo zoneInfo(int i) const override {
        return ZoneInfo{names.at(i), value_statistics({0.25f, 0.5f, 0.75f}, toMetric(metric()))};
    }
    QImage zoneImage(int) const override { return image; }
    render_output::LegendDescription legendDescription() const override {
        return render_output::LegendDescription::none();
    }
    CbdmMetric metric() const override { return DovuvudaAutonomy(300); }
};

TEST(ZoneTextReports, ReferenceOfNoZonesAndAFailedPicture) {
    QTemporaryDir dir;
    QString text;
    QTextStream out(&text);
    FixedSource none;
    EXPECT_TRUE(zone_modes::writeZoneTextReports("m", DovuvudaAutonomy(300), 0, {}, {}, "city", none,
                                                 dir.path(), out));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"reference_SDA-300.txt"});
    QFile reference(dir.filePath("reference_SDA-300.txt"));
    ASSERT_TRUE(reference.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(reference.readAll()).split('\n');
    ASSERT_GE(lines.size(), 10);
    EXPECT_EQ(lines.mid(0, 8), (QStringList{"m", "Daylight Autonomy 300 [%]", "city", "orientation 0", "",
                                            "0 zones", "", "mean"}));
    EXPECT_EQ(lines.at(13), "F_{plane,%} >= 5");

    // A daylight-autonomy column: four statistics, two percentiles and nineteen fractions. A "%6"
    // in the report name is no zone name.
    FixedSource room;
    room.names = {"Room"};
    room.image = QImage(40, 30, QImage::Format_RGB888);
    room.image.fill(Qt::gray);
    EXPECT_TRUE(zone_modes::writeZoneTextReports("m%6", DovuvudaAutonomy(300), 0, {}, {}, "city", room,
                                                 dir.path(), out));
    EXPECT_TRUE(QFile::exists(dir.filePath("Room/png/m%6-Room-SDA-300-000-00h00-24h00-city.png")));
    const QStringList column = fileLines(dir.filePath("Room/dat/m%6-Room-SDA-300-000-00h00-24h00-city.dat"));
    ASSERT_EQ(column.size(), 25);
    EXPECT_EQ(column.first(), "      50.0000");
    EXPECT_EQ(column.last(), "     0.000000");  // nothing at or above 95 %

    FixedSource broken;
    broken.names = {"Room"};  // and a null picture, which cannot be saved
    const QString image = dir.filePath("Room/png/m-Room-SDA-300-000-00h00-24h00-city.png");
    EXPECT_FALSE(zone_modes::writeZoneTextReports("m", DovuvudaAutonomy(300), 0, {}, {}, "city", broken,
                                                  dir.path(), out));
    out.flush();
    EXPECT_EQ(linesOf(text),
              QStringList{"Error: Could not write zone image: " + image + ": the zone has no picture"});
}

// A column or a reference that cannot be written is named with the reason.
TEST(ZoneTextReports, AFailedColumnOrReferenceSaysWhy) {
    FixedSource room;
    room.names = {"Room"};
    room.image = QImage(40, 30, QImage::Format_RGB888);
    room.image.fill(Qt::gray);
    const QString column = "Room/dat/m-Room-SDA-300-000-00h00-24h00-city.dat";
    const struct {
        QString blocked;  // made a folder, where the file is to go
        QString said;
    } cases[] = {{column, "Error: Could not write report file: "},
                 {"reference_SDA-300.txt", "Error: Could not write reference: "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocked.toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath(c.blocked));
        QString text;
        QTextStream out(&text);
        EXPECT_FALSE(zone_modes::writeZoneTextReports("m", DovuvudaAutonomy(300), 0, {}, {}, "city", room,
                                                      dir.path(), out));
        out.flush();
        const QStringList lines = linesOf(text);
        ASSERT_EQ(lines.size(), 1) << text.toStdString();
        const QString start = c.said + dir.filePath(c.blocked) + ": ";
        EXPECT_TRUE(lines[0].startsWith(start) && lines[0].size() > start.size()) << text.toStdString();
    }
}

QStringList allEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A run writes beside the output folder; its reports replace the earlier ones at the commit.
TEST(ZoneCbdmOutputFolder, TheEarlierReportsGoOnlyAtTheCommit) {
    QTemporaryDir dir;
    QString text;
    QTextStream out(&text);
    const QString fresh = dir.filePath("fresh");
    {
        zone_modes::ReportFolder reports;
        ASSERT_TRUE(reports.prepare(fresh, out));
        EXPECT_FALSE(QFileInfo::exists(fresh));
        EXPECT_TRUE(QFile::exists(reports.path() + "/.zonecbdm"));
        EXPECT_EQ(QFileInfo(reports.path()).absolutePath(), dir.path());
        QFile(reports.path() + "/old.txt").open(QIODevice::WriteOnly);
        EXPECT_EQ(reports.finalPath(reports.path() + "/old.txt"), fresh + "/old.txt");
        ASSERT_TRUE(reports.commit(out));
    }
    EXPECT_EQ(allEntries(fresh), (QStringList{".zonecbdm", "old.txt"}));
    EXPECT_EQ(QFileInfo(fresh).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
    {
        zone_modes::ReportFolder reports;
        ASSERT_TRUE(reports.prepare(fresh, out));
        QFile(reports.path() + "/new.txt").open(QIODevice::WriteOnly);
        EXPECT_EQ(allEntries(fresh), (QStringList{".zonecbdm", "old.txt"}));  // untouched until the commit
        ASSERT_TRUE(reports.commit(out));
    }
    EXPECT_EQ(allEntries(fresh), (QStringList{".zonecbdm", "new.txt"}));
    {
        zone_modes::ReportFolder reports;  // a run that never commits
        ASSERT_TRUE(reports.prepare(fresh, out));
        QFile(reports.path() + "/partial.txt").open(QIODevice::WriteOnly);
    }
    EXPECT_EQ(allEntries(fresh), (QStringList{".zonecbdm", "new.txt"}));
    EXPECT_EQ(allEntries(dir.path()), QStringList{"fresh"});  // no run folder stays behind

    zone_modes::ReportFolder refused;
    const QString foreign = dir.filePath("mine");
    QDir().mkdir(foreign);
    QFile(foreign + "/thesis.tex").open(QIODevice::WriteOnly);
    EXPECT_FALSE(refused.prepare(foreign, out));
    EXPECT_EQ(allEntries(foreign), QStringList{"thesis.tex"});
    // Never the root, the home or the current folder, marked or not.
    const QString home = QDir::homePath();
    EXPECT_FALSE(refused.prepare("/", out));
    EXPECT_FALSE(refused.prepare(home, out));
    EXPECT_FALSE(refused.prepare(".", out));
    EXPECT_FALSE(refused.prepare(dir.filePath("no/such/parent"), out));
    out.flush();
    EXPECT_EQ(linesOf(text).first(), "Error: Output folder exists and was not made by zonecbdm: " + foreign +
                                         " (it holds files and no .zonecbdm mark)");
    EXPECT_EQ(linesOf(text).at(2), "Error: Output folder exists and was not made by zonecbdm: " + home +
                                       " (it is the home folder)");
    EXPECT_EQ(linesOf(text).last(), "Error: Could not create output folder " +
                                        dir.filePath("no/such/parent") + ": No such file or directory");
    EXPECT_EQ(linesOf(text).size(), 5);
    EXPECT_EQ(allEntries(dir.path()), (QStringList{"fresh", "mine"}));
}

// What a killed run leaves beside the output folder is cleared by the next run; earlier reports
// that had stepped aside when it was killed come back.
TEST(ZoneCbdmOutputFolder, AKilledRunsLeftoversAreClearedByTheNext) {
    QTemporaryDir dir;
    QString text;
    QTextStream out(&text);
    const QString output = dir.filePath("out");
    const auto markedFolder = [](const QString& path, const char* file) {
        QDir().mkpath(path);
        QFile(path + "/.zonecbdm").open(QIODevice::WriteOnly);
        QFile(path + "/" + file).open(QIODevice::WriteOnly);
    };
    markedFolder(dir.filePath(".out.zonecbdm-Ab12Cd"), "partial.txt");
    markedFolder(dir.filePath(".out.zonecbdm-Ef34Gh-earlier"), "earlier.txt");
    markedFolder(dir.filePath(".other.zonecbdm-Ij56Kl"), "theirs.txt");  // another output folder's
    QDir().mkdir(dir.filePath(".out.zonecbdm-unmarked"));
    zone_modes::ReportFolder reports;
    ASSERT_TRUE(reports.prepare(output, out));
    EXPECT_EQ(allEntries(output), (QStringList{".zonecbdm", "earlier.txt"}));
    QStringList left = allEntries(dir.path());
    left.removeAll(QFileInfo(reports.path()).fileName());
    EXPECT_EQ(left, (QStringList{".other.zonecbdm-Ij56Kl", ".out.zonecbdm-unmarked", "out"}));
}

// The options of an in-process run on one ground zone "Room" and the delivered weather file,
// writing into dir's folder "out".
ZoneCbdmOptions groundRun(const QTemporaryDir& dir, std::vector<CbdmMetric> metrics, bool ascii) {
    const QString zdcm = dir.filePath("ground.zdcm");
    writeGroundZone(zdcm, "Room");
    ZoneCbdmOptions o;
    o.weatherPath = SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw";
    o.zdcmPath = zdcm;
    o.outputPath = dir.filePath("out");
    o.occupancyFilter = std::make_shared<cbdm::occupancy::DovuvudaHoursFilter>();
    o.metrics = std::move(metrics);
    o.ascii = ascii;
    o.imageWidth = 120;
    o.imageHeight = 80;
    o.valid = true;
    return o;
}

// A disk that fills up while the reports are written leaves the earlier reports byte for byte.
TEST(ZoneCbdmRun, AFullDiskLeavesTheEarlierReportsWhole) {
    QTemporaryDir dir;
    ZoneCbdmOptions o = groundRun(dir, {TotalAnnualIlluminance{}, DovuvudaAutonomy(300)}, false);
    const auto snapshot = [&] {
        std::map<QString, QByteArray> files;
        QDirIterator it(o.outputPath, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            f.open(QIODevice::ReadOnly);
            files[it.filePath()] = f.readAll();
        }
        return files;
    };
    for (const bool ascii : {false, true}) {
        o.ascii = ascii;
        QString text;
        QTextStream out(&text);
        ASSERT_TRUE(runZoneCbdm(o, out)) << text.toStdString();
        const auto earlier = snapshot();
        ASSERT_GE(earlier.size(), 3u);
        o.metrics.emplace_back(TotalAnnualIlluminance{});  // the rerun writes more than the first
        // Files may grow to 4 kB: every zone picture is larger, as on a nearly full disk.
        struct rlimit old {};
        getrlimit(RLIMIT_FSIZE, &old);
        const struct rlimit small = {4096, old.rlim_max};
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        const bool ran = runZoneCbdm(o, out);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        o.metrics.pop_back();
        out.flush();
        EXPECT_FALSE(ran) << text.toStdString();
        EXPECT_TRUE(linesOf(text).filter("Done!").size() == 1) << text.toStdString();
        EXPECT_EQ(snapshot(), earlier) << "ascii " << ascii;
        EXPECT_EQ(allEntries(dir.path()), (QStringList{"ground.zdcm", "out"}));
        QDir(o.outputPath).removeRecursively();
    }
}

QStringList fileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return linesOf(QString::fromUtf8(file.readAll()));
}

// In the process: a bin outside the four and a failed read, and zone names that are no file names.
TEST(ZoneCbdmRun, MetricLoopGoesOnAndNamesStayInside) {
    QTemporaryDir dir;
    const QString zdcm = dir.filePath("ground.zdcm");
    writeGroundZone(zdcm, "../x");
    ZoneCbdmOptions o;
    o.weatherPath = SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw";
    o.zdcmPath = dir.filePath("missing.zdcm");
    o.outputPath = dir.filePath("out");
    o.occupancyFilter = std::make_shared<cbdm::occupancy::DovuvudaHoursFilter>();
    o.metrics = {UsefulDovuvudaIlluminance(), TotalAnnualIlluminance{}};
    o.ascii = true;
    o.imageWidth = 120;
    o.imageHeight = 80;
    o.valid = true;
    QString text;
    QTextStream out(&text);
    EXPECT_FALSE(runZoneCbdm(o, out));
    out.flush();
    EXPECT_EQ(linesOf(text).last(),
              "Error: Could not read zdcm file " + o.zdcmPath + ": No such file or directory");
    EXPECT_FALSE(QDir(o.outputPath).exists());

    text.clear();
    o.zdcmPath = zdcm;
    EXPECT_TRUE(runZoneCbdm(o, out));
    out.flush();
    const QStringList lines = linesOf(text);
    const qsizetype failed = lines.indexOf("Error: Failed generating report because of cbdm metric error.");
    ASSERT_GE(failed, 0) << text.toStdString();
    EXPECT_EQ(lines.at(failed + 1), "Generating report for Total Annual Illuminance ");
    EXPECT_EQ(lines.last(), "Done! Reports saved to " + o.outputPath);
    const QStringList inside = QDir(o.outputPath).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(inside.size(), 1);
    EXPECT_FALSE(inside.first().contains(".."));
    EXPECT_TRUE(QFile::exists(o.outputPath + "/" + inside.first() + "/dat/ground-" + inside.first() +
                              "-TAI-000-00h00-24h00-mannheim.dat"));
    EXPECT_FALSE(QFile::exists(dir.filePath("x")));
    EXPECT_EQ(fileLines(o.outputPath + "/reference_TAI.txt").mid(5, 2), (QStringList{"1 zones", "../x"}));
}

// Weather files are named with dots (station number and data set: "DEU_Mannheim.107290_IWEC.epw"),
// and so may zone files be: the reports keep the whole name before the suffix, so that files of
// two years or two versions never take one name.
TEST(ZoneCbdmRun, ReportsKeepTheWholeNamesOfTheFiles) {
    for (const bool ascii : {false, true}) {
        QTemporaryDir dir;
        ZoneCbdmOptions o = groundRun(dir, {DovuvudaAutonomy(300)}, ascii);
        QFile::rename(o.zdcmPath, dir.filePath("ground.v2.zdcm"));
        o.zdcmPath = dir.filePath("ground.v2.zdcm");
        o.weatherPath = dir.filePath("DEU_Mannheim.107290_IWEC.epw");
        ASSERT_TRUE(QFile::copy(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw", o.weatherPath));
        QString text;
        QTextStream out(&text);
        ASSERT_TRUE(runZoneCbdm(o, out)) << text.toStdString();
        if (ascii) {
            EXPECT_TRUE(QFile::exists(
                o.outputPath +
                "/Room/dat/ground.v2-Room-SDA-300-000-00h00-24h00-DEU_Mannheim.107290_IWEC.dat"));
            EXPECT_EQ(fileLines(o.outputPath + "/reference_SDA-300.txt").mid(0, 3),
                      (QStringList{"ground.v2", "Daylight Autonomy 300 [%]", "DEU_Mannheim.107290_IWEC"}));
        } else {
            EXPECT_TRUE(QFile::exists(o.outputPath + "/ground.v2_DA_300/ground.v2_DA_300.html"))
                << QDir(o.outputPath).entryList().join(' ').toStdString();
        }
    }
}

// The delivered year written with n records an hour: each hour's values in each of its records,
// the minute field giving each record's end (60 / n, ..., 60), the header saying n.
QString mannheimAt(const QString& folder, int perHour) {
    QFile source(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw");
    if (!source.open(QIODevice::ReadOnly)) return QString();
    QList<QByteArray> lines;
    for (const QByteArray& line : source.readAll().split('\n')) {
        if (line.isEmpty() || line[0] < '0' || line[0] > '9') {
            lines << (line.startsWith("DATA PERIODS,1,1,")
                          ? "DATA PERIODS,1," + QByteArray::number(perHour) + line.mid(16)
                          : line);
            continue;
        }
        QList<QByteArray> fields = line.split(',');
        for (int k = 1; k <= perHour; ++k) {
            fields[4] = QByteArray::number(60 * k / perHour);
            lines << fields.join(',');
        }
    }
    const QString path = folder + QStringLiteral("/mannheim.epw");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QString();
    file.write(lines.join('\n'));
    return path;
}

// Each weather record counts for its own length: the house's zones give the same total annual
// illuminance, daylight autonomy and useful daylight illuminance (within 1 %) from the same year
// at 1, 2 and 4 records an hour, under the daylight hours and under an office schedule (the
// twice and four times as large totals were once reported).
TEST(ZoneCbdmRun, EachWeatherRecordCountsForItsOwnLength) {
    serialize::registerSerializers();
    QTemporaryDir dir;
    const QString zdcm = dir.filePath("house.zdcm");
    ASSERT_EQ(QProcess::execute(
                  SOLMERE_BIN_DIR "/obrant",
                  {"genzonedcm", "-i", SOLMERE_SOURCE_DIR "/examples/house.vuo", "-o", zdcm, "-q", "5"}),
              0);
    const QStringList tags = {"TAI", "SDA-300", "UDI-100-2000"};
    // Per records an hour: each zone's mean of each metric under each schedule.
    std::map<int, std::vector<double>> means;
    for (const int perHour : {1, 2, 4}) {
        const QString folder = dir.filePath(QString::number(perHour));
        QDir().mkpath(folder);
        ZoneCbdmOptions o;
        o.weatherPath = mannheimAt(folder, perHour);
        o.zdcmPath = zdcm;
        o.metrics = {TotalAnnualIlluminance{}, DovuvudaAutonomy(300),
                     UsefulDovuvudaIlluminance(UdiMap::autonomous, 100, 2000)};
        o.ascii = true;
        o.imageWidth = 60;
        o.imageHeight = 40;
        o.valid = true;
        for (const bool office : {false, true}) {
            o.occupancyFilter =
                office ? std::shared_ptr<cbdm::occupancy::Filter>(
                             std::make_shared<cbdm::occupancy::CustomFilter>(QTime(8, 0), QTime(17, 0)))
                       : std::make_shared<cbdm::occupancy::DovuvudaHoursFilter>();
            o.outputPath = folder + (office ? "/office" : "/day");
            QString text;
            QTextStream out(&text);
            ASSERT_TRUE(runZoneCbdm(o, out)) << text.toStdString();
            out.flush();
            EXPECT_FALSE(text.contains("Warning")) << text.toStdString();
            for (const QString& zone : {QStringLiteral("Zone 1"), QStringLiteral("Zone 2")})
                for (const QString& tag : tags) {
                    const QStringList files = QDir(o.outputPath + "/" + zone + "/dat")
                                                  .entryList({"*-" + tag + "-*.dat"}, QDir::Files);
                    ASSERT_EQ(files.size(), 1) << zone.toStdString() << " " << tag.toStdString();
                    const QStringList column = fileLines(o.outputPath + "/" + zone + "/dat/" + files.first());
                    ASSERT_FALSE(column.isEmpty());
                    means[perHour].push_back(column.first().trimmed().toDouble());  // the mean
                }
        }
    }
    ASSERT_EQ(means[1].size(), 12u);
    for (const int perHour : {2, 4})
        for (std::size_t k = 0; k < means[1].size(); ++k) {
            const double hourly = means[1][k];
            EXPECT_GT(hourly, 1.0) << k;  // a total in klx h, a share in per cent
            EXPECT_NEAR(means[perHour][k], hourly, 0.01 * hourly)
                << perHour << " records an hour, " << tags[int(k % 3)].toStdString() << ", figure " << k;
        }
}

class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

// A command mode opens no browser: it names every page it wrote.
TEST(ZoneCbdmRun, HtmlReportsArePrintedNotOpened) {
    QTemporaryDir dir;
    const QString zdcm = dir.filePath("ground.zdcm");
    writeGroundZone(zdcm, "Room");
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    ZoneCbdmOptions o;
    o.weatherPath = SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw";
    o.zdcmPath = zdcm;
    o.outputPath = dir.filePath("out");
    o.occupancyFilter = std::make_shared<cbdm::occupancy::DovuvudaHoursFilter>();
    o.metrics = {TotalAnnualIlluminance{}};
    o.imageWidth = 120;
    o.imageHeight = 80;
    o.valid = true;
    QString text;
    QTextStream out(&text);
    const bool ran = runZoneCbdm(o, out);
    out.flush();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_TRUE(ran) << text.toStdString();
    EXPECT_TRUE(catcher.urls.isEmpty());
    QStringList pages;
    for (const QString& line : linesOf(text))
        if (line.startsWith("Report: ")) pages << line.mid(8);
    ASSERT_EQ(pages.size(), 1) << text.toStdString();
    EXPECT_TRUE(pages[0].endsWith(".html"));
    EXPECT_TRUE(QFile::exists(pages[0])) << pages[0].toStdString();
}

// docs/formats.md lists what a run writes, with and without "-ascii", and the size of its pictures.
TEST(ZoneCbdmRun, WritesTheFilesTheFormatsDocumentLists) {
    const QMap<QString, QString> blocks = doc_blocks::read("docs/formats.md", "files");
    ASSERT_TRUE(blocks.contains("zonecbdm") && blocks.contains("zonecbdm -ascii"))
        << blocks.keys().join(',').toStdString();
    for (const bool ascii : {false, true}) {
        QTemporaryDir dir;
        ZoneCbdmOptions o = groundRun(dir, {DovuvudaAutonomy(300), TotalAnnualIlluminance{}}, ascii);
        o.modelId = QStringLiteral("m");
        o.imageWidth = 300;
        o.imageHeight = 200;
        QString text;
        QTextStream out(&text);
        ASSERT_TRUE(runZoneCbdm(o, out)) << text.toStdString();
        QStringList written;
        QDirIterator it(o.outputPath, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            written << QStringLiteral("out") + path.mid(o.outputPath.size());
            // The given size and a legend strip of 7 % of the width.
            if (path.endsWith(QLatin1String(".png"))) {
                EXPECT_EQ(QImage(path).size(), QSize(321, 200)) << path.toStdString();
            }
        }
        written.sort();
        const QStringList listed = doc_blocks::expand(blocks[ascii ? "zonecbdm -ascii" : "zonecbdm"],
                                                      {{"folder", {"out"}},
                                                       {"zones", {"ground"}},
                                                       {"metric", {"DA_300", "TAI"}},
                                                       {"zone", {"Room"}},
                                                       {"report", {"m"}},
                                                       {"tag", {"SDA-300", "TAI"}},
                                                       {"orientation", {"000"}},
                                                       {"occupancy", {"00h00-24h00"}},
                                                       {"weather", {"mannheim"}}});
        EXPECT_EQ(written, listed) << "ascii " << ascii;
    }
}

TEST(ZoneCbdmRun, AFailedTextReportEndsTheRunAsFailed) {
    QTemporaryDir dir;
    ZoneCbdmOptions o = groundRun(dir, {TotalAnnualIlluminance{}, DovuvudaAutonomy(300)}, true);
    QString text;
    QTextStream out(&text);
    // A report name that makes every picture's file name too long for the file system.
    o.modelId = QString(250, QLatin1Char('m'));
    const bool ok = runZoneCbdm(o, out);
    out.flush();
    EXPECT_FALSE(ok);
    const QStringList lines = linesOf(text);
    EXPECT_EQ(lines.filter("Error: Could not write zone image: ").size(), 2) << text.toStdString();
    EXPECT_EQ(lines.last(), "Error: Not every report could be written to " + o.outputPath);
    EXPECT_TRUE(lines.filter("Done!").isEmpty());
    // The files are named where they were to go, not in the run's folder, which is gone by now.
    for (const QString& line : lines.filter("Could not write zone image: ")) {
        EXPECT_TRUE(line.startsWith("Error: Could not write zone image: " + o.outputPath + '/'))
            << line.toStdString();
        EXPECT_FALSE(line.contains(".zonecbdm-")) << line.toStdString();
    }
}

// The same for an HTML report whose picture cannot be written (its name, after the zone file's
// long name, is too long for the file system).
TEST(ZoneCbdmRun, AFailedHtmlReportNamesThePictureWhereItWasToGo) {
    QTemporaryDir dir;
    ZoneCbdmOptions o = groundRun(dir, {TotalAnnualIlluminance{}}, false);
    const QString zdcm = dir.filePath(QString(245, QLatin1Char('z')) + ".zdcm");
    ASSERT_TRUE(QFile::rename(o.zdcmPath, zdcm));
    o.zdcmPath = zdcm;
    QString text;
    QTextStream out(&text);
    EXPECT_FALSE(runZoneCbdm(o, out));
    out.flush();
    const QStringList failed = linesOf(text).filter("Could not write zone image: ");
    ASSERT_EQ(failed.size(), 1) << text.toStdString();
    EXPECT_TRUE(failed[0].startsWith("Could not write zone image: " + o.outputPath + '/'))
        << failed[0].toStdString();
    EXPECT_FALSE(failed[0].contains(".zonecbdm-")) << failed[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(o.outputPath));
}

// The program itself, without a display, in a folder of its own. Its error lines come on the
// standard error, every other line on the standard output.
class ZoneCbdmProgram : public ::testing::Test {
protected:
    struct Run {
        int code;
        QStringList lines;   // standard output
        QStringList errors;  // standard error
    };
    QProcessEnvironment environment() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        // A runtime folder of its own: without one Qt warns on the error output the test reads.
        QDir(dir.path()).mkpath("run");
        QFile::setPermissions(dir.filePath("run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
        return env;
    }
    Run run(const QStringList& arguments) {
        QProcess program;
        program.setProcessEnvironment(environment());
        program.setWorkingDirectory(dir.path());
        program.start(QStringLiteral(SOLMERE_BIN_DIR "/obrant"), arguments);
        EXPECT_TRUE(program.waitForFinished(120000));
        Run r{program.exitCode(), linesOf(QString::fromUtf8(program.readAllStandardOutput())),
              linesOf(QString::fromUtf8(program.readAllStandardError()))};
        for (const QString& line : r.lines) EXPECT_FALSE(line.startsWith("Error:")) << line.toStdString();
        return r;
    }
    QTemporaryDir dir;
};

// SIGTERM or SIGINT while the reports are written: the run's own folder beside the output and
// the temporary files (of the sky matrix) go before the program ends by the signal.
TEST_F(ZoneCbdmProgram, AStopSignalLeavesNothingBehind) {
    writeGroundZone(dir.filePath("ground.zdcm"), "Room");
    QFile::copy(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw", dir.filePath("mannheim.epw"));
    QDir(dir.path()).mkdir("tmp");
    for (const int signal : {SIGTERM, SIGINT}) {
        QProcess program;
        QProcessEnvironment env = environment();
        env.insert("TMPDIR", dir.filePath("tmp"));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(dir.path());
        program.start(QStringLiteral(SOLMERE_BIN_DIR "/obrant"), {"zonecbdm",
                                                                  "-w",
                                                                  "mannheim.epw",
                                                                  "-i",
                                                                  "ground.zdcm",
                                                                  "-o",
                                                                  "out",
                                                                  "-da",
                                                                  "300",
                                                                  "-udi_insufficient",
                                                                  "100",
                                                                  "-udi_supplementary",
                                                                  "100",
                                                                  "300",
                                                                  "-udi_autonomous",
                                                                  "300",
                                                                  "2000",
                                                                  "-udi_exceeded",
                                                                  "2000",
                                                                  "-tai",
                                                                  "-image_width",
                                                                  "4000",
                                                                  "-image_height",
                                                                  "3000"});
        ASSERT_TRUE(program.waitForStarted());
        // The first page is written: the run's folder is there.
        QByteArray printed;
        while (!printed.contains("Report: ") && program.waitForReadyRead(120000))
            printed += program.readAllStandardOutput();
        ASSERT_TRUE(printed.contains("Report: ")) << printed.toStdString();
        ::kill(static_cast<pid_t>(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(120000));
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << signal;
        EXPECT_EQ(QDir(dir.path()).entryList({".out.zonecbdm-*"}, QDir::AllEntries | QDir::Hidden),
                  QStringList())
            << signal;
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("out")));
        EXPECT_EQ(QDir(dir.filePath("tmp")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList())
            << signal;
    }
}

// A program folder whose gendaymtx is missing, or cannot be run: the sky matrix's failure names
// the program and why, not only that there is no matrix.
TEST_F(ZoneCbdmProgram, ABrokenGendaymtxIsNamedWithItsReason) {
    writeGroundZone(dir.filePath("ground.zdcm"), "Room");
    ASSERT_TRUE(QFile::copy(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw", dir.filePath("mannheim.epw")));
    // A copy of the program in a folder of its own (its libraries are found by their absolute path).
    const QString folder = dir.filePath("bin");
    ASSERT_TRUE(QDir(dir.path()).mkdir("bin"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SOLMERE_BIN_DIR "/obrant"), folder + "/obrant"));
    const QString gendaymtx = folder + "/gendaymtx.exe";
    const struct {
        bool present;
        QString reason;
    } cases[] = {
        {false, "Error: Could not create sky matrix: gendaymtx is not installed beside the program (" +
                    gendaymtx + ")."},
        {true, "Error: Could not create sky matrix: " + gendaymtx + " cannot be run: it is not executable."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.present);
        if (c.present) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(SOLMERE_BIN_DIR "/gendaymtx"), gendaymtx));
            ASSERT_TRUE(QFile::setPermissions(gendaymtx, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        QProcess program;
        program.setProcessEnvironment(environment());
        program.setWorkingDirectory(dir.path());
        program.start(folder + "/obrant",
                      {"zonecbdm", "-w", "mannheim.epw", "-i", "ground.zdcm", "-o", "out", "-tai", "-ascii"});
        ASSERT_TRUE(program.waitForFinished(120000));
        EXPECT_EQ(program.exitCode(), 1);
        const QStringList errors = linesOf(QString::fromUtf8(program.readAllStandardError()));
        EXPECT_EQ(errors.join(QLatin1Char('\n')).toStdString(), c.reason.toStdString());
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("out")));
    }
}

TEST_F(ZoneCbdmProgram, TotalAnnualIlluminanceReports) {
    writeGroundZone(dir.filePath("ground.zdcm"), "Room");
    QFile::copy(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw", dir.filePath("mannheim.epw"));
    Run r = run({"zonecbdm", "-w", "mannheim.epw", "-i", "ground.zdcm", "-o", "out", "-tai", "-ascii",
                 "-model_id", "m", "-image_width", "300", "-image_height", "200"});
    EXPECT_EQ(r.code, 0) << r.lines.join('\n').toStdString();
    EXPECT_EQ(r.lines.last(), "Done! Reports saved to out");
    EXPECT_TRUE(QFile::exists(dir.filePath("out/Room/png/m-Room-TAI-000-00h00-24h00-mannheim.png")));
    EXPECT_TRUE(QFile::exists(dir.filePath("out/reference_TAI.txt")));
    const QStringList column =
        fileLines(dir.filePath("out/Room/dat/m-Room-TAI-000-00h00-24h00-mannheim.dat"));
    ASSERT_EQ(column.size(), 23);
    // The sample's ground coefficient 1 gives 2 pi x the ground luminance, 0.4 x the global
    // horizontal illuminance of the sky matrix's ground row, summed over the year in klx h.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(column.at(i).size(), 13);
        EXPECT_NEAR(column.at(i).trimmed().toDouble(), 51233.8867, 51233.8867 * 1e-4) << i;
    }

    // The folder of the earlier run is replaced; without "-ascii" the HTML report.
    r = run({"zonecbdm", "-w", "mannheim.epw", "-i", "ground.zdcm", "-o", "out", "-tai", "-image_width",
             "300", "-image_height", "200"});
    EXPECT_EQ(r.code, 0) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("out/ground_TAI/ground_TAI.html")));
    // The pictures carry their page's name.
    EXPECT_TRUE(QFile::exists(dir.filePath("out/ground_TAI/ground_TAI-Room.png")));
    EXPECT_FALSE(QFile::exists(dir.filePath("out/reference_TAI.txt")));

    QDir().mkdir(dir.filePath("foreign"));
    QFile(dir.filePath("foreign/keep.txt")).open(QIODevice::WriteOnly);
    r = run({"zonecbdm", "-w", "mannheim.epw", "-i", "ground.zdcm", "-o", "foreign", "-tai"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(
        r.errors.last(),
        "Error: Output folder exists and was not made by zonecbdm: foreign (it holds files and no .zonecbdm "
        "mark)");
    EXPECT_TRUE(QFile::exists(dir.filePath("foreign/keep.txt")));
}

TEST_F(ZoneCbdmProgram, AbsurdOptionsAndDamagedInputsEndItWithTheirOwnMessage) {
    using Sample = ZoneMeasurementSample<sensor_point_evaluation::DCMData>;
    writeGroundZone(dir.filePath("ground.zdcm"), "Room");
    writeGroundZone(dir.filePath("huge.zdcm"), "Room", [](Sample& s) { s.value.directSky[3] = 1e30f; });
    writeGroundZone(dir.filePath("nan.zdcm"), "Room",
                    [](Sample& s) { s.value.indirectSun.coefficients[5] = std::nanf(""); });
    writeGroundZone(dir.filePath("negative.zdcm"), "Room",
                    [](Sample& s) { s.value.directSun.coefficients[0] = -2.0f; });
    writeGroundZone(dir.filePath("nowhere.zdcm"), "Room",
                    [](Sample& s) { s.position = vornVector(HUGE_VAL, 0, 0); });
    QFile::copy(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw", dir.filePath("mannheim.epw"));
    // A weather file of one day, and one with a record whose number cannot be read.
    QFile full(dir.filePath("mannheim.epw"));
    ASSERT_TRUE(full.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = full.readAll().split('\n');
    full.close();
    QFile day(dir.filePath("day.epw"));
    ASSERT_TRUE(day.open(QIODevice::WriteOnly));
    day.write(lines.mid(0, 8 + 24).join('\n') + '\n');
    day.close();
    // A number that cannot be read in a field the computation uses (direct normal radiation) is
    // filled from the neighbouring hours; in one it does not use (wind direction) it is only missing.
    const auto write_with = [&](const QString& name, int field) {
        QList<QByteArray> changed = lines;
        QList<QByteArray> fields = changed[8 + 100].split(',');
        fields[field] = "nan";
        changed[8 + 100] = fields.join(',');
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(changed.join('\n'));
    };
    write_with("bad_record.epw", 14);
    write_with("unused_field.epw", 20);
    // A week of June without radiation is filled from the days around it; all of July is not.
    const auto without_radiation = [&](const QString& name, int first, int count) {
        QList<QByteArray> changed = lines;
        for (int i = 8 + first; i < 8 + first + count; ++i) {
            QList<QByteArray> fields = changed[i].split(',');
            fields[14] = fields[15] = "9999";
            changed[i] = fields.join(',');
        }
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(changed.join('\n'));
    };
    without_radiation("june_week.epw", (31 + 28 + 31 + 30 + 31 + 7) * 24, 168);
    without_radiation("july.epw", (31 + 28 + 31 + 30 + 31 + 30) * 24, 744);

    const QStringList base = {"zonecbdm", "-w", "mannheim.epw", "-i", "ground.zdcm", "-o", "out"};
    const QString range = "must lie in [0, 1000000] lux.";
    struct Case {
        QStringList arguments;
        QString last;
    };
    const Case cases[] = {
        {base + QStringList{"-tai", "-r", "1000"},
         "Error: Orientation must lie in [-360, 360] degrees. See -r option."},
        {base + QStringList{"-tai", "-r", "nan"}, "Error: Could not parse orientation. See -r option."},
        {base + QStringList{"-da", "-300"}, "Error: Daylight Autonomy target value " + range},
        {base + QStringList{"-da", "99999999"}, "Error: Daylight Autonomy target value " + range},
        {base + QStringList{"-udi_insufficient", "2000000"}, "Error: UDI insufficient upper bound " + range},
        {base + QStringList{"-udi_supplementary", "300", "100"},
         "Error: UDI supplementary upper bound lies below its lower bound."},
        {base + QStringList{"-udi_autonomous", "-1", "100"}, "Error: UDI autonomous lower bound " + range},
        {base + QStringList{"-udi_exceeded", "1e9"}, "Error: Could not parse UDI exceeded lower bound."},
        {base + QStringList{"-tai", "-tai_mapping_range", "nan", "5"},
         "Error: Could not parse TAI mapping range minimum. See -tai_mapping_range option."},
        {base + QStringList{"-tai", "-tai_mapping_range", "0", "inf"},
         "Error: Could not parse TAI mapping range maximum. See -tai_mapping_range option."},
        {base + QStringList{"-tai", "-tai_mapping_range", "0", "1e300"},
         "Error: Could not parse TAI mapping range maximum. See -tai_mapping_range option."},
        {base + QStringList{"-tai", "-tai_mapping_range", "5", "5"},
         "Error: TAI mapping range maximum must lie above its minimum. See -tai_mapping_range option."},
        {base + QStringList{"-tai", "-tai_mapping_range", "9", "2"},
         "Error: TAI mapping range maximum must lie above its minimum. See -tai_mapping_range option."},
        {base + QStringList{"-tai", "-model_id", "../escape"},
         "Error: Model id must be a plain file name. See -model_id option."},
        {base + QStringList{"-tai", "-model_id", ".."},
         "Error: Model id must be a plain file name. See -model_id option."},
        {base + QStringList{"-tai", "-model_id", "/tmp/x"},
         "Error: Model id must be a plain file name. See -model_id option."},
        {{"zonecbdm", "-w", "mannheim.epw", "-i", "huge.zdcm", "-o", "out", "-tai"},
         "Error: Could not read zdcm file huge.zdcm: zone 1 (\"Room\"), sample 1: direct sky coefficient 4 "
         "is "
         "1e+30, outside [0, 10000]"},
        {{"zonecbdm", "-w", "mannheim.epw", "-i", "nan.zdcm", "-o", "out", "-tai"},
         "Error: Could not read zdcm file nan.zdcm: zone 1 (\"Room\"), sample 1: indirect sun coefficient 6 "
         "is "
         "nan, outside [0, 10000]"},
        {{"zonecbdm", "-w", "mannheim.epw", "-i", "negative.zdcm", "-o", "out", "-tai"},
         "Error: Could not read zdcm file negative.zdcm: zone 1 (\"Room\"), sample 1: direct sun coefficient "
         "1 "
         "is -2, outside [0, 10000]"},
        {{"zonecbdm", "-w", "mannheim.epw", "-i", "nowhere.zdcm", "-o", "out", "-tai"},
         "Error: Could not read zdcm file nowhere.zdcm: zone 1 (\"Room\"): the position of sample 1 is not "
         "finite or beyond 1e+09 m"},
        {{"zonecbdm", "-w", "day.epw", "-i", "ground.zdcm", "-o", "out", "-tai"},
         "Error: Could not read weather file."},
    };
    for (const Case& c : cases) {
        const Run r = run(c.arguments);
        EXPECT_EQ(r.code, 1) << c.arguments.join(' ').toStdString();
        ASSERT_FALSE(r.errors.isEmpty());
        EXPECT_EQ(r.errors.last(), c.last) << c.arguments.join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath("out"))) << c.arguments.join(' ').toStdString();
    }
    // The weather file's refusals name the line and the reason.
    Run r = run({"zonecbdm", "-w", "day.epw", "-i", "ground.zdcm", "-o", "out", "-tai"});
    EXPECT_TRUE(
        r.errors.contains("Error: Weather file day.epw holds 24 hourly records; a year needs 8760 hours."))
        << r.errors.join('\n').toStdString();
    // One missing value does not cost the year: it is filled, and its line named.
    r = run({"zonecbdm", "-w", "bad_record.epw", "-i", "ground.zdcm", "-o", "out", "-tai"});
    EXPECT_EQ(r.code, 0) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(
        r.errors.contains("Warning: Weather file bad_record.epw: Filled missing values (1 hour): the "
                          "direct normal radiation at line 109 (2005-01-05 04:00 to 2005-01-05 05:00) "
                          "from the neighbouring hours."))
        << r.errors.join('\n').toStdString();
    EXPECT_EQ(r.errors.filter("Warning: Weather file").size(), 1);
    // A week's gap: one warning names it (not a line for each of its 168 hours).
    r = run({"zonecbdm", "-w", "june_week.epw", "-i", "ground.zdcm", "-o", "out", "-tai"});
    EXPECT_EQ(r.code, 0) << r.lines.join('\n').toStdString();
    const QStringList warned = r.errors.filter("Warning: Weather file");  // warnings on the error output
    ASSERT_EQ(warned.size(), 1) << r.errors.join('\n').toStdString();
    EXPECT_TRUE(
        warned[0].contains("(168 hours): the direct normal radiation, diffuse horizontal radiation at "
                           "lines 3801 to 3968 (2005-06-08 00:00 to 2005-06-15 00:00) from the nearest "
                           "days at the same hour."))
        << warned[0].toStdString();
    // A month without radiation is refused, its gap named.
    r = run({"zonecbdm", "-w", "july.epw", "-i", "ground.zdcm", "-o", "out", "-tai"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.errors.contains(
        "Error: Weather file july.epw: The radiation is missing for 466 of the 466 daylight hours of "
        "2005-07 (100.0 %): a month with more than 50 % of it missing is not filled in. "
        "Missing: lines 4353 to 5096 (2005-07-01 00:00 to 2005-08-01 00:00)."))
        << r.errors.join('\n').toStdString();
    // The unused field's year is whole: the totals are those of the clean file.
    r = run({"zonecbdm", "-w", "unused_field.epw", "-i", "ground.zdcm", "-o", "out", "-tai", "-ascii",
             "-model_id", "m", "-image_width", "300", "-image_height", "200"});
    EXPECT_EQ(r.code, 0) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
    const QStringList column =
        fileLines(dir.filePath("out/Room/dat/m-Room-TAI-000-00h00-24h00-unused_field.dat"));
    ASSERT_EQ(column.size(), 23);
    EXPECT_NEAR(column.at(0).trimmed().toDouble(), 51233.8867, 51233.8867 * 1e-4);
}

TEST_F(ZoneCbdmProgram, HelpAndNoDisplay) {
    Run r = run({"zonecbdm"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.lines.size(), 25);
    EXPECT_EQ(r.lines.first(), "Skorbel Solmere - zonecbdm");
    r = run({"viewzonecbdm", "-w", "mannheim.epw", "-i", "ground.zdcm"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.errors, QStringList{"Error: viewzonecbdm needs a graphical display."});
    // A window on the offscreen platform could never be closed.
    r = run({"viewzonecbdm", "-w", "mannheim.epw", "-i", "ground.zdcm", "-platform", "offscreen"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.errors, QStringList{"Error: viewzonecbdm needs a graphical display."});
    // Its help needs no window.
    for (const QStringList& help : {QStringList{"viewzonecbdm"}, QStringList{"viewzonecbdm", "-h"}}) {
        r = run(help);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.lines, QStringList{"Skorbel Solmere - viewzonecbdm"} + zone_modes::viewZoneCbdmHelp());
        EXPECT_TRUE(r.errors.isEmpty());
    }
}

// Each zone mode refuses an option it does not know, naming it on the error output, before any
// work, with exit code 2 and its usage line; a negative number is a value, and a value left out
// is named.
TEST_F(ZoneCbdmProgram, UnknownOptionsAreRefusedByName) {
    struct Case {
        QStringList arguments;
        QString error;
    };
    const Case cases[] = {
        {{"genzonedcm", "-bogus"}, "obrant: unknown option \"-bogus\""},
        {{"genzonedcm", "-i", "a.vuo", "-o", "a.zdcm", "-q", "30", "stray"},
         "obrant: unexpected argument \"stray\""},
        {{"zonecbdm", "-w", "w.epw", "-i", "z.zdcm", "-o", "out", "-tai", "-da300"},
         "obrant: unknown option \"-da300\""},
        {{"zonecbdm", "-w", "w.epw", "-r", "-90", "-i", "z.zdcm", "-o", "out", "-udi_autonomous", "100",
          "2000", "-ocp", "8:00", "17:00", "9:00"},
         "obrant: unexpected argument \"9:00\""},
        {{"zonecbdm", "-w", "w.epw", "-ocp", "8:00", "-i", "z.zdcm", "-o", "out", "-tai"},
         "obrant: missing value for \"-ocp\""},
    };
    for (const Case& c : cases) {
        const Run r = run(c.arguments);
        EXPECT_EQ(r.code, 2) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(r.errors.value(0), c.error) << r.errors.join('\n').toStdString();
        EXPECT_TRUE(r.errors.value(1).startsWith("Usage: obrant " + c.arguments.first()))
            << r.errors.join('\n').toStdString();
        EXPECT_TRUE(r.lines.isEmpty()) << r.lines.join('\n').toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("out")));
    // In the process the same refusal is the mode's error line.
    Parsed p = parse(with({"-tai", "-tai", "-q"}));
    EXPECT_FALSE(p.options.valid);
    EXPECT_EQ(p.lines.last(), "Error: Repeated option \"-tai\". obrant zonecbdm -h lists the options.");
    p = parse(with({"-da", "300", "-tai_mapping_range", "0", "10"}));
    EXPECT_FALSE(p.options.valid);
    EXPECT_EQ(p.lines.last(),
              "Error: \"-tai_mapping_range\" only goes with \"-tai\". obrant zonecbdm -h lists the options.");
}

// The zone modes with nothing of the caller's environment (env -i: no runtime folder, no display,
// no home): an ordinary run writes nothing on the error output, no line of Qt's and no warning
// about a default.
TEST_F(ZoneCbdmProgram, OrdinaryRunsUnderAnEmptyEnvironmentWriteNoErrorLine) {
    writeGroundZone(dir.filePath("ground.zdcm"), "Room");
    ASSERT_TRUE(QFile::copy(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw", dir.filePath("mannheim.epw")));
    const QStringList runs[] = {
        {"genzonedcm", "-i", SOLMERE_SOURCE_DIR "/examples/house.vuo", "-o", "house.zdcm", "-q", "0"},
        {"zonecbdm", "-w", "mannheim.epw", "-i", "ground.zdcm", "-o", "out", "-da", "300", "-tai", "-ascii",
         "-image_width", "120", "-image_height", "80"},
        {"zonecbdm", "-w", "mannheim.epw", "-i", "ground.zdcm", "-o", "html", "-tai", "-image_width", "120",
         "-image_height", "80"},
        {"genzonedcm", "-h"},
        {"zonecbdm", "--help"},
        {"viewzonecbdm", "-h"},
    };
    for (const QStringList& arguments : runs) {
        QProcess program;
        program.setWorkingDirectory(dir.path());
        program.start(QStringLiteral("/usr/bin/env"),
                      QStringList{"-i", SOLMERE_BIN_DIR "/obrant"} + arguments);
        ASSERT_TRUE(program.waitForFinished(120000));
        const std::string shown = arguments.join(' ').toStdString();
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        EXPECT_EQ(program.exitCode(), 0) << shown << "\n" << out.toStdString();
        EXPECT_EQ(QString::fromUtf8(program.readAllStandardError()), QString()) << shown;
        EXPECT_TRUE(out.startsWith("Skorbel Solmere - " + arguments.first())) << shown;
    }
    EXPECT_TRUE(QFile::exists(dir.filePath("house.zdcm")));
    EXPECT_TRUE(QFile::exists(dir.filePath("out/reference_TAI.txt")));
    EXPECT_TRUE(QFile::exists(dir.filePath("html/ground_TAI/ground_TAI.html")));
}

// Hourly series of a year for the zone reports: the colours of total annual illuminance follow
// the data (0 to the 98th percentile, rounded up to a nice number) until a range is given; the
// shares of hours, DA and UDI, keep their whole scale of 0 to 100 %.
TEST(ZoneMetricEvaluation, ColourRangeFollowsTheDataUntilSet) {
    weather_data weather;
    const QDateTime start(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC);
    for (int h = 0; h < 8760; ++h) {
        weather.time_stamps.push_back(start.addSecs(qint64(h) * 3600));
        weather.diffuse_horizontal_illuminance.push_back(h % 24 >= 8 && h % 24 < 16 ? 10000.0f : 0.0f);
    }
    // Fifty samples of 100 lux all year (876 klux h) and one bright one that must not stretch it.
    std::vector<Zone<std::vector<float>>> zones(1);
    zones[0].name = QStringLiteral("Room");
    for (int i = 0; i < 51; ++i) {
        ZoneMeasurementSample<std::vector<float>> s;
        s.position = vornVector(0.1 * i, 0.0, 0.85);
        s.column = i;
        s.inside = true;
        s.value.assign(8760, i == 50 ? 10000.0f : 100.0f);
        zones[0].samples.push_back(std::move(s));
    }
    zones[0].gridColumns = 51;
    zones[0].gridRows = 1;
    zones[0].gridWidth = 5.0f;
    zones[0].gridDepth = 0.1f;

    zone_modes::ZoneMetricEvaluation evaluation(60, 40, weather, zones);
    evaluation.evaluate(TotalAnnualIlluminance{});
    render_output::LegendDescription legend = evaluation.legendDescription();
    EXPECT_FLOAT_EQ(legend.minimum, 0.0f);
    EXPECT_FLOAT_EQ(legend.maximum, 1000.0f);
    EXPECT_EQ(legend.title, QStringLiteral("Total annual illuminance"));
    EXPECT_EQ(legend.unit, QStringLiteral("klux h"));

    evaluation.evaluate(DovuvudaAutonomy(300));
    legend = evaluation.legendDescription();
    EXPECT_FLOAT_EQ(legend.minimum, 0.0f);
    EXPECT_FLOAT_EQ(legend.maximum, 100.0f);
    EXPECT_EQ(legend.unit, QStringLiteral("% (300)"));

    // The zone's figures are its own samples': a border sample just outside it, in a wall, counts
    // in neither.
    zones[0].samples[50].inside = false;
    zones[0].samples[49].inside = false;
    zones[0].samples[49].value.assign(8760, 0.0f);
    zone_modes::ZoneMetricEvaluation inside(60, 40, weather, zones);
    inside.evaluate(TotalAnnualIlluminance{});
    EXPECT_FLOAT_EQ(inside.zoneInfo(0).statistics.minimum(), 8.76f);
    EXPECT_FLOAT_EQ(inside.zoneInfo(0).statistics.maximum(), 8.76f);

    // A range of the user's holds over the data.
    evaluation.setTotalAnnualIlluminanceRange(10.0f, 20.0f);
    evaluation.evaluate(TotalAnnualIlluminance{});
    legend = evaluation.legendDescription();
    EXPECT_FLOAT_EQ(legend.minimum, 10.0f);
    EXPECT_FLOAT_EQ(legend.maximum, 20.0f);
}

}  // namespace

#include "zone_cbdm_test.moc"
