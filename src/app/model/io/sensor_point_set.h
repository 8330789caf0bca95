#pragma once
// Sensor points read from a text file: one point per non-empty line, six numbers (position x, y, z
// and the direction the sensor faces) separated by blanks, tabs, commas or semicolons; a first line
// in which nothing reads as a number is a header and is skipped with a note. A line whose numbers
// are not finite, lie beyond max_coordinate or whose direction has no length is refused like a
// line that does not read: the renderer could not place such a sensor.

#include <QString>
#include <array>
#include <vector>

class scene;

class sensor_point_set {
public:
    using point = std::array<double, 6>;  // position x, y, z, direction x, y, z

    // Loads the file at once; to re-read it, make a new set. When the file is gone and kept points
    // are given (the ones a project holds), the set takes those, valid, with a note saying so.
    // `model_offset` (when given) is where an imported model's origin lies in the coordinates of
    // the file it came from (imported_model::offset): a file whose points lie there, in the
    // model's original (surveyed) coordinates, is moved with the model, with a note saying so.
    explicit sensor_point_set(const QString& path, const std::vector<point>* kept = nullptr,
                              const double* model_offset = nullptr);
    // The project's file: its kept points and its imported model's offset.
    sensor_point_set(const QString& path, const scene& project);

    // The file dialogs' filter: CSV files first, then every file (any text file of points reads).
    static QString file_filter();

    // Reads the file afresh: valid only when the whole file was read; a bad line ends reading and
    // keeps the points before it (error() names the file, the line and why); a missing or
    // unreadable file leaves the set invalid and empty.
    void load();

    // Largest magnitude of a coordinate or direction component (metres): far beyond any site.
    static constexpr double max_coordinate = 1e7;

    // Loads the file into a throw-away set; count (when given) receives the points read, also
    // for an invalid file.
    static bool check_file(const QString& path, int* count = nullptr);

    const QString& path() const { return path_; }
    bool valid() const { return valid_; }
    // Why the last read stopped early: the file, the line number and the reason; empty when the
    // file read whole or could not be opened.
    const QString& error() const { return error_; }
    // Why the points cannot be used, naming the file: error(), or why the file did not open or
    // read; empty when the set is valid.
    QString problem() const;
    // What the reader passed over without refusing the file (a header line): the file, the line
    // and what was done; empty when nothing was.
    const QString& note() const { return note_; }
    const std::vector<point>& points() const { return points_; }

    // Where an imported model moved off its file's coordinates has its origin there (null for a
    // drawn house or a model that stayed).
    static const double* model_offset_of(const scene& project);

private:
    void move_with_model(const double* model_offset);

    QString path_;
    bool valid_ = false;
    std::vector<point> points_;
    QString error_;
    QString note_;
};
