// The live-link export: the program's own lookup finds no link; a link that a lookup provides
// gets the port checks, the connection, the scene in link form and the send, and is released on
// every way out.
#include "live_link.h"

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <string>
#include <vector>

#include "simulation_test_support.h"

using namespace sim_test;

namespace {

using Log = std::vector<std::string>;

// A Qt message handler is a plain function without a context argument, so the running fixture
// publishes its log through this pointer. It is null outside a test's lifetime, and capture then
// drops the message.
std::vector<std::string>* g_log = nullptr;

void capture(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (!g_log) return;
    // The severity becomes part of the logged text, so one string comparison checks both level and
    // wording. Warnings and the other remaining types share "other: ", which keeps an unexpected
    // one visible in the exact log comparisons.
    const char* kind = type == QtCriticalMsg ? "critical: " : type == QtDebugMsg ? "debug: " : "other: ";
    // The scene writer's own line about the process is not the export's.
    if (text.startsWith("PID:")) return;
    g_log->push_back(kind + text.toStdString());
}

// What the fake link saw; it outlives the link, which the export deletes.
struct LinkRecord {
    bool link_deleted = false;
    bool library_unloaded = false;
    std::string host;
    int port = 0, mode = 0;
    int sends = 0;
    // Kept beside sends to show order: if both counts are equal, nothing was sent before the scene
    // had ended.
    int sends_after_end = 0;
    bool scene_ended = false;
    std::vector<std::string> shaders;
    std::vector<std::string> objects;
    std::vector<std::string> attributes;
};

class FakeSceneApi : public render::LiveLinkSceneApi {
public:
    // Results go into the caller's record, held by reference, because this object dies with the
    // FakeLink that contains it, before the test looks at what happened.
    FakeSceneApi(LinkRecord& r, bool connects, bool knows_version)
        : r_(r), connects_(connects), knows_version_(knows_version) {}
    bool connect(const char* host, int port, int mode) override {
        r_.host = host;
        r_.port = port;
        r_.mode = mode;
        return connects_;
    }
    bool version(int32_t& major, int32_t& minor, int32_t& patch) override {
        // The three outputs stay untouched on failure, so the export has to go by the return value
        // and not by the numbers.
        if (!knows_version_) return false;
        major = 2024;
        minor = 1;
        patch = 7;
        return true;
    }
    void send() override {
        ++r_.sends;
        if (r_.scene_ended) ++r_.sends_after_end;
    }
    bool shader_begin(int, const char* type) override {
        r_.shaders.push_back(type);
        return true;
    }
    void object_begin(const char* name, bool) override { r_.objects.push_back(name); }
    void attribute(const char* key, const char*) override { r_.attributes.push_back(key); }
    void end_scene() override { r_.scene_ended = true; }

private:
    LinkRecord& r_;
    bool connects_, knows_version_;
};

class FakeLink : public render::LiveLink {
public:
    FakeLink(LinkRecord& r, bool connects, bool knows_version) : r_(r), api_(r, connects, knows_version) {}
    ~FakeLink() override { r_.link_deleted = true; }
    // An arbitrary marker: it must turn up as the last argument of query_port, which shows that
    // the export passes the link's own value on to the library.
    std::uintptr_t query_value() const override { return 77; }
    // The pointer leads into the link itself, so it is valid only until the export deletes the
    // link.
    render::LiveLinkSceneApi* scene_api() override { return &api_; }

private:
    LinkRecord& r_;
    FakeSceneApi api_;
};

class FakeLibrary : public render::LiveLinkLibrary {
public:
    FakeLibrary(LinkRecord& r, int port) : r_(r), port_(port) {}
    ~FakeLibrary() override { r_.library_unloaded = true; }
    int query_port(int a, int b, int c, int d, int e, std::uintptr_t value) override {
        arguments = {a, b, c, d, e, static_cast<int>(value)};
        return port_;
    }
    // Static because the export destroys the library before the test can ask it anything. Each
    // query overwrites the previous one, and nothing clears the list between tests.
    static inline std::vector<int> arguments;

private:
    LinkRecord& r_;
    int port_;
};

class LiveLinkExport : public ::testing::Test {
protected:
    // The model is built from document and geometry, so both must stay declared before it among
    // the members.
    LiveLinkExport() : model(document, geometry) {
        fill_small_house(geometry);
        document.location.sky_type = 12;
        document.location.month = 6;
        document.location.day = 21;
        document.location.hour = 12;
        document.render.include_sunlight = 1;
        document.render.new_rendering_method = 1;
        document.current_camera.type = 0;  // a plan view, which would get a work plane
        g_log = &log;
        previous_ = qInstallMessageHandler(capture);
    }
    ~LiveLinkExport() override {
        // The previous handler comes back before the log pointer is cleared. The log is still
        // alive here, since members are destroyed only after this body has run.
        qInstallMessageHandler(previous_);
        g_log = nullptr;
    }

    // Builds a lookup that creates a fresh link and library on every call, all reporting to the
    // fixture's one record. The lambda keeps the fixture pointer, so it must not outlive the test.
    render::LiveLinkLookup link(int port, bool connects = true, bool knows_version = true) {
        return [this, port, connects, knows_version](render::LiveLinkApi& api) {
            api.link = std::make_unique<FakeLink>(record, connects, knows_version);
            api.library = std::make_unique<FakeLibrary>(record, port);
            return true;
        };
    }

