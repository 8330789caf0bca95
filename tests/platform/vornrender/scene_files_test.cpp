// Scene files of the core: everything the text writer writes reads back, and the binary form
// keeps its header, enciphers a protected scene's text, opens older files and refuses damaged
// lengths.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "vorn/archive.h"
#include "vorn/hierarchy.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/values.h"
#include "vorn_test_support.h"

namespace {

namespace fs = std::filesystem;
using vorn_test::MessageCapture;
using vorn_test::Session;

// Each test gets its own scratch directory, made in the constructor and removed in the destructor.
// The process id in its name keeps test processes running at the same time apart. Tests within one
// process take turns on the same path, so a test can reuse a file name such as all.mzb.
class CoreSceneFiles : public ::testing::Test {
protected:
    CoreSceneFiles() {
        dir_ = fs::temp_directory_path() / ("vorn_scene_files_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    ~CoreSceneFiles() override {
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would end the whole test run.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Opened in binary mode so that header offsets match the bytes on disk. A file that can't be
    // opened gives an empty string, so check the size before indexing into the result.
    static std::string read_all(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Writes a scene with every statement the writer knows, once, through the writer made by make.
    template <class Make>
    void write_every_statement(const fs::path& path, Make make) {
        // The same statements drive the text and the binary writer, because make decides which one
        // is put on top of the open file. A fatal assertion here leaves only this helper, and the
        // calling test carries on.
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        vornScene_api* w = make(f);
        w->text("//---tarvell:mzl:012---\n");
        w->writer_options(26);
        w->compatibility_level(-1);
        const unsigned char icon[4] = {1, 2, 3, 4};
        w->blob(icon, sizeof icon);
        w->section_begin(0x40000);
        w->module_begin("vornrtopt.so");
        const int32_t engine = 1;
        w->parameter("render_engine", VORN_TYPE_INT, &engine);
        w->array_begin("vorn_paths");
        const char* p = "/tmp";
        w->array_element(VORN_TYPE_STRING, &p);
        w->array_end();
        w->module_end();
        w->section_end();
        w->image_begin();
        const int32_t width = 32;
        w->parameter("width", VORN_TYPE_INT, &width);
        w->output_begin("out.png", "none", "rgb");
        w->output_end();
        w->image_end();
        w->options_begin();
        const int32_t trace = 7;
        w->parameter("trace level", VORN_TYPE_INT, &trace);
        w->options_end();
        w->shader_define("vorn_plastic", 4242);
        const vornColor d(0.5f);
        w->parameter("diffuse", VORN_TYPE_COLOR, &d);
        w->attribute("key", "value");
        w->shader_end();
        w->material_begin("m", false);
        w->flags(0x40);
        w->material_shader_id(1, 4242);
        w->id(17);
        w->attribute("colour", "grey");
        w->material_end();
        w->group_begin("g", true);
        w->id(40);
        w->flags(0x1000);
        w->object_begin("o", true);
        w->id(41);
        w->geometry_begin("triangles");
        const vornVectorf v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        const int32_t t[3] = {0, 1, 2};
        const vornPacked_array pv{v, 3}, pt{t, 3};
        // The count is in whole items of the element type: three vectors of three floats, passed
        // under the colour type. For the triangles it counts single integers, so 3 makes one
        // triangle using vertices 0, 1 and 2.
        w->parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
        w->parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pt);
        w->geometry_end();
        w->material_use("m");
        vornMatrix m;
        m.e[12] = 2.0;
        w->transform(m);
        w->object_end();
        w->matrix_begin("group_transform");
        w->transform(m);
        w->matrix_end();
        w->group_end();
        const unsigned char chunk[3] = {9, 8, 7};
        w->binary_chunk_begin(3, chunk, sizeof chunk);
        w->id(50);
        w->binary_chunk_end();
        w->progress_note("o", 0.5f);
        w->geometry_file_reference("geometry.ext");
        w->camera_begin("c");
        const vornVector pos{0, 0, 1};
        w->parameter("position", VORN_TYPE_VECTOR, &pos);
        w->camera_end();
        w->end_scene();
        int code = 0;
        // Asked after end_scene and before the delete, so an error reported by any statement above
        // is still there to be seen.
        EXPECT_FALSE(w->error_get(&code));
        // The caller of the factory owns the writer. It goes before the file is closed, since it
        // was built on f and must not outlive it.
        delete w;
        std::fclose(f);
    }

    fs::path dir_;
};

TEST_F(CoreSceneFiles, EveryStatementTheTextWriterWritesReadsBack) {
    const fs::path path = dir_ / "all.mzl";
    write_every_statement(path, [](FILE* f) { return vorn_scene_api_file2(f, true, nullptr); });
    Session s({"vornbsdf.so"});
    // Stops the test here if the module didn't load, so that a failed parse below points at the
    // scene text rather than at the setup.
    ASSERT_TRUE(s.loaded);
    MessageCapture messages;
    // The third argument picks the form to read: false for text, true for binary. The fourth is
    // the password.
    ASSERT_TRUE(s.render->parse(path.c_str(), 0, false, nullptr)) << s.render->last_error();
    EXPECT_STREQ(s.render->last_error_node(), "");
    // A true result from parse alone would not show that anything reached the scene, so the object
    // written inside group "g" is looked up too.
    EXPECT_NE(vorn_object_find(s.render->scene(), "o"), nullptr);
}

TEST_F(CoreSceneFiles, BinaryFormKeepsItsHeaderAndReadsBack) {
    const fs::path path = dir_ / "all.mzb";
    vornMzb_opt o;
    o.major = 11;
    o.minor = 4;
    // Needs more than 32 bits, so a stamp cut to half its width anywhere on the way would not
    // compare equal below.
    o.time_stamp = 1234567890123;
    write_every_statement(path, [&](FILE* f) { return vorn_scene_api_mzb(f, &o, nullptr); });
    const std::string b = read_all(path);
    // Must come before the fixed-offset reads below, the last of which ends at byte 80. The
    // payload starts at byte 128, so a file of just the header fails here as well.
    ASSERT_GT(b.size(), 128u);
    // The helper passes a line with 012 to the writer, yet the binary file starts with 020, so
    // this header line comes from the binary writer and not from the scene's text.
    EXPECT_EQ(b.substr(0, 23), "//---tarvell:mzl:020---");
    uint32_t revision = 0;
    uint16_t major = 0, minor = 0;
    int64_t stamp = 0;
    // Copied with memcpy because the offsets carry no alignment promise for a pointer cast. The
    // values are taken in the host's byte order.
    std::memcpy(&revision, b.data() + 24, 4);
    std::memcpy(&major, b.data() + 40, 2);
    std::memcpy(&minor, b.data() + 42, 2);
    std::memcpy(&stamp, b.data() + 72, 8);
    EXPECT_EQ(revision, 2u);
    EXPECT_EQ(major, 11);
    EXPECT_EQ(minor, 4);
    EXPECT_EQ(stamp, 1234567890123);
    // Bit 0x8 of byte 44 marks a protected scene. No password was set in the options, so it has to
    // be clear.
    EXPECT_EQ(b[44] & 0x8, 0);
    Session s({"vornbsdf.so"});
    ASSERT_TRUE(s.loaded);
    MessageCapture messages;
    ASSERT_TRUE(s.render->parse(path.c_str(), 0, true, nullptr)) << s.render->last_error();
    EXPECT_NE(vorn_object_find(s.render->scene(), "o"), nullptr);
}

TEST_F(CoreSceneFiles, PasswordIsASaltedHashThatOpeningChecks) {
    const fs::path a = dir_ / "a.mzb", b = dir_ / "b.mzb";
    vornMzb_opt o;
    o.password = "secret words";
    write_every_statement(a, [&](FILE* f) { return vorn_scene_api_mzb(f, &o, nullptr); });
    // Same password and same statements as the first file, so a difference in the password fields
    // can only come from what the writer picks anew for each file.
    write_every_statement(b, [&](FILE* f) { return vorn_scene_api_mzb(f, &o, nullptr); });
    const std::string bytes = read_all(a);
    EXPECT_EQ(bytes.find("secret"), std::string::npos);
    EXPECT_NE(bytes[44] & 0x8, 0);
    // Bytes 80 to 127 hold the 16-byte salt followed by the 32-byte hash.
    EXPECT_NE(bytes.substr(80, 48), read_all(b).substr(80, 48));  // salted: two files differ
    MessageCapture messages;
    // Besides no password and an empty one, the list has a near miss that lacks the last letter
    // and one that differs only in case, so a comparison by prefix or without regard to case would
    // be caught.
    for (const char* wrong : {static_cast<const char*>(nullptr), "", "secret word", "Secret words"}) {
        Session s({"vornbsdf.so"});
        EXPECT_FALSE(s.render->parse(a.c_str(), 0, true, wrong));
        EXPECT_STREQ(s.render->last_error(), "Incorrect password");
        // A refused scene must leave nothing behind, not even the part before the point of
        // refusal.
        EXPECT_EQ(vorn_object_find(s.render->scene(), "o"), nullptr);
    }
    // The capture lives outside the loop and collects over all four sessions, one message or more
    // for each wrong password.
    EXPECT_GE(messages.count_containing("a.mzb: Incorrect password"), 4);
    Session s({"vornbsdf.so"});
    EXPECT_TRUE(s.render->parse(a.c_str(), 0, true, "secret words")) << s.render->last_error();
    EXPECT_NE(vorn_object_find(s.render->scene(), "o"), nullptr);
}

// Whether any stretch of the bytes after the header inflates to something: a protected file's
// text must not, wherever a reader might start.
bool payload_inflates(const std::string& file) {
    // Tries the 64 offsets from 128 to 191, as long as at least three bytes remain, so text behind
    // a short prefix would be found as well.
    for (size_t at = 128; at + 2 < file.size() && at < 128 + 64; ++at) {
        std::string out(4096, '\0');
        uLongf size = out.size();
        const int r = uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                                 reinterpret_cast<const Bytef*>(file.data() + at), file.size() - at);
        // The 4096-byte buffer may be too small for the whole text. Running out of room after some
        // output therefore counts as readable, just like a complete stream.
        if ((r == Z_OK || r == Z_BUF_ERROR) && size > 0) return true;
    }
    return false;
}

TEST_F(CoreSceneFiles, ProtectedTextStaysClosedWhateverTheHeaderSays) {
    const fs::path path = dir_ / "p.mzb";
    vornMzb_opt o;
    o.password = "secret words";
    write_every_statement(path, [&](FILE* f) { return vorn_scene_api_mzb(f, &o, nullptr); });
    const std::string good = read_all(path);
    // Everything below depends on this: if the untouched file inflated, refusing the altered
    // copies would say little about the text itself.
    ASSERT_FALSE(payload_inflates(good));
    struct Case {
        const char* what;
        size_t at;  // byte to change, its new value
        uint8_t value;
        const char* password;
    };
    // Each case changes one header byte. Clearing the flag turns 0x08 in byte 44 into 0x00, and
    // byte 100 lies inside the hash at 96 to 127, where the XOR flips its lowest bit. Three cases
    // give the right password, so there it is the altered header that has to be noticed, not a
    // missing password.
    const Case cases[] = {
        {"password flag cleared", 44, static_cast<uint8_t>(good[44] & ~0x8), nullptr},
        {"password flag cleared, the right password", 44, static_cast<uint8_t>(good[44] & ~0x8),
         "secret words"},
        {"plain form claimed", 32, 1, nullptr},
        {"plain form claimed, the right password", 32, 1, "secret words"},
        {"import flag set, the right password", 44, static_cast<uint8_t>(good[44] | 0x4), "secret words"},
        {"check value altered", 100, static_cast<uint8_t>(good[100] ^ 1), nullptr},
    };
    MessageCapture messages;
    for (const Case& c : cases) {
        // Starts from the good bytes each time, so changes don't add up from case to case.
        std::string bad = good;
        bad[c.at] = static_cast<char>(c.value);
        const fs::path p = dir_ / "altered.mzb";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before parse opens it.
        std::ofstream(p, std::ios::binary) << bad;
        Session s({"vornbsdf.so"});
        EXPECT_FALSE(s.render->parse(p.c_str(), 0, true, c.password)) << c.what;
        EXPECT_EQ(vorn_object_find(s.render->scene(), "o"), nullptr) << c.what;
        EXPECT_STRNE(s.render->last_error(), "") << c.what;
    }
    // Both bits of evidence gone at once: the bytes still do not inflate, the reader finds damage.
    std::string bare = good;
    bare[44] = static_cast<char>(good[44] & ~0x8);
    bare[32] = 1;
    const fs::path p = dir_ / "bare.mzb";
    std::ofstream(p, std::ios::binary) << bare;
    Session s({"vornbsdf.so"});
    EXPECT_FALSE(s.render->parse(p.c_str(), 0, true, nullptr));
    // With no flag left to ask for a password, the refusal has to come from the payload, so the
    // message must speak of damage.
    EXPECT_NE(std::string(s.render->last_error()).find("Damaged"), std::string::npos)
        << s.render->last_error();
}

TEST_F(CoreSceneFiles, OlderBinaryScenesStillOpen) {
    // The older protected form: the compressed text as it stands, the password flag, a salt and
    // the 32-byte PBKDF2-HMAC-SHA256 of the password over it. It opens with the password only.
    const fs::path plain = dir_ / "plain.mzb";
    // Null options write a scene without a password, whose compressed text serves as the payload
    // of the older protected form built below.
    write_every_statement(plain, [](FILE* f) { return vorn_scene_api_mzb(f, nullptr, nullptr); });
    std::string old = read_all(plain);
    unsigned char salt[16], hash[32];
    // A fixed salt of 1, 8, 15 and so on up to 106 keeps the hash the same on every run.
    for (int i = 0; i < 16; ++i) salt[i] = static_cast<unsigned char>(i * 7 + 1);
    const char* password = "old words";
    // OpenSSL returns 1 on success. The 20000 rounds have to match what the reader uses for this
    // form, or the case with the right password would not open.
    ASSERT_EQ(PKCS5_PBKDF2_HMAC(password, static_cast<int>(std::strlen(password)), salt, 16, 20000,
                                EVP_sha256(), 32, hash),
              1);
    old[44] = static_cast<char>(old[44] | 0x8);
    // The salt fills bytes 80 to 95 and the hash 96 to 127, which ends exactly at the header's end
    // and leaves the compressed text from byte 128 on untouched.
    std::memcpy(&old[80], salt, 16);
    std::memcpy(&old[96], hash, 32);
    const fs::path older = dir_ / "older.mzb";
    std::ofstream(older, std::ios::binary) << old;
    MessageCapture messages;
    struct Case {
        const fs::path* file;
        const char* password;
        bool opens;
    };
    // A password given for an unprotected scene does no harm: the plain file opens with "any" as
    // it does with none. The older file has to refuse both a missing password and one that lacks
    // the last letter.
    const Case cases[] = {{&plain, nullptr, true},
                          {&plain, "any", true},
                          {&older, "old words", true},
                          {&older, nullptr, false},
                          {&older, "old word", false}};
    for (const Case& c : cases) {
        Session s({"vornbsdf.so"});
        EXPECT_EQ(s.render->parse(c.file->c_str(), 0, true, c.password), c.opens)
            << *c.file << " " << (c.password ? c.password : "(none)") << ": " << s.render->last_error();
        EXPECT_EQ(vorn_object_find(s.render->scene(), "o") != nullptr, c.opens) << *c.file;
        if (!c.opens) {
            EXPECT_STREQ(s.render->last_error(), "Incorrect password");
        }
    }
}

TEST_F(CoreSceneFiles, DamagedBinaryScenesAreRefused) {
    const fs::path path = dir_ / "ok.mzb";
    write_every_statement(path, [](FILE* f) { return vorn_scene_api_mzb(f, nullptr, nullptr); });
    const std::string good = read_all(path);
    struct Case {
        const char* what;
        size_t at;
        uint64_t value;
        size_t cut;
    };
    // Zero means "leave alone" in both number columns: at 0 writes nothing, cut 0 removes nothing.
    // The text length sits at offset 48, the compressed length at 56 and the revision at 24.
    const Case cases[] = {
        {"huge text length", 48, uint64_t{1} << 40, 0},
        {"text length beyond the data", 48, 10'000'000, 0},
        {"compressed length beyond the file", 56, 1'000'000, 0},
        {"revision 3", 24, 3, 0},
        {"cut short", 0, 0, 20},
    };
    MessageCapture messages;
    for (const Case& c : cases) {
        std::string bad = good;
        if (c.cut) bad.resize(bad.size() - c.cut);
        // The revision is a 4-byte field, and copying 8 would also overwrite bytes 28 to 31. The 4
        // bytes are the first half of a 64-bit value, which holds the 3 on a little-endian host.
        if (c.at) std::memcpy(&bad[c.at], &c.value, c.at == 24 ? 4 : 8);
        const fs::path p = dir_ / "bad.mzb";
        std::ofstream(p, std::ios::binary) << bad;
        Session s;
        EXPECT_FALSE(s.render->parse(p.c_str(), 0, true, nullptr)) << c.what;
    }
    // A text file is not taken for a binary one.
    std::ofstream(dir_ / "t.mzl") << "//---tarvell:mzl:012---\n";
    Session s;
    // The two forms share the start of their first line and differ in the number, 012 against 020,
    // so the reader must look beyond the common part when asked for a binary scene.
    EXPECT_FALSE(s.render->parse((dir_ / "t.mzl").c_str(), 0, true, nullptr));
}

// The process's peak resident memory, KiB.
long peak_kib() {
    // VmHWM is the high-water mark and doesn't fall when memory is freed, so the difference of two
    // readings shows even a short-lived large allocation made between them.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    // Without such a line both readings are 0 and so is their difference.
    return 0;
}

// Low byte first, as zip requires: 0x031e becomes 1e 03. The braces build a string of exactly two
// characters, so zero bytes are kept.
std::string le16(uint16_t v) {
    return std::string{char(v & 0xff), char(v >> 8)};
}
// Low half first, so 0x04034b50 comes out as 50 4b 03 04, the "PK" mark that opens a zip entry.
std::string le32(uint32_t v) {
    return le16(uint16_t(v & 0xffff)) + le16(uint16_t(v >> 16));
}

// Negative window bits leave out the zlib header and trailer, which is the form zip method 8
// expects. The buffer has the size deflateBound gives, so a single call with Z_FINISH completes
// the stream, and total_out then trims the unused rest.
std::string raw_deflate(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, uLong(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// One zip entry as it is stored: its data (already packed) and what the directory claims.
struct ZipEntry {
    std::string name, packed;
    // 0 for data stored as it is, 8 for deflated data.
    uint16_t method;
    // Goes into both headers unchecked against packed, which is how the tests make an entry claim
    // a size it doesn't have.
    uint32_t size;  // the declared size
    // The upper 16 bits hold the Unix file mode.
    uint32_t external = 0;
};

// Builds the local entries and the central directory side by side, then joins them and adds the
// end record. Times and checksums are written as zero.
std::string zip_of(const std::vector<ZipEntry>& entries) {
    std::string body, directory;
    for (const ZipEntry& e : entries) {
        // Taken before the entry is appended, so it is the position of the local header that the
        // directory record has to point to.
        const uint32_t offset = uint32_t(body.size());
        body += le32(0x04034b50) + le16(20) + le16(0) + le16(e.method) + le32(0) + le32(0) +
                le32(uint32_t(e.packed.size())) + le32(e.size) + le16(uint16_t(e.name.size())) + le16(0) +
                e.name + e.packed;
        // The high byte 3 of 0x031e names Unix as the making system, which is what gives the upper
        // half of the external attributes its meaning as a file mode.
        directory += le32(0x02014b50) + le16(0x031e) + le16(20) + le16(0) + le16(e.method) + le32(0) +
                     le32(0) + le32(uint32_t(e.packed.size())) + le32(e.size) +
                     le16(uint16_t(e.name.size())) + le16(0) + le16(0) + le16(0) + le16(0) +
                     le32(e.external) + le32(offset) + e.name;
    }
    // The directory follows the entries directly, so its offset is the size of the body.
    return body + directory + le32(0x06054b50) + le16(0) + le16(0) + le16(uint16_t(entries.size())) +
           le16(uint16_t(entries.size())) + le32(uint32_t(directory.size())) + le32(uint32_t(body.size())) +
           le16(0);
}

TEST_F(CoreSceneFiles, SizeClaimsOfPackagesAndScenesAreCheckedBeforeAnythingIsAllocated) {
    MessageCapture messages;
    const long peak_before = peak_kib();
    const std::string text(100 * 1024, 'x');
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        int count;  // entries taken, -1: the package is refused
        const char* message;
    };
    // The first three packages are refused outright: 0xffffffff bytes claimed for the 4 of "tiny",
    // 2 GiB for 100 KiB of text, and 500 MiB for a 5-letter word. In the last two only the bad
    // entry is dropped and a.txt is still taken, hence 1. The mode 0xA1FF is a symbolic link with
    // permissions 0777, and 11 is the length of its target.
    const Case cases[] = {
        {"a stored entry declaring 4 GiB", {{"scene.mzl", "tiny", 0, 0xffffffffu}}, -1, "file too large"},
        {"a deflated entry declaring 2 GiB",
         {{"scene.mzl", raw_deflate(text), 8, 0x80000000u}},
         -1,
         "file too large"},
        {"a deflated entry declaring more than its data can hold",
         {{"scene.mzl", raw_deflate("short"), 8, 500u * 1024 * 1024}},
         -1,
         "damaged entry"},
        {"a symbolic link",
         {{"link", "/etc/passwd", 0, 11, 0xA1FFu << 16}, {"a.txt", "a", 0, 1}},
         1,
         "is a symbolic link"},
        {"a name that leaves the package",
         {{"../escape.txt", "a", 0, 1}, {"a.txt", "a", 0, 1}},
         1,
         "its name leaves the package"},
    };
    for (const Case& c : cases) {
        const fs::path path = dir_ / "package.zip";
        std::ofstream(path, std::ios::binary) << zip_of(c.entries);
        // The capture runs through the whole test and two cases share the text "file too large",
        // so only the increase is compared.
        const int before = messages.count_containing(c.message);
        Session s;
        EXPECT_EQ(vorn_archive_use(s.scene(), path.c_str(), nullptr), c.count) << c.what;
        EXPECT_EQ(messages.count_containing(c.message) - before, 1) << c.what;
    }

    // An entry that inflates beyond what it declares is refused when it is read, never followed.
    {
        const fs::path path = dir_ / "inflates.zip";
        std::ofstream(path, std::ios::binary) << zip_of({{"scene.mzl", raw_deflate(text), 8, 1000}});
        Session s;
        // The package itself is accepted, because a claim of 1000 bytes is plausible. Only reading
        // shows that the data inflates to 102400.
        ASSERT_EQ(vorn_archive_use(s.scene(), path.c_str(), nullptr), 1);
        EXPECT_EQ(vorn_fopen(s.scene(), "scene.mzl", "rb"), nullptr);
        EXPECT_EQ(messages.count_containing("Archive entry \"scene.mzl\" is damaged"), 1);
    }

    // Devices and FIFOs are no packages and no scenes: they would never end or block the reader.
    const fs::path fifo = dir_ / "pipe";
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a
    // reader that didn't look at the file type first would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const char* device : {"/dev/zero", fifo.c_str()}) {
        Session s;
        EXPECT_EQ(vorn_archive_use(s.scene(), device, nullptr), -1) << device;
        EXPECT_FALSE(s.render->parse(device, 0, false, nullptr)) << device;
    }
    // Two paths, each tried as a package and as a scene, add up to exactly two of these messages.
    EXPECT_EQ(messages.count_containing("not a regular file"), 2);

    // A binary scene whose header claims a thousand times the text its megabyte of data holds.
    {
        // A megabyte of varied text that packs poorly. The generator wraps at 32 bits and starts
        // from a fixed value, so each run gives the same bytes. Its top byte modulo 90, plus 32,
        // lands on characters 32 to 121.
        std::string noise(1 << 20, '\0');
        uint32_t state = 12345;
        for (char& ch : noise) {
            state = state * 1664525u + 1013904223u;
            ch = char(32 + (state >> 24) % 90);
        }
        uLongf packed_size = compressBound(uLong(noise.size()));
        std::string packed(packed_size, '\0');
        ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                            reinterpret_cast<const Bytef*>(noise.data()), uLong(noise.size()), 1),
                  Z_OK);
        // compress2 has replaced the bound in packed_size with the real length, and the surplus
        // must go because this size is written into the header.
        packed.resize(packed_size);
        const fs::path good = dir_ / "ok.mzb";
        write_every_statement(good, [](FILE* f) { return vorn_scene_api_mzb(f, nullptr, nullptr); });
        // A header from a real scene keeps every other field valid, so the length written at
        // offset 48 is what the reader has to object to.
        std::string bytes = read_all(good).substr(0, VORN_MZB_HEADER_SIZE);
        // 1048576 times 1000 is 1048576000 bytes, about 1000 MiB. The stored length is the true
        // one.
        const uint64_t claimed = uint64_t(noise.size()) * 1000, stored = packed.size();
        std::memcpy(&bytes[48], &claimed, 8);
        std::memcpy(&bytes[56], &stored, 8);
        const fs::path lying = dir_ / "lying.mzb";
        std::ofstream(lying, std::ios::binary) << bytes + packed;
        Session s;
        EXPECT_FALSE(s.render->parse(lying.c_str(), 0, true, nullptr));
        EXPECT_EQ(messages.count_containing("Damaged binary scene"), 1);
        // The package cases above have already added to this count.
        const int too_large = messages.count_containing("file too large");
        // 3221225472 bytes. This claim is turned down for its size alone, with a different message
        // from the one for damage.
        const uint64_t beyond = uint64_t{3} << 30;
        std::memcpy(&bytes[48], &beyond, 8);
        std::ofstream(lying, std::ios::binary | std::ios::trunc) << bytes + packed;
        EXPECT_FALSE(s.render->parse(lying.c_str(), 0, true, nullptr));
        EXPECT_EQ(messages.count_containing("file too large") - too_large, 1);
    }
    // The smallest of the large claims above is 500 MiB, so filling a buffer of the claimed size
    // for even one of them would go far beyond the 64 MiB allowed here.
    EXPECT_LT(peak_kib() - peak_before, 64 * 1024) << "KiB";
}

