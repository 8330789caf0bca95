/*
 * Turns a zone file of daylight coefficients and a weather year into one report per requested
 * metric, and holds the option and input helpers that viewzonecbdm uses too. parseZoneCbdmOptions
 * settles the command line before the slow work starts; runZoneCbdm then loads the weather, has
 * annualZones read, check and compute the zones, and evaluates and writes metric by metric through
 * one shared evaluation object. The reports go into a folder of the run's own, which is committed
 * as the last step, so an earlier return leaves the previous reports in place. Errors are printed
 * where they are found, and callers only pass the failure on.
 */
#include "zone_cbdm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

#include "input_parser.h"
#include "mode_output.h"
#include "report_folder.h"
#include "stop_cleanup.h"
#include "zone_annual_illuminance.h"
#include "zone_dcm_file.h"
#include "zone_metric_evaluation.h"
#include "zone_modes.h"
#include "zone_report_output.h"
#include "zone_text_reports.h"

using dovuvuda_metric::CbdmMetric;
using dovuvuda_metric::UdiMap;
using dovuvuda_metric::UsefulDovuvudaIlluminance;

namespace {

// The largest daylight coefficient a zone file may hold: a point's illuminance per unit of sky
// luminance or sun illuminance stays far below it even with reflections.
constexpr float maxCoefficient = 1e4f;

// The largest zone picture side: keeps a mistyped size from asking for gigabytes.
constexpr int maxImageSide = 8192;

// Writes value only on success, so a caller's default survives a failure. toInt takes the whole
// text in base 10: "12.5", "0x10", an empty text and a number too large for int all fail.
bool parseInt(const QString& text, int& value) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok) value = v;
    return ok;
}

// The largest illuminance a target or bound may name (lux): far above any daylight.
constexpr int maxIlluminance = 1000000;
// The largest magnitude of a total annual illuminance mapping bound.
constexpr double maxMappingValue = 1e9;

// A finite number within [-maxMappingValue, maxMappingValue].
bool parseMappingValue(const QString& text, float& value) {
    // Checked as a double before the narrowing, so the cast meets only values a float can hold.
    // The isfinite test is needed for NaN, which would pass the comparison with the limit because
    // every comparison with NaN is false.
    double v = 0.0;
    if (!zone_modes::parseNumber(text, v) || !std::isfinite(v) || std::fabs(v) > maxMappingValue)
        return false;
    value = static_cast<float>(v);
    return true;
}