    scene document;
    TestGeometry geometry;
    render::ExportModel model;
    LinkRecord record;
    std::vector<std::string> log;

private:
    QtMessageHandler previous_ = nullptr;
};

TEST_F(LiveLinkExport, TheProgramsOwnLookupFindsNoLink) {
    render::LiveLinkApi api;
    EXPECT_FALSE(render::find_live_link_api(api));
    EXPECT_EQ(api.link, nullptr);
    EXPECT_EQ(api.library, nullptr);

    EXPECT_FALSE(render::live_link_export(model));
    EXPECT_EQ(log, Log{"critical: Could not get a live link API."});
}

TEST_F(LiveLinkExport, ALookupWithoutLibraryOrLinkCountsAsNone) {
    // Returning true is not enough: with the library left null the export reports the same message
    // as for no link at all, and still has to delete the link it was given.
    const render::LiveLinkLookup no_library = [this](render::LiveLinkApi& api) {
        api.link = std::make_unique<FakeLink>(record, true, true);
        return true;
    };
    EXPECT_FALSE(render::live_link_export(model, no_library));
    EXPECT_EQ(log, Log{"critical: Could not get a live link API."});
    EXPECT_TRUE(record.link_deleted);
    EXPECT_EQ(record.sends, 0);
}

TEST_F(LiveLinkExport, PortCodesEndTheExportWithTheirMessage) {
    struct Case {
        int port;
        Log expected;
    };
    // The codes -4 to -1 each have a message and end the export before any port is logged. -9
    // matches none of them, so it is first logged as a port and then refused as invalid.
    const Case cases[] = {
        {-4, {"critical: Could not start Vantor"}},
        {-3, {"critical: Vantor executable not found"}},
        {-2, {"critical: Live linking turned off on the active Vantor session"}},
        {-1, {"critical: Unknown error"}},
        {-9, {"debug: PORT: -9", "critical: Invalid port!"}},
    };
    for (const Case& c : cases) {
        log.clear();
        // Assigning in place resets the flags while the record keeps its address. Without the
        // reset, link_deleted from the case before would satisfy the checks of the next one.
        record = LinkRecord{};
        EXPECT_FALSE(render::live_link_export(model, link(c.port))) << c.port;
        EXPECT_EQ(log, c.expected) << c.port;
        EXPECT_TRUE(record.link_deleted) << c.port;
        EXPECT_TRUE(record.library_unloaded) << c.port;
        EXPECT_EQ(record.sends, 0) << c.port;
    }
    // Only the query of the last case is left to compare; the closing 77 is FakeLink's
    // query_value.
    EXPECT_EQ(FakeLibrary::arguments, (std::vector<int>{6, 20, 0, 25, 300, 77}));
}

TEST_F(LiveLinkExport, AFailedConnectionSendsNothing) {
    // The port is good and only connect fails, so the port line is already logged when the error
    // follows.
    EXPECT_FALSE(render::live_link_export(model, link(5123, false)));
    EXPECT_EQ(log, (Log{"debug: PORT: 5123", "critical: Could not connect!"}));
    EXPECT_EQ(record.host, "127.0.0.1");
    EXPECT_EQ(record.port, 5123);
    EXPECT_EQ(record.mode, 4);
    // No shader was begun, so the scene is not written to a link that did not connect.
    EXPECT_TRUE(record.shaders.empty());
    EXPECT_EQ(record.sends, 0);
}

TEST_F(LiveLinkExport, AConnectedLinkGetsTheLinkSceneAndOneSend) {
    ASSERT_TRUE(render::live_link_export(model, link(5123)));
    EXPECT_EQ(log, (Log{"debug: PORT: 5123", "debug: Connected to Vantor v.2024.1.7"}));
    EXPECT_EQ(record.sends, 1);
    // Together with the single send above, this proves that the send came after end_scene.
    EXPECT_EQ(record.sends_after_end, 1);
    // The link form of the scene: process identifier, link lens and environment, no work plane.
    EXPECT_NE(std::find(record.attributes.begin(), record.attributes.end(), "process identifier"),
              record.attributes.end());
    EXPECT_NE(std::find(record.shaders.begin(), record.shaders.end(), "lens_vuo2"), record.shaders.end());
    EXPECT_NE(std::find(record.shaders.begin(), record.shaders.end(), "vorn_envmap"), record.shaders.end());
    // The fixture's plan view would bring a work plane into an ordinary scene, so its absence is a
    // real check of the link form.
    EXPECT_EQ(std::find(record.objects.begin(), record.objects.end(), "workplane"), record.objects.end());
    EXPECT_TRUE(record.link_deleted);
    EXPECT_TRUE(record.library_unloaded);
}

TEST_F(LiveLinkExport, AnUnknownPeerVersionIsLoggedAsSuch) {
    // version returns false here, yet the export succeeds and sends: the version only affects the
    // log line.
    ASSERT_TRUE(render::live_link_export(model, link(80, true, false)));
    EXPECT_EQ(log, (Log{"debug: PORT: 80", "debug: Connected to unknown Vantor version.."}));
    EXPECT_EQ(record.sends, 1);
}

}  // namespace
