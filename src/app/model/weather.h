#pragma once
// The project's weather file: its path, saved with the project, and the data parsed from it,
// which is read again from that path whenever the project is opened for its weather. A stored
// file that cannot be read then (gone, damaged, a month's radiation missing) is not used, but its
// path stays with the project, and is saved again, until the user chooses another file or none.

#include <QString>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "weather_data.h"

class weather {
public:
    weather() = default;
    void reset();
    bool has_weather_file() const { return !path_.empty(); }
    weather_data& data() { return data_; }
    const weather_data& data() const { return data_; }
    const std::string& path() const { return path_; }

    // Reads the EPW file. On failure the record is unchanged and, when a parent widget is given,
    // the user is told why. A file read with problems is taken, and the user is shown what the
    // reader found, unless lines it could not read leave hours out of the year: then the records
    // after them would be taken for other hours, and the file is refused.
    bool import_epw(const QString& path, void* parent);

    // Reads the stored path only (the project reader then reads the file with import_stored(),
    // unless its caller does not use the weather).
    bool read(std::istream& in, std::int32_t version);
    // Reads the file of the stored path again, silently. A missing or invalid file never fails a
    // project load: the project opens without weather (empty path and record), and the file's
    // path and the reason are kept as refused_path() and refusal().
    void import_stored();
    // Writes the path in use, or else the refused one, so that a save loses neither.
    bool write(std::ostream& out, std::int32_t version) const;

    // The stored weather file that import_stored() could not use (UTF-8), and why; both empty
    // while the weather is in use or none is stored.
    const std::string& refused_path() const { return refused_path_; }
    const QString& refusal() const { return refusal_; }
    // What the reader found in the weather file in use that it could read all the same (sections
    // missing, gaps filled, lines not read); empty for a file without problems.
    const QString& problems() const { return problems_; }

private:
    // Reads the EPW file into the record; false (record unchanged) with why, as the user reads it.
    bool import(const QString& path, QString& why);

    std::string path_;  // UTF-8
    weather_data data_;
    std::string refused_path_;
    QString refusal_;
    QString problems_;
};