// A report name becomes part of file names: one plain name, no folder, nothing hidden.
bool isPlainFileName(const QString& name) {
    // An empty name is refused here, so an empty model id in runZoneCbdm can stand for "not
    // given". The length is counted in UTF-16 units, as QString does.
    if (name.isEmpty() || name.size() > 128 || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        // Both slashes are refused, so the name cannot lead into another folder, and so are
        // control characters, a line break among them.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

// Whether the file lies in the folder or below it, by its own place (a link there is the user's
// too) or by the file it leads to.
bool liesInside(const QString& file, const QString& folder) {
    // canonicalFilePath resolves links and gives an empty text for a path that does not exist. An
    // output folder still to be made can hold no input, so the answer is false then.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || file.isEmpty()) return false;
    const QFileInfo info(file);
    // Only the parent is resolved here, so a link keeps its own name and place; target follows the
    // link to the end. With the folder /data/out, a link /data/out/a.epw to /home/a.epw counts by
    // its place, and a link /home/b.epw to /data/out/b.epw by its target.
    const QString place = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString target = info.canonicalFilePath();
    const auto below = [&root](const QString& path) {
        // The slash after the root keeps a neighbour with a longer name out: /data/out2/a.epw
        // starts with /data/out but does not lie in it.
        return !path.isEmpty() && path.startsWith(root + QLatin1Char('/'));
    };
    return below(place + QLatin1Char('/') + info.fileName()) || below(target);
}

}  // namespace

// Takes hours and minutes only: "8:30" gives 08:30, while "08:30:00" has three parts and fails.
// "24:00" fails as well, so the latest time is 23:59. A failure returns an invalid QTime, and ok
// may be null when the caller tests that instead.
QTime parseTimeOfDay(const QString& text, bool* ok) {
    // Empty parts are kept so that "8:" still splits in two and fails on its empty minutes, and
    // "8::30" makes three parts rather than passing as 8:30.
    const QStringList parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    bool hoursOk = false, minutesOk = false;
    const int hours = parts.size() == 2 ? parts[0].toInt(&hoursOk, 10) : 0;
    const int minutes = parts.size() == 2 ? parts[1].toInt(&minutesOk, 10) : 0;
    // A time outside the clock has no place in a daily schedule.
    const bool valid = hoursOk && minutesOk && hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 59;
    if (ok) *ok = valid;
    return valid ? QTime(hours, minutes) : QTime();
}

namespace zone_modes {

namespace {

// The input options zonecbdm and viewzonecbdm share, each as the parser takes it with its help
// line ("--help" is told on the line of "-h"): one list for both modes' help and parsing.
struct SharedOption {
    // The option's name and the number of values that follow it, as the parser's checks take them.
    OptionSpec spec;
    // Null for an option that gets no help line of its own; zoneWeatherInputHelp skips it, but the
    // parser still accepts the option.
    const char* help;
};
// The order here is the order of the help lines. An option added here is accepted by both modes
// and shown in both helps, but each mode still has to read it for itself.
const SharedOption zoneWeatherInput[] = {
    {{"-h", 0}, helpOptionHelp},
    {{"--help", 0}, nullptr},
    {{"-isp", 0}, "-isp: Interpolate sun position. Uses fixed dew point temperature of 11."},
    {{"-fle", 0}, "-fle: Use fixed luminous efficacy instead of Perez."},
    {{"-image_height", 1}, "-image_height: Height of the output images."},
    {{"-image_width", 1}, "-image_width: Width of the output images."},
    {{"-w", 1}, "-w: EPW weather file"},
    {{"-r", 1}, "-r: Orientation in degrees cw, 0 is north."},
};

}  // namespace

QStringList zoneWeatherInputHelp() {
    QStringList help;
    for (const SharedOption& option : zoneWeatherInput)
        if (option.help) help << QStringLiteral("    ") + QLatin1String(option.help);
    return help;
}

// The shared options come first and the mode's own after them; nothing removes duplicates, so a
// mode must not list a shared option again.
std::vector<OptionSpec> withZoneWeatherInputOptions(std::initializer_list<OptionSpec> own) {
    std::vector<OptionSpec> options;
    for (const SharedOption& option : zoneWeatherInput) options.push_back(option.spec);
    options.insert(options.end(), own);
    return options;
}

QString zdcmInputHelp() {
    return QStringLiteral("    -i: zdcm file generated with genzonedcm");
}

QStringList zoneCbdmHelp() {
    QStringList help = {QStringLiteral("Generates a cbdm report based on a zdcm file"),
                        QStringLiteral("Options:"), QStringLiteral("  Input:")};
    help << zoneWeatherInputHelp();
    help << QStringLiteral("    -ocp: Occupancy schedule [hh:mm] [hh:mm]. Defaults to daylight hours.")
         << zdcmInputHelp();
    help << QStringList{QStringLiteral("    -o: Report output location"), QStringLiteral("  Report:")};
    // The metric options come from the zoneMetrics table here, in zoneCbdmOptions and in
    // parseZoneCbdmOptions, so help, accepted options and parsing follow one list.
    for (const dovuvuda_metric::ZoneMetricDescriptor& metric : dovuvuda_metric::zoneMetrics())
        help << QStringLiteral("    %1: %2")
                    .arg(QLatin1String(metric.option), QLatin1String(metric.optionHelp));
    help << QStringList{
        QStringLiteral("    -tai_mapping_range: Range of the false color map [min] [max]."),
        QStringLiteral("    -ascii: Output an ASCII report."), QStringLiteral("  Report Naming:"),
        QStringLiteral("    -model_id: Model id used when naming reports. Defaults to the zdcm file name.")};
    return help;
}

const std::vector<OptionSpec>& zoneCbdmOptions() {
    // The lambda runs once, at the first call; afterwards the same list is returned, so references
    // to it stay valid.
    static const std::vector<OptionSpec> options = [] {
        std::vector<OptionSpec> list = withZoneWeatherInputOptions({{"-ocp", 2}, {"-i", 1}, {"-o", 1}});
        for (const dovuvuda_metric::ZoneMetricDescriptor& metric : dovuvuda_metric::zoneMetrics())
            list.push_back({metric.option, metric.optionValues});
        list.insert(list.end(), {{"-tai_mapping_range", 2, "-tai"}, {"-ascii", 0}, {"-model_id", 1}});
        return list;
    }();
    return options;
}

// Spreads the user's two bounds over the three values makeUdiMetric takes, placed according to the
// map. With bounds 300 and 2000, autonomous gives 300, 300, 2000 and supplementary gives 300,
// 2000, 2000; insufficient uses the upper bound alone and exceeded the lower one alone. The three
// never descend as long as lower is not above upper, which the option parser checks. A map outside
// these four gives no values.
std::optional<std::array<double, 3>> udiTargetValues(const UsefulDovuvudaIlluminance& udi) {
    const double lower = udi.lower, upper = udi.upper;
    switch (udi.map) {
        case UdiMap::insufficient:
            return std::array<double, 3>{upper, upper, upper};
        case UdiMap::supplementary:
            return std::array<double, 3>{lower, upper, upper};
        case UdiMap::autonomous:
            return std::array<double, 3>{lower, lower, upper};
        case UdiMap::exceeded:
            return std::array<double, 3>{lower, lower, lower};
        default:
            return std::nullopt;
    }
}

// A missing -r is no error: the orientation becomes 0 and a line says so. A text that is no whole
// number, or a value beyond a full turn either way, fails and leaves orientation as it was; -360
// and 360 themselves pass.
bool orientationOption(const InputParser& parser, QTextStream& out, int& orientation) {
    if (!parser.optionExists(QStringLiteral("-r"))) {
        out << "Info: No orientation set, using 0. See -r option." << Qt::endl;
        orientation = 0;
        return true;
    }
    int value = 0;
    if (!parseInt(parser.optionValue(QStringLiteral("-r")), value)) {
        out << "Error: Could not parse orientation. See -r option." << Qt::endl;
        return false;
    }
    if (value < -360 || value > 360) {
        out << "Error: Orientation must lie in [-360, 360] degrees. See -r option." << Qt::endl;
        return false;
    }
    orientation = value;
    return true;
}

// Sets both defaults, then lets each given option replace its own. After false the sizes must not
// be used: a height of 9000 is refused, but height already holds it.
bool imageSizeOptions(const InputParser& parser, QTextStream& out, int& width, int& height) {
    // A picture needs at least one pixel, and a mistyped size must not ask for gigabytes.
    const auto side = [&parser, &out](const char* option, const char* what, int& value) {
        if (!parser.optionExists(QLatin1String(option))) return true;
        if (!parseInt(parser.optionValue(QLatin1String(option)), value)) {
            out << "Error: Could not parse image " << what << ". See " << option << " option." << Qt::endl;
            return false;
        }
        if (value < 1 || value > maxImageSide) {
            out << "Error: Image " << what << " must lie in [1, " << maxImageSide << "] pixels. See "
                << option << " option." << Qt::endl;
            return false;
        }
        return true;
    };
    height = 800;
    width = 1200;
    // The height is checked first, and a bad one ends the check, so at most one error is printed.
    return side("-image_height", "height", height) && side("-image_width", "width", width);
}

// Stops at the first bad value and describes it in why; why is left untouched when all values
// pass. It runs before any computing, because one NaN coefficient would turn the hourly sums it
// enters into NaN.
bool checkZoneCoefficients(const DcmZoneList& zones, QString& why) {
    const auto sample = [](std::size_t z, const QString& name, std::size_t k) {
        // Zones and samples are counted from 1 in messages, so z = 0 and k = 4 read "zone 1" and
        // "sample 5". The name comes from the file and is cut to 60 characters to keep the line
        // short.
        return QStringLiteral("zone %1 (\"%2\"), sample %3").arg(z + 1).arg(name.left(60)).arg(k + 1);
    };
    // Written as what must hold, so that NaN is refused too: it fails both comparisons. Infinity
    // fails the upper one.
    const auto coefficient = [](float c) { return c >= 0.0f && c <= maxCoefficient; };
    for (std::size_t z = 0; z < zones.size(); ++z) {
        const auto& zone = zones[z];
        for (std::size_t k = 0; k < zone.samples.size(); ++k) {
            const auto& s = zone.samples[k];
            const vornVector& p = s.position;
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
                why = sample(z, zone.name, k) + QStringLiteral(": the position is not finite");
                return false;
            }
            // Checks one of the sample's four coefficient lists. An empty list passes, as a sample
            // need not have every part.
            const auto check = [&](const float* first, std::size_t count, const char* part) {
                for (std::size_t i = 0; i < count; ++i) {
                    if (coefficient(first[i])) continue;
                    why =
                        sample(z, zone.name, k) + QStringLiteral(": %1 coefficient %2 is %3, outside [0, %4]")
                                                      .arg(QLatin1String(part))
                                                      .arg(i + 1)
                                                      .arg(double(first[i]))
                                                      .arg(double(maxCoefficient));
                    return false;
                }
                return true;
            };
            const auto& v = s.value;
            if (!check(v.directSky.data(), v.directSky.size(), "direct sky") ||
                !check(v.indirectSky.data(), v.indirectSky.size(), "indirect sky") ||
                !check(v.directSun.coefficients.data(), v.directSun.coefficients.size(), "direct sun") ||
                !check(v.indirectSun.coefficients.data(), v.indirectSun.coefficients.size(), "indirect sun"))
                return false;
        }
    }
    return true;
}

// The step both modes share, from the zone file to hourly values. input must have ok set, since
// its weather and sky matrix are used unchecked. annual is written only on success; on failure the
// reason has been printed.
bool annualZones(const QString& zdcmPath, const ZoneCbdmInput& input, int orientation, bool usePerez,
                 bool interpolateSunPosition, bool fixedDewPoint, QTextStream& out,
                 std::vector<Zone<std::vector<float>>>& annual) {
    DcmZoneList zones;
    QString why;
    if (!readZoneDcmFile(zdcmPath, zones, &why)) {
        // The reader's reason may begin with the file's name: "<file>: reason" follows as it
        // stands, a sentence of it ("<file> is a folder, ...") after a colon.
        const QString shown = QDir::toNativeSeparators(zdcmPath);
        // Four forms follow from this. For the file z.zdcm, the reason "z.zdcm: bad header" is
        // printed after a space, "z.zdcm is a folder" after a colon, "bad header" after the file's
        // name and a colon, and with an empty reason the name stands alone. The file is thus named
        // once in each.
        const bool named = why.startsWith(shown);
        out << "Error: Could not read zdcm file"
            << (named && why.mid(shown.size()).startsWith(QLatin1Char(':')) ? QStringLiteral(" ") + why
                : named                                                     ? QStringLiteral(": ") + why
                : why.isEmpty()                                             ? QStringLiteral(" ") + shown
                                : QStringLiteral(" ") + shown + QStringLiteral(": ") + why)
            << Qt::endl;
        return false;
    }
    QString damage;
    if (!checkZoneCoefficients(zones, damage)) {
        out << "Error: Could not read zdcm file " << zdcmPath << ": " << damage << Qt::endl;
        return false;
    }
    AnnualIlluminanceParameters parameters;
    // The sun computation counts longitude positive to the west, the weather record the other way
    // round: 8.5 becomes -8.5.
    parameters.negatedLongitude = -input.weather.longitude;
    parameters.latitude = input.weather.latitude;
    // Must be the orientation the sky matrix in input was made with, and the same holds for
    // usePerez below; otherwise the sun and the sky parts of a sample would rest on different
    // settings.
    parameters.orientation = orientation;
    parameters.usePerez = usePerez;
    parameters.interpolateSunPosition = interpolateSunPosition;
    parameters.fixedDewPoint = fixedDewPoint;
    annual = computeZoneAnnualIlluminance(zones, input.weather, input.skyMatrix, parameters, out);
    return true;
}

}  // namespace zone_modes

