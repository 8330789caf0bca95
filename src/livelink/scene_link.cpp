/*
 * Turns scene-building calls into framed little-endian packets on a socket and, for constructs
 * that have no packet here, into indented text on an optional stream. Short messages go through
 * send_frame; parameters go through send_parameter, which picks one frame, a series of chunks or
 * the text form by type and size. Both paths end in write_part, which gives up the connection on a
 * failed write, after which calls are dropped until connect succeeds again. Scopes that carry a
 * transform save the outer matrix at their begin and send their own just before their end packet,
 * so begins and ends have to pair up.
 */
#include "scene_link.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "link_protocol.h"
#include "link_runtime.h"
#include "link_settings.h"
#include "vorn_socket.h"

using namespace vorn_link_detail;

namespace {

// Size of each of the two buffers write_indented works in, the closing zero included.
constexpr size_t kTextBuffer = 1048576;
// Frames below this many bytes are copied together and sent in one write.
constexpr int64_t kOnePieceFrame = 8192;
constexpr size_t kNameLimit = 8000;  // name field (name and its zero) the encoder takes
// Just above the largest finite float, so print_float still prints that value and refuses
// infinity.
constexpr double kFloatLimit = 3.4028235e38;
// Pi / 180, from degrees to radians.
constexpr double kDegrees = 0.017453292519943295;

void put32(std::vector<char>& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    out.insert(out.end(), bytes, bytes + 4);
}

// Writes the text with its closing zero; null is written as an empty text, a single zero byte.
void put_text(std::vector<char>& out, const char* text) {
    const char* t = text ? text : "";
    out.insert(out.end(), t, t + std::strlen(t) + 1);
}

void put_zeros(std::vector<char>& out, size_t n) {
    out.insert(out.end(), n, '\0');
}

size_t text_length(const char* text) {
    return text ? std::strlen(text) : 0;
}

// In a 4 x 4 matrix stored as 16 numbers the diagonal sits at 0, 5, 10 and 15, the multiples of 5.
void identity(double* m) {
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

// The tolerance lets a matrix that was turned and turned back, and is off by rounding alone, still
// count as untouched; pop_transform then sends nothing for it.
bool is_identity(const double* m) {
    for (int i = 0; i < 16; ++i) {
        const double expected = (i % 5 == 0) ? 1.0 : 0.0;
        if (std::fabs(m[i] - expected) > 1e-10) return false;
    }
    return true;
}

// a = a x b (row-major 4 x 4).
void multiply_into(double* a, const double* b) {
    // The product is built apart from a, because each entry of a row still needs the old values of
    // that row.
    double r[16];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[row * 4 + k] * b[k * 4 + column];
            r[row * 4 + column] = sum;
        }
    std::memcpy(a, r, sizeof r);
}

const vornLinkShader* shader_of(const void* data) {
    return static_cast<const vornLinkShader*>(data);
}

}  // namespace

// ---- shader objects ----

vornLinkShader::~vornLinkShader() {
    if (buffer_) vorn_free(buffer_);
}

// Makes room for more bytes and a closing zero. Growth at least doubles the capacity: from 0 with
// 5 bytes to add it becomes 5 + 0 + 512 = 517, and 600 further bytes make it 600 + 1034 + 512 =
// 2146.
void vornLinkShader::reserve_for(size_t more) {
    if (buffer_ && length_ + more + 1 < capacity_) return;
    const size_t capacity = more + 2 * capacity_ + 512;
    auto* grown = static_cast<char*>(vorn_realloc(buffer_, capacity));
    // When memory runs out the old buffer and its text stay valid; the callers check the capacity
    // themselves and then leave the new text out.
    if (!grown) return;
    buffer_ = grown;
    capacity_ = capacity;
}

void vornLinkShader::append(const char* text) {
    const size_t n = text_length(text);
    reserve_for(n);
    if (!buffer_ || length_ + n + 1 > capacity_) return;
    std::memcpy(buffer_ + length_, text ? text : "", n);
    length_ += n;
    // The closing zero is not counted in length_, so the next append overwrites it and the texts
    // join up.
    buffer_[length_] = '\0';
}

// Takes bytes that may contain zeros. Marking the shader raw makes write_shader_text go by the
// length and not stop at the first zero.
void vornLinkShader::append(const void* bytes, size_t n) {
    reserve_for(n);
    if (!buffer_ || length_ + n + 1 > capacity_) return;
    std::memcpy(buffer_ + length_, bytes, n);
    length_ += n;
    buffer_[length_] = '\0';
    raw_ = true;
}

// ---- sizes ----

LargeLimits& vorn_link_detail::large_limits() {
    static LargeLimits limits;
    return limits;
}

// Splits count elements into runs that each fit the budget without cutting an element. 10 elements
// of 12 bytes with a budget of 50 give 50 / 12 = 4 per chunk, so the plan is 4, 4, 2. The plan is
// empty for no elements, for a size of 0 and for an element larger than the budget.
std::vector<uint64_t> vorn_link_detail::large_chunk_plan(uint64_t count, uint64_t element_size,
                                                         uint64_t chunk_budget) {
    std::vector<uint64_t> plan;
    if (element_size == 0) return plan;
    const uint64_t per_chunk = chunk_budget / element_size;
    if (per_chunk == 0) return plan;
    for (uint64_t done = 0; done < count;) {
        const uint64_t n = count - done < per_chunk ? count - done : per_chunk;
        plan.push_back(n);
        done += n;
    }
    return plan;
}

// Bytes one element takes in a packet; 0 means the type has no packet form, and send_parameter
// then turns to the text stream. For texts and shaders the size depends on the element passed in,
// and null counts as an empty text.
uint64_t vorn_link_detail::packet_element_size(int base_type, const void* element) {
    switch (base_type) {
        case VORN_LINK_COLOR:
            return 12;
        case VORN_LINK_FLOAT:
        case VORN_LINK_INT:
        case VORN_LINK_BOOL:
            return 4;
        case VORN_LINK_DOUBLE:
            return 8;
        case VORN_LINK_VECTOR:
            return 24;
        case VORN_LINK_MATRIX:
            return 128;
        case VORN_LINK_FLOAT4:
            return 16;
        case VORN_LINK_STRING:
            // The text plus five bytes, so "wood" gets a slot of 9.
            return text_length(static_cast<const char*>(element)) + 5;
        case VORN_LINK_SHADER:
        case VORN_LINK_SHADER_REF:
            return element ? shader_of(element)->length() + 1 : 1;
        default:
            return 0;
    }
}

