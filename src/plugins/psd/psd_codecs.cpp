// Channel codecs of PSD files: PackBits rows, raw planes, the merged image (a picture over white,
// or the placeholder of documents without one) and the interleaving of decoded planes.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

#include "psd.h"

namespace Psd {

// Works through the row greedily: two or more equal bytes become a repeat packet, anything else a
// literal, both capped at 127 bytes. byteCount is reset here and ends as the encoded size. No
// capacity is checked, so destination must have room for the worst case, which packed_bound gives
// for one row.
void encodePackBitsRow(const unsigned char* source, size_t length, unsigned char* destination,
                       size_t& byteCount) {
    byteCount = 0;
    size_t p = 0;
    while (p < length) {
        size_t n = 1;
        while (p + n < length && n < 127 && source[p + n] == source[p]) ++n;
        if (n >= 2) {
            // A repeat of n is stored as 1 - n in one byte, so 2 becomes 0xFF and 127 becomes
            // 0x82. decodePackBitsRow undoes this with 257 - h: 257 - 0x82 (130) = 127.
            destination[byteCount++] = static_cast<unsigned char>(1 - static_cast<int>(n));
            destination[byteCount++] = source[p];
        } else {
            n = 1;
            while (p + n < length && n < 127 && source[p + n] != source[p + n - 1]) ++n;
            destination[byteCount++] = static_cast<unsigned char>(n - 1);
            std::memcpy(destination + byteCount, source + p, n);
            byteCount += n;
        }
        p += n;
    }
}

// Here rowCount is the number of encoded bytes, not of rows. The result is the number of bytes the
// packets expand to, which can exceed capacity: the surplus is counted but not stored, so callers
// can notice a wrong size. With a null destination the stream still advances and the count is
// still made.
uint64_t decodePackBitsRow(std::istream& in, uint64_t rowCount, unsigned char* destination,
                           uint64_t capacity) {
    uint64_t consumed = 0, decoded = 0;
    while (consumed < rowCount && in) {
        const int h = in.get();
        if (h == EOF) break;
        ++consumed;
        if (h < 128) {
            const uint64_t n = static_cast<uint64_t>(h) + 1;
            for (uint64_t i = 0; i < n; ++i) {
                const int c = in.get();
                // Input that ends inside a literal yields the bytes decoded so far, and the stream
                // is left in a failed state that callers can test.
                if (c == EOF) return decoded;
                if (destination && decoded < capacity) destination[decoded] = static_cast<unsigned char>(c);
                ++decoded;
            }
            // A header of exactly 128 matches neither branch: it is a no-op that uses up one
            // encoded byte and produces nothing.
            consumed += n;
        } else if (h > 128) {
            const int c = in.get();
            if (c == EOF) break;
            ++consumed;
            const uint64_t n = 257 - static_cast<uint64_t>(h);
            for (uint64_t i = 0; i < n; ++i) {
                if (destination && decoded < capacity) destination[decoded] = static_cast<unsigned char>(c);
                ++decoded;
            }
        }
    }
    return decoded;
}

namespace {

// Row lengths take four bytes in PSB and two in PSD. The table sizes computed by the readers and
// writers here rely on the same widths.
uint64_t read_count(std::istream& in, bool psb) {
    return psb ? readU32(in) : readU16(in);
}

// Decodes rows whose encoded sizes start at counts[first]. Both decoded and consumed are running
// totals that the caller must set to zero beforehand and can then compare with the expected sizes.
void decode_rows(std::istream& in, const std::vector<uint64_t>& counts, size_t first, uint64_t rows,
                 uint64_t rowBytes, unsigned char* plane, uint64_t& decoded, uint64_t& consumed) {
    const uint64_t capacity = rowBytes * rows;
    for (uint64_t r = 0; r < rows; ++r) {
        const uint64_t count = counts[first + r];
        // Rows are laid end to end, each starting where the previous one stopped rather than at r
        // * rowBytes. The room left is therefore measured against the whole plane, and reaches 0
        // once the plane is full.
        unsigned char* target = plane ? plane + decoded : nullptr;
        const uint64_t room = decoded < capacity ? capacity - decoded : 0;
        decoded += decodePackBitsRow(in, count, target, room);
        consumed += count;
    }
}

}  // namespace

// Expects the stream just past the two-byte compression code, which channelLength includes. A null
// plane means the channel is stepped over, with its data consumed but not kept; otherwise plane
// must hold width * height * bytesPerSample bytes.
bool readLayerChannel(std::istream& in, unsigned char* plane, uint32_t width, uint32_t height,
                      uint64_t channelLength, int compression, int bytesPerSample, bool psb) {
    const uint64_t rowBytes = static_cast<uint64_t>(width) * bytesPerSample;
    const uint64_t planeBytes = rowBytes * height;
    // A length of 2 is the code alone, with no pixel data. It counts as success and gives a plane
    // of zeros.
    if (channelLength == 2) {
        if (plane) std::memset(plane, 0, planeBytes);
        return true;
    }
    // Must come before the subtraction below, which is unsigned and would wrap to a huge size for
    // lengths 0 and 1.
    if (channelLength < 2) return false;
    const uint64_t data = channelLength - 2;
    switch (compression) {
        case Raw: {
            // Reads no more than the plane holds, then skips any surplus so that the stream ends
            // at the end of the channel. If the data is shorter than the plane, the tail of the
            // plane keeps its earlier contents.
            const uint64_t n = data < planeBytes ? data : planeBytes;
            if (plane)
                in.read(reinterpret_cast<char*>(plane), static_cast<std::streamsize>(n));
            else
                in.ignore(static_cast<std::streamsize>(n));
            if (data > n) in.ignore(static_cast<std::streamsize>(data - n));
            return static_cast<bool>(in);
        }
        case Rle: {
            std::vector<uint64_t> counts(height);
            uint64_t consumed = 0;
            for (uint32_t r = 0; r < height; ++r) {
                counts[r] = read_count(in, psb);
                // The length table counts towards the channel's size too. For 10 rows it takes 20
                // bytes in PSD and 40 in PSB.
                consumed += psb ? 4 : 2;
            }
            uint64_t decoded = 0;
            decode_rows(in, counts, 0, height, rowBytes, plane, decoded, consumed);
            // Size mismatches are only reported on standard output; the return value depends on
            // the state of the stream alone.
            if (decoded != planeBytes) std::printf("Error, wrong amount of pixels read\n");
            if (consumed + 2 != channelLength) std::printf("Error, wrong amount of data read\n");
            return static_cast<bool>(in);
        }
        case ZipWithoutPrediction:
        case ZipWithPrediction:
            in.ignore(static_cast<std::streamsize>(data));
            return static_cast<bool>(in);
        default:
            return false;
    }
}

// Expects the stream past the compression code, and each of the planes already sized to at least
// width * height * (depth / 8) bytes, because data is read straight into them. Zip codes throw,
// while an unknown code returns false.
bool readCompositeChannels(std::istream& in, std::vector<std::vector<unsigned char>>& planes, uint32_t width,
                           uint32_t height, int channels, int depth, int compression, bool psb) {
    const uint64_t rowBytes = static_cast<uint64_t>(width) * (depth / 8);
    const uint64_t planeBytes = rowBytes * height;
    switch (compression) {
        case Raw:
            for (int c = 0; c < channels; ++c) {
                in.read(reinterpret_cast<char*>(planes[static_cast<size_t>(c)].data()),
                        static_cast<std::streamsize>(planeBytes));
                if (!in) return false;
            }
            return true;
        case Rle: {
            // Unlike layer channels, which each carry their own table, the merged image has one
            // table of row lengths for all channels, ahead of any row data. Channel c starts at
            // entry c * height: with 100 rows, channel 2 starts at counts[200].
            const uint64_t rows = static_cast<uint64_t>(height) * static_cast<uint64_t>(channels);
            std::vector<uint64_t> counts(rows);
            for (uint64_t r = 0; r < rows; ++r) counts[r] = read_count(in, psb);
            if (!in) return false;
            for (int c = 0; c < channels; ++c) {
                uint64_t decoded = 0, consumed = 0;
                decode_rows(in, counts, static_cast<size_t>(c) * height, height, rowBytes,
                            planes[static_cast<size_t>(c)].data(), decoded, consumed);
                if (decoded != planeBytes) std::printf("Error, wrong amount of pixels read\n");
            }
            return static_cast<bool>(in);
        }
        case ZipWithoutPrediction:
            throw PSDException("Zip without prediction not implemented", 0);
        case ZipWithPrediction:
            throw PSDException("Zip with prediction not implemented", 0);
        default:
            return false;
    }
}

// Writes each channel as its two-byte code followed by its data, and stores the size of both in
// lengths[c], which must have channelCount entries. The planes lie one after another in a single
// buffer.
bool writeLayerChannels(std::ostream& out, const unsigned char* planes, uint32_t width, uint32_t height,
                        int bytesPerSample, int channelCount, uint64_t* lengths, int compression, bool psb) {
    if (compression < 0 || compression > 3) return false;
    const uint64_t rowBytes = static_cast<uint64_t>(width) * bytesPerSample;
    const uint64_t planeBytes = rowBytes * height;
    // Layers without pixels are written raw: their gaps are filled later.
    if (!planes) compression = Raw;
    std::vector<unsigned char> scratch;
    std::vector<uint64_t> counts;
    for (int c = 0; c < channelCount; ++c) {
        const unsigned char* plane = planes ? planes + c * planeBytes : nullptr;
        int code = compression;
        if (code == Rle) {
            // A PSD row count is 16 bits wide: a channel whose encoded row would not fit goes raw.
            scratch.resize(static_cast<size_t>(planeBytes * 2 + height + 16));
            counts.assign(height, 0);
            uint64_t total = 0;
            bool fits = true;
            for (uint32_t r = 0; r < height; ++r) {
                size_t n = 0;
                encodePackBitsRow(plane + r * rowBytes, static_cast<size_t>(rowBytes), scratch.data() + total,
                                  n);
                counts[r] = n;
                total += n;
                if (!psb && n > 65535) fits = false;
            }
            // The code and table are written only once all rows are encoded, so a channel that
            // does not fit can still fall through to raw with nothing to take back.
            if (fits) {
                writeU16(out, Rle);
                for (uint64_t n : counts) {
                    if (psb)
                        writeU32(out, static_cast<uint32_t>(n));
                    else
                        writeU16(out, static_cast<uint16_t>(n));
                }
                out.write(reinterpret_cast<const char*>(scratch.data()), static_cast<std::streamsize>(total));
                // Code, table and rows: 10 rows encoded to 300 bytes in a PSD give 2 + 20 + 300 =
                // 322.
                lengths[c] = 2 + static_cast<uint64_t>(height) * (psb ? 4 : 2) + total;
                continue;
            }
            code = Raw;
        }
        if (code == Raw) {
            writeU16(out, Raw);
            if (plane)
                out.write(reinterpret_cast<const char*>(plane), static_cast<std::streamsize>(planeBytes));
            else
                out.seekp(static_cast<std::streamoff>(planeBytes), std::ios::cur);
            lengths[c] = planeBytes + 2;
        } else {
            writeU16(out, static_cast<uint16_t>(code));
            lengths[c] = 2;
        }
    }
    return static_cast<bool>(out);
}

// Writes a placeholder in which each sample byte is 0xFF. All rows are identical, so one is
// encoded and then repeated for each row of each channel, after a table that repeats its length.
// Compressions other than Rle are refused before anything is written.
bool writeComposite(std::ostream& out, uint32_t width, uint32_t height, int channels, int compression,
                    int depth, bool psb) {
    if (compression != Rle) return false;
    out.flush();
    writeU16(out, Rle);
    const uint64_t bytes = static_cast<uint64_t>(width) * depth / 8;
    const uint64_t full = bytes / 128, rest = bytes - 128 * full;
    std::string row;
    // Header 0x81 repeats the next byte 257 - 129 = 128 times, one more than encodePackBitsRow
    // ever emits. A row of 300 bytes takes two such packets and a remainder of 44, whose header is
    // 1 - 44, or 0xD5.
    for (uint64_t i = 0; i < full; ++i) row += "\x81\xff";
    if (rest > 0) {
        // A remainder of 1 gives header 0, which is a one-byte literal rather than a repeat, but
        // the 0xFF that follows is right for both.
        row += static_cast<char>(static_cast<unsigned char>(1 - static_cast<int>(rest)));
        row += '\xff';
    }
    const uint64_t rows = static_cast<uint64_t>(channels) * height;
    for (uint64_t r = 0; r < rows; ++r) {
        if (psb)
            writeU32(out, static_cast<uint32_t>(row.size()));
        else
            writeU16(out, static_cast<uint16_t>(row.size()));
    }
    for (uint64_t r = 0; r < rows; ++r) out.write(row.data(), static_cast<std::streamsize>(row.size()));
    return static_cast<bool>(out);
}

namespace {

// A sample's value over white: value x alpha + full x (1 - alpha), the alpha already scaled by
// the opacity. Integers round to nearest; float alphas outside 0..1 are taken as their bound.
uint32_t over_white(uint32_t value, uint32_t alpha, uint32_t full) {
    if (alpha == full) return value;
    const uint64_t f = full;
    return static_cast<uint32_t>((uint64_t{value} * alpha + f * (f - alpha) + f / 2) / f);
}

void put_big_endian(uint8_t v, unsigned char* out) {
    out[0] = v;
}
void put_big_endian(uint16_t v, unsigned char* out) {
    out[0] = static_cast<unsigned char>(v >> 8);
    out[1] = static_cast<unsigned char>(v);
}
// Shifting the bit pattern, rather than copying bytes, gives the same file order on any host.
void put_big_endian(float v, unsigned char* out) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    out[0] = static_cast<unsigned char>(bits >> 24);
    out[1] = static_cast<unsigned char>(bits >> 16);
    out[2] = static_cast<unsigned char>(bits >> 8);
    out[3] = static_cast<unsigned char>(bits);
}

template <typename Sample>
void merged_row(const Sample* pixels, size_t count, int colour, int alpha, uint8_t opacity,
                unsigned char* out) {
    for (size_t i = 0; i < count; ++i, pixels += 4, out += sizeof(Sample)) {
        if constexpr (std::is_same_v<Sample, float>) {
            // A NaN alpha fails both comparisons and so counts as 0, which is fully transparent.
            const float a = pixels[alpha] >= 1.0f ? 1.0f : (pixels[alpha] > 0.0f ? pixels[alpha] : 0.0f);
            const float covered = opacity == 255 ? a : a * (opacity / 255.0f);
            const float v = covered == 1.0f ? pixels[colour] : pixels[colour] * covered + (1.0f - covered);
            put_big_endian(v, out);
        } else {
            constexpr uint32_t full = std::numeric_limits<Sample>::max();
            uint32_t a = pixels[alpha];
            // Adding 127 rounds to nearest: alpha 200 at opacity 128 gives 25727 / 255 = 100.
            if (opacity != 255) a = (a * opacity + 127) / 255;
            put_big_endian(static_cast<Sample>(over_white(pixels[colour], a, full)), out);
        }
    }
}

// The bytes of white samples: 0xFF, or the float 1.0 big-endian.
void fill_white(unsigned char* out, size_t samples, int bytesPerSample) {
    // Four-byte samples are floats, where bytes of 0xFF would make a NaN instead of white.
    if (bytesPerSample != 4) {
        std::memset(out, 0xFF, samples * static_cast<size_t>(bytesPerSample));
        return;
    }
    for (size_t i = 0; i < samples; ++i) put_big_endian(1.0f, out + 4 * i);
}

// The most bytes a row encodes to: the encoder's literals end before a pair of equal bytes, so a
// literal may hold two bytes (three written) between such pairs.
uint64_t packed_bound(uint64_t rowBytes) {
    return rowBytes + rowBytes / 2 + 2;
}

// Whether every row's encoding fits a 16-bit row length: OpenImageIO reads a row's length as 16
// bits in PSB files too.
bool rle_fits(uint64_t rowBytes) {
    return packed_bound(rowBytes) <= 65535;
}

}  // namespace

