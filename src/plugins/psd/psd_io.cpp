// Reading and writing PSD and PSB files.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <ostream>
#include <streambuf>
#include <type_traits>

#include "psd.h"
#include "vorn/messages.h"

namespace Psd {

namespace {

constexpr unsigned char kHdrBlock[112] = {
    0x68, 0x64, 0x72, 0x74, 0x00, 0x00, 0x00, 0x03, 0x3e, 0x6b, 0x85, 0x1f, 0x00, 0x00, 0x00, 0x02,
    0x00, 0x00, 0x00, 0x08, 0x00, 0x44, 0x00, 0x65, 0x00, 0x66, 0x00, 0x61, 0x00, 0x75, 0x00, 0x6c,
    0x00, 0x74, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff,
    0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x41, 0x80, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x3f, 0x80, 0x00, 0x00, 0x68, 0x64, 0x72, 0x61, 0x00, 0x00,
    0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x41, 0xa0, 0x00, 0x00, 0x41, 0xf0, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3f, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

uint64_t position(std::ostream& out) {
    return static_cast<uint64_t>(out.tellp());
}
void seek(std::ostream& out, uint64_t at) {
    out.seekp(static_cast<std::streamoff>(at));
}

std::u16string to_utf16(const std::string& utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        uint32_t code = c;
        size_t n = 1;
        if (c >= 0xF0 && i + 3 < utf8.size()) {
            code = (c & 0x07u) << 18 | (utf8[i + 1] & 0x3Fu) << 12 | (utf8[i + 2] & 0x3Fu) << 6 |
                   (utf8[i + 3] & 0x3Fu);
            n = 4;
        } else if (c >= 0xE0 && i + 2 < utf8.size()) {
            code = (c & 0x0Fu) << 12 | (utf8[i + 1] & 0x3Fu) << 6 | (utf8[i + 2] & 0x3Fu);
            n = 3;
        } else if (c >= 0xC0 && i + 1 < utf8.size()) {
            code = (c & 0x1Fu) << 6 | (utf8[i + 1] & 0x3Fu);
            n = 2;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += n;
    }
    return out;
}

// The writer's stream into the checked file: the seeks that patch lengths in place are
// positions of the file.
class checkedBuffer final : public std::streambuf {
public:
    explicit checkedBuffer(vorn::out::atomicFile& file) : file_(file) {
        setp(buffer_, buffer_ + sizeof buffer_);
    }

protected:
    int_type overflow(int_type c) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }
    pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode which) override {
        if (!(which & std::ios_base::out) || !drain()) return pos_type(off_type(-1));
        const int64_t base = from == std::ios_base::beg   ? 0
                             : from == std::ios_base::cur ? static_cast<int64_t>(at_)
                                                          : static_cast<int64_t>(file_.size());
        if (base + offset < 0) return pos_type(off_type(-1));
        at_ = static_cast<uint64_t>(base + offset);
        return pos_type(static_cast<off_type>(at_));
    }
    pos_type seekpos(pos_type to, std::ios_base::openmode which) override {
        return seekoff(off_type(to), std::ios_base::beg, which);
    }

private:
    bool drain() {
        const size_t n = static_cast<size_t>(pptr() - pbase());
        setp(buffer_, buffer_ + sizeof buffer_);
        if (n == 0) return !file_.failed();
        const bool ok = file_.write_at(at_, buffer_, n);
        at_ += n;
        return ok;
    }
    vorn::out::atomicFile& file_;
    uint64_t at_ = 0;
    char buffer_[1 << 16];
};

bool compression_known(const std::string& path, int compression) {
    if (compression >= Raw && compression <= ZipWithPrediction) return true;
    vorn_critical("Cannot write psd file \"%s\": compression %d is none of 0 to 3\n", path.c_str(),
                  compression);
    return false;
}

}  // namespace

// ---- writer ----

class Writer {
public:
    static void header(Document& d, std::ostream& out) {
        writeU32(out, key("8BPS"));
        writeU16(out, d.psb_ ? 2 : 1);
        for (int i = 0; i < 6; ++i) out.put(0);
        writeU16(out, 3);
        writeU32(out, d.height_);
        writeU32(out, d.width_);
        writeU16(out, static_cast<uint16_t>(d.depth_));
        writeU16(out, static_cast<uint16_t>(d.colorMode_));
    }

    static void colorModeData(Document& d, std::ostream& out) {
        if (d.depth_ == 32) {
            writeU32(out, sizeof kHdrBlock);
            out.write(reinterpret_cast<const char*>(kHdrBlock), sizeof kHdrBlock);
        } else {
            writeU32(out, 0);
        }
    }

