#pragma once
// The zone metric mode zonecbdm: a zone daylight-coefficient file and a weather file turned into
// climate-based reports per zone and metric (daylight autonomy, useful daylight illuminance bins,
// total annual illuminance), as HTML or as text columns with zone pictures.

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QTime>
#include <array>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "dovuvuda_metric.h"
#include "occupancy_filter.h"
#include "zone.h"
#include "zone_dcm_file.h"
#include "zone_modes.h"

class InputParser;
class QApplication;
struct ZoneCbdmInput;

struct ZoneCbdmOptions {
    QString zdcmPath;
    QString outputPath;
    QString weatherPath;
    int imageWidth = 1200;
    int imageHeight = 800;
    int orientation = 0;  // degrees clockwise, 0 = north
    // Null without "-ocp": the daylight hours, no times of day.
    QTime occupancyStart;
    QTime occupancyEnd;
    std::shared_ptr<cbdm::occupancy::Filter> occupancyFilter;
    std::vector<dovuvuda_metric::CbdmMetric> metrics;
    bool usePerez = true;
    bool interpolateSunPosition = false;
    bool fixedDewPoint = false;
    bool taiRangeSet = false;
    float taiRangeMin = 0.0f;
    float taiRangeMax = 0.0f;
    bool ascii = false;
    QString modelId;
    bool valid = false;
    bool helpShown = false;  // the help was asked for and shown: nothing to run, and no failure
};

// "hh:mm" (one or two digits each) within the clock; a null time and ok false otherwise.
QTime parseTimeOfDay(const QString& text, bool* ok);

// Prints the banner, and the help when no option is given or "-h"/"--help" is among them (the
// options are then not valid, and helpShown is set); every parse failure prints its line and leaves
// them not valid. The output folder is checked here, before the weather or the zones are read.
ZoneCbdmOptions parseZoneCbdmOptions(int argc, char** argv, QTextStream& out);

// zonecbdm -w <weather.epw> -i <zones.zdcm> -o <folder> <metrics...>: true when every report was
// made, or after the help.
bool zoneCbdm(int argc, char** argv);
bool zoneCbdm(int argc, char** argv, QTextStream& out);

// The mode after its options were parsed.
bool runZoneCbdm(const ZoneCbdmOptions& options, QTextStream& out);

// viewzonecbdm -w <weather.epw> -i <zones.zdcm>: the zones' annual illuminance in the results
// window, under the application's event loop until the window is closed. True when that loop
// ended normally, or after the help.
bool viewZoneCbdm(QApplication& app, int argc, char** argv);
bool viewZoneCbdm(QApplication& app, int argc, char** argv, QTextStream& out);
// viewzonecbdm's banner and help, with no window and no display: true when the help was wanted
// (and shown).
bool showViewZoneCbdmHelp(int argc, char** argv);

namespace zone_modes {

// The options zonecbdm and viewzonecbdm share, as their help lists them; the shared options
// followed by a mode's own, as the parser takes them; the help line of "-i" (a zdcm file).
QStringList zoneWeatherInputHelp();
std::vector<OptionSpec> withZoneWeatherInputOptions(std::initializer_list<OptionSpec> own);
QString zdcmInputHelp();
QStringList zoneCbdmHelp();
QStringList viewZoneCbdmHelp();

// "-r": the orientation in degrees, 0 with an info line when absent. False after printing the
// error line when the value is no integer.
bool orientationOption(const InputParser& parser, QTextStream& out, int& orientation);

// "-image_height" and "-image_width": 800 and 1200 when absent. False
// after printing the error line when a value is no integer from 1 to 8192.
bool imageSizeOptions(const InputParser& parser, QTextStream& out, int& width, int& height);

// The three bounds (supplementary, autonomous, exceeded) that select the bin of a useful-daylight
// metric; none for a bin outside 0 to 3.
std::optional<std::array<double, 3>> udiTargetValues(const dovuvuda_metric::UsefulDovuvudaIlluminance& udi);

// False (why names the zone, the sample and the value) when a sample's position is not finite or
// one of its coefficients is not a finite number in [0, 10000].
bool checkZoneCoefficients(const DcmZoneList& zones, QString& why);

// Reads the zone file and computes every zone sample's hourly illuminance for the weather year
// (with the weather's longitude negated).
// False after printing "Error: Could not read zdcm file <path>" (and, for coefficients that
// cannot be, ": " and the zone, sample and value).
bool annualZones(const QString& zdcmPath, const ZoneCbdmInput& input, int orientation, bool usePerez,
                 bool interpolateSunPosition, bool fixedDewPoint, QTextStream& out,
                 std::vector<Zone<std::vector<float>>>& annual);

}  // namespace zone_modes