void mergedRow(const uint8_t* pixels, size_t count, int colour, int alpha, uint8_t opacity,
               unsigned char* out) {
    merged_row(pixels, count, colour, alpha, opacity, out);
}
void mergedRow(const uint16_t* pixels, size_t count, int colour, int alpha, uint8_t opacity,
               unsigned char* out) {
    merged_row(pixels, count, colour, alpha, opacity, out);
}
void mergedRow(const float* pixels, size_t count, int colour, int alpha, uint8_t opacity,
               unsigned char* out) {
    merged_row(pixels, count, colour, alpha, opacity, out);
}

// Writes red, green and blue planes with the layer blended over white, and no alpha plane. The
// choice between Rle and Raw is made once from the worst-case row, since one code covers the whole
// image. The stream must be seekable for Rle.
bool writeMergedImage(std::ostream& out, const Layer& picture, uint32_t width, uint32_t height, bool psb) {
    const int b = picture.bytesPerSample();
    const uint64_t rowBytes = static_cast<uint64_t>(width) * b;
    const bool rle = rle_fits(rowBytes);
    writeU16(out, rle ? Rle : Raw);
    const auto lengthsAt = out.tellp();
    const uint64_t rows = 3ull * height;
    std::vector<uint32_t> lengths;
    if (rle) {
        lengths.assign(static_cast<size_t>(rows), 0);
        // The length table precedes the rows, but the lengths are known only after encoding. Zeros
        // hold its place until the end, and must take exactly as many bytes as the real entries.
        const std::vector<char> room(static_cast<size_t>(rows) * (psb ? 4 : 2), 0);
        out.write(room.data(), static_cast<std::streamsize>(room.size()));
    }
    // The part of each row the layer covers; its pixels are interleaved four samples each:
    // blue, green, red, alpha at 8 and 16 bits, alpha, red, green, blue at 32.
    const int64_t x0 = std::max<int64_t>(picture.left, 0), x1 = std::min<int64_t>(picture.right, width);
    const int64_t y0 = std::max<int64_t>(picture.top, 0), y1 = std::min<int64_t>(picture.bottom, height);
    const uint64_t layerWidth = static_cast<uint64_t>(picture.right - picture.left);
    const auto* pixels = static_cast<const unsigned char*>(picture.pixels());
    std::vector<unsigned char> row(static_cast<size_t>(rowBytes)),
        packed(static_cast<size_t>(packed_bound(rowBytes)));
    for (int c = 0; c < 3; ++c) {
        // Both layouts yield red, green, blue as c goes from 0 to 2: offsets 1, 2, 3 for floats
        // and 2, 1, 0 otherwise.
        const int colour = b == 4 ? 1 + c : 2 - c, alpha = b == 4 ? 0 : 3;
        for (uint32_t y = 0; y < height; ++y) {
            const bool covered = pixels && y >= y0 && y < y1 && x0 < x1;
            if (!covered) {
                fill_white(row.data(), width, b);
            } else {
                fill_white(row.data(), static_cast<size_t>(x0), b);
                fill_white(row.data() + static_cast<size_t>(x1) * b, static_cast<size_t>(width - x1), b);
            }
            if (covered) {
                // Offsets count from the layer's own corner, using its unclipped width. With left
                // = -10 and right = 50, x0 is 0, so reading starts 10 pixels into each 60-pixel
                // row.
                const uint64_t first = (static_cast<uint64_t>(y - picture.top) * layerWidth +
                                        static_cast<uint64_t>(x0 - picture.left)) *
                                       4 * b;
                unsigned char* target = row.data() + static_cast<size_t>(x0) * b;
                const auto n = static_cast<size_t>(x1 - x0);
                if (b == 1)
                    mergedRow(pixels + first, n, colour, alpha, picture.opacity, target);
                else if (b == 2)
                    mergedRow(reinterpret_cast<const uint16_t*>(pixels + first), n, colour, alpha,
                              picture.opacity, target);
                else
                    mergedRow(reinterpret_cast<const float*>(pixels + first), n, colour, alpha,
                              picture.opacity, target);
            }
            if (!rle) {
                out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(rowBytes));
                continue;
            }
            size_t n = 0;
            encodePackBitsRow(row.data(), row.size(), packed.data(), n);
            lengths[static_cast<size_t>(c) * height + y] = static_cast<uint32_t>(n);
            out.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(n));
        }
    }
    if (rle) {
        const auto end = out.tellp();
        // Goes back to fill in the table, then returns to the end so that whatever is written next
        // follows the row data.
        out.seekp(lengthsAt);
        for (uint32_t n : lengths) {
            if (psb)
                writeU32(out, n);
            else
                writeU16(out, static_cast<uint16_t>(n));
        }
        out.seekp(end);
    }
    return static_cast<bool>(out);
}