// ---- the link ----

vornScene_api_link::vornScene_api_link() {
    identity(transform_);
    reset(nullptr, false);
}

// The link owns the shader objects it made, so pointers handed out by it end here. The stream is
// closed only if it was handed over, and stderr stays open in any case.
vornScene_api_link::~vornScene_api_link() {
    if (indentation_ > 0) vorn_report_warning("File is indented at the end???\n");
    for (vornLinkShader* shader : shaders_) delete shader;
    std::free(format_buffer_);
    std::free(indent_buffer_);
    if (stream_ && stream_owned_ && stream_ != stderr) std::fclose(stream_);
    if (socket_) {
        // An open connection stays the caller's to end; only the object goes.
        delete socket_;
    }
}

// Starts again with another text stream or none. With hand_over the link closes the stream later;
// passing the stream already in use does not close it. The socket and the shader objects stay as
// they are, so shader pointers given out earlier remain valid.
void vornScene_api_link::reset(FILE* stream, bool raw_arrays, bool hand_over) {
    if (stream_ && stream_owned_ && stream_ != stream && stream_ != stderr) std::fclose(stream_);
    stream_ = stream;
    stream_owned_ = hand_over;
    raw_arrays_ = raw_arrays;
    indentation_ = 0;
    current_shader_ = nullptr;
    handshake_done_ = false;
    peer_version_ = 0;
    transform_stack_.clear();
    transform_stack_.reserve(32);
    shader_stack_.clear();
    shader_stack_.reserve(32);
    // Allocated once and kept over later resets. If either allocation fails, write_indented writes
    // nothing.
    if (!format_buffer_) format_buffer_ = static_cast<char*>(std::malloc(kTextBuffer));
    if (!indent_buffer_) indent_buffer_ = static_cast<char*>(std::malloc(kTextBuffer));
}

// ---- packets ----

bool vornScene_api_link::linked() {
    if (socket_) return true;
    if (down_since_)
        vorn_report_warning("Not sent: the live link to %s is down since %s\n", peer_.c_str(), down_since_);
    return false;
}

// count must fit an int, since it is cast to one; send_split cuts its data to suit. After a
// failure socket_ is null, so callers must not use it again without checking.
bool vornScene_api_link::write_part(const void* bytes, uint64_t count) {
    if (!socket_) return false;
    if (socket_->write_n(static_cast<const unsigned char*>(bytes), static_cast<int>(count)) > 0) return true;
    // A write that failed may have sent part of its frame: the renderer would read whatever comes
    // next as the rest of that frame, so nothing more goes out on this connection.
    socket_->close(false);
    delete socket_;
    socket_ = nullptr;
    down_since_ = "a write to it failed";
    return false;
}

// A frame is the id, the payload length and the payload, then zeros up to the size frame_size
// gives. The length field counts the payload alone: a caller that wants the filling counted, as
// shader_assign does, has to add it to the payload first.
bool vornScene_api_link::send_frame(int32_t id, const void* payload, int64_t length) {
    if (!linked()) return false;
    const int64_t frame = frame_size(length);
    std::vector<char> bytes;
    bytes.reserve(static_cast<size_t>(frame));
    put32(bytes, id);
    put32(bytes, static_cast<int32_t>(length));
    const auto* p = static_cast<const char*>(payload);
    bytes.insert(bytes.end(), p, p + length);
    bytes.resize(static_cast<size_t>(frame), '\0');
    if (!write_part(bytes.data(), static_cast<uint64_t>(frame))) {
        vorn_report_warning("Failed writing %d bytes (id = %d)\n", static_cast<int>(frame), id);
        return false;
    }
    return true;
}

bool vornScene_api_link::send_text(int32_t id, const char* text) {
    std::vector<char> payload;
    put_text(payload, text);
    return send_frame(id, payload.data(), static_cast<int64_t>(payload.size()));
}

bool vornScene_api_link::send_int(int32_t id, int32_t value) {
    std::vector<char> payload;
    put32(payload, value);
    return send_frame(id, payload.data(), 4);
}

// The length in front counts the name's closing zero, and the value follows without alignment:
// "ab" with 5 gives 3, 'a', 'b', 0, 5, which is 4 + 3 + 4 = 11 bytes.
bool vornScene_api_link::send_named_value(int32_t id, const char* name, int32_t value) {
    std::vector<char> payload;
    put32(payload, static_cast<int32_t>(text_length(name) + 1));
    put_text(payload, name);
    put32(payload, value);
    return send_frame(id, payload.data(), static_cast<int64_t>(payload.size()));
}

// Only the first text has its length in front; the second runs to its closing zero at the end of
// the payload.
bool vornScene_api_link::send_text_pair(int32_t id, const char* a, const char* b) {
    std::vector<char> payload;
    put32(payload, static_cast<int32_t>(text_length(a) + 1));
    put_text(payload, a);
    put_text(payload, b);
    return send_frame(id, payload.data(), static_cast<int64_t>(payload.size()));
}