    // The resolution record, then the resources that hold anything, by their IDs.
    static void imageResources(Document& d, std::ostream& out) {
        const uint64_t at = position(out);
        writeU32(out, 0);
        for (const auto& [id, resource] : d.imageResources_) {
            if (resource.get() != d.resolution_ && resource->dataSize() == 0) continue;
            writeU32(out, key("8BIM"));
            writeU16(out, static_cast<uint16_t>(id));
            writeU16(out, 0);
            writeU32(out, resource->dataSize());
            resource->write(out);
            if (resource->dataSize() % 2) out.put(0);
        }
        const uint64_t end = position(out);
        seek(out, at);
        writeU32(out, static_cast<uint32_t>(end - at - 4));
        seek(out, end);
    }

    // Returns the position of the record's channel information entries.
    static uint64_t layerRecord(const Layer& layer, int channelCount, bool psb, std::ostream& out) {
        writeU32(out, static_cast<uint32_t>(layer.top));
        writeU32(out, static_cast<uint32_t>(layer.left));
        writeU32(out, static_cast<uint32_t>(layer.bottom));
        writeU32(out, static_cast<uint32_t>(layer.right));
        writeU16(out, static_cast<uint16_t>(channelCount));
        const uint64_t entries = position(out);
        for (int i = 0; i < channelCount; ++i) {
            writeU16(out, static_cast<uint16_t>(i - 1));
            writeLength(out, layer.channelDataLength(), psb);
        }
        writeU32(out, key("8BIM"));
        writeU32(out, key("norm"));
        out.put(static_cast<char>(layer.opacity));
        out.put(0);
        out.put(static_cast<char>(layer.divider.type != 0 ? 30 : 12));
        out.put(0);
        const uint64_t extra = position(out);
        writeU32(out, 0);
        writeU32(out, 0);
        writeU32(out, 0);
        // Names longer than a length byte can say are cut at 255 bytes.
        const size_t n = layer.name.size() < 255 ? layer.name.size() : 255;
        out.put(static_cast<char>(n));
        out.write(layer.name.data(), static_cast<std::streamsize>(n));
        for (size_t used = 1 + n; used % 4; ++used) out.put(0);
        writeInfoBlock(out, UnicodeLayerName(to_utf16(layer.name.substr(0, n))));
        writeInfoBlock(out, layer.divider);
        const uint64_t end = position(out);
        seek(out, extra);
        writeU32(out, static_cast<uint32_t>(end - extra - 4));
        seek(out, end);
        return entries;
    }

    static bool layerList(Document& d, int compression, std::ostream& out) {
        std::vector<uint64_t> entries;
        for (const auto& layer : d.layers_) entries.push_back(layerRecord(*layer, 4, d.psb_, out));
        bool ok = true;
        for (size_t i = 0; i < d.layers_.size(); ++i) {
            const Layer& layer = *d.layers_[i];
            const auto w = static_cast<uint32_t>(layer.right - layer.left);
            const auto h = static_cast<uint32_t>(layer.bottom - layer.top);
            const int b = layer.bytesPerSample();
            uint64_t lengths[4] = {0, 0, 0, 0};
            if (layer.pixels()) {
                unsigned char* planes = nullptr;
                const uint64_t plane = static_cast<uint64_t>(w) * h * b;
                layer.toPlanes(planes, plane * 4, plane);
                ok = writeLayerChannels(out, planes, w, h, b, 4, lengths, compression, d.psb_) && ok;
                delete[] planes;
            } else {
                if (&layer == d.picture()) d.pictureBlocks_ = static_cast<int>(d.offsets_.size());
                d.offsets_.push_back(position(out));
                d.streamedPlanes_.push_back(w == d.width_ && h == d.height_);
                ok = writeLayerChannels(out, nullptr, w, h, b, 4, lengths, Raw, d.psb_) && ok;
            }
            const uint64_t end = position(out);
            for (int c = 0; c < 4; ++c) {
                seek(out, entries[i] + static_cast<uint64_t>(c) * (d.psb_ ? 10 : 6) + 2);
                writeLength(out, lengths[c], d.psb_);
            }
            seek(out, end);
        }
        return ok;
    }

    static bool layerBlock(Document& d, uint32_t blockKey, int compression, std::ostream& out) {
        if (d.layers_.empty()) return true;
        // "8BIM" in PSB files too, with the 8-byte length of these keys there: ImageMagick takes
        // the block under no other signature.
        writeU32(out, key("8BIM"));
        writeU32(out, blockKey);
        const uint64_t at = position(out);
        writeLength(out, 0, d.psb_);
        writeU16(out, static_cast<uint16_t>(d.layers_.size()));
        // The list ends where it left the stream: after the last layer's channels, which in a
        // streamed file may be a gap that no byte reached yet (the file's end lies before it).
        const bool ok = layerList(d, compression, out);
        const uint64_t end = position(out);
        seek(out, at);
        writeLength(out, end - at - (d.psb_ ? 8 : 4), d.psb_);
        seek(out, end);
        for (uint64_t distance = end - at; distance % 4; ++distance) out.put(0);
        return ok;
    }

