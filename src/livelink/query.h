#pragma once
// The query object: finds the external renderer's instances through its local daemon and asks
// the chosen instance about its scene on its query port.

#include <cstdint>
#include <string>
#include <vector>

#include "link_settings.h"
#include "live_link.h"

class vornSocket;

namespace vorn_link_detail {
// Standard Base64 up to the first '=' or other character outside the alphabet.
std::vector<unsigned char> base64_decode(const char* text, size_t length);
// Answer counts above this are refused.
constexpr int32_t kMaxAnswerBytes = 64 << 20;
}  // namespace vorn_link_detail

class vornQuery_impl final : public vornQuery_api {
public:
    vornQuery_impl() = default;
    ~vornQuery_impl();
    vornQuery_impl(const vornQuery_impl&) = delete;
    vornQuery_impl& operator=(const vornQuery_impl&) = delete;

    const char* instances() override;
    bool select_instance(int process_id) override;
    bool is_connected() override { return socket_ != nullptr; }
    bool close_instance() override;
    int livelink_port() override { return livelink_port_; }
    const char* active_camera() override;
    const char* object_list() override;
    const char* material_info(int64_t id) override;
    const unsigned char* material_rendering(int64_t id, unsigned size) override;

    int query_port() const { return query_port_; }
    int process_id() const { return process_id_; }

private:
    // Sends a request and reads its counted answer into text; false when anything is missing,
    // and then the query connection is closed (is_connected turns false).
    bool ask(const std::string& request, std::string& text);

    vornSocket* socket_ = nullptr;
    int livelink_port_ = -1;
    int query_port_ = -1;
    int process_id_ = -1;
    std::string instance_list_;
    std::string camera_;
    std::string objects_;
    std::string material_;
    std::vector<unsigned char> image_;
};