// Texture coordinates and vertex colours of a geometry come back from both scene forms.
TEST_F(CoreSceneFiles, UvsAndVertexColoursSurviveTextAndBinaryScenes) {
    // These values, like the colours below, are exact in binary floating point, so they can be
    // compared for equality even after passing through text.
    const float uv[6] = {0, 0, 1, 0, 0.25f, 1};
    const vornColor_rgba colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 0}};
    // Takes over both arguments: it deletes the writer and then closes the file, so each call
    // needs a fresh pair.
    auto write = [&](vornScene_api* w, FILE* f) {
        w->text("//---tarvell:mzl:012---\n");
        w->object_begin("painted", true);
        w->geometry_begin("triangles");
        const vornVectorf v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        const int32_t t[3] = {0, 1, 2};
        // The uv array counts single floats, so 6 here comes back as a uv_count of 3 pairs. The
        // colours count whole items of four floats.
        const vornPacked_array pv{v, 3}, pt{t, 3}, pu{uv, 6}, pc{colours, 3};
        w->parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
        w->parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pt);
        w->parameter("uv", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &pu);
        w->parameter("colors", VORN_TYPE_ARRAY | VORN_TYPE_COLOR_ALPHA, &pc);
        w->geometry_end();
        w->object_end();
        w->end_scene();
        delete w;
        std::fclose(f);
    };
    const fs::path text = dir_ / "uv.mzl", binary = dir_ / "uv.mzb";
    FILE* f = std::fopen(text.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    write(vorn_scene_api_file2(f, true, nullptr), f);
    vornMzb_opt o;
    f = std::fopen(binary.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    write(vorn_scene_api_mzb(f, &o, nullptr), f);
    for (const fs::path& path : {text, binary}) {
        Session s;
        // The comparison with binary selects the form to read, so one loop body serves both files.
        ASSERT_TRUE(s.render->parse(path.c_str(), 0, path == binary, nullptr)) << s.render->last_error();
        const vornObject* object = vorn_object_find(s.render->scene(), "painted");
        ASSERT_NE(object, nullptr) << path;
        ASSERT_EQ(object->uv_count, 3) << path;
        for (int k = 0; k < 6; ++k) EXPECT_EQ(object->uvs[k], uv[k]) << path << " " << k;
        ASSERT_EQ(object->color_count, 3) << path;
        // The green and alpha of the second colour and the blue of the third are enough to expose
        // swapped channels or an alpha that was dropped or set to 1.
        EXPECT_EQ(object->colors[1].g, 1.0f) << path;
        EXPECT_EQ(object->colors[1].a, 0.5f) << path;
        EXPECT_EQ(object->colors[2].b, 1.0f) << path;
        EXPECT_TRUE(vorn_object_has_uv(object));
    }
}

}  // namespace