    static bool layerAndMaskInfo(Document& d, int compression, std::ostream& out) {
        const bool wide = d.psb_;
        const uint64_t at = position(out);
        writeLength(out, 0, wide);
        writeLength(out, 0, wide);
        const uint64_t info = position(out);
        bool ok = true;
        if (d.depth_ == 8) {
            writeU16(out, static_cast<uint16_t>(d.layers_.size()));
            ok = layerList(d, compression, out);
        }
        uint64_t written = position(out) - info;
        if (written % 2) {
            out.put(0);
            ++written;
        }
        writeU32(out, 0);
        const uint64_t global = position(out);
        if (d.depth_ == 32) ok = layerBlock(d, key("Lr32"), compression, out) && ok;
        if (d.depth_ == 16) ok = layerBlock(d, key("Lr16"), compression, out) && ok;
        const uint64_t end = position(out);
        seek(out, at);
        writeLength(out, (wide ? 8 : 4) + written + 4 + (end - global), wide);
        writeLength(out, written, wide);
        seek(out, end);
        return ok;
    }

    // The merged image shows the picture layer: from its pixels, or, in a streamed file whose
    // picture comes block by block, white until the blocks arrive.
    static bool mergedImage(Document& d, bool streamed, std::ostream& out) {
        const Layer* picture = d.picture();
        if (picture && picture->pixels()) return writeMergedImage(out, *picture, d.width_, d.height_, d.psb_);
        if (picture && streamed && d.pictureBlocks_ >= 0) {
            // Three raw planes left as a gap: the bands fill it, close() makes the rest white.
            writeU16(out, Raw);
            d.mergedSamples_ = position(out);
            d.mergedFilled_.assign(d.height_, {});
            seek(out, d.mergedSamples_ + 3 * static_cast<uint64_t>(d.width_) * d.height_ * (d.depth_ / 8));
            return static_cast<bool>(out);
        }
        d.pictureBlocks_ = -1;
        return writeComposite(out, d.width_, d.height_, d.channels_ > 0 ? d.channels_ : 3, Rle, d.depth_,
                              d.psb_);
    }

    static bool whole(Document& d, int compression, bool streamed, std::ostream& out) {
        d.offsets_.clear();
        d.streamedPlanes_.clear();
        d.pictureBlocks_ = -1;
        d.mergedSamples_ = 0;
        d.mergedFilled_.clear();
        header(d, out);
        colorModeData(d, out);
        imageResources(d, out);
        bool ok = layerAndMaskInfo(d, compression, out);
        ok = mergedImage(d, streamed, out) && ok;
        out.flush();
        return ok && static_cast<bool>(out);
    }
};

namespace {

// The whole file through the writer; false (reported) when it did not reach the file.
bool write_document(Document& d, int compression, bool streamed, vorn::out::atomicFile& file) {
    checkedBuffer buffer(file);
    std::ostream out(&buffer);
    const bool ok = Writer::whole(d, compression, streamed, out);
    if (!ok) file.fail("encoding the channels", "a channel could not be encoded");
    return ok && !file.failed();
}

}  // namespace

bool Document::save(const std::string& path, int compression) {
    if (!compression_known(path, compression)) return false;
    vorn::out::atomicFile file;
    if (!file.create(path)) return false;
    const bool ok = write_document(*this, compression, false, file);
    return file.commit() && ok;
}

bool Document::beginSave(const std::string& path, int compression) {
    if (output_) close();
    if (!compression_known(path, compression)) return false;
    output_ = std::make_unique<vorn::out::atomicFile>();
    if (!output_->create(path) || !write_document(*this, compression, true, *output_)) {
        output_.reset();
        return false;
    }
    return true;
}

size_t Document::bandFor(int layer, uint32_t y, uint32_t rows, uint32_t left, uint32_t columns, int planes) {
    for (size_t i = 0; i < bands_.size(); ++i)
        if (bands_[i].layer == layer && bands_[i].y == y && bands_[i].rows == rows && bands_[i].left == left)
            return i;
    const uint64_t bytes = static_cast<uint64_t>(rows) * columns * planes * (depth_ / 8);
    uint64_t open = 0;
    for (const Band& b : bands_) open += b.bytes;
    while (!bands_.empty() && open + bytes > bandBudget_) {
        size_t oldest = 0;
        for (size_t i = 1; i < bands_.size(); ++i)
            if (bands_[i].used < bands_[oldest].used) oldest = i;
        open -= bands_[oldest].bytes;
        if (!flushBand(oldest)) return SIZE_MAX;
    }
    Band band;
    band.layer = layer;
    band.y = y;
    band.rows = rows;
    band.left = left;
    band.columns = columns;
    band.planes = planes;
    band.bytes = static_cast<size_t>(bytes);
    band.samples.reset(new unsigned char[band.bytes]);
    band.covered.assign(columns, 0);
    bands_.push_back(std::move(band));
    return bands_.size() - 1;
}

