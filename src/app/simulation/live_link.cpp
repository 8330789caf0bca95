/*
 * Runs one export attempt from start to end: a core is created, a lookup supplies the link and its
 * library, the library yields a port, and the scene is written through the connected link and
 * sent. Each step depends on the one before, and a failed step returns false at once. Cleanup
 * holds whatever was acquired so far, so the early returns need no release code of their own.
 */
#include "live_link.h"

#include <QDebug>
#include <QString>

#include "export_model.h"
#include "render_settings.h"
#include "scene_writer.h"
#include "vorn/render.h"

namespace render {
namespace {

// Everything the export took, released on every way out: the link, then its library, then the
// render object and the core.
struct Cleanup {
    LiveLinkApi api;
    vornCore* core = nullptr;
    vornRender* render = nullptr;

    ~Cleanup() {
        // Left to member destruction, the library would go first, because LiveLinkApi declares it
        // after the link; the explicit resets reverse that.
        api.link.reset();
        api.library.reset();
        if (render) vorn_free_render(render);
        if (core) vorn_exit(core);
    }
};

const char* port_failure(int port) {
    switch (port) {
        case -4:
            return "Could not start Vantor";
        case -3:
            return "Vantor executable not found";
        case -2:
            return "Live linking turned off on the active Vantor session";
        case -1:
            return "Unknown error";
        default:
            return nullptr;
    }
}

}  // namespace

bool find_live_link_api(LiveLinkApi&) {
    return false;
}

bool live_link_export(ExportModel& model) {
    return live_link_export(model, find_live_link_api);
}

bool live_link_export(ExportModel& model, const LiveLinkLookup& lookup) {
    Cleanup cleanup;
    cleanup.core = vorn_init();

    // An empty std::function throws when called, so it is tested first. A lookup that returns true
    // but leaves either pointer empty also counts as a failure.
    if (!lookup || !lookup(cleanup.api) || !cleanup.api.library || !cleanup.api.link) {
        qCritical().noquote() << "Could not get a live link API.";
        return false;
    }
    const std::uintptr_t link_value = cleanup.api.link->query_value();
    LiveLinkSceneApi* link_api = cleanup.api.link->scene_api();

    const int port = cleanup.api.library->query_port(6, 20, 0, 25, 300, link_value);
    if (const char* failure = port_failure(port)) {
        qCritical().noquote() << failure;
        return false;
    }
    qDebug() << "PORT:" << port;
    // Catches negative codes that port_failure has no text for: -5, say, gives null there and ends
    // here.
    if (port < 0) {
        qCritical().noquote() << "Invalid port!";
        return false;
    }

    if (cleanup.core) cleanup.render = vorn_get_render(cleanup.core);
    if (!cleanup.core || !link_api || !cleanup.render) return false;

    if (!link_api->connect("127.0.0.1", port, 4)) {
        qCritical().noquote() << "Could not connect!";
        return false;
    }
    int32_t major = 0, minor = 0, patch = 0;
    // The version only feeds the log; an unknown one does not stop the export.
    if (link_api->version(major, minor, patch))
        qDebug().noquote() << QString("Connected to Vantor v.%1.%2.%3").arg(major).arg(minor).arg(patch);
    else
        qDebug().noquote() << "Connected to unknown Vantor version..";

    // The render object only lends its scene; it is not initialised for a link.
    build_render_scene(cleanup.render->scene(), *link_api, model, model.settings().new_rendering_method != 0,
                       true);
    link_api->send();
    return true;
}

}  // namespace render