// Replaces any connection there is, then goes through open, hello, reply and checks in that order.
// retries counts the attempts after the first: 2 allows three attempts, a second apart, and 0 or
// less allows one. The scene can be sent once this returns true.
bool vornScene_api_link::connect(const char* host, int port, int retries) {
    if (socket_) {
        socket_->close(false);
        delete socket_;
    }
    vorn_link_detail::load_settings();
    handshake_done_ = false;
    peer_version_ = 0;
    const char* target = host ? host : "127.0.0.1";
    // Kept for the warnings linked() gives after the connection is lost.
    peer_ = std::string(target) + ":" + std::to_string(port);
    socket_ = new vornSocket;
    // A failed handshake leaves no socket: later calls report that the link is down until a
    // connect succeeds (an unknown peer is never sent the scene).
    const auto fail = [this](const char* warning) {
        if (warning) vorn_report_warning("%s", warning);
        // The socket may be gone already: when sending the hello fails, write_part has deleted it
        // and set socket_ to null.
        if (socket_) socket_->close(false);
        delete socket_;
        socket_ = nullptr;
        down_since_ = "connecting to it failed";
        return false;
    };
    while (!socket_->bind_to(target, port, retries > 0 ? 1 : 0, 5000)) {
        if (retries <= 0) return fail(nullptr);
        vorn_sleep(1000);
        --retries;
    }
    // The hello's payload is 16 bytes of identifier, two 32-bit numbers and 32 zeros, 56 in all;
    // with the 8 bytes of id and length it makes 64, the same size as the reply read below.
    std::vector<char> hello(vorn_link_protocol::kClientIdentifier,
                            vorn_link_protocol::kClientIdentifier + 16);
    put32(hello, vorn_link_protocol::kLinkVersion);
    // The value set_id stored while there was no connection travels here.
    put32(hello, pending_);
    put_zeros(hello, 32);
    if (!send_frame(kHello, hello.data(), static_cast<int64_t>(hello.size())))
        return fail("Failed sending initialization code\n");
    unsigned char reply[64];
    if (socket_->read_n(reply, 64) != 64) {
        vorn_report_warning("Failed reading %d bytes\n", 64);
        return fail("Failed receiving initialization code\n");
    }
    if (std::memcmp(reply + 8, vorn_link_protocol::kPeerIdentifier, 16) != 0)
        return fail("Wrong identifier\n");
    // Puts four bytes together lowest first, so the result does not depend on the host's byte
    // order.
    const auto read32 = [&](int offset) {
        return static_cast<uint32_t>(reply[offset]) | static_cast<uint32_t>(reply[offset + 1]) << 8 |
               static_cast<uint32_t>(reply[offset + 2]) << 16 |
               static_cast<uint32_t>(reply[offset + 3]) << 24;
    };
    // A peer with a higher link version than this side is refused; the same or a lower one is
    // accepted.
    if (static_cast<int32_t>(read32(24)) > vorn_link_protocol::kLinkVersion)
        return fail("Incompatible link version\n");
    peer_version_ = read32(28);
    handshake_done_ = true;
    // Cleared only once every check has passed; from here on linked() has no loss to report.
    down_since_ = nullptr;
    return true;
}

// Ending the link on purpose leaves down_since_ empty, so later calls are dropped without a
// warning. Returns false when there was nothing to end.
bool vornScene_api_link::disconnect() {
    if (!socket_) return false;
    socket_->close(false);
    delete socket_;
    socket_ = nullptr;
    return true;
}

// Available after a completed handshake, and it keeps answering with the last peer's version after
// the connection has gone. reset and a new connect clear it.
bool vornScene_api_link::peer_version(int& major, int& minor, int& patch) {
    if (!handshake_done_) return false;
    // A peer that reports 0 is taken as 4.0.0.
    if (peer_version_ == 0) {
        major = 4;
        minor = 0;
        patch = 0;
        return true;
    }
    // The version is packed as 8, 12 and 12 bits: 0x05002001 gives 5, 2 and 1.
    major = static_cast<int>(peer_version_ >> 24);
    minor = static_cast<int>((peer_version_ >> 12) & 0xFFF);
    patch = static_cast<int>(peer_version_ & 0xFFF);
    return true;
}

// ---- transforms ----

void vornScene_api_link::push_transform() {
    transform_stack_.emplace_back(transform_, transform_ + 16);
    identity(transform_);
}

// Sends the scope's matrix, unless it is still identity, and goes back to the outer one. It has to
// run before the end packet, while the renderer is still inside the scope.
void vornScene_api_link::pop_transform() {
    if (!is_identity(transform_)) {
        // 16 doubles and one zero byte make 129 bytes of payload; with id and length that is the
        // 137 named in the warning.
        std::vector<char> payload(sizeof(double) * 16 + 1, '\0');
        std::memcpy(payload.data(), transform_, sizeof(double) * 16);
        // linked() is asked first so that a link already known to be down gives its own warning
        // and not a write failure as well.
        if (linked() && !send_frame(kMatrix, payload.data(), static_cast<int64_t>(payload.size())))
            vorn_report_warning("Failed writing %d bytes (set matrix))\n", 137);
    }
    // An end without its begin leaves the matrix as it is; reading the top of an empty stack would
    // be undefined.
    if (transform_stack_.empty()) {
        vorn_report_warning("A scope ends without a transform to go back to\n");
        return;
    }
    std::memcpy(transform_, transform_stack_.back().data(), sizeof(double) * 16);
    transform_stack_.pop_back();
}

// The new matrix goes on the right. With points as row vectors, earlier calls act first: scale by
// 2 and then translate by 1 along x takes x = 1 to 2 and then to 3.
void vornScene_api_link::multiply(const double* m) {
    multiply_into(transform_, m);
}

void vornScene_api_link::matrix_multiply(const double* m) {
    if (m) multiply(m);
}

// Replaces the current scope's matrix, dropping what earlier calls in it built up; matrices of
// outer scopes on the stack are not touched.
void vornScene_api_link::matrix_set(const double* m) {
    if (m) std::memcpy(transform_, m, sizeof(double) * 16);
}

void vornScene_api_link::scale(const double& x, const double& y, const double& z) {
    double s[16];
    identity(s);
    s[0] = x;
    s[5] = y;
    s[10] = z;
    multiply(s);
}

// Angles are in degrees and applied about x, then y, then z; another order gives another rotation.
// With row vectors, 90 degrees about z takes (1, 0, 0) to (0, 1, 0).
void vornScene_api_link::rotate(const double& x, const double& y, const double& z) {
    const double ax = x * kDegrees, ay = y * kDegrees, az = z * kDegrees;
    double rx[16], ry[16], rz[16];
    identity(rx);
    identity(ry);
    identity(rz);
    rx[5] = std::cos(ax);
    rx[6] = std::sin(ax);
    rx[9] = -std::sin(ax);
    rx[10] = std::cos(ax);
    ry[0] = std::cos(ay);
    ry[2] = -std::sin(ay);
    ry[8] = std::sin(ay);
    ry[10] = std::cos(ay);
    rz[0] = std::cos(az);
    rz[1] = std::sin(az);
    rz[4] = -std::sin(az);
    rz[5] = std::cos(az);
    multiply(rx);
    multiply(ry);
    multiply(rz);
}

