// The PSD/PSB reader: every way the library loads a file, then the image loader's merged image.

#include <exception>
#include <memory>

#include "fuzz_support.h"
#include "psd.h"
#include "psd_loader.h"
#include "vorn/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = QFile::encodeName(fuzz::put(data, size, "input.psd")).toStdString();
    for (const Psd::LoadMode mode :
         {Psd::LoadAll, Psd::LoadLayerRecords, Psd::LoadSingleLayer, Psd::LoadComposite}) {
        try {
            const std::unique_ptr<Psd::Document> document = Psd::Document::load(path, mode, 0);
        } catch (const std::exception&) {
            // A damaged file: the library's answer.
        }
    }
    vorn::img::PsdLoader loader;
    vorn_image_free(loader.load(nullptr, path.c_str()));
    return 0;
}
