// The material of an AxF file and the process-wide cache of materials, keyed by resolved path
// and holding weak references only.

#include "axf_cache.h"

#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "axf_reader.h"
#include "axf_text.h"
#include "cache_paths.h"
#include "vorn/image.h"
#include "vorn/memory.h"
#include "vorn/messages.h"

namespace vorn {

// Used by axfLoad so that the shared material and its reference counts are allocated through
// CoreAllocator.
template <typename T>
using VornAllocator = CoreAllocator<T>;

// Copies the file name, because the destructor frees it with vorn_free. The scene pointer is kept
// as given and is not released by this class.
axfData::axfData(const vornScene* s, const char* fileName) : name(vorn_string_dup(fileName)), scene(s) {}

// The order matters: the name is printed before it is freed, and free_images runs on the SVBRDF
// and coating records while they still exist, since reset() takes away the object it is called on.
axfData::~axfData() {
    vorn_vnote("Releasing '%s'\n", name ? name : "");
    if (svbrdf) svbrdf->free_images(nullptr);
    if (coating) coating->free_images(nullptr);
    if (alpha) {
        // Two steps are needed because vorn_free only gives the memory back and runs no
        // destructor.
        alpha->~vornImage();
        vorn_free(alpha);
    }
    metadata.clear();
    coating.reset();
    volumetric.reset();
    carPaint.reset();
    svbrdf.reset();
    vorn_free(materialName);
    vorn_free(name);
}

// Goes by kind alone and does not look at the record pointers, so kind and the matching record
// must be assigned together, as axfLoad does.
std::string axfData::getShaderType() const {
    switch (kind) {
        case 0:
            return "bsdf_axf_svbrdf";
        case 1:
            return "bsdf_axf_carpaint";
        case 2:
            return "bsdf_axf_volumetric";
        default:
            return {};
    }
}

void axfWriteColor(std::ostream& out, const vornColor& color) {
    const std::ios::fmtflags flags = out.flags();
    const std::streamsize precision = out.precision(), width = out.width();
    // Replacing all flags drops any fixed, scientific or hex setting of the caller, so the
    // components print in the default notation.
    out.flags(std::ios::showpoint);
    out.precision(std::max<std::streamsize>(precision, 5));
    // A stream width applies to the next inserted item only, here the text "RGB(". At the default
    // precision of 6 it is padded to 10 characters, and the numbers after it are not padded.
    out.width(out.precision() + 4);
    out << "RGB(" << color.r << ", " << color.g << ", " << color.b << ")";
    out.flags(flags);
    out.precision(precision);
    out.width(width);
}

namespace {

// The text is passed as an argument and not as the format, so a percent sign inside it is printed
// as it stands.
void infoSection(const std::ostringstream& text) {
    vorn_info("%s\n", text.str().c_str());
}

}  // namespace

void axfData::print() const {
    vorn_info("AxF %s\n", name ? name : "");
    vorn_info("  Material: %s\n", materialName ? materialName : "");
    switch (kind) {
        case 0:
            printSvbrdf();
            break;
        case 1:
            printCarPaint();
            break;
        case 2:
            printVolumetric();
            break;
        default:
            break;
    }
    if (coating)
        printCoating();
    else
        vorn_info("  No coating\n");
}

void axfData::printSvbrdf() const {
    std::ostringstream s;
    s << "  Type: SVBRDF\n";
    infoSection(s);
}

void axfData::printCarPaint() const {
    std::ostringstream s;
    s << "  Type: Carpaint\n";
    // Both this block and the flakes line test the pointer, so a missing record still prints its
    // type and "flakes: no".
    if (carPaint) {
        s << "    kd = " << carPaint->diffuse << "\n";
        for (const auto& lobe : carPaint->lobes)
            s << "    Lobe: weight = " << lobe.weight << " width = " << lobe.spread << " F0 = " << lobe.f0
              << "\n";
    }
    s << "    flakes: " << (carPaint && carPaint->flakes ? "yes" : "no") << "\n";
    infoSection(s);
}

void axfData::printVolumetric() const {
    std::ostringstream s;
    s << "  Type: Volumetric\n";
    if (volumetric) {
        s << "    SigmaA ";
        axfWriteColor(s, volumetric->sigmaA);
        s << "\n    SigmaS ";
        axfWriteColor(s, volumetric->sigmaS);
        s << "\n    g: " << volumetric->g << "\n    IOR: " << volumetric->ior << "\n";
    }
    infoSection(s);
}

void axfData::printCoating() const {
    std::ostringstream s;
    s << "Coating: "
      << "    ior = " << coating->ior << "\n    transmission ";
    switch (coating->transmission) {
        case axfTransmissionModel::NonRefractiveDirac:
            s << "delta transmit";
            break;
        case axfTransmissionModel::RefractiveDirac:
            s << "delta refract";
            break;
        case axfTransmissionModel::GGX:
            s << "glossy";
            break;
        default:
            s << "unknown";
            break;
    }
    s << "\n    ir " << coating->internalReflection << "\n    roughness " << coating->specularRoughness
      << "\n    color ";
    axfWriteColor(s, coating->transmissionColor);
    s << "\n";
    infoSection(s);
}

namespace {

// An entry does not keep its material alive. Once the last holder lets go, the entry stays in the
// map as expired until axfLoad meets the same path again or axfFlush clears the map. The lock
// guards the map in both functions.
struct axfCache {
    std::map<std::string, std::weak_ptr<const axfData>> entries;
    std::mutex lock;

