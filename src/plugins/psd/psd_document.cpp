// The PSD document model and the big-endian stream primitives.

#include <cmath>
#include <codecvt>
#include <cstring>
#include <locale>
#include <set>

#include "psd.h"
#include "vorn/messages.h"

namespace Psd {

uint16_t readU16(std::istream& in) {
    unsigned char b[2] = {};
    in.read(reinterpret_cast<char*>(b), 2);
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

uint32_t readU32(std::istream& in) {
    unsigned char b[4] = {};
    in.read(reinterpret_cast<char*>(b), 4);
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
           static_cast<uint32_t>(b[2]) << 8 | b[3];
}

uint64_t readU64(std::istream& in) {
    const uint64_t high = readU32(in);
    return high << 32 | readU32(in);
}

uint64_t readLength(std::istream& in, bool wide) {
    return wide ? readU64(in) : readU32(in);
}

float readFixed(std::istream& in) {
    const uint16_t whole = readU16(in);
    const uint16_t fraction = readU16(in);
    return static_cast<float>(whole + fraction / 65536.0);
}

void writeU16(std::ostream& out, uint16_t value) {
    out.put(static_cast<char>(value >> 8));
    out.put(static_cast<char>(value & 0xFF));
}

void writeU32(std::ostream& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.put(static_cast<char>((value >> shift) & 0xFF));
}

void writeU64(std::ostream& out, uint64_t value) {
    writeU32(out, static_cast<uint32_t>(value >> 32));
    writeU32(out, static_cast<uint32_t>(value));
}

void writeLength(std::ostream& out, uint64_t value, bool wide) {
    if (wide)
        writeU64(out, value);
    else
        writeU32(out, static_cast<uint32_t>(value));
}

void writeFixed(std::ostream& out, float value) {
    double v = value < 0 ? 0.0 : (value > 65535 ? 65535.0 : static_cast<double>(value));
    const double whole = std::floor(v);
    double fraction = std::floor((v - whole) * 65536.0 + 0.5);
    if (fraction > 65535) fraction = 65535;
    writeU16(out, static_cast<uint16_t>(whole));
    writeU16(out, static_cast<uint16_t>(fraction));
}

bool hasWideLength(uint32_t k) {
    static const std::set<uint32_t> wide = {key("Lr16"), key("Lr32")};
    return wide.count(k) != 0;
}

// ---- blocks ----

void SectionDivider::read(std::istream& in, uint64_t length) {
    type = readU32(in);
    if (length >= 12) {
        in.ignore(4);
        blendKey = readU32(in);
    }
}

void SectionDivider::write(std::ostream& out) const {
    writeU32(out, type);
    writeU32(out, Psd::key("8BIM"));
    writeU32(out, blendKey);
}

uint64_t UnicodeLayerName::dataLength() const {
    const uint64_t n = name.size();
    return 4 + 2 * n + (n % 2 ? 2 : 0);
}

void UnicodeLayerName::read(std::istream& in, uint64_t length) {
    const uint32_t n = readU32(in);
    name.clear();
    for (uint32_t i = 0; i < n && 4 + 2ull * i < length && in; ++i)
        name.push_back(static_cast<char16_t>(readU16(in)));
}

void UnicodeLayerName::write(std::ostream& out) const {
    writeU32(out, static_cast<uint32_t>(name.size()));
    for (char16_t c : name) writeU16(out, static_cast<uint16_t>(c));
    if (name.size() % 2) writeU16(out, 0);
}

void writeInfoBlock(std::ostream& out, const LayerResource& resource) {
    writeU32(out, key("8BIM"));
    writeU32(out, resource.key());
    writeLength(out, resource.dataLength(), hasWideLength(resource.key()));
    resource.write(out);
}

void ResolutionInfo::read(std::istream& in, uint32_t) {
    hRes = readFixed(in);
    hResUnit = readU16(in);
    widthUnit = readU16(in);
    vRes = readFixed(in);
    vResUnit = readU16(in);
    heightUnit = readU16(in);
}

void ResolutionInfo::write(std::ostream& out) const {
    writeFixed(out, hRes);
    writeU16(out, hResUnit);
    writeU16(out, widthUnit);
    writeFixed(out, vRes);
    writeU16(out, vResUnit);
    writeU16(out, heightUnit);
}

void IccProfile::read(std::istream& in, uint32_t size) {
    bytes.assign(size, 0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    if (!in) bytes.clear();
}

void IccProfile::write(std::ostream& out) const {
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

float ResolutionInfo::horizontalResolution() const {
    if (hResUnit == 1) return hRes;
    if (hResUnit == 2) return hRes * 0.39370078f;
    return 72.0f;
}

void ResolutionInfo::setResolution(float value) {
    hRes = vRes = value;
    hResUnit = vResUnit = 1;
}

// ---- layers ----

template <int Bytes>
void LayerOfDepth<Bytes>::toPlanes(unsigned char*& out, uint64_t totalBytes, uint64_t planeBytes) const {
    const uint64_t pixelsCount = static_cast<uint64_t>(right - left) * static_cast<uint64_t>(bottom - top);
    out = new unsigned char[pixelsCount * Bytes * 4]();
    if (!pixels_ || totalBytes < pixelsCount * Bytes * 4) return;
    // Interleaved memory order: 8 and 16 bits blue, green, red, alpha; 32 bits alpha, red,
    // green, blue. Planes: alpha, red, green, blue, samples big-endian.
    static constexpr int kFrom8[4] = {3, 2, 1, 0};
    static constexpr int kFrom32[4] = {0, 1, 2, 3};
    const int* from = Bytes == 4 ? kFrom32 : kFrom8;
    for (int plane = 0; plane < 4; ++plane) {
        unsigned char* target = out + plane * planeBytes;
        for (uint64_t p = 0; p < pixelsCount; ++p) {
            const unsigned char* sample = pixels_ + (p * 4 + from[plane]) * Bytes;
            for (int b = 0; b < Bytes; ++b) target[p * Bytes + b] = sample[Bytes - 1 - b];
        }
    }
}

template class LayerOfDepth<1>;
template class LayerOfDepth<2>;
template class LayerOfDepth<4>;

// ---- the document ----

namespace {
void check_parameters(uint32_t width, uint32_t height, int depth) {
    if (width > kMaxSize || height > kMaxSize) throw PSDException("Invalid width/height supplied", 1);
    if (depth != 8 && depth != 16 && depth != 32) throw PSDException("Invalid depth supplied", 1);
}
}  // namespace

Document::Document(uint32_t width, uint32_t height, int depth, bool psb) {
    check_parameters(width, height, depth);
    width_ = width;
    height_ = height;
    depth_ = static_cast<int16_t>(depth);
    psb_ = psb;
    auto resolution = std::make_unique<ResolutionInfo>();
    resolution_ = resolution.get();
    imageResources_[resolution->id()] = std::move(resolution);
    auto icc = std::make_unique<IccProfile>();
    icc_ = icc.get();
    imageResources_[icc->id()] = std::move(icc);
}

Document::Document(uint32_t width, uint32_t height, int depth, const std::vector<LayerSpec>& specs, bool psb)
    : Document(width, height, depth, psb) {
    for (const LayerSpec& spec : specs) {
        if (spec.kind == 3) {
            addGroupDivider(spec.name, spec.blendKey);
        } else if (spec.kind == 2) {
            addGroupHeader(spec.name, spec.blendKey);
        } else {
            const auto w = static_cast<int32_t>(width_), h = static_cast<int32_t>(height_);
            if (depth_ == 8)
                addLayer8Bit(nullptr, w, h, 0, 0, spec.name, 255, true);
            else if (depth_ == 16)
                addLayer16Bit(nullptr, w, h, 0, 0, spec.name, 255, true);
            else
                addLayer32Bit(nullptr, w, h, 0, 0, spec.name, 255, true);
        }
    }
}

Document::~Document() {
    close();
}

bool Document::addLayer(std::shared_ptr<Layer> layer, void* pixels, int32_t width, int32_t height,
                        int32_t left, int32_t top, const std::string& name, uint8_t opacity) {
    const int64_t w = width_, h = height_;
    if (left < 0 || top < 0 || width < 0 || height < 0 || left > w || top > h ||
        static_cast<int64_t>(left) + width > w || static_cast<int64_t>(top) + height > h)
        return false;
    layer->left = left;
    layer->top = top;
    layer->right = left + width;
    layer->bottom = top + height;
    layer->name = name;
    layer->opacity = opacity;
    layer->setPixels(pixels);
    layers_.push_back(std::move(layer));
    return true;
}

bool Document::addLayer8Bit(void* pixels, int32_t width, int32_t height, int32_t left, int32_t top,
                            const std::string& name, uint8_t opacity, bool ownsPixels) {
    return addLayer(std::make_shared<Layer8Bit>(ownsPixels), pixels, width, height, left, top, name, opacity);
}

bool Document::addLayer16Bit(void* pixels, int32_t width, int32_t height, int32_t left, int32_t top,
                             const std::string& name, uint8_t opacity, bool ownsPixels) {
    return addLayer(std::make_shared<Layer16Bit>(ownsPixels), pixels, width, height, left, top, name,
                    opacity);
}

bool Document::addLayer32Bit(void* pixels, int32_t width, int32_t height, int32_t left, int32_t top,
                             const std::string& name, uint8_t opacity, bool ownsPixels) {
    return addLayer(std::make_shared<Layer32Bit>(ownsPixels), pixels, width, height, left, top, name,
                    opacity);
}

void Document::addGroup(const std::string& name, uint32_t blendKey, uint32_t type) {
    std::shared_ptr<Layer> layer;
    if (depth_ == 8)
        layer = std::make_shared<Layer8Bit>(true);
    else if (depth_ == 16)
        layer = std::make_shared<Layer16Bit>(true);
    else
        layer = std::make_shared<Layer32Bit>(true);
    layer->name = name;
    layer->divider.type = type;
    layer->divider.blendKey = blendKey;
    layers_.push_back(std::move(layer));
}

const Layer* Document::picture() const {
    if (pictureLayer_ < 0 || static_cast<size_t>(pictureLayer_) >= layers_.size()) return nullptr;
    const Layer* layer = layers_[static_cast<size_t>(pictureLayer_)].get();
    return layer->divider.type == 0 ? layer : nullptr;
}

void Document::addGroupHeader(const std::string& name, uint32_t blendKey) {
    addGroup(name, blendKey, 2);
}
void Document::addGroupDivider(const std::string& name, uint32_t blendKey) {
    addGroup(name, blendKey, 3);
}

std::unique_ptr<Document> createDocument(uint32_t width, uint32_t height, int depth, bool psb) {
    return createDocument(width, height, depth, {}, psb);
}

std::unique_ptr<Document> createDocument(uint32_t width, uint32_t height, int depth,
                                         const std::vector<LayerSpec>& specs, bool psb) {
    if (width > kMaxSize || height > kMaxSize) {
        vorn_critical("PSD: Invalid width/height supplied\n");
        return nullptr;
    }
    if (depth != 8 && depth != 16 && depth != 32) {
        vorn_critical("PSD: depth supplied\n");
        return nullptr;
    }
    return std::make_unique<Document>(width, height, depth, specs, psb);
}

}  // namespace Psd
