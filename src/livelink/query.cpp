/*
 * Talks to two peers on the loopback address: a daemon that lists running renderer instances, and
 * the query port of the instance that was chosen. instances() opens a short-lived connection for
 * each listing, while select_instance picks the ports out of that listing and keeps a socket open,
 * which ask() then uses for the scene questions. A message is a 32-bit little-endian count
 * followed by text; the daemon's messages carry five more bytes in front. Answers are kept in
 * members, one per kind of question, so a returned pointer lasts until the same kind is asked
 * again or the object goes.
 */
#include "query.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "link_protocol.h"
#include "link_runtime.h"
#include "text_codec.h"
#include "vorn_socket.h"

namespace {

// Lowest byte first whatever the host's byte order: 23 becomes 17 00 00 00 in hex.
void put32(std::string& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}

bool send_all(const vornSocket& socket, const std::string& bytes) {
    return socket.write_n(reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
}

// A 32-bit little-endian count; false when it does not arrive or is out of range.
bool read_count(const vornSocket& socket, int32_t& count) {
    unsigned char bytes[4];
    if (socket.read_n(bytes, 4) != 4) return false;
    // Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more shifted
    // by 24 would not fit a signed int.
    count =
        static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                             static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    // The count comes from the peer and sizes the buffer in read_text, so a negative one, or one
    // above 67,108,864, is refused before memory is taken for it.
    if (count < 0 || count > vorn_link_detail::kMaxAnswerBytes) {
        vorn_report_warning("The renderer announced an answer of %d bytes\n", count);
        return false;
    }
    return true;
}

// count must have passed read_count already. A short read empties text again, so the caller does
// not see half an answer.
bool read_text(const vornSocket& socket, int32_t count, std::string& text) {
    text.assign(static_cast<size_t>(count), '\0');
    if (count == 0) return true;
    if (socket.read_n(text.data(), count) != count) {
        text.clear();
        return false;
    }
    return true;
}

// The decimal integer at p: leading blanks and a sign allowed; -1 when there is none.
int read_int(const std::string& text, size_t at, size_t end) {
    size_t p = at;
    while (p < end && (text[p] == ' ' || text[p] == '\t')) ++p;
    bool negative = false;
    if (p < end && (text[p] == '-' || text[p] == '+')) negative = text[p++] == '-';
    if (p >= end || text[p] < '0' || text[p] > '9') return -1;
    long long value = 0;
    // The bound ends the loop long before a long long could overflow. A result outside the int32
    // range is refused below, so 4294967296 gives -1 and does not wrap to 0.
    while (p < end && text[p] >= '0' && text[p] <= '9' && value < 1000000000000LL)
        value = value * 10 + (text[p++] - '0');
    value = negative ? -value : value;
    if (value > INT32_MAX || value < INT32_MIN) return -1;
    return static_cast<int>(value);
}

// The content of the first <tag>...</tag> from 'from' on, as an integer (-1 when missing).
int element_int(const std::string& text, const std::string& tag, size_t from) {
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    const size_t start = text.find(open, from);
    if (start == std::string::npos) return -1;
    const size_t content = start + open.size();
    const size_t end = text.find(close, content);
    // An element with nothing between its tags counts as missing.
    if (end == std::string::npos || end == content) return -1;
    return read_int(text, content, end);
}

}  // namespace

std::vector<unsigned char> vorn_link_detail::base64_decode(const char* text, size_t length) {
    const std::string bytes = text_codec::base64_decode_prefix(std::string_view(text, length));
    return {bytes.begin(), bytes.end()};
}

vornQuery_impl::~vornQuery_impl() {
    if (socket_) {
        socket_->close(false);
        delete socket_;
    }
}

// Returns null on failure. Otherwise the text stays valid until the next listing, which
// select_instance triggers too.
const char* vornQuery_impl::instances() {
    instance_list_.clear();
    vorn_link_detail::load_settings();
    vornSocket socket;
    if (!socket.bind_to("127.0.0.1", vorn_link_detail::daemon_port(), 1, 5000)) return nullptr;
    bool ok = false;
    char answer[20];
    // The greeting comes first: 17 bytes go out, and the request follows only if exactly the 20
    // expected bytes come back. The explicit lengths keep a zero byte from ending either constant
    // early.
    if (send_all(socket, std::string(vorn_link_protocol::kDaemonRequest, 17)) &&
        socket.read_n(answer, 20) == 20 && std::memcmp(answer, vorn_link_protocol::kDaemonAnswer, 20) == 0) {
        static const std::string request = "<get_vantor_instances/>";
        std::string message(vorn_link_protocol::kRequestMagic, 5);
        put32(message, static_cast<int32_t>(request.size()));
        message += request;
        char header[5];
        int32_t count = 0;
        // The five bytes in front of the count are read past here; without this read they would be
        // taken for the count and the start of the text.
        ok = send_all(socket, message) && socket.read_n(header, 5) == 5 && read_count(socket, count) &&
             read_text(socket, count, instance_list_);
    }
    socket.close(false);
    if (!ok) {
        instance_list_.clear();
        return nullptr;
    }
    return instance_list_.c_str();
}

bool vornQuery_impl::select_instance(int process_id) {
    // The instance chosen before is given up first: a selection that fails leaves none, never the
    // old connection and ports standing for the one asked for.
    close_instance();
    if (!instances()) return false;
    const std::string& list = instance_list_;
    // 0 asks for the first instance listed; an empty list turns it into -1.
    process_id_ = process_id == 0 ? element_int(list, "process_id", 0) : process_id;
    query_port_ = livelink_port_ = -1;
    const size_t at = list.find("<process_id>" + std::to_string(process_id_) + "</process_id>");
    if (at != std::string::npos) {
        // Both searches start at the matched process id and take the next element of that name, so
        // an instance's ports have to follow its id in the listing.
        query_port_ = element_int(list, "query_port", at);
        livelink_port_ = element_int(list, "livelink_port", at);
    }
    // Ports the daemon lists are numbers of a peer: anything outside 1 to 65535 is none.
    for (int* port : {&query_port_, &livelink_port_}) {
        if (*port == -1 || vorn_link_detail::is_port(*port)) continue;
        vorn_report_warning("The renderer's daemon listed the port %d, which is no port\n", *port);
        *port = -1;
    }
    if (query_port_ == -1) {
        process_id_ = livelink_port_ = -1;
        return false;
    }
    socket_ = new vornSocket;
    // Up to five attempts with a second between them, and no wait after the last.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        if (socket_->bind_to("127.0.0.1", query_port_, attempt < 5 ? 1 : 0, 5000)) return true;
        if (attempt < 5) vorn_sleep(1000);
    }
    delete socket_;
    socket_ = nullptr;
    query_port_ = process_id_ = livelink_port_ = -1;
    return false;
}

