#pragma once
// AxF descriptions for tests: a fixture of tests/data/axf or a text written into a private
// temporary folder, opened through the AxF layer and closed again with the helper.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "axf_sdk/axf_decoding.h"
#include "solmere_test_paths.h"

namespace axf_test {

// The wide form of a path (the test folders are ASCII).
inline std::wstring wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

inline std::string fixture(const std::string& name) {
    return std::string(SOLMERE_TEST_DATA_DIR) + "/axf/" + name;
}

// A private temporary folder, removed with its files.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "axf_test_XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string write(const std::string& name, const std::string& text) const {
        const std::string file = path_ + "/" + name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// An open description: file, material and (when asked) the decoder of its first representation.
struct Open {
    axf::decoding::AxFFileHandle file = nullptr;
    axf::decoding::AxFMaterialHandle material = nullptr;

    explicit Open(const std::string& path) {
        file = axf::decoding::axfOpenFileW(wide(path).c_str(), true, true);
        material = axf::decoding::axfGetDefaultMaterial(file);
    }
    ~Open() {
        if (file) axf::decoding::axfCloseFile(file);
    }
    Open(const Open&) = delete;
    Open& operator=(const Open&) = delete;

    // The representation the reader would choose (its two lists of supported profiles).
    axf::decoding::AxFRepresentationHandle best(int* version = nullptr) const {
        using axf::decoding::VersionedCompatibilityProfile;
        static const VersionedCompatibilityProfile first[] = {
            {"AxFSvbrdfWard", 3}, {"AxFSvbrdfGGX", 2}, {"AxFCarPaint2", 1}, {"AxFVolumetric", 1}};
        static const VersionedCompatibilityProfile second[] = {{"AxFSvbsdfGGX", 1},
                                                               {"AxFSvbsdfGGXDirac", 1},
                                                               {"AxFSvbsdfGGXDiracNoRefract", 1},
                                                               {"CCRefract", 1},
                                                               {"CCNoRefract", 1}};
        int v = 0;
        auto rep = axf::decoding::axfGetBestCompatibleRepresentation(material, first, 4, second, 5, v);
        if (version) *version = v;
        return rep;
    }
    // The decoder of the chosen representation, or with a profile name of the first one of that
    // profile (for profiles the reader's lists leave out).
    axf::decoding::TextureDecoder* decoder(const char* profile = nullptr) const {
        int version = 0;
        auto rep = best(&version);
        if (profile) {
            const axf::decoding::VersionedCompatibilityProfile only[] = {{profile, 1 << 30}};
            rep = axf::decoding::axfGetBestCompatibleRepresentation(material, only, 1, nullptr, 0, version);
        }
        return axf::decoding::TextureDecoder::create(rep, "sRGB,E", 1, version, nullptr, nullptr);
    }
};

// A description of one representation with the given decoder members (a JSON object's inside).
inline std::string description(const std::string& decoderMembers, const std::string& metadata = "[]",
                               const std::string& name = "Test material") {
    return R"({"format": "solmere-axf-description", "version": 1, "material": {"name": ")" + name +
           R"(", "representations": [{)" + decoderMembers + R"(}], "metadata": )" + metadata + "}}";
}

}  // namespace axf_test