// Checks run in a fixed order and the first failure returns, so one error is printed at a time.
// valid is set only at the very end; every earlier return hands back the options as far as they
// were read, and the caller must look at helpShown and valid before using them.
ZoneCbdmOptions parseZoneCbdmOptions(int argc, char** argv, QTextStream& out) {
    ZoneCbdmOptions o;
    const InputParser parser(argc, argv, true);
    if (zone_modes::bannerAndHelp(out, QStringLiteral("zonecbdm"), parser, zone_modes::zoneCbdmHelp())) {
        o.helpShown = true;
        return o;
    }
    if (!zone_modes::refuseUnknownOptions(parser, QStringLiteral("zonecbdm"), zone_modes::zoneCbdmOptions(),
                                          out))
        return o;
    const auto has = [&parser](const char* option) { return parser.optionExists(QLatin1String(option)); };
    const auto value = [&parser](const char* option, int index = 0) {
        return parser.optionValue(QLatin1String(option), index);
    };
    // Prints the message and returns a copy of the options as they stand, which lets a check end
    // the function in one statement. Messages built with toUtf8() may be passed directly, since
    // the temporary bytes live until the whole call is done.
    const auto fail = [&out, &o](const char* message) {
        out << message << Qt::endl;
        return o;
    };

    if (!has("-w")) return fail("Error: No weather file provided. See -w option.");
    o.weatherPath = value("-w");
    if (has("-fle")) o.usePerez = false;
    // One option sets two fields: with the interpolated sun position goes the fixed dew point, as
    // the help line of -isp says.
    if (has("-isp")) o.interpolateSunPosition = o.fixedDewPoint = true;

    if (!zone_modes::orientationOption(parser, out, o.orientation)) return o;

    if (has("-ocp")) {
        bool ok = false;
        // The start is the option's first value and the end its second. ok is tested after each,
        // as the second call overwrites it.
        o.occupancyStart = parseTimeOfDay(value("-ocp"), &ok);
        if (!ok) return fail("Error: Could not parse occupancy schedule start time. Check format hh:mm.");
        o.occupancyEnd = parseTimeOfDay(value("-ocp", 1), &ok);
        if (!ok) return fail("Error: Could not parse occupancy schedule end time. Check format hh:mm.");
        // The schedule takes the hours between its times within each day: one that ends before it
        // starts (across midnight) would count no hour, and every metric would read 0.
        if (o.occupancyEnd < o.occupancyStart)
            return fail(
                "Error: The occupancy schedule ends before it starts, so no hour would count. Give the hours "
                "of one day, the earlier time first.");
        // Either branch sets a filter, so options that come out of this parser always carry one.
        // Equal start and end times pass the check above.
        o.occupancyFilter = std::make_shared<cbdm::occupancy::CustomFilter>(o.occupancyStart, o.occupancyEnd);
    } else {
        o.occupancyFilter = std::make_shared<cbdm::occupancy::DovuvudaHoursFilter>();
        out << "Info: No occupancy schedule set, defaulting to daylight hours. See -ocp option." << Qt::endl;
    }

    if (!zone_modes::imageSizeOptions(parser, out, o.imageWidth, o.imageHeight)) return o;

    if (!has("-i")) return fail("Error: No zdcm file provided. See -i option.");
    o.zdcmPath = value("-i");
    if (!has("-o")) return fail("Error: No output path set. See -o option.");
    o.outputPath = value("-o");
    // The weather and the zones take a while: a folder that cannot take the reports is refused first.
    if (const QString problem = zone_modes::ReportFolder::check(o.outputPath); !problem.isEmpty()) {
        out << "Error: " << problem << Qt::endl;
        return o;
    }
    // The run replaces the folder whole: an input kept in it would go with the earlier reports.
    for (const auto& [kind, path] :
         {std::pair{"zdcm file", o.zdcmPath}, std::pair{"weather file", o.weatherPath}}) {
        // Both inputs are tested, by their own place and by the file a link leads to. For an
        // output folder that does not exist yet this finds nothing.
        if (liesInside(path, o.outputPath)) {
            out << "Error: Output folder " << o.outputPath << " holds the " << kind << ' ' << path
                << ", which the new reports would replace. Choose another output folder." << Qt::endl;
            return o;
        }
    }

    // Targets and bounds are illuminances: 0 .. maxIlluminance lux, a lower bound not above its
    // upper one.
    const auto target = [&](const char* option, int index, int& v) {
        return parseInt(value(option, index), v);
    };
    const auto inRange = [](int v) { return v >= 0 && v <= maxIlluminance; };
    const auto rangeFail = [&fail](const char* what) {
        return fail(QStringLiteral("Error: %1 must lie in [0, %2] lux.")
                        .arg(QLatin1String(what))
                        .arg(maxIlluminance)
                        .toUtf8()
                        .constData());
    };
    // Goes through the table rather than the command line, so the reports come in the table's
    // order whatever order the user gave.
    for (const dovuvuda_metric::ZoneMetricDescriptor& metric : dovuvuda_metric::zoneMetrics()) {
        if (!has(metric.option)) continue;
        // Room for two values, so no metric in the table may declare more. Those a metric does not
        // take stay 0 and are still handed to its make function.
        int values[2] = {0, 0};
        for (int index = 0; index < metric.optionValues; ++index) {
            const char* what = metric.valueNames[index];
            if (!target(metric.option, index, values[index]))
                return fail(QStringLiteral("Error: Could not parse %1.")
                                .arg(QLatin1String(what))
                                .toUtf8()
                                .constData());
            if (!inRange(values[index])) return rangeFail(what);
        }
        // Equal bounds pass; only a descending pair is refused. This is what keeps the values from
        // udiTargetValues in order.
        if (metric.optionValues == 2 && values[1] < values[0])
            return fail(QStringLiteral("Error: %1 upper bound lies below its lower bound.")
                            .arg(QLatin1String(metric.boundsSubject))
                            .toUtf8()
                            .constData());
        o.metrics.push_back(metric.make(values[0], values[1]));
    }
    // The mapping range is read only together with -tai. taiRangeSet goes up after both ends have
    // passed, so runZoneCbdm never applies half a range.
    if (has("-tai")) {
        if (has("-tai_mapping_range")) {
            if (!parseMappingValue(value("-tai_mapping_range"), o.taiRangeMin))
                return fail(
                    "Error: Could not parse TAI mapping range minimum. See -tai_mapping_range option.");
            if (!parseMappingValue(value("-tai_mapping_range", 1), o.taiRangeMax))
                return fail(
                    "Error: Could not parse TAI mapping range maximum. See -tai_mapping_range option.");
            // Compared as floats, after the conversion: 999999999 and 1000000000 both become 1e9
            // and are refused as an empty range.
            if (!(o.taiRangeMax > o.taiRangeMin))
                return fail(
                    "Error: TAI mapping range maximum must lie above its minimum. See -tai_mapping_range "
                    "option.");
            o.taiRangeSet = true;
        }
    }
    // Tested after the loop, on the list itself: options such as -ascii only shape a report and do
    // not ask for one.
    if (o.metrics.empty()) return fail("Error: Please set report options.");

    o.ascii = has("-ascii");
    if (has("-model_id")) {
        o.modelId = value("-model_id");
        if (!isPlainFileName(o.modelId))
            return fail("Error: Model id must be a plain file name. See -model_id option.");
    }
    o.valid = true;
    return o;
}

