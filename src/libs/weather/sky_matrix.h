#pragma once
// The annual sky matrix: the weather data is written as a WEA file, gendaymtx runs on it and
// its printed matrix is read back, one column of ground and sky-patch values per time step.

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

#include "weather_data.h"

namespace sky_matrix {

// Which part of the sky the matrix holds: 1 the sun only, 2 the sky without the sun, else both.
using Component = int;
constexpr Component SunOnly = 1;
constexpr Component SkyOnly = 2;
constexpr Component SunAndSky = 3;

constexpr int PatchCount = 146;  // the ground, then the 145 sky patches of sky division scheme 3
constexpr int ColumnSize = PatchCount * 3;

// One time step, patch-major: element 3p + k holds component k of patch p. Luminance in cd/m2
// for visible output, else 120 times the printed solar radiance.
using Column = std::array<float, ColumnSize>;

enum class Status : int {
    Ok = 0,
    NoTemporaryFile = 1,
    NoOutputFile = 2,
    WeaNotWritten = 3,
    GendaymtxFailed = 4,
    BadComponentCount = 5,
    BadRowCount = 6,
    TruncatedOutput = 8,
    // The matrix has not one column per weather record (only from create, which knows both).
    ColumnCountMismatch = 9,
    // The job that asked for the matrix was stopped meanwhile.
    Stopped = 10,
};

struct Result {
    Status status = Status::Ok;
    std::vector<Column> columns;  // empty unless the status is Ok
};

// Answers true when the job that asked for the matrix is stopped: the program is ended and the
// result is Stopped. Empty: never.
using StopCheck = std::function<bool()>;

// Writes the weather as a WEA file, runs gendaymtx on it and returns its matrix. The rotation is
// the model's north angle: true north lies that many degrees clockwise from the plan's +y (the
// matrix's patches are the model's). runGendaymtx and runProgram take gendaymtx's own -r instead
// (counter-clockwise).
Result create(const weather_data& weather, float rotationDegrees, Component component, bool visible,
              const StopCheck& stopped = {});

// False when the file cannot be written.
bool writeWeaFile(const QString& path, const weather_data& weather);

// The number of records writeWeaFile writes: those that have a time stamp and both radiations.
size_t weaRecordCount(const weather_data& weather);

// True when the matrix has one column per record of the weather: columns are matched to records
// by position, so a matrix of another length must not be used with this weather.
bool matchesWeather(const Result& result, const weather_data& weather);

// Runs the gendaymtx next to the program on an existing WEA file and reads its output.
Result runGendaymtx(const QString& weaPath, float rotationDegrees, Component component, bool visible,
                    const StopCheck& stopped = {});

// The same with a given program; runGendaymtx passes gendaymtxProgram().
Result runProgram(const QString& program, const QString& weaPath, float rotationDegrees, Component component,
                  bool visible, const StopCheck& stopped = {});

// The application folder's "gendaymtx.exe", or its "gendaymtx" when only that one exists.
QString gendaymtxProgram();

// Why a matrix could not be made (a status other than Ok), for "Could not create sky matrix: %1.":
// the program that makes it is named, and what kept it from answering (most often an installation
// without it, or with it not executable).
QString failureReason(Status status);

QStringList gendaymtxArguments(const QString& weaPath, float rotationDegrees, Component component,
                               bool visible);

// Reads a matrix that gendaymtx printed in its ASCII form.
Result readMatrix(const QString& outputPath, bool visible, const StopCheck& stopped = {});

// The first run of decimal digits in the line; -1 when there is none (or it does not fit an int).
int firstInteger(const QString& line);

}  // namespace sky_matrix
