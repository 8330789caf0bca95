// The scene package (zip) reader of the renderer core: the directory, then every entry read
// through the core's file opening.

#include <cstdio>

#include "fuzz_support.h"
#include "vorn/archive.h"
#include "vorn/render.h"
#include "vorn/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static vornCore* core = vorn_init();
    static vornRender* render = [] {
        vornRender* r = vorn_get_render(core);
        if (r) r->init(VORN_INIT_FLAGS, nullptr);
        return r;
    }();
    if (!render) return 0;
    const QString path = fuzz::put(data, size, "package.zip");
    vornScene* scene = render->scene();
    if (vorn_archive_use(scene, QFile::encodeName(path).constData(), nullptr) < 0) return 0;
    vornArchive* archive = vorn_get_archive(scene);
    for (int i = 0; i < archive->entry_count(); ++i) {
        const char* name = archive->entry_name(i);
        if (FILE* f = vorn_fopen(scene, name, "rb")) {
            char buffer[4096];
            while (std::fread(buffer, 1, sizeof buffer, f) == sizeof buffer) {
            }
            std::fclose(f);
        }
    }
    archive->close();
    return 0;
}
