// Scene files of a session: header reading, opening and importing, binary scenes with their
// version and password, and unknown statements.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <tuple>

#include "rt_scene_files.h"
#include "scene_file_support.h"

namespace {

using namespace rt_files_test;

// Builds the 128-byte header of a binary scene file, with the bytes not set here left zero. The
// numbers are copied in the byte order of the host.
std::string binary_header(uint32_t revision, uint8_t flags, uint16_t major = 11, uint16_t minor = 2) {
    std::string b(128, '\0');
    // The signature line is exactly 24 characters with its line break, so it ends where the
    // revision begins and no terminating zero is copied.
    std::memcpy(&b[0], "//---tarvell:mzl:020---\n", 24);
    std::memcpy(&b[24], &revision, 4);
    std::memcpy(&b[40], &major, 2);
    std::memcpy(&b[42], &minor, 2);
    b[44] = static_cast<char>(flags);
    return b;
}

// Each case overwrites the same file and reads its header. The status and the version are separate
// results: the newer text is refused with 11 and still reports version 2, while text versions 012
// and 8 report 10 and 6, and a binary file reports its major number 11.
TEST(RtSceneHeaders, StatusAndFormatVersionByHeader) {
    struct Case {
        const char* what;
        std::string bytes;
        int status;
        int version;  // -2: not looked at
    };
    // Padding keeps the short texts well above the length limit, so they fail or pass by content.
    // The limit has its own cases: 15 bytes give 5 for too short, and 16 bytes give 12 for an
    // incomplete prefix.
    const std::string pad(40, ' ');
    const Case cases[] = {
        {"writer's text, version 20", "//---tarvell:mzl:20---\n// Created with x\n" + pad, 0, 2},
        {"writer's text with the import line", "//---tarvell:mzl:20---\n//---import:mzl:1---\n" + pad, 15, 2},
        {"newer text", "//---tarvell:mzl:21---\n" + pad, 11, 2},
        {"version 12 text", "//---tarvell:mzl:012---\n" + pad, 0, 10},
        {"version 8 text", "//---tarvell:mzl:8---\r\n" + pad, 0, 6},
        {"15 bytes", "//---tarvell:mz", 5, -2},
        {"16 bytes of the prefix", "//---tarvell:mzl", 12, -2},
        {"no prefix", "# not a scene file at all" + pad, 12, -2},
        {"binary", binary_header(2, 0), 0, 11},
        {"binary import file", binary_header(2, 0x4), 0, 11},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file("scene.mzl");
        write_all(path, c.bytes);
        // No case expects 99, so a version that was left unset shows up as a failure.
        unsigned version = 99;
        EXPECT_EQ(rt_scene_files::header_read(path.c_str(), &version), c.status) << c.what;
        if (c.version != -2) {
            EXPECT_EQ(static_cast<int>(version), c.version) << c.what;
        }
    }
    EXPECT_EQ(rt_scene_files::header_read(dir.file("missing.mzl").c_str(), nullptr), 4);
    // Without a version pointer a binary file's bytes are read as text.
    write_all(dir.file("b.mzb"), binary_header(2, 0));
    EXPECT_EQ(rt_scene_files::header_read(dir.file("b.mzb").c_str(), nullptr), 0);
}

// A text file answers 1 and leaves both numbers alone, a binary file fills them from its header,
// and one cut to 100 of its 128 bytes answers 5.
TEST(RtSceneHeaders, VersionOfBinaryFilesOnly) {
    TempDir dir;
    const std::string text = dir.file("t.mzl"), bin = dir.file("b.mzb"), shortbin = dir.file("s.mzb");
    write_all(text, "//---tarvell:mzl:012---\n// text scene file\n");
    write_all(bin, binary_header(2, 0, 11, 7));
    write_all(shortbin, binary_header(2, 0).substr(0, 100));
    // Two different negative values make it visible if the call on the text file writes to either
    // variable.
    int major = -5, minor = -6;
    EXPECT_EQ(rt_scene_files::version_get(text.c_str(), &major, &minor), 1);
    EXPECT_EQ(major, -5);
    EXPECT_EQ(minor, -6);
    EXPECT_EQ(rt_scene_files::version_get(bin.c_str(), &major, &minor), 0);
    EXPECT_EQ(major, 11);
    EXPECT_EQ(minor, 7);
    EXPECT_EQ(rt_scene_files::version_get(shortbin.c_str(), &major, &minor), 5);
}

// header_check works on bytes already in memory together with the version found for them, 11 for
// the binary headers and 2 for the texts.
TEST(RtSceneHeaders, CheckBeforeOpening) {
    EXPECT_EQ(rt_scene_files::header_check(binary_header(3, 0), 11), 11);
    // The same import flag passes header_read with status 0 in the table above. It is this check
    // that refuses the file for opening.
    EXPECT_EQ(rt_scene_files::header_check(binary_header(2, 0x4), 11), 15);
    EXPECT_EQ(rt_scene_files::header_check(binary_header(2, 0).substr(0, 64), 11), 5);
    // The import line is still recognised as the third line. With one more comment before it, as
    // the fourth line, it no longer counts and the text passes as an ordinary scene.
    EXPECT_EQ(rt_scene_files::header_check("//---tarvell:mzl:20---\n// x\n//---import:mzl:1---\n", 2), 15);
    EXPECT_EQ(rt_scene_files::header_check("//---tarvell:mzl:20---\n// x\n// y\n//---import:mzl:1---\n", 2),
              0);
}

TEST(RtSceneHeaders, ExistingPathsLocalFirstThenNetwork) {
    TempDir dir;
    // Of a share that does not exist, a folder that was never created and the temporary folder,
    // the last alone may remain.
    const std::vector<std::string> kept = rt_scene_files::existing_paths(
        {"\\\\server-that-does-not-exist\\share", dir.file("missing"), dir.path.string()});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], dir.path.string());
}