    axfCache() { vorn_vnote("Creating AxF cache\n"); }
    static axfCache& instance() {
        // A function-local static is built on the first call, and the language makes that safe
        // when several threads arrive together.
        static axfCache cache;
        return cache;
    }
};

}  // namespace

std::shared_ptr<const axfData> axfLoad(const vornScene& scene, const char* name) {
    if (!name) return nullptr;
    axfCache& cache = axfCache::instance();
    // Held during decoding as well, so two threads asking for the same file do not decode it at
    // the same time. The price is that loads of different files also wait for each other.
    std::lock_guard<std::mutex> guard(cache.lock);
    const std::string path = cacheResolvePath(scene, name);
    if (path.empty()) return nullptr;
    if (const auto it = cache.entries.find(path); it != cache.entries.end()) {
        // lock() tests the entry and becomes a holder in one step, so the material cannot be
        // destroyed between the test and the return.
        if (auto live = it->second.lock()) {
            vorn_info("Return cached axf file '%s'\n", path.c_str());
            return live;
        }
        cache.entries.erase(it);
    }
    vorn_info("Loading axf file '%s'\n", path.c_str());
    try {
        axfReader reader(path, &scene);
        if (!reader.validFile()) return nullptr;
        reader.decode();
        if (reader.status() != axfReader::Ok) {
            vorn_critical("Unsupported AxF file %s\n", path.c_str());
            return nullptr;
        }
        auto data = std::allocate_shared<axfData>(VornAllocator<axfData>(), &scene, path.c_str());
        data->materialName = vorn_string_dup(reader.materialName().c_str());
        data->widthMM = reader.sampleWidthMM();
        data->heightMM = reader.sampleHeightMM();
        // The record that is present decides the kind. Whatever is neither SVBRDF nor car paint is
        // stored as volumetric, without testing that record; printVolumetric copes with a null
        // one.
        if (reader.getSvBrdf()) {
            data->kind = 0;
            data->svbrdf = reader.takeSvBrdf();
        } else if (reader.getCarPaint2()) {
            data->kind = 1;
            data->carPaint = reader.takeCarPaint2();
        } else {
            data->kind = 2;
            data->volumetric = reader.takeVolumetric();
        }
        data->coating = reader.takeClearCoat();
        data->alpha = const_cast<vornImage*>(reader.loadAlpha());
        data->metadata = reader.getMetaData();
        // Stored only once the material is complete, so a failed load leaves no entry and the next
        // call for that path tries the file again.
        cache.entries[path] = data;
        return data;
    } catch (const std::range_error&) {
        vorn_critical("Cannot open AxF file %s: the name is not valid UTF-8\n", path.c_str());
        return nullptr;
    }
}

// Clearing weak entries destroys no material, but a later axfLoad of the same path decodes the
// file again, so an old and a new copy can exist side by side.
void axfFlush() {
    axfCache& cache = axfCache::instance();
    std::lock_guard<std::mutex> guard(cache.lock);
    vorn_vnote("Flushing AxF cache\n");
    cache.entries.clear();
}

// Channels other than 0 and 1 are reported under plain "axf". Levels other than 1 (warning) and 2
// (critical) become information messages.
void axfLogToVorn(int level, int channel, const wchar_t* text) {
    const char* channelName = channel == 0 ? "axf.io" : channel == 1 ? "axf.decoders" : "axf";
    const std::string utf8 = axfWideToUtf8(text);
    if (level == 1)
        vorn_warning("[%s] %s\n", channelName, utf8.c_str());
    else if (level == 2)
        vorn_critical("[%s] %s\n", channelName, utf8.c_str());
    else
        vorn_info("[%s] %s\n", channelName, utf8.c_str());
}

void axfEnableVornLogging() {
    axf::decoding::axfEnableLogging(&axfLogToVorn, 0);
}

}  // namespace vorn
