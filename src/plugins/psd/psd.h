#pragma once
// The PSD document library: a layered image in memory between the renderer and a PSD or PSB
// file (PSB being the large-document form), its channel codecs, and the reading and writing of
// the files. All integers of the format are big-endian.

#include <cstdint>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vorn/atomic_file.h"

namespace Psd {

// The library's error: a constant text and a code (1: invalid document parameters or header
// values of version and depth; 0: unsupported or damaged content).
class PSDException : public std::exception {
public:
    PSDException(const char* message, int code) : message_(message), code_(code) {}
    const char* what() const noexcept override { return message_; }
    int code() const noexcept { return code_; }

private:
    const char* message_;
    int code_;
};

constexpr uint32_t key(const char (&k)[5]) {
    return static_cast<uint32_t>(static_cast<unsigned char>(k[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(k[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(k[2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(k[3]));
}

constexpr uint32_t kMaxSize = 300000;

// ---- big-endian stream primitives ----
uint16_t readU16(std::istream& in);
uint32_t readU32(std::istream& in);
uint64_t readU64(std::istream& in);
uint64_t readLength(std::istream& in, bool wide);
float readFixed(std::istream& in);
void writeU16(std::ostream& out, uint16_t value);
void writeU32(std::ostream& out, uint32_t value);
void writeU64(std::ostream& out, uint64_t value);
void writeLength(std::ostream& out, uint64_t value, bool wide);
void writeFixed(std::ostream& out, float value);
bool hasWideLength(uint32_t key);

// ---- layer information blocks ----
class LayerResource {
public:
    virtual ~LayerResource() = default;
    virtual uint32_t key() const = 0;
    virtual uint64_t dataLength() const = 0;
    virtual void read(std::istream& in, uint64_t length) = 0;
    virtual void write(std::ostream& out) const = 0;
};

class SectionDivider : public LayerResource {
public:
    uint32_t key() const override { return Psd::key("lsct"); }
    uint64_t dataLength() const override { return 12; }
    void read(std::istream& in, uint64_t length) override;
    void write(std::ostream& out) const override;

    uint32_t type = 0;
    uint32_t blendKey = Psd::key("norm");
};

class UnicodeLayerName : public LayerResource {
public:
    explicit UnicodeLayerName(std::u16string n = {}) : name(std::move(n)) {}
    uint32_t key() const override { return Psd::key("luni"); }
    uint64_t dataLength() const override;
    void read(std::istream& in, uint64_t length) override;
    void write(std::ostream& out) const override;

    std::u16string name;
};

// Writes "8BIM", the key, the data length (8 bytes for the wide keys) and the data.
void writeInfoBlock(std::ostream& out, const LayerResource& resource);

// ---- image resources ----
class ImageResource {
public:
    virtual ~ImageResource() = default;
    virtual int16_t id() const = 0;
    virtual uint32_t dataSize() const = 0;
    // Reads the resource's data of `size` bytes (bounded by its section).
    virtual void read(std::istream& in, uint32_t size) = 0;
    virtual void write(std::ostream& out) const = 0;
};

class ResolutionInfo : public ImageResource {
public:
    int16_t id() const override { return 1005; }
    uint32_t dataSize() const override { return 16; }
    void read(std::istream& in, uint32_t size) override;
    void write(std::ostream& out) const override;
    // Pixels per inch of the horizontal resolution whatever unit it is shown in.
    float horizontalResolution() const;
    void setResolution(float value);

    float hRes = 72.0f;
    uint16_t hResUnit = 1;
    uint16_t widthUnit = 2;
    float vRes = 72.0f;
    uint16_t vResUnit = 1;
    uint16_t heightUnit = 2;
};

// The ICC profile of the document's colours (resource 1039), as its bytes: how readers turn the
// samples into colours. Without it they take them as sRGB. Written only when it holds bytes.
class IccProfile : public ImageResource {
public:
    int16_t id() const override { return 1039; }
    uint32_t dataSize() const override { return static_cast<uint32_t>(bytes.size()); }
    void read(std::istream& in, uint32_t size) override;
    void write(std::ostream& out) const override;

    std::vector<uint8_t> bytes;
};

// ---- layers ----
class Layer {
public:
    explicit Layer(bool owns) : ownsPixels(owns) {}
    virtual ~Layer() = default;
    virtual void* pixels() const = 0;
    virtual void setPixels(void* buffer) = 0;
    virtual uint64_t channelDataLength() const {
        return static_cast<uint64_t>(right - left) * static_cast<uint64_t>(bottom - top) * bytesPerSample() +
               2;
    }
    virtual int bytesPerSample() const = 0;
    // The four planes alpha, red, green, blue (file order), big-endian samples; the caller frees
    // them with delete[].
    virtual void toPlanes(unsigned char*& out, uint64_t totalBytes, uint64_t planeBytes) const = 0;

    std::string name;  // UTF-8
    int32_t top = 0, bottom = 0, left = 0, right = 0;
    uint8_t opacity = 255;
    bool ownsPixels;
    SectionDivider divider;
};

template <int Bytes>
class LayerOfDepth : public Layer {
public:
    explicit LayerOfDepth(bool owns) : Layer(owns) {}
    ~LayerOfDepth() override {
        if (ownsPixels) delete[] pixels_;
    }
    void* pixels() const override { return pixels_; }
    void setPixels(void* buffer) override { pixels_ = static_cast<unsigned char*>(buffer); }
    int bytesPerSample() const override { return Bytes; }
    void toPlanes(unsigned char*& out, uint64_t totalBytes, uint64_t planeBytes) const override;

private:
    unsigned char* pixels_ = nullptr;
};
using Layer8Bit = LayerOfDepth<1>;
using Layer16Bit = LayerOfDepth<2>;
using Layer32Bit = LayerOfDepth<4>;

struct LayerSpec {
    std::string name;
    int kind = 0;  // 2 group header, 3 group divider, other: ordinary layer
    uint32_t blendKey = key("norm");
};

enum LoadMode { LoadAll = 0, LoadLayerRecords = 1, LoadSingleLayer = 2, LoadComposite = 3 };
enum Compression { Raw = 0, Rle = 1, ZipWithoutPrediction = 2, ZipWithPrediction = 3 };

// ---- the document ----
class Document {
public:
    Document(uint32_t width, uint32_t height, int depth, bool psb);
    Document(uint32_t width, uint32_t height, int depth, const std::vector<LayerSpec>& specs, bool psb);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    bool addLayer8Bit(void* pixels, int32_t width, int32_t height, int32_t left, int32_t top,
                      const std::string& name, uint8_t opacity, bool ownsPixels);
    bool addLayer16Bit(void* pixels, int32_t width, int32_t height, int32_t left, int32_t top,
                       const std::string& name, uint8_t opacity, bool ownsPixels);
    bool addLayer32Bit(void* pixels, int32_t width, int32_t height, int32_t left, int32_t top,
                       const std::string& name, uint8_t opacity, bool ownsPixels);
    void addGroupHeader(const std::string& name, uint32_t blendKey);
    void addGroupDivider(const std::string& name, uint32_t blendKey);

    // The layer whose picture the merged image shows (an index into layers(); -1, the default:
    // none). The merged image has no alpha channel, so the picture is composited over white where
    // it is transparent, as readers of the merged image alone (viewers, texture loaders) expect.
    // A picture layer written without pixels in a streamed file gets a raw merged image that its
    // block writes fill as they come (white where none came). Without a picture the merged
    // image is an opaque white placeholder. Set before save or beginSave.
    void setPictureLayer(int index) { pictureLayer_ = index; }
    int pictureLayer() const { return pictureLayer_; }

    // Reads a file; null when it is no PSD file or cannot be read; throws PSDException for
    // what the reader does not support or a file whose sizes do not hold (a merged image to be
    // read that the file does not hold whole among them).
    static std::unique_ptr<Document> load(const std::string& path, LoadMode mode, int layerIndex = 0);
    // Writes the whole file into a checked temporary beside it (vorn/atomic_file.h) and renames
    // it when all of it is on the disk. False, after a critical message naming the file and the
    // reason, when it could not be written (an older file of that name stays as it was) or the
    // compression is none of 0 to 3.
    bool save(const std::string& path, int compression);
    // Writes the file structure with the pixels of layers without pixels left as gaps, which
    // the block writers fill; the file gets its name when the document is closed.
    bool beginSave(const std::string& path, int compression);
    void writeBlock8Bit(const unsigned char* pixels, int blockWidth, int rows, int x, int y, int layerIndex);
    void writeBlock16Bit(const uint16_t* pixels, int blockWidth, int rows, int x, int y, int layerIndex);
    void writeBlock32Bit(const float* pixels, int blockWidth, int rows, int x, int y, int layerIndex);
    // How much a streamed file's gathered rows may hold: bytes of one band (wider bands are cut
    // into segments of columns) and of all open bands together; 16 and 64 MiB unless set.
    void setBandLimits(uint64_t bandBytes, uint64_t budget) {
        bandBytes_ = bandBytes;
        bandBudget_ = budget;
    }
    // Releases the layers, finishes a streamed file (false when it could not be completed) and
    // frees the merged pixels.
    bool close();

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    int depth() const { return depth_; }
    bool psb() const { return psb_; }
    int16_t channels() const { return channels_; }
    const std::vector<std::shared_ptr<Layer>>& layers() const { return layers_; }
    const unsigned char* compositePixels() const { return composite_.empty() ? nullptr : composite_.data(); }
    ResolutionInfo& resolution() { return *resolution_; }
    // The profile the file carries: what the writer embeds, what the reader found (empty: none).
    IccProfile& iccProfile() { return *icc_; }
    const std::vector<uint64_t>& layerDataOffsets() const { return offsets_; }

private:
    friend class Reader;
    friend class Writer;
    bool addLayer(std::shared_ptr<Layer> layer, void* pixels, int32_t width, int32_t height, int32_t left,
                  int32_t top, const std::string& name, uint8_t opacity);
    void addGroup(const std::string& name, uint32_t blendKey, uint32_t type);
    // The ordinary layer that pictureLayer() names, or null.
    const Layer* picture() const;
    template <int Bytes, typename Sample>
    void writeBlock(const Sample* pixels, int blockWidth, int rows, int x, int y, int layerIndex);

    // The rows of a streamed layer (and of the merged image, for the picture) that one row of
    // blocks fills, gathered until every column of them has arrived and then written in one call
    // per plane. A band wider than a bounded size is cut into segments of columns; the open bands
    // together stay within a budget, beyond which the least recently filled one is written as far
    // as it got. A later block over its pixels then opens it again, so the last block wins.
    struct Band {
        int layer = 0;
        uint32_t y = 0, rows = 0, left = 0, columns = 0;
        int planes = 0;  // the layer's four, then the merged image's three
        // Plane by plane, row by row, big-endian; only filled columns are set.
        std::unique_ptr<unsigned char[]> samples;
        size_t bytes = 0;
        // Every block so far opaque at full opacity: the merged image's planes are the layer's
        // colour planes and are not filled.
        bool opaque = true;
        std::vector<uint8_t> covered;  // per column: a block has filled it
        uint32_t coveredColumns = 0;
        uint64_t used = 0;  // when a block last filled it
    };
    // The open band of these rows and columns, or a new one after older bands went to the file
    // to make room (SIZE_MAX when the file failed).
    size_t bandFor(int layer, uint32_t y, uint32_t rows, uint32_t left, uint32_t columns, int planes);
    // Writes the band's filled columns (false when the file failed) and forgets it.
    bool flushBand(size_t index);
    bool flushBands();
    // Writes white where no block reached the streamed merged image.
    bool fillMergedGaps();

    int16_t channels_ = 3;
    int16_t depth_ = 8;
    uint32_t width_ = 0, height_ = 0;
    int16_t colorMode_ = 3;
    std::vector<std::shared_ptr<Layer>> layers_;
    bool psb_ = false;
    std::vector<uint64_t> offsets_;
    std::vector<bool> streamedPlanes_;  // per offset: a layer of the document's size
    int pictureLayer_ = -1;
    // In a streamed file whose picture is written block by block: the picture's place among the
    // layers written without pixels, and where the merged image's samples begin (0: not so).
    int pictureBlocks_ = -1;
    uint64_t mergedSamples_ = 0;
    std::vector<Band> bands_;  // in the order they were opened
    // Per row of a streamed merged image: the column ranges written, sorted and apart.
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> mergedFilled_;
    uint64_t bandClock_ = 0;
    uint64_t bandBytes_ = uint64_t{16} << 20, bandBudget_ = uint64_t{64} << 20;
    std::unique_ptr<vorn::out::atomicFile> output_;  // the streamed file
    std::vector<unsigned char> composite_;
    ResolutionInfo* resolution_ = nullptr;
    IccProfile* icc_ = nullptr;
    std::map<int16_t, std::unique_ptr<ImageResource>> imageResources_;
};

// Checks of the constructors, reported through the renderer core's critical messages; null
// instead of an exception.
std::unique_ptr<Document> createDocument(uint32_t width, uint32_t height, int depth, bool psb);
std::unique_ptr<Document> createDocument(uint32_t width, uint32_t height, int depth,
                                         const std::vector<LayerSpec>& specs, bool psb);

// ---- channel codecs ----
void encodePackBitsRow(const unsigned char* source, size_t length, unsigned char* destination,
                       size_t& byteCount);
// Decodes PackBits from the stream into at most `capacity` bytes of destination (null: skip);
// reads until `rowCount` input bytes are consumed. Returns the decoded count.
uint64_t decodePackBitsRow(std::istream& in, uint64_t rowCount, unsigned char* destination,
                           uint64_t capacity);
bool readLayerChannel(std::istream& in, unsigned char* plane, uint32_t width, uint32_t height,
                      uint64_t channelLength, int compression, int bytesPerSample, bool psb);
bool readCompositeChannels(std::istream& in, std::vector<std::vector<unsigned char>>& planes, uint32_t width,
                           uint32_t height, int channels, int depth, int compression, bool psb);
// Writes the four channels of a layer (planes null: raw gaps); stores each channel's length.
bool writeLayerChannels(std::ostream& out, const unsigned char* planes, uint32_t width, uint32_t height,
                        int bytesPerSample, int channelCount, uint64_t* lengths, int compression, bool psb);
// The merged image of a document without a picture: an opaque white placeholder, RLE.
bool writeComposite(std::ostream& out, uint32_t width, uint32_t height, int channels, int compression,
                    int depth, bool psb);
// The merged image of a picture layer with pixels: its red, green and blue over white (white
// outside the layer), RLE, or raw when an encoded row could outgrow the 16-bit row lengths that
// readers take. The row lengths are written after the rows, so one row is held at a time.
bool writeMergedImage(std::ostream& out, const Layer& picture, uint32_t width, uint32_t height, bool psb);
// One row of one colour channel of the merged image: `count` pixels of four samples, the colour
// at `colour` and the alpha at `alpha` within each, over white at the layer's opacity; big-endian
// samples of the pixels' width into `out`.
void mergedRow(const uint8_t* pixels, size_t count, int colour, int alpha, uint8_t opacity,
               unsigned char* out);
void mergedRow(const uint16_t* pixels, size_t count, int colour, int alpha, uint8_t opacity,
               unsigned char* out);
void mergedRow(const float* pixels, size_t count, int colour, int alpha, uint8_t opacity, unsigned char* out);
void interleavePlanes(int depth, unsigned char* out, const unsigned char* alpha, const unsigned char* red,
                      const unsigned char* green, const unsigned char* blue, uint32_t width, uint32_t height);

}  // namespace Psd
