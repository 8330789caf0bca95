#pragma once
// Finding a file a project names that is not where its path says (a project moved, or saved on
// another machine). Apart from the project file itself, so that what the project holds (the
// imported model) can look for its files without the project file's reading and writing.

#include <QString>

namespace project_file {

// Looks for a file that is not where the path says: in the program's "tex" and "bsdf" folders,
// beside the reference file and in its "model" folder. The path is replaced when it is found.
bool locate_file(const QString& reference_path, QString& path);

bool accept_if_exists(const QString& candidate, QString& path);

}  // namespace project_file