// Produces the pixel layouts that writeMergedImage reads: blue, green, red, alpha for 8 bits and
// alpha, red, green, blue for 32. The output must hold four samples per pixel. A null alpha means
// opaque; only the 32-bit branch accepts null colour planes too, filling them with 1.0.
void interleavePlanes(int depth, unsigned char* out, const unsigned char* alpha, const unsigned char* red,
                      const unsigned char* green, const unsigned char* blue, uint32_t width,
                      uint32_t height) {
    const uint64_t n = static_cast<uint64_t>(width) * height;
    if (depth == 8) {
        for (uint64_t p = 0; p < n; ++p) {
            out[4 * p] = blue[p];
            out[4 * p + 1] = green[p];
            out[4 * p + 2] = red[p];
            out[4 * p + 3] = alpha ? alpha[p] : 255;
        }
    } else if (depth == 32) {
        const float one = 1.0f;
        const unsigned char* planes[4] = {alpha, red, green, blue};
        for (uint64_t p = 0; p < n; ++p) {
            for (int c = 0; c < 4; ++c) {
                unsigned char* target = out + (4 * p + c) * 4;
                if (!planes[c]) {
                    std::memcpy(target, &one, 4);
                    continue;
                }
                const unsigned char* s = planes[c] + 4 * p;
                // Planes hold big-endian floats, so the bytes are reversed into little-endian
                // order. The constant 1.0 above is copied as it is because it is already in the
                // host's order.
                target[0] = s[3];
                target[1] = s[2];
                target[2] = s[1];
                target[3] = s[0];
            }
        }
    }
}

}  // namespace Psd