void vornScene_api_link::translate(const double& x, const double& y, const double& z) {
    double t[16];
    identity(t);
    // The offset lies in the last row, as fits points taken as row vectors.
    t[12] = x;
    t[13] = y;
    t[14] = z;
    multiply(t);
}

// ---- scopes ----

bool vornScene_api_link::group_begin(const char* name, bool flag) {
    push_transform();
    send_text(flag ? kGroupBeginFlag : kGroupBegin, name);
    return true;
}

void vornScene_api_link::group_end() {
    pop_transform();
    send_text(kGroupEnd, "");
}

bool vornScene_api_link::object_begin(const char* name, bool flag) {
    push_transform();
    send_text(flag ? kObjectBegin : kObjectBeginPlain, name);
    return true;
}

void vornScene_api_link::object_end() {
    pop_transform();
    send_text(kObjectEnd, "");
}

// Unlike a group or an object, geometry has no transform of its own: matrix calls made inside it
// change the scope around it.
bool vornScene_api_link::geometry_begin(const char* type) {
    send_text(kGeometryBegin, type);
    return true;
}

void vornScene_api_link::geometry_end() {
    send_text(kGeometryEnd, "");
}

bool vornScene_api_link::message_38(const char* a, const char* b) {
    send_text_pair(kMessage38, a, b);
    return true;
}

int vornScene_api_link::message_39() {
    send_text(kMessage39, "");
    return 0;
}

bool vornScene_api_link::module_begin(const char* file) {
    send_text(kModuleBegin, file);
    return true;
}

void vornScene_api_link::module_end() {
    send_text(kModuleEnd, "");
}

bool vornScene_api_link::options_begin() {
    send_text(kOptionsBegin, "");
    return true;
}

void vornScene_api_link::options_end() {
    send_text(kOptionsEnd, "");
}

bool vornScene_api_link::camera_begin(const char* name) {
    push_transform();
    send_text(kCameraBegin, name ? name : "");
    return true;
}

bool vornScene_api_link::camera_modify(const char* name) {
    write_indented("#modify ");
    return camera_begin(name);
}

void vornScene_api_link::camera_end() {
    pop_transform();
    send_text(kCameraEnd, "");
}

bool vornScene_api_link::render_settings_begin() {
    send_text(kRenderSettingsBegin, "");
    return true;
}

void vornScene_api_link::render_settings_end() {
    send_text(kRenderSettingsEnd, "");
}

// Goes to the text stream alone and sends no packet. The line is written before indentation_
// grows, so that the brace closing it ends up under its start.
bool vornScene_api_link::output_begin(const char* name, const char* kind, const char* channels) {
    write_indented("output ");
    quote_unindented(name);
    write_plain(" ");
    quote_unindented(kind);
    write_plain(" ");
    quote_unindented(channels);
    write_plain(" {\n");
    indentation_ += 2;
    return true;
}

void vornScene_api_link::output_end() {
    // Taken back before the brace is written; done after it, the brace would stand two columns too
    // far in. An end left out shows up as the destructor's indentation warning.
    indentation_ -= 2;
    write_indented("}\n");
}

bool vornScene_api_link::block_begin(const char* name) {
    push_transform();
    send_text(kBlockBegin, name);
    return true;
}

void vornScene_api_link::block_end() {
    pop_transform();
    send_text(kBlockEnd, "");
}

bool vornScene_api_link::accel_begin(const char* name) {
    // The newline is inside the text, so write_indented indents twice: once in front of it and
    // once before the word that follows.
    write_indented("\naccel ");
    quote_unindented(name);
    write_plain(" {\n");
    indentation_ += 2;
    return true;
}

void vornScene_api_link::accel_end() {
    indentation_ -= 2;
    write_indented("}\n");
}

bool vornScene_api_link::matrix_define_begin(const char* name) {
    write_indented("#define matrix ");
    quote_unindented(name);
    write_plain(" {\n");
    indentation_ += 2;
    return true;
}

void vornScene_api_link::matrix_define_end() {
    indentation_ -= 2;
    write_indented("}\n");
}

// ---- materials and shaders ----

bool vornScene_api_link::material_begin(const char* name, bool flag) {
    send_text(flag ? kMaterialBeginFlag : kMaterialBegin, name);
    return true;
}

bool vornScene_api_link::material_use_id(int64_t, void*) {
    vorn_report_critical("material_use with id is not yet supported\n");
    return true;
}

bool vornScene_api_link::material_use(const char* name, void*) {
    send_text(kMaterialUse, name);
    return true;
}

void vornScene_api_link::material_end() {
    send_text(kMaterialEnd, "");
}

// Kind 0 is sent as a packet holding the shader's text. Kinds 1 to 3 go to the text stream, as
// does any other kind, which is written as a surface shader after a warning.
void vornScene_api_link::material_shader(int kind, vornLinkShader* shader, void*) {
    if (!shader) {
        vorn_report_warning("NULL shader assigned to material!\n");
        return;
    }
    if (kind == 0) {
        send_text(kMaterialShader, shader->text());
        return;
    }
    if (kind == 1 || kind == 2 || kind == 3) {
        write_indented("%s", kind == 1 ? "shadow " : kind == 2 ? "volume " : "reflection map ");
    } else {
        vorn_report_warning("Unknown shader type! Assuming surface shader\n");
        write_indented("// assuming surface shader\n");
        write_indented("surface ");
    }
    write_shader_text(shader);
    write_plain("\n");
}

bool vornScene_api_link::message_46(int a, int b) {
    std::vector<char> payload;
    put32(payload, a);
    put32(payload, b);
    return send_frame(kMessage46, payload.data(), 8);
}

// Remembers the shader that was current, which may be null when none has begun.
void vornScene_api_link::push_shader() {
    shader_stack_.push_back(current_shader_);
}

// A named shader opens a definition in the text stream and leaves current_shader_ alone. One
// without a name is sent as a packet and becomes the current shader, as an object that starts out
// with its type as text.
bool vornScene_api_link::shader_begin(const char* name, const char* type) {
    push_shader();
    if (name) {
        write_indented("#define shader ");
        quote_unindented(name);
        write_plain(" ");
        quote_unindented(type);
        write_plain(" {\n");
        indentation_ += 2;
        return true;
    }
    send_text(kShaderBegin, type);
    auto* shader = new vornLinkShader;
    shader->append(type ? type : "");
    // The link keeps the object until its destructor, so callers must not delete the pointer.
    shaders_.push_back(shader);
    current_shader_ = shader;
    return true;
}