// The object stands after the unknown block, so finding it shows that reading went on behind the
// closing brace of that block and did not stop at it.
TEST(RtSceneOpen, UnknownNodeIsReportedOnceAndDoesNotFailTheOpen) {
    SmallScene s({}, {});
    ASSERT_TRUE(s.ready);
    TempDir dir;
    const std::string path = dir.file("future.mzl");
    write_all(path,
              "//---tarvell:mzl:012---\n"
              "hologram \"h\" {\n  parameter \"x\" int 1\n}\n"
              "object \"kept\" 1 {\n  geometry \"triangles\" {\n"
              "    parameter \"vertices\" packed color 3 0 0 0 1 0 0 0 1 0\n"
              "    parameter \"triangles\" packed int 3 0 1 2\n  }\n}\n");
    EXPECT_EQ(s.o.session->scene_open(path.c_str()), 0) << s.o.s().render_object()->last_error();
    EXPECT_NE(vorn_object_find(s.scene(), "kept"), nullptr);
    EXPECT_EQ(s.o.session->last_error_take(), 1u);
    // Taking the error also clears it, so the second call gives 0.
    EXPECT_EQ(s.o.session->last_error_take(), 0u);
}

// The import line makes open answer 15 before any object is read, so "chair" must be absent.
// Import reads the same file into the present scene, which keeps "floor".
TEST(RtSceneOpen, ImportFileIsRefusedByOpenAndMergedByImport) {
    SmallScene s({"floor"}, {});
    ASSERT_TRUE(s.ready);
    TempDir dir;
    const std::string path = dir.file("part.mzl");
    write_all(path,
              "//---tarvell:mzl:20---\n//---import:mzl:1---\n"
              "object \"chair\" 1 {\n  geometry \"triangles\" {\n"
              "    parameter \"vertices\" packed color 3 0 0 0 1 0 0 0 1 0\n"
              "    parameter \"triangles\" packed int 3 0 1 2\n  }\n}\n");
    EXPECT_EQ(s.o.session->scene_open(path.c_str()), 15);
    EXPECT_EQ(vorn_object_find(s.scene(), "chair"), nullptr);
    EXPECT_EQ(s.o.session->scene_import(path.c_str()), 0);
    EXPECT_NE(vorn_object_find(s.scene(), "chair"), nullptr);
    EXPECT_NE(vorn_object_find(s.scene(), "floor"), nullptr);
    // The merge option must be back at 0 once the import has returned.
    EXPECT_EQ(s.scene()->options.merge, 0);
    // Failures of the header leave the scene alone.
    EXPECT_EQ(s.o.session->scene_open(dir.file("missing.mzl").c_str()), 4);
    write_all(dir.file("newer.mzl"), "//---tarvell:mzl:21---\n// from a newer program\n");
    EXPECT_EQ(s.o.session->scene_open(dir.file("newer.mzl").c_str()), 11);
    // Import applies the same version check as open and gives the same status.
    EXPECT_EQ(s.o.session->scene_import(dir.file("newer.mzl").c_str()), 11);
}

