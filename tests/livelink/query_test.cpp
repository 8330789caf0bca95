#include "query.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "link_test_support.h"
#include "test_peer.h"

using link_test::QueryAnswer;
using link_test::Runtime;
using link_test::ServingPeer;

namespace {

// The user's configuration folder is a test folder holding the daemon port (or none).
class Query : public link_test::SettingsFolder {
protected:
    void set_daemon_port(const std::string& value) {
        write_settings("# live link\ndaemon port = " + value + "\n");
    }
};

std::string two_instances(int query_a, int link_a, int query_b, int link_b) {
    return "<instances><instance><process_id>4711</process_id><query_port>" + std::to_string(query_a) +
           "</query_port><livelink_port>" + std::to_string(link_a) +
           "</livelink_port></instance><instance><process_id>815</process_id><query_port>" +
           std::to_string(query_b) + "</query_port><livelink_port>" + std::to_string(link_b) +
           "</livelink_port></instance></instances>";
}

TEST_F(Query, DaemonPortFromTheUserSettings) {
    EXPECT_EQ(vorn_link_detail::daemon_port(), 3241) << "no file";
    set_daemon_port("5123");
    EXPECT_EQ(vorn_link_detail::daemon_port(), 5123);
    set_daemon_port("70000");
    EXPECT_EQ(vorn_link_detail::daemon_port(), 3241) << "out of range";
}

TEST_F(Query, InstancesAndSelection) {
    ServingPeer query_port(link_test::query_handler(
        {{"<get_active_camera/>", {"<camera>main</camera>"}}, {"<get_object_list/>", {"<objects/>"}}}));
    ServingPeer daemon(link_test::daemon_handler(two_instances(query_port.port(), 5001, 1, 5002)));
    set_daemon_port(std::to_string(daemon.port()));
    vornQuery_impl query;
    EXPECT_EQ(query.livelink_port(), -1);
    const char* list = query.instances();
    ASSERT_NE(list, nullptr);
    EXPECT_NE(std::string(list).find("<process_id>815</process_id>"), std::string::npos);

    ASSERT_TRUE(query.select_instance(0));
    EXPECT_EQ(query.process_id(), 4711);
    EXPECT_EQ(query.query_port(), query_port.port());
    EXPECT_EQ(query.livelink_port(), 5001);
    EXPECT_TRUE(query.is_connected());
    ASSERT_NE(query.active_camera(), nullptr);
    EXPECT_STREQ(query.active_camera(), "<camera>main</camera>");
    EXPECT_STREQ(query.object_list(), "<objects/>");
    EXPECT_TRUE(query.close_instance());
    EXPECT_FALSE(query.is_connected());

    EXPECT_FALSE(query.select_instance(999));
    EXPECT_EQ(query.query_port(), -1);
    EXPECT_EQ(query.livelink_port(), -1);
    EXPECT_EQ(query.process_id(), -1);
}

// A selection that fails leaves no instance chosen: no ports and no connection to the instance
// chosen before, whose answers would pass for the new one's.
TEST_F(Query, AFailedSelectionLeavesNoConnectionBehind) {
    ServingPeer query_port(link_test::query_handler({{"<get_object_list/>", {"<objects/>"}}}));
    for (const bool daemon_gone : {false, true}) {
        auto daemon = std::make_unique<ServingPeer>(
            link_test::daemon_handler(two_instances(query_port.port(), 5001, 1, 5002)));
        set_daemon_port(std::to_string(daemon->port()));
        vornQuery_impl query;
        ASSERT_TRUE(query.select_instance(4711));
        ASSERT_STREQ(query.object_list(), "<objects/>");
        if (daemon_gone) daemon.reset();
        EXPECT_FALSE(query.select_instance(daemon_gone ? 815 : 999)) << daemon_gone;
        EXPECT_FALSE(query.is_connected()) << daemon_gone;
        EXPECT_EQ(query.object_list(), nullptr) << daemon_gone;
        EXPECT_EQ(query.livelink_port(), -1) << daemon_gone;
        EXPECT_EQ(query.query_port(), -1) << daemon_gone;
        EXPECT_EQ(query.process_id(), -1) << daemon_gone;
    }
}

TEST_F(Query, MaterialRenderingsAndShortAnswers) {
    // 16 bytes for size 2: "AAECAwQFBgcICQoLDA0ODw==" is bytes 0..15.
    const std::string exact = "<r><image_data>AAECAwQFBgcICQoLDA0ODw==</image_data></r>";
    const std::string fifteen = "<r><image_data>AAECAwQFBgcICQoLDA0O</image_data></r>";
    ServingPeer query_port(link_test::query_handler({
        {"<get_material_rendering id=\"3\" size=\"2\"/>", {exact}},
        {"<get_material_rendering id=\"4\" size=\"2\"/>", {fifteen}},
        {"<get_material_info id=\"9\"/>", {"short", 100}},
    }));
    ServingPeer daemon(link_test::daemon_handler(two_instances(query_port.port(), 1, 1, 1)));
    set_daemon_port(std::to_string(daemon.port()));
    vornQuery_impl query;
    ASSERT_TRUE(query.select_instance(4711));
    const unsigned char* image = query.material_rendering(3, 2);
    ASSERT_NE(image, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(image[i], i);
    EXPECT_EQ(query.material_rendering(4, 2), nullptr);
    EXPECT_EQ(query.material_info(9), nullptr) << "100 bytes announced, 5 sent, then the peer closed";
}

TEST(QueryBase64, Decoding) {
    const struct {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"TWFu", "Man"}, {"TWE=", "Ma"}, {"TWE", "Ma"}, {"TQ==", "M"}, {"TWFu TWFu", "Man"}, {"", ""},
    };
    for (const auto& c : cases) {
        const auto out = vorn_link_detail::base64_decode(c.text, std::strlen(c.text));
        EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes) << c.text;
    }
}

}  // namespace