bool vornScene_api_link::shader_node(const char* type, int id) {
    push_shader();
    send_named_value(kShaderNode, type, id);
    return true;
}

// Returns the depth left on the stack. The entry is dropped without being made current;
// shader_restore is what puts a saved shader back.
int vornScene_api_link::shader_end() {
    send_text(kShaderEnd, "");
    if (!shader_stack_.empty()) shader_stack_.pop_back();
    return static_cast<int>(shader_stack_.size());
}

int vornScene_api_link::shader_save() {
    send_text(kShaderSave, "");
    push_shader();
    // The index of the entry just saved. The matching shader_restore returns the same number: with
    // one entry before, save makes two and returns 1, and restore goes back to one and returns 1.
    return static_cast<int>(shader_stack_.size()) - 1;
}

// The packet goes out even when nothing was saved; in that case the current shader stays and 0 is
// returned.
int vornScene_api_link::shader_restore() {
    send_text(kShaderRestore, "");
    if (shader_stack_.empty()) {
        vorn_report_warning("A shader is restored without one saved\n");
        return 0;
    }
    current_shader_ = shader_stack_.back();
    shader_stack_.pop_back();
    return static_cast<int>(shader_stack_.size());
}

bool vornScene_api_link::parameter(const char* name, int type, const void* data) {
    // A node id has its own packet with the number as a plain 32-bit value, and null data sends 0.
    // Other types go through the general route.
    if (type == VORN_LINK_NODE_ID) {
        send_named_value(kNodeId, name, data ? *static_cast<const int32_t*>(data) : 0);
        return true;
    }
    send_parameter(name, type, data, false);
    return true;
}

bool vornScene_api_link::parameter_shader_id(const char* name, int value) {
    send_named_value(kParameterShaderId, name, value);
    return true;
}

bool vornScene_api_link::shader_assign(const char* name, vornLinkShader* shader) {
    // Two texts; the length field counts the frame's padding too.
    std::vector<char> payload;
    put_text(payload, name);
    put_text(payload, shader ? shader->text() : "");
    // The 8 taken off are the id and length words that send_frame adds again.
    const int64_t length = frame_size(static_cast<int64_t>(payload.size())) - 8;
    payload.resize(static_cast<size_t>(length), '\0');
    send_frame(kShaderAssign, payload.data(), length);
    return true;
}

bool vornScene_api_link::list_begin(const char* name) {
    send_text(kListBegin, name);
    return true;
}

void vornScene_api_link::list_end() {
    send_text(kListEnd, "");
}

void vornScene_api_link::list_item(int type, const void* data) {
    // List items use the parameter layout with an empty name: one zero byte and three of padding.
    send_parameter("", type, data, true);
}

int vornScene_api_link::attribute(const char* key, const char* value) {
    return send_text_pair(kAttribute, key, value) ? 1 : 0;
}

bool vornScene_api_link::set_options(int flags) {
    // Bit 1 chooses binary arrays in the text stream, and other bits are ignored: 6 turns it on, 5
    // turns it off. Packets are not affected.
    raw_arrays_ = (flags & 2) != 0;
    return raw_arrays_;
}

void vornScene_api_link::message_50(int value) {
    if (linked()) send_int(kMessage50, value);
}

void vornScene_api_link::progress(const char* label, float fraction) {
    if (!linked()) return;
    std::vector<char> payload;
    uint32_t bits;
    // The float's bits are copied unchanged into an integer, so that put32 can fix the byte order.
    std::memcpy(&bits, &fraction, 4);
    put32(payload, static_cast<int32_t>(bits));
    // A label is cut to 63 bytes, 64 with its zero, so the payload is at most 68 bytes. Null gives
    // 0, and the insert below is then skipped.
    const size_t n = text_length(label) < 63 ? text_length(label) : 63;
    if (n) payload.insert(payload.end(), label, label + n);
    payload.push_back('\0');
    send_frame(kProgress, payload.data(), static_cast<int64_t>(payload.size()));
}