bool Document::flushBand(size_t index) {
    const Band band = std::move(bands_[index]);
    bands_.erase(bands_.begin() + static_cast<std::ptrdiff_t>(index));
    if (!output_ || output_->failed()) return false;
    const uint64_t bytes = static_cast<uint64_t>(depth_ / 8);
    // The filled columns, the same in every row of the band.
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (uint32_t c = 0; c < band.columns;) {
        if (!band.covered[c]) {
            ++c;
            continue;
        }
        const uint32_t first = c;
        while (c < band.columns && band.covered[c]) ++c;
        runs.emplace_back(first, c);
    }
    const uint64_t layerPlane = static_cast<uint64_t>(width_) * height_ * bytes + 2;
    const uint64_t mergedPlane = static_cast<uint64_t>(width_) * height_ * bytes;
    const uint64_t origin = offsets_[static_cast<size_t>(band.layer)];
    const size_t planeBytes = static_cast<size_t>(band.rows) * band.columns * bytes;
    for (int p = 0; p < band.planes; ++p) {
        const uint64_t start =
            (p < 4 ? origin + p * layerPlane + 2 : mergedSamples_ + (p - 4) * mergedPlane) +
            (static_cast<uint64_t>(band.y) * width_ + band.left) * bytes;
        // The merged image of opaque blocks is their colour planes.
        const int plane = p >= 4 && band.opaque ? p - 3 : p;
        const unsigned char* source = band.samples.get() + static_cast<size_t>(plane) * planeBytes;
        // Runs that meet in the file and in the band (whole rows) go out in one write.
        uint64_t at = 0;
        const unsigned char* from = nullptr;
        size_t length = 0;
        for (uint32_t r = 0; r < band.rows; ++r)
            for (const auto& [first, last] : runs) {
                const uint64_t o = start + (static_cast<uint64_t>(r) * width_ + first) * bytes;
                const unsigned char* s = source + (static_cast<size_t>(r) * band.columns + first) * bytes;
                const size_t n = static_cast<size_t>((last - first) * bytes);
                if (length > 0 && at + length == o && from + length == s) {
                    length += n;
                    continue;
                }
                if (length > 0 && !output_->write_at(at, from, length)) return false;
                at = o;
                from = s;
                length = n;
            }
        if (length > 0 && !output_->write_at(at, from, length)) return false;
    }
    if (band.planes == 7)
        for (uint32_t r = 0; r < band.rows; ++r) {
            auto& filled = mergedFilled_[band.y + r];
            for (const auto& [first, last] : runs) filled.emplace_back(band.left + first, band.left + last);
            std::sort(filled.begin(), filled.end());
            size_t kept = 0;
            for (const auto& run : filled) {
                if (kept > 0 && run.first <= filled[kept - 1].second)
                    filled[kept - 1].second = std::max(filled[kept - 1].second, run.second);
                else
                    filled[kept++] = run;
            }
            filled.resize(kept);
        }
    return true;
}

bool Document::fillMergedGaps() {
    const uint64_t bytes = static_cast<uint64_t>(depth_ / 8);
    const uint64_t plane = static_cast<uint64_t>(width_) * height_ * bytes;
    // White: 0xFF samples, or the float 1.0 big-endian.
    std::vector<unsigned char> white(size_t{1} << 20, 0xFF);
    if (bytes == 4)
        for (size_t i = 0; i < white.size(); i += 4) {
            white[i] = 0x3F;
            white[i + 1] = 0x80;
            white[i + 2] = white[i + 3] = 0;
        }
    auto put = [&](uint64_t at, uint64_t length) {
        for (uint64_t n = 0; length > 0; at += n, length -= n) {
            n = std::min<uint64_t>(length, white.size());
            if (!output_->write_at(at, white.data(), static_cast<size_t>(n))) return false;
        }
        return true;
    };
    for (uint64_t c = 0; c < 3; ++c) {
        uint64_t at = 0, length = 0;
        for (uint32_t y = 0; y < height_; ++y) {
            uint32_t from = 0;
            auto gap = [&](uint32_t first, uint32_t last) {
                if (last <= first) return true;
                const uint64_t o =
                    mergedSamples_ + c * plane + (static_cast<uint64_t>(y) * width_ + first) * bytes;
                if (length > 0 && at + length == o) {
                    length += (last - first) * bytes;
                    return true;
                }
                if (length > 0 && !put(at, length)) return false;
                at = o;
                length = (last - first) * bytes;
                return true;
            };
            for (const auto& [first, last] : mergedFilled_[y]) {
                if (!gap(from, first)) return false;
                from = last;
            }
            if (!gap(from, width_)) return false;
        }
        if (length > 0 && !put(at, length)) return false;
    }
    return true;
}

bool Document::flushBands() {
    bool ok = true;
    while (!bands_.empty()) ok = flushBand(0) && ok;
    return ok;
}

