#pragma once
// The core's one way of writing an image file through OpenImageIO (output drivers and baked
// channels share it), so that it appears whole or not at all: the pixels go to a temporary name
// beside the target and are renamed onto it after a successful close. A failure logs a critical
// message with the file name and OpenImageIO's reason, removes the partial file and leaves an
// older file of the target name as it was.

#include <OpenImageIO/imageio.h>

#include <memory>
#include <string>

#include "vorn/types.h"

namespace vorn::out {

class VORN_API atomicImageFile {
public:
    atomicImageFile() = default;
    ~atomicImageFile();  // an uncommitted file is discarded
    atomicImageFile(const atomicImageFile&) = delete;
    atomicImageFile& operator=(const atomicImageFile&) = delete;

    // Chooses the writer by the target's name and opens the temporary file. False (with a
    // critical message) when no writer exists or the file cannot be opened.
    bool open(const std::string& target, const OIIO::ImageSpec& spec);
    // Several subimages in one file.
    bool open(const std::string& target, int count, const OIIO::ImageSpec* specs);
    bool append_subimage(const OIIO::ImageSpec& spec);

    bool is_open() const { return output_ != nullptr; }
    OIIO::ImageOutput* output() const { return output_.get(); }
    const std::string& target() const { return target_; }

    // Closes the output and renames the temporary file onto the target; false on failure.
    bool commit();
    // Closes and removes the temporary file.
    void discard();
    // Records a failed write: the file is discarded at commit.
    void fail(const char* what);

private:
    bool create(const std::string& target);
    std::unique_ptr<OIIO::ImageOutput> output_;
    std::string target_, temp_;
    bool failed_ = false;
};

// Writes a whole image (pixels of `format`, automatic strides) to `file_name`.
VORN_API bool vorn_save_image(const char* file_name, const OIIO::ImageSpec& spec, OIIO::TypeDesc format,
                              const void* pixels);

}  // namespace vorn::out
