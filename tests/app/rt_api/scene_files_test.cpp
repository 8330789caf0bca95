// Scene files of a session: header inspection, opening and importing, binary scenes with their
// version and password, and unknown statements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "rt_scene_files.h"
#include "scene_file_support.h"

namespace {

using namespace rt_files_test;

std::string binary_header(uint32_t revision, uint8_t flags, uint16_t major = 11, uint16_t minor = 2) {
    std::string b(128, '\0');
    std::memcpy(&b[0], "//---tarvell:mzl:020---\n", 24);
    std::memcpy(&b[24], &revision, 4);
    std::memcpy(&b[40], &major, 2);
    std::memcpy(&b[42], &minor, 2);
    b[44] = static_cast<char>(flags);
    return b;
}

TEST(RtSceneHeaders, StatusAndFormatVersionByHeader) {
    struct Case {
        const char* what;
        std::string bytes;
        int status;
        int version;  // -2: not looked at
    };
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
        unsigned version = 99;
        EXPECT_EQ(rt_scene_files::header_read(path.c_str(), &version), c.status) << c.what;
        if (c.version != -2) EXPECT_EQ(static_cast<int>(version), c.version) << c.what;
    }
    EXPECT_EQ(rt_scene_files::header_read(dir.file("missing.mzl").c_str(), nullptr), 4);
    // Without a version pointer a binary file's bytes are read as text.
    write_all(dir.file("b.mzb"), binary_header(2, 0));
    EXPECT_EQ(rt_scene_files::header_read(dir.file("b.mzb").c_str(), nullptr), 0);
}

TEST(RtSceneHeaders, VersionOfBinaryFilesOnly) {
    TempDir dir;
    const std::string text = dir.file("t.mzl"), bin = dir.file("b.mzb"), shortbin = dir.file("s.mzb");
    write_all(text, "//---tarvell:mzl:012---\n// text scene file\n");
    write_all(bin, binary_header(2, 0, 11, 7));
    write_all(shortbin, binary_header(2, 0).substr(0, 100));
    int major = -5, minor = -6;
    EXPECT_EQ(rt_scene_files::version_get(text.c_str(), &major, &minor), 1);
    EXPECT_EQ(major, -5);
    EXPECT_EQ(minor, -6);
    EXPECT_EQ(rt_scene_files::version_get(bin.c_str(), &major, &minor), 0);
    EXPECT_EQ(major, 11);
    EXPECT_EQ(minor, 7);
    EXPECT_EQ(rt_scene_files::version_get(shortbin.c_str(), &major, &minor), 5);
}

TEST(RtSceneHeaders, CheckBeforeOpening) {
    EXPECT_EQ(rt_scene_files::header_check(binary_header(3, 0), 11), 11);
    EXPECT_EQ(rt_scene_files::header_check(binary_header(2, 0x4), 11), 15);
    EXPECT_EQ(rt_scene_files::header_check(binary_header(2, 0).substr(0, 64), 11), 5);
    EXPECT_EQ(rt_scene_files::header_check("//---tarvell:mzl:20---\n// x\n//---import:mzl:1---\n", 2), 15);
    EXPECT_EQ(rt_scene_files::header_check("//---tarvell:mzl:20---\n// x\n// y\n//---import:mzl:1---\n", 2), 0);
}

TEST(RtSceneHeaders, ExistingPathsLocalFirstThenNetwork) {
    TempDir dir;
    const std::vector<std::string> kept = rt_scene_files::existing_paths(
        {"\\\\server-that-does-not-exist\\share", dir.file("missing"), dir.path.string()});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], dir.path.string());
}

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
    EXPECT_EQ(s.o.session->last_error_take(), 0u);
}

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
    EXPECT_EQ(s.scene()->options.merge, 0);
    // Failures of the header leave the scene alone.
    EXPECT_EQ(s.o.session->scene_open(dir.file("missing.mzl").c_str()), 4);
    write_all(dir.file("newer.mzl"), "//---tarvell:mzl:21---\n// from a newer program\n");
    EXPECT_EQ(s.o.session->scene_open(dir.file("newer.mzl").c_str()), 11);
    EXPECT_EQ(s.o.session->scene_import(dir.file("newer.mzl").c_str()), 11);
}

TEST(RtSceneOpen, PackagesAreRefusedWithTheirName) {
    SmallScene s({}, {});
    ASSERT_TRUE(s.ready);
    EXPECT_EQ(s.o.session->scene_open("/tmp/none.NSP"), 4);
    EXPECT_EQ(s.messages.count("Cannot open archives: \"/tmp/none.NSP\"\n"), 1);
}

}  // namespace