template <int Bytes, typename Sample>
void Document::writeBlock(const Sample* pixels, int blockWidth, int rows, int x, int y, int layerIndex) {
    // After a failed write (reported then) the file will not be completed: no more writes.
    if (!output_ || output_->failed() || layerIndex < 0 ||
        static_cast<size_t>(layerIndex) >= offsets_.size() || !pixels)
        return;
    if (x < 0 || y < 0 || blockWidth <= 0 || rows <= 0) return;
    if (static_cast<uint64_t>(x) + blockWidth > width_ || static_cast<uint64_t>(y) + rows > height_) return;
    // Only a layer of the document's size has planes for blocks (a group's have no pixels).
    if (!streamedPlanes_[static_cast<size_t>(layerIndex)]) return;
    const int planes = layerIndex == pictureBlocks_ && mergedSamples_ != 0 ? 7 : 4;
    const auto top = static_cast<uint32_t>(y), height = static_cast<uint32_t>(rows);
    const auto x0 = static_cast<uint32_t>(x), x1 = x0 + static_cast<uint32_t>(blockWidth);
    // A band of other rows over these pixels holds older ones: it goes to the file first.
    for (size_t i = 0; i < bands_.size();) {
        const Band& b = bands_[i];
        const bool older = b.layer == layerIndex && (b.y != top || b.rows != height) && b.y < top + height &&
                           top < b.y + b.rows && b.left < x1 && x0 < b.left + b.columns;
        if (!older) {
            ++i;
        } else if (!flushBand(i)) {
            return;
        }
    }
    const uint64_t perColumn = static_cast<uint64_t>(height) * planes * Bytes;
    const auto segment = static_cast<uint32_t>(
        perColumn * width_ <= bandBytes_ ? width_ : std::max<uint64_t>(1, bandBytes_ / perColumn));
    // Each plane's samples in file order: alpha, red, green, blue, from the block's red, green,
    // blue, alpha.
    static constexpr int kComponent[4] = {3, 0, 1, 2};
    const uint8_t opacity = planes == 7 && picture() ? picture()->opacity : 255;
    for (uint32_t left = x0 / segment * segment; left < x1; left += segment) {
        const uint32_t columns = std::min(segment, width_ - left);
        const size_t index = bandFor(layerIndex, top, height, left, columns, planes);
        if (index == SIZE_MAX) return;
        Band& band = bands_[index];
        band.used = ++bandClock_;
        const uint32_t from = std::max(x0, left), to = std::min(x1, left + columns);
        const size_t count = to - from;
        const size_t planeBytes = static_cast<size_t>(height) * columns * Bytes;
        for (int p = 0; p < 4; ++p)
            for (uint32_t j = 0; j < height; ++j) {
                const Sample* source = pixels + (static_cast<size_t>(j) * blockWidth + (from - x0)) * 4;
                unsigned char* out = band.samples.get() + static_cast<size_t>(p) * planeBytes +
                                     (static_cast<size_t>(j) * columns + (from - left)) * Bytes;
                for (size_t i = 0; i < count; ++i) {
                    unsigned char bytes[Bytes];
                    std::memcpy(bytes, &source[i * 4 + kComponent[p]], Bytes);
                    for (int b = 0; b < Bytes; ++b) out[i * Bytes + b] = bytes[Bytes - 1 - b];
                }
            }
        if (planes == 7) {
            bool opaque = opacity == 255;
            for (uint32_t j = 0; j < height && opaque; ++j) {
                const Sample* source = pixels + (static_cast<size_t>(j) * blockWidth + (from - x0)) * 4;
                for (size_t i = 0; i < count; ++i) {
                    if constexpr (std::is_same_v<Sample, float>)
                        opaque = opaque && source[i * 4 + 3] >= 1.0f;
                    else
                        opaque = opaque && source[i * 4 + 3] == std::numeric_limits<Sample>::max();
                }
            }
            if (band.opaque && !opaque) {
                // From here on the merged image's planes are its own: the colour of the blocks
                // so far (opaque), then red, green and blue over white.
                for (int c = 0; c < 3; ++c)
                    std::memcpy(band.samples.get() + static_cast<size_t>(4 + c) * planeBytes,
                                band.samples.get() + static_cast<size_t>(1 + c) * planeBytes, planeBytes);
                band.opaque = false;
            }
            if (!band.opaque)
                for (int c = 0; c < 3; ++c)
                    for (uint32_t j = 0; j < height; ++j)
                        mergedRow(pixels + (static_cast<size_t>(j) * blockWidth + (from - x0)) * 4, count, c,
                                  3, opacity,
                                  band.samples.get() + static_cast<size_t>(4 + c) * planeBytes +
                                      (static_cast<size_t>(j) * columns + (from - left)) * Bytes);
        }
        for (uint32_t c = from; c < to; ++c) {
            band.coveredColumns += band.covered[c - left] ? 0 : 1;
            band.covered[c - left] = 1;
        }
        if (band.coveredColumns == columns && !flushBand(index)) return;
    }
}

void Document::writeBlock8Bit(const unsigned char* pixels, int blockWidth, int rows, int x, int y,
                              int layerIndex) {
    if (depth_ == 8) writeBlock<1>(pixels, blockWidth, rows, x, y, layerIndex);
}
void Document::writeBlock16Bit(const uint16_t* pixels, int blockWidth, int rows, int x, int y,
                               int layerIndex) {
    if (depth_ == 16) writeBlock<2>(pixels, blockWidth, rows, x, y, layerIndex);
}
void Document::writeBlock32Bit(const float* pixels, int blockWidth, int rows, int x, int y, int layerIndex) {
    if (depth_ == 32) writeBlock<4>(pixels, blockWidth, rows, x, y, layerIndex);
}

