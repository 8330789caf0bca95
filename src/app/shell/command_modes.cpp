#include "command_modes.h"

#include <QDebug>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "model/camera.h"
#include "model/project_file.h"
#include "model/scene.h"

int testloadsave_mode(const QString& path) {
    auto first = std::make_unique<scene>();
    if (!project_file::read(path, first.get())) {
        qCritical().noquote() << "Could not load file:" << path;
        return 1;
    }
    // The copy goes to a private folder of its own, never to a shared, predictable path.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        qCritical().noquote() << "Could not save file:" << folder.errorString();
        return 1;
    }
    const QString copy = folder.filePath(QStringLiteral("tmp.vuo"));
    if (!project_file::write(copy, first.get())) {
        qCritical().noquote() << "Could not save file:" << copy;
        return 1;
    }
    auto second = std::make_unique<scene>();
    if (!project_file::read(copy, second.get())) {
        qCritical().noquote() << "Could not load file (2):" << copy;
        return 1;
    }
    const bool same = first->step_flags() == second->step_flags() &&
                      approx_equal(first->visible_width, second->visible_width) &&
                      approx_equal(first->visible_height, second->visible_height);
    if (!same) {
        qCritical() << "State changed on save/load!";
        return 1;
    }
    return 0;
}

namespace {
// Modes the program knows but this build cannot run yet.
const QStringList later_modes = {QStringLiteral("-import"),      QStringLiteral("-dumpjson"),
                                 QStringLiteral("-sanitycheck"), QStringLiteral("genzonedcm"),
                                 QStringLiteral("zonecbdm"),     QStringLiteral("viewzonecbdm")};
}  // namespace

bool names_command_mode(const QStringList& arguments) {
    if (arguments.contains(QStringLiteral("-testloadsave"))) return true;
    for (const QString& mode : later_modes)
        if (arguments.contains(mode)) return true;
    return false;
}

int run_command_mode(const QStringList& arguments, bool& handled) {
    handled = false;
    const qsizetype at = arguments.indexOf(QStringLiteral("-testloadsave"));
    if (at >= 0) {
        handled = true;
        if (at + 1 >= arguments.size()) {
            qCritical() << "-testloadsave needs a project file";
            return 2;
        }
        return testloadsave_mode(arguments.at(at + 1));
    }
    for (const QString& mode : later_modes) {
        if (arguments.contains(mode)) {
            handled = true;
            qCritical().noquote() << mode << "is not available in this build";
            return 2;
        }
    }
    return 0;
}