// Writes the bytes as "bX" and two hex digits each: 0f a0 becomes bX0fa0. Null data or a length of
// 0 leaves just the mark.
void vornScene_api_link::hex_dump(const char* name, const void* data, int length) {
    write_indented("%s ", name ? name : "");
    std::string hex = "bX";
    static const char digits[] = "0123456789abcdef";
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (int i = 0; bytes && i < length; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    // Written raw because the digits can outgrow the fixed buffer of write_indented.
    write_raw(hex.data(), hex.size());
    write_indented("\n");
}

// Without a connection the value is kept and goes out in the hello of a later connect. With one it
// is sent at once and the kept value does not change.
void vornScene_api_link::set_id(int value) {
    if (socket_)
        send_int(kSetId, value);
    else
        pending_ = value;
}

void vornScene_api_link::set_flags(int value) {
    send_int(kSetFlags, value);
}

bool vornScene_api_link::message_49() {
    send_text(kMessage49, "");
    return true;
}

bool vornScene_api_link::render() {
    write_indented("\nrender\n");
    return true;
}

void vornScene_api_link::message_44(const char* text) {
    send_text(kMessage44, text);
}

void vornScene_api_link::message_43(const char* text) {
    send_text(kMessage43, text);
}

bool vornScene_api_link::instance_ref(unsigned number) {
    write_indented("instance %u\n", number);
    return true;
}

// ---- parameter packets ----

void vornScene_api_link::send_parameter(const char* name, int type, const void* data, bool unnamed) {
    const char* n = name ? name : "";
    const size_t name_field = std::strlen(n) + 1;
    // The zero counts towards the limit, so the longest name accepted has 7998 characters.
    if (name_field >= kNameLimit) {
        vorn_report_warning("Parameter name too long\n");
        return;
    }
    // Brings the name field to a multiple of 4, so the data starts on one too: 7 bytes get 1, 8
    // get none.
    const uint64_t padding = (4 - name_field % 4) % 4;
    const bool array = (type & VORN_LINK_ARRAY) != 0;
    const int base = type & ~VORN_LINK_ARRAY;
    const char* elements = static_cast<const char*>(data);
    uint64_t count = 1;
    if (array) {
        const auto* descriptor = static_cast<const vornLinkArray*>(data);
        elements = descriptor ? static_cast<const char*>(descriptor->data) : nullptr;
        // A missing descriptor or a count of 0 or less is an empty array; it is still sent, with a
        // count of 0 and no data.
        count = descriptor && descriptor->count > 0 ? static_cast<uint64_t>(descriptor->count) : 0;
    }
    // Texts and shader references take their size from one text: the first element.
    const void* first = elements;
    // An array of texts or shaders holds pointers, so the first one is followed; a single text or
    // shader is passed as the pointer itself.
    if (array && (base == VORN_LINK_STRING || base == VORN_LINK_SHADER || base == VORN_LINK_SHADER_REF))
        first = count ? *reinterpret_cast<const void* const*>(elements) : nullptr;
    const uint64_t element_size = packet_element_size(base, first);
    if (element_size == 0) {
        print_parameter(n, base, data);
        return;
    }
    const uint64_t data_bytes = element_size * count;
    const uint64_t header_bytes = 4 + (array ? 4 : 0) + name_field + padding;
    if (data_bytes > large_limits().max_payload) {
        // Chunks exist for named arrays alone. A list item or a single value that is too large is
        // reported and left out.
        if (unnamed || !array) {
            vorn_report_critical("Parameter \"%s\" data size too large (%d MB)\n", n,
                                 static_cast<int>((header_bytes + data_bytes) >> 20));
            return;
        }
        send_large(n, type, elements, count, element_size, padding);
        return;
    }
    // Asked only now, so that the text form and the size reports above work without a connection.
    if (!linked()) return;

    // Texts and shader references are laid out in a buffer of their own; numbers are sent from
    // the caller's memory.
    std::vector<char> laid_out;
    const char* payload_data = elements;
    const bool text_like =
        base == VORN_LINK_STRING || base == VORN_LINK_SHADER || base == VORN_LINK_SHADER_REF;
    if (text_like) {
        // Every element gets a slot as wide as the first one needs, filled with zeros, which also
        // end shorter texts.
        laid_out.assign(static_cast<size_t>(data_bytes), '\0');
        for (uint64_t i = 0; i < count; ++i) {
            const void* element = array ? reinterpret_cast<const void* const*>(elements)[i] : elements;
            const char* text = base == VORN_LINK_STRING ? static_cast<const char*>(element)
                                                        : (element ? shader_of(element)->text() : "");
            const size_t length = text_length(text);
            // A text longer than its slot is cut and keeps a closing zero: with "wood" first the
            // slots are 9 bytes, so a later text of 12 characters keeps its first 8.
            std::memcpy(laid_out.data() + i * element_size, text ? text : "",
                        length < element_size ? length : element_size - 1);
        }
        payload_data = laid_out.data();
    }
    std::vector<char> header;
    put32(header, unnamed ? kListItem : kParameter);
    // The length leaves out the id and the length field itself, which is why send_split takes 8
    // off the header's size.
    put32(header, static_cast<int32_t>(header_bytes + data_bytes));
    put32(header, type);
    if (array) put32(header, static_cast<int32_t>(count));
    header.insert(header.end(), n, n + name_field);
    put_zeros(header, padding);
    send_split(header, payload_data, data_bytes, base);
}

// One frame as a header part and the data: in one write below 8,192 bytes, else the header
// (filled up to 64 bytes with the first data) and the rest of the data from where it lies.
bool vornScene_api_link::send_split(const std::vector<char>& header, const char* data, uint64_t data_bytes,
                                    int base_type) {
    const uint64_t payload = header.size() - 8 + data_bytes;
    const uint64_t frame = static_cast<uint64_t>(frame_size(static_cast<int64_t>(payload)));
    if (frame < static_cast<uint64_t>(kOnePieceFrame)) {
        std::vector<char> bytes(header);
        // An empty array may come with a null data pointer, which is then not touched.
        if (data_bytes) bytes.insert(bytes.end(), data, data + data_bytes);
        bytes.resize(frame, '\0');
        if (write_part(bytes.data(), frame)) return true;
        vorn_report_warning("Failed writing %d bytes (set parameter %d)\n", static_cast<int>(frame),
                            base_type);
        return false;
    }
    std::vector<char> first(header);
    uint64_t taken = 0;
    // A frame on this path has at least 8,192 bytes and a header here under 64, so there is far
    // more data than the few bytes borrowed to fill the first write.
    if (first.size() < 64) {
        taken = 64 - first.size();
        first.insert(first.end(), data, data + taken);
    }
    if (!write_part(first.data(), first.size())) {
        vorn_report_warning("Failed writing %d bytes (set parameter %d)\n", static_cast<int>(first.size()),
                            base_type);
        return false;
    }
    // The rest straight from the caller's memory, in writes the socket's count can carry.
    constexpr uint64_t kWrite = 1u << 30;
    for (uint64_t at = taken; at < data_bytes;) {
        const uint64_t n = data_bytes - at < kWrite ? data_bytes - at : kWrite;
        // On failure write_part has closed the connection, since the renderer would still be
        // waiting for the rest of this frame. The remaining data is not tried.
        if (!write_part(data + at, n)) {
            vorn_report_warning("Failed writing %d bytes (set parameter %d)\n", static_cast<int>(n),
                                base_type);
            return false;
        }
        at += n;
    }
    return true;
}

// Sends an array in several frames, each with its own header and as many whole elements as the
// budget allows. 10 colours with a budget of 50 bytes go out as 4, 4 and 2, read from byte 0, 48
// and 96 of the caller's array; each frame also states the total of 10.
void vornScene_api_link::send_large(const char* name, int type, const char* elements, uint64_t count,
                                    uint64_t, uint64_t padding) {
    const int base = type & ~VORN_LINK_ARRAY;
    // Worked out from the type alone, so that texts and shaders, whose size depends on their
    // content, come out as 0 and are turned away below.
    uint64_t element_size = 0;
    switch (base) {
        case VORN_LINK_COLOR:
            element_size = 12;
            break;
        case VORN_LINK_FLOAT:
        case VORN_LINK_INT:
        case VORN_LINK_BOOL:
            element_size = 4;
            break;
        case VORN_LINK_DOUBLE:
            element_size = 8;
            break;
        case VORN_LINK_VECTOR:
            element_size = 24;
            break;
        case VORN_LINK_MATRIX:
            element_size = 128;
            break;
        default:
            break;
    }
    if (element_size == 0) {
        // Texts and shader references have no chunked layout.
        vorn_report_warning("Unsupported large packet mode\n");
        vornLinkArray array{elements, static_cast<int32_t>(count)};
        print_parameter(name, base, &array);
        return;
    }
    if (!linked()) return;
    const std::vector<uint64_t> plan = large_chunk_plan(count, element_size, large_limits().chunk_budget);
    const size_t name_field = std::strlen(name) + 1;
    uint64_t done = 0;
    for (size_t i = 0; i < plan.size(); ++i) {
        const uint64_t n = plan[i];
        const uint64_t bytes = n * element_size;
        std::vector<char> header;
        // The last frame has an id of its own; that is what marks the end of the series.
        put32(header, i + 1 < plan.size() ? kChunk : kLastChunk);
        // 16 is the four 32-bit numbers that follow: type, elements in this chunk, element size
        // and total count.
        put32(header, static_cast<int32_t>(16 + name_field + padding + bytes));
        put32(header, type);
        put32(header, static_cast<int32_t>(n));
        put32(header, static_cast<int32_t>(element_size));
        put32(header, static_cast<int32_t>(count));
        header.insert(header.end(), name, name + name_field);
        put_zeros(header, padding);
        // A failed write has ended the connection, so the remaining chunks are given up.
        if (!send_split(header, elements + done * element_size, bytes, base)) return;
        done += n;
    }
}

// ---- text mirror ----

void vornScene_api_link::write_indented(const char* format, ...) {
    if (!stream_ || !format_buffer_ || !indent_buffer_) return;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(format_buffer_, kTextBuffer, format, arguments);
    va_end(arguments);
    size_t out = 0;
    // One place is held back for the closing zero.
    const size_t limit = kTextBuffer - 1;
    bool cut = false;
    auto put = [&](char c) {
        if (out < limit)
            indent_buffer_[out++] = c;
        else
            cut = true;
    };
    const int spaces = indentation_ > 0 ? indentation_ : 0;
    for (int i = 0; i < spaces; ++i) put(' ');
    for (const char* p = format_buffer_; *p; ++p) {
        put(*p);
        // A newline at the very end gets no spaces after it, because the next call brings its own.
        if (*p == '\n' && p[1] != '\0')
            for (int i = 0; i < spaces; ++i) put(' ');
    }
    indent_buffer_[out] = '\0';
    // Reported once per link; later texts that are too long are cut without a word.
    if (cut && !reported_long_) {
        vorn_report_warning("String of length %d is too long\n", static_cast<int>(out));
        reported_long_ = true;
    }
    // fputs and not fprintf, so a percent sign in the finished text is not read as a format.
    std::fputs(indent_buffer_, stream_);
    std::fflush(stream_);
}

// Continues a line that has been started: no indentation and no size limit. Text from outside must
// be passed as an argument and not as the format.
void vornScene_api_link::write_plain(const char* format, ...) {
    if (!stream_) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stream_, format, arguments);
    va_end(arguments);
    std::fflush(stream_);
}