bool Document::close() {
    if (output_ && flushBands() && mergedSamples_ != 0) fillMergedGaps();
    bands_.clear();
    mergedFilled_.clear();
    mergedFilled_.shrink_to_fit();
    layers_.clear();
    pictureBlocks_ = -1;
    mergedSamples_ = 0;
    bool ok = true;
    if (output_) {
        ok = output_->commit();
        output_.reset();
    }
    composite_.clear();
    composite_.shrink_to_fit();
    return ok;
}

// ---- reader ----

class Reader {
public:
    Reader(Document& d, std::istream& in, uint64_t fileSize)
        : d_(d), in_(in), size_(fileSize), budget_(kExpansion * fileSize + kSlack) {}

    // What a file may decode to. PackBits turns two bytes into at most 128, so the channels of a
    // file hold at most 64 times its size; the slack covers the empty channels of small files.
    // A rectangle that claims more is refused before anything is allocated for it.
    static constexpr uint64_t kExpansion = 64, kSlack = uint64_t{16} << 20;
    void claim(uint64_t bytes, const char* what) {
        if (bytes > budget_) throw PSDException(what, 0);
        budget_ -= bytes;
    }

    uint64_t at() { return static_cast<uint64_t>(in_.tellg()); }
    void go(uint64_t to) { in_.seekg(static_cast<std::streamoff>(to)); }
    // A claimed extent from here must fit the file.
    void fits(uint64_t bytes, const char* what) {
        if (!in_ || bytes > size_ || at() > size_ - bytes) throw PSDException(what, 0);
    }

