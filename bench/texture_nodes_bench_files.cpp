// Files the texture node benchmark reads, written once per run into a private folder: the volume
// of the volume texture (written by OpenVDB itself; its headers stay in this file).

#include "texture_nodes_bench_files.h"

#include <openvdb/openvdb.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace texture_bench {

namespace {

struct Folder {
    std::string path;
    Folder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "texture_nodes_bench_XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~Folder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

Folder& folder() {
    static Folder f;
    return f;
}

}  // namespace

std::string volumeFile() {
    static const std::string name = [] {
        openvdb::initialize();
        auto grid = openvdb::FloatGrid::create(0.0f);
        grid->setName("density");
        grid->setTransform(openvdb::math::Transform::createLinearTransform(0.1));
        auto acc = grid->getAccessor();
        for (int k = 0; k < 64; ++k)
            for (int j = 0; j < 64; ++j)
                for (int i = 0; i < 64; ++i)
                    acc.setValue(openvdb::Coord(i, j, k),
                                 0.5f + 0.5f * std::sin(0.2f * i + 0.3f * j + 0.1f * k));
        const std::string path = folder().path + "/density.vdb";
        openvdb::io::File file(path);
        file.write({grid});
        file.close();
        return path;
    }();
    return name;
}

}  // namespace texture_bench