// For bytes that may hold zeros or percent signs; the length alone decides where they end.
void vornScene_api_link::write_raw(const void* bytes, size_t length) {
    if (!stream_) return;
    std::fwrite(bytes, 1, length, stream_);
    std::fflush(stream_);
}

// Text with a line break, a double quote or a byte from 0x80 up is written as "xX" and hex digits,
// without quotes, so that it cannot break the syntax around it: a"b becomes xX612262. The hex form
// is not indented.
void vornScene_api_link::quote(const char* text) {
    const char* t = text ? text : "";
    bool plain = true;
    for (const char* p = t; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '\n' || c == '\r' || c == '"' || c >= 0x80) plain = false;
    }
    if (plain) {
        write_indented("\"%s\"", t);
        return;
    }
    static const char digits[] = "0123456789abcdef";
    std::string hex = "xX";
    for (const char* p = t; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    write_raw(hex.data(), hex.size());
}

// quote indents whatever it writes in quotes, so the indentation is set to 0 for a text in the
// middle of a line and put back afterwards.
void vornScene_api_link::quote_unindented(const char* text) {
    const int saved = indentation_;
    indentation_ = 0;
    quote(text);
    indentation_ = saved;
}

void vornScene_api_link::write_shader_text(const vornLinkShader* shader) {
    if (shader->raw())
        write_raw(shader->text(), shader->length());
    else
        write_plain("%s", shader->text());
}

// One line of the text form: the quoted name with the indentation, the value and a comma.
void vornScene_api_link::print_parameter(const char* name, int type, const void* data) {
    const bool array = (type & VORN_LINK_ARRAY) != 0;
    const int base = type & ~VORN_LINK_ARRAY;
    // Internal data and types without a printed form say so whether or not text is written.
    if (!array) {
        switch (base) {
            case VORN_LINK_MATERIAL_DATA:
            case VORN_LINK_MATERIAL_DATA2:
            case VORN_LINK_INTERNAL_A:
            case VORN_LINK_INTERNAL_B:
                vorn_report_warning("Ignoring internal material parameters\n");
                return;
            case VORN_LINK_SUBSHADER:
                vorn_report_warning("Cannot print subshader\n");
                return;
            default:
                break;
        }
    }
    quote(name);
    write_plain(" ");
    if (array && data)
        print_array(base, *static_cast<const vornLinkArray*>(data));
    else
        print_value(base, data);
    write_plain(",\n");
}

void vornScene_api_link::print_float(double value, double limit, const char* format, const char* warning) {
    // NaN, the infinities and values at or beyond the limit are replaced by -1, so the text always
    // holds a number a reader can parse.
    if (std::isnan(value) || !(value > -limit && value < limit)) {
        vorn_report_warning("%s", warning);
        write_plain("-1");
        return;
    }
    write_plain(format, value);
}