// A zip file of the entries (name, bytes, deflated), written the simple way.
std::string zip_of(const std::vector<std::tuple<std::string, std::string, bool>>& entries) {
    // Local records with their data go straight into out, while the matching directory records are
    // collected apart and appended after the last entry, where a zip reader expects them.
    std::string out, directory;
    // Zip fields are little-endian and these helpers copy the bytes as they lie in memory, so the
    // helpers need a little-endian host.
    auto u16 = [](std::string& b, uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
    auto u32 = [](std::string& b, uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    for (const auto& [name, bytes, deflated] : entries) {
        std::string data = bytes;
        if (deflated) {
            z_stream z{};
            // Negative window bits ask zlib for a bare deflate stream without its own header and
            // checksum, which is the form a zip entry holds.
            deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
            // deflateBound gives room for the worst case, so a single deflate call with Z_FINISH
            // completes the stream. The buffer is cut to the real length afterwards.
            data.assign(deflateBound(&z, bytes.size()), '\0');
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
            z.avail_in = static_cast<uInt>(bytes.size());
            z.next_out = reinterpret_cast<Bytef*>(data.data());
            z.avail_out = static_cast<uInt>(data.size());
            deflate(&z, Z_FINISH);
            data.resize(z.total_out);
            deflateEnd(&z);
        }
        // The checksum covers the bytes before compression, so it is the same for a stored and a
        // deflated entry.
        const uint32_t crc =
            crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
        // Taken before the local record is appended, because the directory record must point to
        // the start of that record.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        u32(out, 0x04034b50);
        u16(out, 20), u16(out, 0), u16(out, deflated ? 8 : 0), u16(out, 0), u16(out, 0);
        u32(out, crc), u32(out, static_cast<uint32_t>(data.size())),
            u32(out, static_cast<uint32_t>(bytes.size()));
        u16(out, static_cast<uint16_t>(name.size())), u16(out, 0);
        out += name + data;
        u32(directory, 0x02014b50);
        u16(directory, 20), u16(directory, 20), u16(directory, 0), u16(directory, deflated ? 8 : 0);
        u16(directory, 0), u16(directory, 0);
        u32(directory, crc), u32(directory, static_cast<uint32_t>(data.size()));
        u32(directory, static_cast<uint32_t>(bytes.size()));
        u16(directory, static_cast<uint16_t>(name.size())), u16(directory, 0), u16(directory, 0);
        u16(directory, 0), u16(directory, 0), u32(directory, 0), u32(directory, offset);
        directory += name;
    }
    // The closing record needs the place where the directory starts, so it is noted before the
    // directory is appended.
    const uint32_t at = static_cast<uint32_t>(out.size());
    out += directory;
    u32(out, 0x06054b50);
    u16(out, 0), u16(out, 0);
    u16(out, static_cast<uint16_t>(entries.size())), u16(out, static_cast<uint16_t>(entries.size()));
    u32(out, static_cast<uint32_t>(directory.size())), u32(out, at), u16(out, 0);
    return out;
}

// The scene entry is a real binary save of the first session. It is packed once stored and once
// deflated, with capitals in the package or entry name, and opened by a fresh session each time.
TEST(RtScenePackage, OpensTheSceneEntryWhateverItsCase) {
    SmallScene a({"table"}, {"above"});
    ASSERT_TRUE(a.ready);
    TempDir dir;
    const std::string saved = dir.file("saved.mzb");
    a.o.session->scene_save(saved.c_str(), 0, nullptr);
    a.run();
    const std::string scene = read_all(saved);
    // Catches a save that failed as well, since read_all gives an empty string for a missing file.
    // More than 128 bytes means there is content after the header.
    ASSERT_GT(scene.size(), 128u);
    for (bool deflated : {false, true}) {
        const std::string package = dir.file(deflated ? "deflated.nsp" : "stored.NSP");
        // The entry that leads out of the package comes before the real scene and has a scene
        // file's ending. Picking it by mistake would open a scene without "table".
        write_all(package, zip_of({{"readme.txt", "a note", false},
                                   {"../outside.mzb", "//---tarvell:mzl:012---\n", false},
                                   {"Scene.MZB", scene, deflated}}));
        SmallScene b({}, {});
        ASSERT_TRUE(b.ready);
        EXPECT_EQ(b.o.session->scene_open(package.c_str()), 0) << b.o.s().render_object()->last_error();
        EXPECT_NE(vorn_object_find(b.scene(), "table"), nullptr);
        EXPECT_EQ(b.messages.count("[1] Scene.MZB\n"), 1);  // the entry leaving the package is not listed
        EXPECT_EQ(b.messages.count_containing("../outside.mzb\" is ignored"), 1);
        // The open has already put this package to use, and naming it again in the same session
        // gives 2.
        EXPECT_EQ(b.o.session->archive_use(package.c_str(), nullptr), 2);
    }
}

TEST(RtScenePackage, DamagedOrEmptyPackagesFailWithTheirName) {
    SmallScene s({}, {});
    ASSERT_TRUE(s.ready);
    TempDir dir;
    const std::string broken = dir.file("broken.nsp"), empty = dir.file("no scene.nsp");
    // The text starts with the letters PK as a zip does, but no zip structure follows. It gives
    // the same status 4 as a package that does not exist.
    write_all(broken, "PK this is not really a zip file at all");
    EXPECT_EQ(s.o.session->scene_open(broken.c_str()), 4);
    EXPECT_EQ(s.messages.count("Cannot open archive \"" + broken + "\"\n"), 1);
    EXPECT_EQ(s.o.session->scene_open(dir.file("missing.nsp").c_str()), 4);
    write_all(empty, zip_of({{"readme.txt", "a note", false}}));
    // This package is a proper zip without a scene entry, so the message differs from the one for
    // a damaged file. The status is merely required to be non-zero.
    EXPECT_NE(s.o.session->scene_open(empty.c_str()), 0);
    EXPECT_EQ(s.messages.count("Not a valid nsp file \"" + empty + "\"\n"), 1);
}

}  // namespace

namespace {

using namespace rt_files_test;

// Paths are compared letter by letter, so a folder with a trailing slash and the same folder
// without one are different entries.
bool has_path(vornScene* scene, const std::string& path) {
    for (int i = 0; i < vorn_get_path_count(scene); ++i)
        if (vorn_get_path(scene, i) && path == vorn_get_path(scene, i)) return true;
    return false;
}

TEST(RtSceneOpen, ExistingPathsOfTheSceneListAreAddedAndTheImportFolderToo) {
    SmallScene s({}, {});
    ASSERT_TRUE(s.ready);
    TempDir dir, textures;
    const std::string path = dir.file("room.mzl");
    write_all(path, "//---tarvell:mzl:012---\n// an empty room\n");
    std::string existing = textures.path.string(), missing = textures.file("gone");
    // The list takes writable character pointers, so it borrows the buffers of the two strings
    // above. They must stay alive and unchanged until the open has returned.
    char* items[] = {missing.data(), existing.data()};
    vornRT_opt& rt = *s.o.s().options();
    const vornRT_text_list kept = rt.vorn_paths;
    rt.vorn_paths.items = items;
    rt.vorn_paths.count = 2;
    EXPECT_EQ(s.o.session->scene_open(path.c_str()), 0);
    // The original list goes back before the test ends, because the borrowed pointers lead to
    // local variables.
    rt.vorn_paths = kept;
    EXPECT_TRUE(has_path(s.scene(), existing));
    EXPECT_FALSE(has_path(s.scene(), missing));
    EXPECT_NE(s.scene()->options.time_stamp, 0);       // a text scene is stamped now
    EXPECT_EQ(s.scene()->options.format_version, 10);  // back to the session's version
    EXPECT_EQ(s.o.session->scene_import(path.c_str()), 0);
    // Import adds the folder of the imported file, and it does so with a trailing slash.
    EXPECT_TRUE(has_path(s.scene(), dir.path.string() + "/"));
}

// A text scene gets a new stamp when it is opened, as the test before shows. A binary one must
// bring back the number it was saved with, here one set by hand so that it cannot be the present
// time.
TEST(RtSceneOpen, BinarySceneKeepsItsTimeStamp) {
    SmallScene a({"floor"}, {"above"});
    ASSERT_TRUE(a.ready);
    a.scene()->options.time_stamp = 1'700'000'000'123;
    TempDir dir;
    const std::string path = dir.file("stamped.mzb");
    a.o.session->scene_save(path.c_str(), 0, nullptr);
    a.run();
    SmallScene b({}, {});
    ASSERT_TRUE(b.ready);
    ASSERT_EQ(b.o.session->scene_open(path.c_str()), 0);
    EXPECT_EQ(b.scene()->options.time_stamp, 1'700'000'000'123);
}

}  // namespace
