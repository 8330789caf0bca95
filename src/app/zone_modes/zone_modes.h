#pragma once
// Command modes that do the zone daylight work without the main window. Each writes its banner,
// shows its help when asked (or when no option follows the mode name), refuses an option it does
// not know, prints every message as one line (errors and warnings on the standard error,
// everything else on the standard output, see mode_output.h) and returns whether it succeeded
// (the process's exit code).

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <vector>

#include "point_evaluations.h"
#include "zone_dcm_file.h"

class InputParser;
class scene;

namespace zone_modes {

// True when the parser holds no token or "-h"/"--help" is among them (before a "--").
bool helpWanted(const InputParser& parser);

// Writes "Skorbel Solmere - <mode>"; then, when help is wanted, writes the help lines and returns
// true (the mode then stops).
bool bannerAndHelp(QTextStream& out, const QString& mode, const InputParser& parser, const QStringList& help);

// An option of a mode, the number of values that follow it and the option it only goes with.
struct OptionSpec {
    const char* name;
    int values;
    const char* needs = nullptr;
};

// The options of genzonedcm, zonecbdm and viewzonecbdm, as their help lists them.
const std::vector<OptionSpec>& genZoneDcmOptions();
const std::vector<OptionSpec>& zoneCbdmOptions();
const std::vector<OptionSpec>& viewZoneCbdmOptions();

// What keeps the tokens from being taken, empty when nothing does: "unknown option "-x"", a
// stray "unexpected argument "x"", "missing value for "-o"" (an option takes its values from the
// tokens after it up to the next option's name, so a negative number is a value), "repeated
// option "-q"", an option without the one it goes with. "--" ends the options: any token after
// it is a stray argument.
QString argumentProblem(const QStringList& tokens, const std::vector<OptionSpec>& options);

// False after printing "Error: <the problem>. obrant <mode> -h lists the options." when
// argumentProblem finds one.
bool refuseUnknownOptions(const InputParser& parser, const QString& mode,
                          const std::vector<OptionSpec>& options, QTextStream& out);

// The help line of "-h" and "--help", which every mode takes.
inline constexpr char helpOptionHelp[] = "-h, --help: Show help";

// The help lines of genzonedcm.
QStringList genZoneDcmHelp();

// The simulation quality (0..10) of "-q" (0..100). Without the option a line names the default 30
// and quality is 3. A value that is no finite number in 0..100 (a quality beyond the scale would
// shrink the sample spacing towards zero) prints the option's error line and gives false.
bool qualityOption(const InputParser& parser, QTextStream& out, float& quality);

// Reads the whole text as a number (C locale; "nan", "inf" and overflow read as such). False for
// text that is not one number.
bool parseNumber(const QString& text, double& value);

// Called on the task's thread with each status text (progress < 0) or progress value (status
// empty); for measuring the phases of a run.
using TaskObserver = std::function<void(const QString& status, double progress)>;
// How often genzonedcm prints where its computation is, in milliseconds.
constexpr int progressLineInterval = 2000;

// Computes the daylight coefficients of every zone sample of the project (zones only, the whole
// plan) on the global pool while this thread runs an event loop. False after printing the
// evaluation's error line.
bool computeZoneDcm(scene& document, sensor_point_evaluation::SunPositionApproximation sunPositions,
                    QTextStream& out, DcmZoneList& zones, const TaskObserver& observer = {});

}  // namespace zone_modes

// Computes the daylight coefficients of every zone sample of a project and writes them to a zone
// daylight-coefficient file: genzonedcm -i <project.vuo> -o <zones file> [-q 0..100] [-spc].
bool genZoneDcm(int argc, char** argv);
bool genZoneDcm(int argc, char** argv, QTextStream& out);
