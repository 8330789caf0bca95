#pragma once
// A folder the renderer core loads its plug-ins from, with links named as the program names its
// plug-ins, each pointing at a file of the build or at a test's stand-in. The core's own program
// folder comes back when the object ends.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <initializer_list>
#include <utility>

#include "solmere_test_paths.h"
#include "vorn/plugin.h"

namespace vorn_test {

class LinkedPluginFolder {
public:
    // Each pair: the file name the program loads, the file behind it.
    explicit LinkedPluginFolder(std::initializer_list<std::pair<QString, QString>> links) {
        valid_ = dir_.isValid();
        for (const auto& [name, target] : links)
            valid_ = valid_ && QFile::exists(target) && QFile::link(target, dir_.filePath(name));
        vorn_set_program_folder(QDir(dir_.path()).absolutePath().toUtf8().constData());
    }
    ~LinkedPluginFolder() { vorn_set_program_folder(nullptr); }
    LinkedPluginFolder(const LinkedPluginFolder&) = delete;
    LinkedPluginFolder& operator=(const LinkedPluginFolder&) = delete;

    bool valid() const { return valid_; }

private:
    QTemporaryDir dir_;
    bool valid_ = false;
};

// The build's materials and daylight plug-ins with a stand-in for the photon-mapping module.
class DeliveredPluginsWithAppm : public LinkedPluginFolder {
public:
    explicit DeliveredPluginsWithAppm(const QString& appm_stand_in)
        : LinkedPluginFolder({{QStringLiteral("vornbsdf.so"), QStringLiteral(SOLMERE_BIN_DIR "/vornbsdf.so")},
                              {QStringLiteral("vornObrant_materials.so"),
                               QStringLiteral(SOLMERE_BIN_DIR "/vornObrant_materials.so")},
                              {QStringLiteral("vornObrant_dovuvuda.so"),
                               QStringLiteral(SOLMERE_BIN_DIR "/vornObrant_dovuvuda.so")},
                              {QStringLiteral("vornappm.so"), appm_stand_in}}) {}
};

}  // namespace vorn_test
