#pragma once
// A file written beside its target and renamed over it only when every write, the flush, the
// sync and the close succeeded; otherwise the partial file is removed and the target is left
// as it was.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace ifc_convert {

class AtomicFile {
public:
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open();
    // False once any write has failed.
    bool write(std::string_view bytes);
    bool commit();
    void cancel();

private:
    std::string path_;
    std::string temp_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace ifc_convert