bool vornQuery_impl::close_instance() {
    query_port_ = process_id_ = livelink_port_ = -1;
    if (socket_) {
        socket_->close(false);
        delete socket_;
        socket_ = nullptr;
    }
    return true;
}

// Closing the connection here leaves the ports and the process id as they were, so is_connected,
// not livelink_port, shows the loss.
bool vornQuery_impl::ask(const std::string& request, std::string& text) {
    text.clear();
    if (!socket_) return false;
    std::string message;
    put32(message, static_cast<int32_t>(request.size()));
    message += request;
    int32_t count = 0;
    if (send_all(*socket_, message) && read_count(*socket_, count) && read_text(*socket_, count, text))
        return true;
    // What is left of an answer that did not come whole, or all of one that comes late, would be
    // read as the next request's answer: the connection is out of step and is given up.
    vorn_report_warning("No whole answer to %s: the query connection is closed\n", request.c_str());
    socket_->close(false);
    delete socket_;
    socket_ = nullptr;
    return false;
}

const char* vornQuery_impl::active_camera() {
    return ask("<get_active_camera/>", camera_) ? camera_.c_str() : nullptr;
}

const char* vornQuery_impl::object_list() {
    return ask("<get_object_list/>", objects_) ? objects_.c_str() : nullptr;
}

const char* vornQuery_impl::material_info(int64_t id) {
    return ask("<get_material_info id=\"" + std::to_string(id) + "\"/>", material_) ? material_.c_str()
                                                                                    : nullptr;
}

const unsigned char* vornQuery_impl::material_rendering(int64_t id, unsigned size) {
    // Emptied first, so a request that fails does not leave the previous image behind.
    image_.clear();
    std::string answer;
    if (!ask("<get_material_rendering id=\"" + std::to_string(id) + "\" size=\"" + std::to_string(size) +
                 "\"/>",
             answer))
        return nullptr;
    const size_t open = answer.find("<image_data>");
    if (open == std::string::npos) return nullptr;
    // 12 is the length of the opening tag.
    const size_t start = open + 12;
    const size_t end = answer.find("</image_data>", start);
    if (end == std::string::npos) return nullptr;
    image_ = vorn_link_detail::base64_decode(answer.data() + start, end - start);
    // Four bytes a pixel for a square image: size 64 expects 64 x 64 x 4 = 16384 bytes. The cast
    // comes first so that the product is worked out in 64 bits. A size of 0 expects nothing and is
    // refused as empty.
    const uint64_t expected = static_cast<uint64_t>(size) * size * 4;
    if (image_.size() != expected || image_.empty()) {
        image_.clear();
        return nullptr;
    }
    return image_.data();
}
