#pragma once
// Shared by the engine tests: a core application for event loops, plug-in folders that give the
// sessions stand-in or real plug-ins under the names the program loads, and a project whose
// geometry the render tasks export.

#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <vector>

#include "scene.h"
#include "simulation_test_support.h"

namespace engine_test {

// Makes a QCoreApplication when the test program has none yet.
void ensure_application();

// A folder the core loads its plug-ins from: links named as the program names the plug-ins.
class PluginFolder {
public:
    enum class Kind {
        stand_in_sky,       // test sky, no photon module
        stand_in_sky_appm,  // test sky and the constant photon module
        delivered,          // the build's own plug-ins (bin/)
    };
    explicit PluginFolder(Kind kind);
    ~PluginFolder();  // restores the core's own program folder
    bool valid() const { return valid_; }
    static bool delivered_plugins_present();

private:
    QTemporaryDir dir_;
    bool valid_ = false;
};

// A project with a hand-made geometry; render tasks reach the geometry through the factory, which
// this object installs while it lives.
struct Project {
    scene document;
    sim_test::TestGeometry* geometry = nullptr;  // owned by the factory's product
    Project();
    ~Project();
};

// Renders the document through a still-image task and gives its picture, width x height, as
// 100 x the luma of each pixel (-1 where no block arrived); `completed` tells whether a frame was
// completed. Blocks are kept as they arrive on the core's threads, each pass replacing the last.
// A seed other than 0 renders on other random streams.
std::vector<float> render_luma_percent(scene& document, int width, int height, bool& completed,
                                       uint32_t seed = 0);

}  // namespace engine_test