void vornScene_api_link::print_value(int type, const void* data) {
    if (!data) return;
    const auto* f = static_cast<const float*>(data);
    const auto* d = static_cast<const double*>(data);
    const auto* i = static_cast<const int32_t*>(data);
    switch (type) {
        case VORN_LINK_COLOR:
            // %g keeps six significant digits, so the text form can be less exact than a packet.
            write_plain("%g %g %g", f[0], f[1], f[2]);
            break;
        case VORN_LINK_COLOR_ALPHA:
        case VORN_LINK_FLOAT4:
            write_plain("%g %g %g %g", f[0], f[1], f[2], f[3]);
            break;
        case VORN_LINK_FLOAT:
            print_float(f[0], kFloatLimit, "%g", "Attempting to output a NAN value\n");
            break;
        case VORN_LINK_DOUBLE:
            write_plain("%16.16f", d[0]);
            break;
        case VORN_LINK_VECTOR:
            write_plain("%g %g %g", d[0], d[1], d[2]);
            break;
        case VORN_LINK_INT:
            write_plain("%d", i[0]);
            break;
        case VORN_LINK_BOOL:
            write_plain("%s", i[0] ? "on" : "off");
            break;
        case VORN_LINK_MATRIX:
            for (int k = 0; k < 16; ++k) write_plain(k ? " %g" : "%g", d[k]);
            break;
        case VORN_LINK_STRING:
        case VORN_LINK_NAME:
            quote_unindented(static_cast<const char*>(data));
            break;
        case VORN_LINK_SHADER:
        case VORN_LINK_SHADER_REF: {
            const int saved = indentation_;
            // Shader text is indented by 2 whatever the depth around it; the old indentation is
            // put back below.
            indentation_ = 2;
            write_indented("%s", shader_of(data)->text());
            indentation_ = saved;
            break;
        }
        case VORN_LINK_FLOAT2:
            write_plain("%g %g", f[0], f[1]);
            break;
        case VORN_LINK_INT2:
            write_plain("%d %d", i[0], i[1]);
            break;
        case VORN_LINK_INT3:
            write_plain("%d %d %d", i[0], i[1], i[2]);
            break;
        case VORN_LINK_INT4:
            write_plain("%d %d %d %d", i[0], i[1], i[2], i[3]);
            break;
        default:
            vorn_report_warning("Unknown parameter type!\n");
            break;
    }
}

void vornScene_api_link::print_array(int base, const vornLinkArray& array) {
    write_plain("[ ");
    const int count = array.count > 0 ? array.count : 0;
    const auto* f = static_cast<const float*>(array.data);
    const auto* d = static_cast<const double*>(array.data);
    const auto* i32 = static_cast<const int32_t*>(array.data);
    // A binary block is the bytes 1, 2, 3 and a type letter, a 32-bit number count and the
    // numbers, the last two in the host's byte order.
    auto raw = [&](char marker, int32_t n, const void* bytes, size_t size) {
        const char head[4] = {1, 2, 3, marker};
        write_raw(head, 4);
        write_raw(&n, 4);
        write_raw(bytes, size);
    };
    if (raw_arrays_ && array.data) {
        switch (base) {
            case VORN_LINK_COLOR:
                // The count is in floats and not in colours: 2 colours give 6 and 24 bytes.
                raw('c', count * 3, f, sizeof(float) * 3 * static_cast<size_t>(count));
                write_plain("] ");
                return;
            case VORN_LINK_FLOAT:
                raw('f', count, f, sizeof(float) * static_cast<size_t>(count));
                write_plain("] ");
                return;
            case VORN_LINK_DOUBLE:
                raw('r', count, d, sizeof(double) * static_cast<size_t>(count));
                write_plain("] ");
                return;
            case VORN_LINK_INT:
                raw('i', count, i32, sizeof(int32_t) * static_cast<size_t>(count));
                write_plain("] ");
                return;
            // Other types have no binary form and are written as text even when binary arrays are
            // on.
            default:
                break;
        }
    }
    const std::string indent(indentation_ > 0 ? static_cast<size_t>(indentation_) : 0, ' ');
    // Puts a comma after each element but the last, and starts a new line after element 8, 16 and
    // so on. Counting from 0, the first line therefore holds nine elements and the later ones
    // eight.
    auto separator = [&](int k) {
        write_plain("%s", k + 1 < count ? "," : " ");
        if (k > 0 && k % 8 == 0) write_plain("\n%s", indent.c_str());
    };
    switch (base) {
        case VORN_LINK_COLOR:
            for (int k = 0; k < count; ++k) {
                write_plain("%g %g %g", f[3 * k], f[3 * k + 1], f[3 * k + 2]);
                separator(k);
            }
            break;
        case VORN_LINK_FLOAT:
            for (int k = 0; k < count; ++k) {
                print_float(f[k], kFloatLimit, "%g", "Attempting to print a NAN value\n");
                separator(k);
            }
            break;
        case VORN_LINK_DOUBLE:
            for (int k = 0; k < count; ++k) {
                // The limit lies slightly below the largest double, so values at the very top of
                // the range are printed as -1 too.
                print_float(d[k], 1.79769e308, "%16.16f", "Attempting to print a NAN value\n");
                separator(k);
            }
            break;
        case VORN_LINK_VECTOR:
            for (int k = 0; k < count; ++k) {
                write_plain("%g %g %g", d[3 * k], d[3 * k + 1], d[3 * k + 2]);
                separator(k);
            }
            break;
        case VORN_LINK_INT:
            for (int k = 0; k < count; ++k) {
                write_plain("%d", i32[k]);
                separator(k);
            }
            break;
        case VORN_LINK_MATRIX:
            // Each matrix has a line of its own, so the separator used for the other types is not
            // needed.
            for (int k = 0; k < count; ++k) {
                write_plain("%s", indent.c_str());
                for (int m = 0; m < 16; ++m) write_plain("%g ", d[16 * k + m]);
                write_plain("%s", k + 1 < count ? ",\n" : "\n");
            }
            break;
        case VORN_LINK_STRING:
        case VORN_LINK_NAME: {
            // The array holds pointers to texts; a null one is written as an empty pair of quotes.
            const auto* texts = static_cast<const char* const*>(array.data);
            for (int k = 0; k < count; ++k) {
                quote_unindented(texts[k]);
                write_plain("%s", k + 1 < count ? "," : " ");
                if (k > 0 && k % 8 == 0) write_plain("\n%s", indent.c_str());
            }
            break;
        }
        default:
            vorn_report_warning("Unsupported array parameter type!\n");
            return;
    }
    write_plain("] ");
}