    bool header() {
        if (readU32(in_) != key("8BPS")) return false;
        const uint16_t version = readU16(in_);
        if (!in_) return false;
        if (version != 1 && version != 2) throw PSDException("(psd/psb) Version must be 1 or 2.", 1);
        d_.psb_ = version == 2;
        in_.ignore(6);
        const uint16_t channels = readU16(in_);
        const uint32_t height = readU32(in_);
        const uint32_t width = readU32(in_);
        const uint16_t depth = readU16(in_);
        if (depth != 8 && depth != 32) throw PSDException("Bits per channel must be 8 or 32.", 1);
        const uint16_t mode = readU16(in_);
        if (!in_) return false;
        if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize)
            throw PSDException("The file's image size is out of range", 0);
        d_.channels_ = static_cast<int16_t>(channels);
        d_.depth_ = static_cast<int16_t>(depth);
        d_.width_ = width;
        d_.height_ = height;
        d_.colorMode_ = static_cast<int16_t>(mode);
        if (mode != 3) throw PSDException("Only support for loading RGB", 0);
        return true;
    }

    bool colorModeData() {
        const uint32_t length = readU32(in_);
        fits(length, "The colour mode data runs past the end of the file");
        in_.ignore(length);
        return static_cast<bool>(in_);
    }

    bool imageResources() {
        const uint32_t length = readU32(in_);
        fits(length, "The image resources run past the end of the file");
        const uint64_t start = at();
        const uint64_t end = start + length;
        while (at() + 4 <= end && readU32(in_) == key("8BIM")) {
            const auto id = static_cast<int16_t>(readU16(in_));
            const int n = in_.get();
            if (n == EOF) return false;
            in_.ignore(n + ((n + 1) % 2));
            const uint32_t data = readU32(in_);
            const uint64_t here = at();
            if (!in_ || here + data > end) throw PSDException("An image resource runs past its section", 0);
            const auto found = d_.imageResources_.find(id);
            if (found != d_.imageResources_.end()) found->second->read(in_, data);
            go(here + data + (data % 2));
        }
        in_.clear();
        go(end);
        return static_cast<bool>(in_);
    }

    struct Record {
        SectionDivider divider;
        uint8_t opacity = 255;
        std::string name;
        int32_t top = 0, left = 0, bottom = 0, right = 0;
        std::vector<std::pair<int16_t, uint64_t>> channels;
        unsigned char* pixels = nullptr;
        ~Record() { delete[] pixels; }
    };

    bool record(Record& r) {
        r.top = static_cast<int32_t>(readU32(in_));
        r.left = static_cast<int32_t>(readU32(in_));
        r.bottom = static_cast<int32_t>(readU32(in_));
        r.right = static_cast<int32_t>(readU32(in_));
        if (r.top == 0 && r.bottom == 0) r.bottom = static_cast<int32_t>(d_.height_);
        if (r.left == 0 && r.right == 0) r.right = static_cast<int32_t>(d_.width_);
        if (r.right < r.left || r.bottom < r.top || static_cast<int64_t>(r.right) - r.left > kMaxSize ||
            static_cast<int64_t>(r.bottom) - r.top > kMaxSize)
            throw PSDException("A layer's rectangle is out of range", 0);
        const uint16_t count = readU16(in_);
        for (uint16_t i = 0; i < count; ++i) {
            const auto id = static_cast<int16_t>(readU16(in_));
            const uint64_t length = readLength(in_, d_.psb_);
            if (id < -3 || id > 2) return false;
            if (length > size_) throw PSDException("A layer channel claims more than the file holds", 0);
            r.channels.emplace_back(id, length);
        }
        if (readU32(in_) != key("8BIM")) return false;
        in_.ignore(4);  // blend mode key
        r.opacity = static_cast<uint8_t>(in_.get());
        in_.ignore(3);  // clipping, flags, filler
        const uint32_t extra = readU32(in_);
        if (!in_) return false;
        if (extra == 0) return true;
        const uint64_t start = at();
        fits(extra, "A layer record runs past the end of the file");
        const uint32_t mask = readU32(in_);
        in_.ignore(mask);
        const uint32_t ranges = readU32(in_);
        in_.ignore(ranges);
        const int n = in_.get();
        if (n == EOF) return false;
        r.name.resize(static_cast<size_t>(n));
        in_.read(r.name.data(), n);
        for (int used = 1 + n; used % 4; ++used) in_.get();
        const uint64_t end = start + extra;
        while (in_ && at() + 12 <= end && readU32(in_) == key("8BIM")) {
            const uint32_t blockKey = readU32(in_);
            const uint64_t length = readLength(in_, hasWideLength(blockKey));
            const uint64_t here = at();
            if (here + length > end) break;
            if (blockKey == key("lsct")) r.divider.read(in_, length);
            go(here + length);
        }
        in_.clear();
        go(end);
        return static_cast<bool>(in_);
    }

    bool pixels(Record& r) {
        const uint64_t w = static_cast<uint64_t>(r.right - r.left),
                       h = static_cast<uint64_t>(r.bottom - r.top);
        const uint64_t b = static_cast<uint64_t>(d_.depth_ / 8);
        const uint64_t plane = w * h * b;
        std::vector<std::vector<unsigned char>> planes;
        const unsigned char* byId[4] = {nullptr, nullptr, nullptr, nullptr};
        for (const auto& [id, length] : r.channels) {
            const int compression = readU16(in_);
            if (!in_) return false;
            if (id < -1) {
                in_.ignore(static_cast<std::streamsize>(length >= 2 ? length - 2 : 0));
                continue;
            }
            fits(length >= 2 ? length - 2 : 0, "A layer channel runs past the end of the file");
            claim(plane, "A layer claims more pixels than the file can hold");
            planes.emplace_back(static_cast<size_t>(plane), 0);
            if (!readLayerChannel(in_, planes.back().data(), static_cast<uint32_t>(w),
                                  static_cast<uint32_t>(h), length, compression, static_cast<int>(b),
                                  d_.psb_))
                return false;
            byId[id + 1] = planes.back().data();
        }
        if (!byId[1] || !byId[2] || !byId[3]) return false;
        r.pixels = new unsigned char[plane * 4]();
        interleavePlanes(d_.depth_, r.pixels, byId[0], byId[1], byId[2], byId[3], static_cast<uint32_t>(w),
                         static_cast<uint32_t>(h));
        return true;
    }

    bool skip(Record& r) {
        for (const auto& channel : r.channels) {
            readU16(in_);
            in_.ignore(static_cast<std::streamsize>(channel.second >= 2 ? channel.second - 2 : 0));
        }
        return static_cast<bool>(in_);
    }

    template <typename LayerType>
    void make(Record& r) {
        auto layer = std::make_shared<LayerType>(true);
        layer->name = r.name;
        layer->top = r.top;
        layer->bottom = r.bottom;
        layer->left = r.left;
        layer->right = r.right;
        layer->opacity = r.opacity;
        layer->divider = r.divider;
        layer->setPixels(r.pixels);
        r.pixels = nullptr;
        d_.layers_.push_back(std::move(layer));
    }

    bool layerInfo(LoadMode mode, int index) {
        const uint64_t length = readLength(in_, d_.psb_);
        if (length == 0) return static_cast<bool>(in_);
        const auto count = static_cast<int16_t>(readU16(in_));
        const int n = count < 0 ? -count : count;
        std::vector<Record> records(static_cast<size_t>(n));
        for (auto& r : records)
            if (!record(r)) return false;
        for (int i = 0; i < n; ++i) {
            Record& r = records[static_cast<size_t>(i)];
            const bool wanted = mode == LoadAll || (mode == LoadSingleLayer && i == index);
            if (!(wanted ? pixels(r) : skip(r))) return false;
            make<Layer8Bit>(r);
        }
        return true;
    }

    bool layers32(bool wide) {
        if (wide)
            readU64(in_);
        else
            readU32(in_);
        const auto count = static_cast<int16_t>(readU16(in_));
        const int n = count < 0 ? -count : count;
        std::vector<Record> records(static_cast<size_t>(n));
        for (auto& r : records)
            if (!record(r)) return false;
        for (auto& r : records)
            if (!pixels(r)) return false;
        for (auto& r : records) make<Layer32Bit>(r);
        return true;
    }

    bool layerAndMask(LoadMode mode, int index) {
        const uint64_t length = readLength(in_, d_.psb_);
        const uint64_t start = at();
        fits(length, "The layer and mask information runs past the end of the file");
        layerInfo(mode, index);  // a failure here ends only the layer info
        in_.clear();
        const uint64_t end = start + length;
        // The layer info's own length tells where the global mask info begins.
        go(start);
        const uint64_t info = readLength(in_, d_.psb_);
        go(start + (d_.psb_ ? 8 : 4) + info);
        if (at() + 4 <= end) {
            const uint32_t mask = readU32(in_);
            in_.ignore(mask);
            const uint64_t blocks = at();
            while (in_ && at() + 12 <= end) {
                const uint32_t signature = readU32(in_);
                // In PSB files the layer blocks have 8-byte lengths, under "8BIM" or "8B64" (as
                // older files written here have it).
                const bool wide64 = signature == key("8B64") && d_.psb_;
                if (signature != key("8BIM") && !wide64) break;
                const uint32_t blockKey = readU32(in_);
                const bool wide = d_.psb_ && (wide64 || hasWideLength(blockKey));
                if (blockKey == key("Lr16")) throw PSDException("16 bit images not implementd", 0);
                if (blockKey == key("Lr32")) {
                    if (!layers32(wide)) return false;
                } else {
                    const uint32_t skipBytes = readU32(in_);
                    if (at() + skipBytes > end) break;
                    in_.ignore(skipBytes);
                }
                const uint64_t distance = at() - blocks;
                go(blocks + ((distance + 3) / 4) * 4);
            }
        }
        in_.clear();
        go(end);
        return static_cast<bool>(in_);
    }

    // A merged image that the file does not hold whole or that cannot be decoded throws its
    // reason: it is what the image loader reads, and it reports the reason with the file's name.
    bool composite() {
        const int compression = readU16(in_);
        if (!in_) throw PSDException("The file ends before its merged image", 0);
        const int channels = d_.channels_;
        if (channels < 3 || channels > 4) {
            if (compression == ZipWithoutPrediction)
                throw PSDException("Zip without prediction not implemented", 0);
            if (compression == ZipWithPrediction)
                throw PSDException("Zip with prediction not implemented", 0);
            throw PSDException("Only merged images of 3 or 4 channels are read", 0);
        }
        if (compression < Raw || compression > ZipWithPrediction)
            throw PSDException("The merged image's compression is none of 0 to 3", 0);
        const uint64_t plane = static_cast<uint64_t>(d_.width_) * d_.height_ * (d_.depth_ / 8);
        // A merged image that runs past the end of the file is a file that ends early.
        const uint64_t left = size_ > at() ? size_ - at() : 0;
        constexpr const char* kPastTheEnd = "The merged image runs past the end of the file";
        if (compression == Raw && plane * channels > left) throw PSDException(kPastTheEnd, 0);
        if (compression == Rle && static_cast<uint64_t>(channels) * d_.height_ * (d_.psb_ ? 4 : 2) > left)
            throw PSDException(kPastTheEnd, 0);
        if (compression == Raw || compression == Rle)
            claim(plane * channels, "The merged image claims more pixels than the file can hold");
        std::vector<std::vector<unsigned char>> planes(static_cast<size_t>(channels));
        if (compression == Raw || compression == Rle)
            for (auto& p : planes) p.assign(static_cast<size_t>(plane), 0);
        if (!readCompositeChannels(in_, planes, d_.width_, d_.height_, channels, d_.depth_, compression,
                                   d_.psb_))
            throw PSDException(kPastTheEnd, 0);
        d_.composite_.assign(static_cast<size_t>(plane * 4), 0);
        interleavePlanes(d_.depth_, d_.composite_.data(), channels == 4 ? planes[3].data() : nullptr,
                         planes[0].data(), planes[1].data(), planes[2].data(), d_.width_, d_.height_);
        return true;
    }

private:
    Document& d_;
    std::istream& in_;
    uint64_t size_;
    uint64_t budget_;  // bytes of pixels the rest of the file may still decode to
};

std::unique_ptr<Document> Document::load(const std::string& path, LoadMode mode, int layerIndex) {
    std::error_code error;
    const auto file = std::filesystem::u8path(path);
    const uint64_t size = std::filesystem::file_size(file, error);
    if (error) return nullptr;
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    auto document = std::make_unique<Document>(100, 100, 8, false);
    Reader reader(*document, in, size);
    if (!reader.header() || !reader.colorModeData() || !reader.imageResources() ||
        !reader.layerAndMask(mode, layerIndex))
        return nullptr;
    if ((mode == LoadAll || mode == LoadComposite) && !reader.composite()) return nullptr;
    return document;
}

}  // namespace Psd