bool zoneCbdm(int argc, char** argv) {
    // Comes before everything that makes files: it points TMPDIR at a folder of the run's own,
    // which a stop signal removes. It is called in this overload only, so a caller that brings its
    // own stream gets no signal handlers installed in its process.
    zone_modes::removeOnStopSignal();
    zone_modes::ModeOutput device;
    QTextStream out(&device);
    const bool ok = zoneCbdm(argc, argv, out);
    out.flush();
    return ok;
}

bool zoneCbdm(int argc, char** argv, QTextStream& out) {
    const ZoneCbdmOptions options = parseZoneCbdmOptions(argc, argv, out);
    // Asked before valid, which is not set when the help was shown; the other way round, a help
    // request would end as a failure.
    if (options.helpShown) return true;
    if (!options.valid) return false;
    return runZoneCbdm(options, out);
}

// Expects options that passed parseZoneCbdmOptions, since their paths and ranges are not checked
// again here.
bool runZoneCbdm(const ZoneCbdmOptions& options, QTextStream& out) {
    const ZoneCbdmInput input =
        loadZoneCbdmInput(options.weatherPath, options.orientation, options.usePerez, out);
    if (!input.ok) return false;

    out << "Computing annual illuminance for zones..." << Qt::endl;
    std::vector<Zone<std::vector<float>>> annual;
    if (!zone_modes::annualZones(options.zdcmPath, input, options.orientation, options.usePerez,
                                 options.interpolateSunPosition, options.fixedDewPoint, out, annual))
        return false;

    out << "Preparing report generation..." << Qt::endl;
    // Takes over the hourly series, so annual is empty or unspecified from here on. The one
    // evaluation serves all metrics in turn.
    zone_modes::ZoneMetricEvaluation evaluation(options.imageWidth, options.imageHeight, input.weather,
                                                std::move(annual));
    // Set before the first evaluate, so that every metric counts the same hours.
    if (options.occupancyFilter) evaluation.setOccupancy(options.occupancyFilter);

    // The reports are written aside and replace the earlier ones only when all are written.
    zone_modes::ReportFolder reports;
    // Made only now, so a failure in the weather or the zones leaves no folder to clear away. Any
    // return before commit drops the run's reports with this object.
    if (!reports.prepare(options.outputPath, out)) return false;
    const QString outputFolder = reports.path();
    // The whole names before the suffix: weather files carry station and data set after dots
    // ("DEU_Mannheim.107290_IWEC.epw"), and the reports of two of them must not share a name.
    const QString zdcmBaseName = QFileInfo(options.zdcmPath).completeBaseName();
    const QString reportName = options.modelId.isEmpty() ? zdcmBaseName : options.modelId;
    const QString weatherName = QFileInfo(options.weatherPath).completeBaseName();

    bool allWritten = true;
    for (const CbdmMetric& given : options.metrics) {
        out << "Generating report for " << dovuvuda_metric::cbdmMetricName(given) << ' '
            << dovuvuda_metric::cbdmMetricParameterText(given) << Qt::endl;
        // The copy is what gets evaluated. given keeps the bounds as the user typed them, for the
        // progress line above, while a UDI metric is rebuilt below with three values.
        CbdmMetric metric = given;
        if (const auto* udi = std::get_if<UsefulDovuvudaIlluminance>(&given)) {
            const auto bounds = zone_modes::udiTargetValues(*udi);
            if (!bounds) {
                out << "Error: Failed generating report because of cbdm metric error." << Qt::endl;
                continue;
            }
            metric = dovuvuda_metric::makeUdiMetric(udi->map, (*bounds)[0], (*bounds)[1], (*bounds)[2]);
        } else if (std::holds_alternative<dovuvuda_metric::TotalAnnualIlluminance>(given) &&
                   options.taiRangeSet) {
            evaluation.setTotalAnnualIlluminanceRange(options.taiRangeMin, options.taiRangeMax);
        }
        // The writers below read their numbers from evaluation, so each metric is written before
        // the next one is evaluated.
        evaluation.evaluate(metric);

        if (options.ascii) {
            // A failed text report has printed its reason; the other metrics still get theirs, and
            // the run ends as failed.
            // Its lines name the files where they go.
            QString lines;
            // Collected in a string first, because shown() has to see the whole message to replace
            // the run's folder by the place where the files will be.
            QTextStream text(&lines);
            if (!zone_modes::writeZoneTextReports(reportName, metric, options.orientation,
                                                  options.occupancyStart, options.occupancyEnd, weatherName,
                                                  evaluation, outputFolder, text))
                allWritten = false;
            text.flush();
            out << reports.shown(lines);
            out.flush();
            // With -ascii the text reports take the place of the HTML page; nothing below runs for
            // this metric.
            continue;
        }
        const QString folderName =
            zdcmBaseName + QLatin1Char('_') + dovuvuda_metric::cbdmMetricIdentifier(metric);
        // Each page gets a folder of the same name inside the run's folder: for a zone file
        // office.zdcm both begin with "office_", followed by the metric's identifier.
        const QString folder = outputFolder + QLatin1Char('/') + folderName;
        QDir().mkdir(folder);
        QString errorText;
        const QString page = folder + QLatin1Char('/') + folderName + QStringLiteral(".html");
        // A failed page ends the run at once, unlike a failed text report, and drops the pages
        // already written with it.
        if (!render_output::writeCbdmZoneReport(zdcmBaseName, page, evaluation, errorText)) {
            out << "Error: Could not create report." << Qt::endl;
            zone_modes::nextLineIsError(out);
            out << reports.shown(errorText) << Qt::endl;
            return false;
        }
        // The page still lies in the run's folder, so the name it will have after the commit is
        // printed.
        out << "Report: " << QDir::toNativeSeparators(reports.finalPath(page)) << Qt::endl;
    }
    // Asked after the loop, so that each failed text report has been named. The reports that did
    // succeed are dropped too: the output folder gets a full set or stays as it was.
    if (!allWritten) {
        out << "Error: Not every report could be written to " << options.outputPath << Qt::endl;
        return false;
    }
    // Only this step changes the output folder, so it follows every write, and success is
    // announced after it.
    if (!reports.commit(out)) return false;
    out << "Done! Reports saved to " << options.outputPath << Qt::endl;
    return true;
}
