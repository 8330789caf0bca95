// File names resolved for plug-ins: as given, as a package entry, along the scene's search paths,
// or left to the system folders.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "vorn/archive.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

namespace {

namespace fs = std::filesystem;
using vorn_test::Session;

class FileResolution : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "fpath_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        std::ofstream(dir / "here.txt") << "x";
        fs::create_directory(dir / "sub");
        std::ofstream(dir / "sub" / "deep.txt") << "y";
    }
    void TearDown() override {
        vorn_set_system_paths(nullptr, 0);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    Session session;
};

TEST_F(FileResolution, NamesAsGivenAlongSearchPathsOrLeftToTheSystemFolders) {
    const vornScene& scene = *session.scene();
    char buffer[4096];
    std::memset(buffer, 'z', sizeof buffer);
    const std::string here = (dir / "here.txt").string();
    EXPECT_EQ(vorn_fpath(scene, here.c_str(), buffer, sizeof buffer), 1);
    EXPECT_EQ(std::string(buffer), here);

    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(vorn_fpath(scene, "deep.txt", buffer, sizeof buffer), 0);
    EXPECT_EQ(buffer[0], '\0');  // zeroed even when nothing is found

    vorn_add_path(session.scene(), (dir / "sub").c_str(), 0);  // no separator at its end
    EXPECT_EQ(vorn_fpath(scene, "deep.txt", buffer, sizeof buffer), 1);
    EXPECT_EQ(std::string(buffer), (dir / "sub" / "deep.txt").string());
    EXPECT_EQ(vorn_fpath(scene, "deep.txt", buffer, 8), 0);  // does not fit

    EXPECT_EQ(vorn_get_system_paths(scene), nullptr);
    const char* folders[] = {"/nowhere", ""};
    vorn_set_system_paths(folders, 2);
    EXPECT_EQ(vorn_fpath(scene, "elsewhere.txt", buffer, sizeof buffer), 2);
    EXPECT_EQ(buffer[0], '\0');
    const char* const* list = vorn_get_system_paths(scene);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list[0], "/nowhere");
    EXPECT_EQ(list[1], nullptr);  // empty folders are dropped

    FILE* f = vorn_fopen(scene, here.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'x');
    vorn_fclose(scene, f);
    vorn_fclose(scene, nullptr);
}

}  // namespace
