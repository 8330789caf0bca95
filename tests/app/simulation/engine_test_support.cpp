#include "engine_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <mutex>

#include "geometry_source_factory.h"
#include "render_output.h"
#include "render_task.h"
#include "solmere_test_paths.h"
#include "vorn/plugin.h"

namespace engine_test {

void ensure_application() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "obrant_simulation_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

namespace {

bool link(const QString& target, const QString& link_path) {
    return QFile::exists(target) && QFile::link(target, link_path);
}

}  // namespace

bool PluginFolder::delivered_plugins_present() {
    const QString bin = QStringLiteral(SOLMERE_BIN_DIR);
    return QFile::exists(bin + "/vornObrant_dovuvuda.so") && QFile::exists(bin + "/vornappm.so");
}

PluginFolder::PluginFolder(Kind kind) {
    if (kind == Kind::delivered) {
        vorn_set_program_folder(SOLMERE_BIN_DIR);
        valid_ = delivered_plugins_present();
        return;
    }
    if (!dir_.isValid()) return;
    const QString bin = QStringLiteral(SOLMERE_BIN_DIR);
    const QString tests = QStringLiteral(SOLMERE_TEST_BIN_DIR);
    const QString to = dir_.path();
    valid_ = link(bin + "/vornbsdf.so", to + "/vornbsdf.so") &&
             link(bin + "/vornObrant_materials.so", to + "/vornObrant_materials.so") &&
             link(tests + "/vornsim_test_sky.so", to + "/vornObrant_dovuvuda.so");
    if (kind == Kind::stand_in_sky_appm)
        valid_ = valid_ && link(tests + "/vornsim_test_appm.so", to + "/vornappm.so");
    vorn_set_program_folder(QDir(to).absolutePath().toUtf8().constData());
}

PluginFolder::~PluginFolder() {
    vorn_set_program_folder(nullptr);
}

Project::Project() {
    auto made = std::make_unique<sim_test::TestGeometry>();
    geometry = made.get();
    // Every task gets its own source that forwards to the one test geometry.
    struct Forward : render::ModelGeometrySource {
        sim_test::TestGeometry* g;
        explicit Forward(sim_test::TestGeometry* target) : g(target) {}
        void build_house_mesh() override { g->build_house_mesh(); }
        render::HouseMeshView house_mesh() const override { return g->house_mesh(); }
        int define_surface_material(vornScene_api& a, render::HouseSurface s) override {
            return g->define_surface_material(a, s);
        }
        int define_glass(vornScene_api& a, render::HouseGlass gl) override { return g->define_glass(a, gl); }
        std::size_t furniture_count() const override { return g->furniture_count(); }
        render::FurnitureView furniture(std::size_t i) override { return g->furniture(i); }
        int imported_length_unit() const override { return g->imported_length_unit(); }
        std::size_t imported_material_count() const override { return g->imported_material_count(); }
        std::string imported_material_name(std::size_t i) const override {
            return g->imported_material_name(i);
        }
        bool imported_material_is_zone(std::size_t i) const override {
            return g->imported_material_is_zone(i);
        }
        const render::TriangleList& imported_triangles(std::size_t i) const override {
            return g->imported_triangles(i);
        }
        int define_imported_material(vornScene_api& a, std::size_t i) override {
            return g->define_imported_material(a, i);
        }
        void exterior_ground_colour(float out[3]) const override { g->exterior_ground_colour(out); }
    };
    std::shared_ptr<sim_test::TestGeometry> owner(made.release());
    render::set_geometry_source_factory([owner](scene&) -> std::unique_ptr<render::ModelGeometrySource> {
        return std::make_unique<Forward>(owner.get());
    });
}

Project::~Project() {
    render::set_geometry_source_factory({});
}

std::vector<float> render_luma_percent(scene& document, int width, int height, bool& completed,
                                       uint32_t seed) {
    auto emitter = std::make_shared<RenderJobOutputEmitter>();
    std::mutex mutex;
    std::vector<float> image(static_cast<size_t>(width) * static_cast<size_t>(height), -1.0f);
    QObject::connect(
        emitter->outputEmitter().get(), &RenderOutputEmitter::putBlock, emitter.get(),
        [&](RenderOutputImageBlock b, float) {
            std::lock_guard<std::mutex> lock(mutex);
            for (int y = 0; y < b.height; ++y)
                for (int x = 0; x < b.width; ++x) {
                    const RenderJobOutput::Pixel& p = b.pixels[static_cast<size_t>(y * b.width + x)];
                    image[static_cast<size_t>((b.y + y) * width + b.x + x)] =
                        100.0f * (0.299f * p.r + 0.587f * p.g + 0.114f * p.b);
                }
        },
        Qt::DirectConnection);
    completed = false;
    QObject::connect(emitter.get(), &RenderJobOutputProvider::completedFrame,
                     [&completed](int) { completed = true; });
    RenderTaskImage task("render_task", &document, emitter);
    task.setRandomSeed(seed);
    task.run();
    return image;
}

}  // namespace engine_test
