// The AxF layer and the plug-in's AxF reader: a material description opened, its representation
// chosen and decoded into records, its alpha texture, metadata and CPU decoder.

#include "axf_reader.h"
#include "fuzz_support.h"
#include "vorn/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = fuzz::put(data, size, "input.axf");
    const std::string name = QFile::encodeName(path).toStdString();
    vorn::axfReader reader(name, nullptr);
    if (!reader.validFile()) return 0;
    reader.decode();
    (void)reader.status();
    (void)reader.materialName();
    (void)reader.getMetaData();
    if (const vornImage* alpha = reader.loadAlpha()) vorn_image_free(const_cast<vornImage*>(alpha));
    if (axf::decoding::CPUDecoder* decoder = reader.createCpuDecoder())
        axf::decoding::CPUDecoder::destroy(decoder);
    return 0;
}
