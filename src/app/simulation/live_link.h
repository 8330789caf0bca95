#pragma once
// Sending the current project, as a renderer scene, to a running external renderer on this
// computer through a live-link API: a link object whose scene-definition interface writes the
// statements to a socket. The program has no live-link library of its own, so the lookup finds
// none and the export ends with a message; the rest of the flow runs whenever a lookup does
// provide a link (the tests give it one).

#include <cstdint>
#include <functional>
#include <memory>

#include "vorn/scene_api.h"

namespace render {

class ExportModel;

// The link's scene-definition interface: the scene statements plus the connection.
class LiveLinkSceneApi : public vornScene_api {
public:
    // mode: the link's connection kind; the export always passes 4.
    virtual bool connect(const char* host, int port, int mode) = 0;
    // False when the peer did not tell its version.
    virtual bool version(int32_t& major, int32_t& minor, int32_t& patch) = 0;
    // Sends what the interface has collected; called after the scene is written.
    virtual void send() = 0;
};

class LiveLink {
public:
    virtual ~LiveLink() = default;
    // The value the port query needs from the link.
    virtual std::uintptr_t query_value() const = 0;
    virtual LiveLinkSceneApi* scene_api() = 0;
};

// The library that provides the link; unloaded when destroyed.
class LiveLinkLibrary {
public:
    virtual ~LiveLinkLibrary() = default;
    // The TCP port of the running renderer's live link, or a negative code: -4 it could not be
    // started, -3 its program is missing, -2 live linking is off in it, -1 any other error.
    virtual int query_port(int a, int b, int c, int d, int e, std::uintptr_t link_value) = 0;
};

struct LiveLinkApi {
    std::unique_ptr<LiveLink> link;
    std::unique_ptr<LiveLinkLibrary> library;
};

// Fills in a link and its library; false when none is available. The program ships no live-link
// library, so it always answers false and fills in nothing.
bool find_live_link_api(LiveLinkApi& out);

using LiveLinkLookup = std::function<bool(LiveLinkApi&)>;

// True when the scene was sent. Failures go to the Qt log.
bool live_link_export(ExportModel& model);
// The same with another lookup.
bool live_link_export(ExportModel& model, const LiveLinkLookup& lookup);

}  // namespace render
