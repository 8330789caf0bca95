// The structural check of a VDB file (see vdb_check.h). It follows OpenVDB's stream reader step
// by step: header, file metadata, grid count, then per grid its descriptor, compression flags,
// metadata, transform, tree topology (root tiles and children, the two internal levels with their
// values, the leaves' masks) and the leaf buffers. No OpenVDB header is needed here.

#include "vdb_check.h"

#include <blosc.h>
#include <zlib.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace vorn {

namespace {

constexpr int64_t vdbMagic = 0x56444220;
constexpr uint32_t vdbOldestVersion = 222;  // compression flags per grid, node masks compressed
constexpr uint32_t vdbNewestVersion = 224;
constexpr uint32_t compressZip = 0x1, compressActiveMask = 0x2, compressBlosc = 0x4;
// Root children and tiles span 4096 voxels; their origins stay within 2^30 of the origin, so
// no coordinate arithmetic of OpenVDB or of the plug-in overflows.
constexpr int32_t rootSpan = 4096;
constexpr int32_t coordinateLimit = int32_t(1) << 30;

// A value type of the trees read, by the name in the grid type "Tree_<name>_5_4_3".
struct ValueKind {
    const char* name;
    size_t size;      // bytes of a value
    int components;   // 1 or 3
    size_t realSize;  // bytes of a real component (4 or 8), 0 for integers and truth values
    // How its leaves store their values: compressed values (the number types), a mask of truth
    // values beside the value mask (bool), or the value mask alone (mask). Values of the last two
    // are truth values, one byte each.
    enum Leaf { Values, Bools, MaskOnly } leaf = Values;
};

constexpr ValueKind valueKinds[] = {
    {"float", 4, 1, 4},
    {"double", 8, 1, 8},
    {"int32", 4, 1, 0},
    {"int64", 8, 1, 0},
    {"vec3s", 12, 3, 4},
    {"vec3d", 24, 3, 8},
    {"vec3i", 12, 3, 0},
    {"bool", 1, 1, 0, ValueKind::Bools},
    {"mask", 1, 1, 0, ValueKind::MaskOnly},
};

// Metadata types OpenVDB reads with a fixed size (it reads that many bytes whatever size the
// file states).
const std::map<std::string, size_t>& fixedMetadata() {
    static const std::map<std::string, size_t> sizes{
        {"bool", 1},   {"double", 8}, {"float", 4},  {"int32", 4},   {"int64", 8},       {"vec2i", 8},
        {"vec2s", 8},  {"vec2d", 16}, {"vec3i", 12}, {"vec3s", 12},  {"vec3d", 24},      {"vec4i", 16},
        {"vec4s", 16}, {"vec4d", 32}, {"mat4s", 64}, {"mat4d", 128}, {"ptdataidx32", 4}, {"ptdataidx64", 8},
    };
    return sizes;
}

// Bytes the decoded structures take (generous: allocator overhead included).
constexpr uint64_t gridOverhead = 4096;
constexpr uint64_t metadataOverhead = 256;
constexpr uint64_t rootEntryOverhead = 96;

uint64_t unionSize(const ValueKind& kind) {
    return (std::max<uint64_t>(8, kind.size) + 7) / 8 * 8;
}

bool finiteFloat(const unsigned char* p) {
    float v;
    std::memcpy(&v, p, 4);
    return std::isfinite(v);
}
bool finiteDouble(const unsigned char* p) {
    double v;
    std::memcpy(&v, p, 8);
    return std::isfinite(v);
}
bool finiteHalf(const unsigned char* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return (v & 0x7c00) != 0x7c00;
}

class Checker {
public:
    Checker(const unsigned char* data, size_t size, uint64_t ceiling,
            const std::function<bool(const std::string&)>& registered)
        : data_(data), size_(size), ceiling_(ceiling), registered_(registered) {}

    vdbCheckResult run() {
        vdbCheckResult result;
        result.ok = file();
        result.reason = reason_;
        result.memory = memory_ + peakTemporary_;
        result.end = pos_;
        return result;
    }

private:
    // --- reading

    size_t left() const { return size_ - pos_; }

    bool fail(const std::string& why) {
        if (reason_.empty()) reason_ = why + " (byte " + std::to_string(pos_) + ")";
        return false;
    }

    bool need(uint64_t n, const std::string& what) {
        if (n > left()) return fail(what + " runs past the end of the file");
        return true;
    }

    template <typename T>
    bool read(T& v, const std::string& what) {
        if (!need(sizeof(T), what)) return false;
        std::memcpy(&v, data_ + pos_, sizeof(T));
        pos_ += sizeof(T);
        return true;
    }

    bool text(std::string& s, const std::string& what) {
        uint32_t n = 0;
        if (!read(n, what)) return false;
        if (!need(n, what)) return false;
        s.assign(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return charge(n);
    }

    bool skip(uint64_t n, const std::string& what) {
        if (!need(n, what)) return false;
        pos_ += size_t(n);
        return true;
    }

    // --- memory

    bool charge(uint64_t bytes) {
        memory_ += bytes;
        return withinCeiling();
    }
    bool temporary(uint64_t bytes) {
        peakTemporary_ = std::max(peakTemporary_, bytes);
        return withinCeiling();
    }
    bool withinCeiling() {
        if (memory_ + peakTemporary_ <= ceiling_) return true;
        return fail("reading it would take more than " + std::to_string(ceiling_ >> 20) + " MB");
    }

    // --- values

    bool finite(const unsigned char* p, uint64_t count, bool half) const {
        if (kind_->leaf != ValueKind::Values) {
            // OpenVDB reads these bytes as bool: anything but 0 and 1 is no value.
            for (uint64_t i = 0; i < count; ++i)
                if (p[i] > 1) return false;
            return true;
        }
        if (kind_->realSize == 0) return true;
        const uint64_t components = count * uint64_t(kind_->components);
        for (uint64_t i = 0; i < components; ++i) {
            const bool ok = half                   ? finiteHalf(p + 2 * i)
                            : kind_->realSize == 4 ? finiteFloat(p + 4 * i)
                                                   : finiteDouble(p + 8 * i);
            if (!ok) return false;
        }
        return true;
    }

    bool value(const std::string& what) {
        if (!need(kind_->size, what)) return false;
        if (!finite(data_ + pos_, 1, false)) return fail(what + " is not a value of its type");
        pos_ += kind_->size;
        return true;
    }

    bool finiteOrFail(const unsigned char* p, uint64_t count, bool half) {
        if (finite(p, count, half)) return true;
        return fail("grid '" + grid_ + "' holds a value that is not a finite number or truth value");
    }

    // One block of values as OpenVDB's readData reads it: blosc, zip or raw, by the grid's flags.
    bool block(uint64_t bytes, uint64_t count, bool half) {
        const std::string what = "a value block of grid '" + grid_ + "'";
        if (compression_ & (compressBlosc | compressZip)) {
            int64_t n = 0;
            if (!read(n, what)) return false;
            if (n <= 0) {
                if (n == INT64_MIN || uint64_t(-n) != bytes)
                    return fail(what + " claims " + std::to_string(n == INT64_MIN ? 0 : -n) +
                                " plain bytes where " + std::to_string(bytes) + " are expected");
                if (!need(bytes, what)) return false;
                if (!finiteOrFail(data_ + pos_, count, half)) return false;
                pos_ += size_t(bytes);
                return true;
            }
            if (uint64_t(n) > left())
                return fail(what + " claims " + std::to_string(n) +
                            " compressed bytes, more than the file holds");
            // The reader copies the block into a buffer of its own first.
            if (!temporary(uint64_t(n) + 2 * bytes)) return false;
            scratch_.resize(size_t(bytes) + 1);
            const unsigned char* src = data_ + pos_;
            bool decoded = false;
            if (compression_ & compressBlosc) {
                size_t stated = 0;
                if (blosc_cbuffer_validate(src, size_t(n), &stated) != 0 || stated != bytes)
                    return fail(what + " is a damaged blosc block or holds other than the " +
                                std::to_string(bytes) + " bytes expected");
                decoded = blosc_decompress_ctx(src, scratch_.data(), size_t(bytes), 1) == int(bytes);
            } else {
                uLongf got = uLongf(bytes);
                decoded = uncompress(scratch_.data(), &got, src, uLong(n)) == Z_OK && got == bytes;
            }
            if (!decoded)
                return fail(what + " does not decode to the " + std::to_string(bytes) + " bytes expected");
            if (!finiteOrFail(scratch_.data(), count, half)) return false;
            pos_ += size_t(n);
            return true;
        }
        if (!need(bytes, what)) return false;
        if (!finiteOrFail(data_ + pos_, count, half)) return false;
        pos_ += size_t(bytes);
        return true;
    }

    // A node's values as OpenVDB's readCompressedValues reads them: a layout byte, up to two
    // inactive values, a selection mask, then the block of (active) values.
    bool nodeValues(uint64_t destCount, uint64_t onCount) {
        const std::string what = "the values of a node of grid '" + grid_ + "'";
        uint8_t layout = 0;
        if (!read(layout, what)) return false;
        if (layout > 6) return fail(what + " have the unknown layout " + std::to_string(layout));
        if (layout == 2 || layout == 4 || layout == 5) {
            if (!value("an inactive value of grid '" + grid_ + "'")) return false;
            if (layout == 5 && !value("an inactive value of grid '" + grid_ + "'")) return false;
        }
        if (layout == 3 || layout == 4 || layout == 5)
            if (!skip(destCount / 8, "a selection mask of grid '" + grid_ + "'")) return false;
        const uint64_t count = (compression_ & compressActiveMask) && layout != 6 ? onCount : destCount;
        const bool half = halfFloat_ && kind_->realSize != 0;
        if (half && count == 0) return true;  // OpenVDB reads nothing then
        const uint64_t element = half ? uint64_t(kind_->components) * 2 : kind_->size;
        // The node's own buffer, a buffer of the active values and the half values at once.
        if (!temporary(destCount * kind_->size + count * (kind_->size + element))) return false;
        return block(count * element, count, half);
    }

    // A node mask of the given number of 64-bit words; the number of bits on.
    bool mask(size_t words, std::vector<uint64_t>& out, const std::string& what) {
        if (!need(words * 8, what)) return false;
        out.resize(words);
        std::memcpy(out.data(), data_ + pos_, words * 8);
        pos_ += words * 8;
        return true;
    }

    static uint64_t bits(const std::vector<uint64_t>& m) {
        uint64_t n = 0;
        for (uint64_t w : m) n += uint64_t(std::popcount(w));
        return n;
    }

    // An internal node of 2^(3 * log2Dim) entries: child and value masks, values, then children.
    using Origin = std::array<int32_t, 3>;

    // An internal node of 2^(3 * log2Dim) entries at `at`: child and value masks, values, then
    // children. The origins of its leaves are added to `leaves` in the order OpenVDB reads them.
    bool internal(int log2Dim, bool lowest, const Origin& at, std::vector<Origin>& leaves) {
        const uint64_t entries = uint64_t(1) << (3 * log2Dim);
        const size_t words = size_t(entries / 64);
        std::vector<uint64_t> children, active;
        const std::string what = "an internal node of grid '" + grid_ + "'";
        if (!mask(words, children, what) || !mask(words, active, what)) return false;
        for (size_t i = 0; i < words; ++i)
            if (children[i] & active[i]) return fail(what + " marks a child as a value");
        if (!charge(entries * unionSize(*kind_) + 2 * entries / 8 + 64)) return false;
        if (!nodeValues(entries, bits(active))) return false;
        // A child's origin: its offset's three coordinates (x slowest) times the child's span.
        const int childShift = lowest ? 3 : 7;
        for (uint64_t n = 0; n < entries; ++n) {
            if (!(children[n / 64] >> (n % 64) & 1)) continue;
            const Origin child{at[0] + int32_t(n >> (2 * log2Dim) << childShift),
                               at[1] + int32_t((n >> log2Dim & ((1u << log2Dim) - 1)) << childShift),
                               at[2] + int32_t((n & ((1u << log2Dim) - 1)) << childShift)};
            if (lowest) {
                // A leaf's topology is its value mask; its buffer comes later.
                if (!skip(64, "a leaf of grid '" + grid_ + "'")) return false;
                if (!charge(kind_->leaf == ValueKind::Values ? 128 + 512 * kind_->size + 32 : 256))
                    return false;
                leaves.push_back(child);
            } else if (!internal(4, true, child, leaves)) {
                return false;
            }
        }
        return true;
    }

    // The buffer of one leaf.
    bool leafBuffer(const Origin& expected) {
        const std::string what = "a leaf buffer of grid '" + grid_ + "'";
        std::vector<uint64_t> on;
        if (!mask(8, on, what)) return false;
        if (kind_->leaf == ValueKind::Values) return nodeValues(512, bits(on));
        // Truth-value leaves repeat their origin (which OpenVDB takes), then bool ones their values.
        Origin stated{};
        for (int32_t& v : stated)
            if (!read(v, what)) return false;
        if (stated != expected)
            return fail(what + " claims the origin " + std::to_string(stated[0]) + " " +
                        std::to_string(stated[1]) + " " + std::to_string(stated[2]) + " where it lies at " +
                        std::to_string(expected[0]) + " " + std::to_string(expected[1]) + " " +
                        std::to_string(expected[2]));
        return kind_->leaf == ValueKind::MaskOnly || skip(64, what);
    }

    bool origin(Origin& c, const std::string& what) {
        for (int32_t& v : c)
            if (!read(v, what)) return false;
        for (int32_t v : c) {
            if (v % rootSpan != 0 || v < -coordinateLimit || v > coordinateLimit - rootSpan)
                return fail(what + " lies at " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " +
                            std::to_string(c[2]) + ", not on the grid of root nodes or too far out");
        }
        if (!rootEntries_.insert(c).second) return fail(what + " repeats an earlier origin");
        return charge(rootEntryOverhead + kind_->size);
    }

    bool tree() {
        int32_t buffers = 0;
        if (!read(buffers, "the tree of grid '" + grid_ + "'")) return false;
        if (buffers != 1)
            return fail("the tree of grid '" + grid_ + "' claims " + std::to_string(buffers) + " buffers");
        if (!value("the background of grid '" + grid_ + "'")) return false;
        uint32_t tiles = 0, children = 0;
        if (!read(tiles, "the tile count of grid '" + grid_ + "'") ||
            !read(children, "the child count of grid '" + grid_ + "'"))
            return false;
        if (uint64_t(tiles) * (12 + kind_->size + 1) > left())
            return fail("grid '" + grid_ + "' claims " + std::to_string(tiles) +
                        " tiles, more than the file holds");
        if (uint64_t(children) * (12 + 2 * 4096) > left())
            return fail("grid '" + grid_ + "' claims " + std::to_string(children) +
                        " nodes, more than the file holds");
        rootEntries_.clear();
        if (tiles == 0 && children == 0) return true;
        for (uint32_t i = 0; i < tiles; ++i) {
            Origin c{};
            if (!origin(c, "a tile of grid '" + grid_ + "'")) return false;
            if (!value("a tile value of grid '" + grid_ + "'")) return false;
            uint8_t on = 0;
            if (!read(on, "a tile of grid '" + grid_ + "'")) return false;
            if (on > 1) return fail("a tile of grid '" + grid_ + "' has the state " + std::to_string(on));
        }
        // The root's children by origin: OpenVDB reads their buffers in that order.
        std::map<Origin, std::vector<Origin>> leaves;
        for (uint32_t i = 0; i < children; ++i) {
            Origin c{};
            if (!origin(c, "a node of grid '" + grid_ + "'")) return false;
            if (!internal(5, false, c, leaves[c])) return false;
        }
        // The buffers: per leaf its value mask again and its values.
        for (const auto& [root, inside] : leaves)
            for (const Origin& leaf : inside)
                if (!leafBuffer(leaf)) return false;
        return true;
    }

    // --- transforms

    bool doubles(double* v, size_t n, const std::string& what) {
        for (size_t i = 0; i < n; ++i) {
            if (!read(v[i], what)) return false;
            if (!std::isfinite(v[i])) return fail(what + " holds a number that is not finite");
        }
        return true;
    }

    bool linearMap(const std::string& type, const std::string& what) {
        if (type == "AffineMap" || type == "UnitaryMap") {
            double m[16];
            if (!doubles(m, 16, what)) return false;
            if (m[3] != 0 || m[7] != 0 || m[11] != 0 || m[15] != 1) return fail(what + " is not affine");
            const double det = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
                               m[2] * (m[4] * m[9] - m[5] * m[8]);
            // OpenVDB refuses matrices whose determinant is below 3e-15.
            if (!std::isfinite(det) || std::abs(det) < 6e-15) return fail(what + " is singular");
            return true;
        }
        if (type == "TranslationMap") {
            double t[3];
            return doubles(t, 3, what);
        }
        const bool translated = type == "ScaleTranslateMap" || type == "UniformScaleTranslateMap";
        if (translated || type == "ScaleMap" || type == "UniformScaleMap") {
            double v[18];
            if (!doubles(v, translated ? 18 : 15, what)) return false;
            const double* scale = v + (translated ? 3 : 0);
            const double* inverse = scale + 6;
            const double product = scale[0] * scale[1] * scale[2];
            if (!std::isfinite(product) || std::abs(product) < 6e-15) return fail(what + " is singular");
            for (int i = 0; i < 3; ++i)
                if (std::abs(scale[i] * inverse[i] - 1.0) > 1e-6) return fail(what + " is inconsistent");
            return true;
        }
        return fail(what + " has the unknown type '" + type + "'");
    }

    bool transform() {
        const std::string what = "the transform of grid '" + grid_ + "'";
        std::string type;
        if (!text(type, what)) return false;
        if (type != "NonlinearFrustumMap") return linearMap(type, what);
        double box[6], taperDepth[2];
        if (!doubles(box, 6, what) || !doubles(taperDepth, 2, what)) return false;
        // OpenVDB refuses a box that is flat in any direction.
        for (int i = 0; i < 3; ++i)
            if (!(box[i + 3] - box[i] >= 1e-3)) return fail(what + " has an empty frustum box");
        if (!(taperDepth[0] > 0) || !(taperDepth[1] > 0)) return fail(what + " has a degenerate frustum");
        std::string second;
        if (!text(second, what)) return false;
        return linearMap(second, what);
    }

    // --- metadata

    bool delayedLoad(uint32_t stated, const std::string& what) {
        if (stated == 0) return true;
        const size_t start = pos_;
        uint32_t count = 0, bytes = 0;
        if (!read(count, what) || !read(bytes, what)) return false;
        // A part of fewer than 128 bytes may be stored padded to 128; OpenVDB decodes into room
        // for what the block's header states.
        auto part = [&](uint32_t compressed, uint64_t plain) {
            if (compressed == 0) return skip(plain, what);
            if (!need(compressed, what)) return false;
            size_t inside = 0;
            if (blosc_cbuffer_validate(data_ + pos_, compressed, &inside) != 0 ||
                (inside != plain && !(inside == 128 && plain <= 128)))
                return fail(what + " holds a damaged blosc block");
            if (!charge(inside + BLOSC_MAX_OVERHEAD)) return false;
            scratch_.resize(inside + 1);
            if (blosc_decompress_ctx(data_ + pos_, scratch_.data(), inside, 1) != int(inside))
                return fail(what + " holds a damaged blosc block");
            pos_ += compressed;
            return true;
        };
        if (!charge(uint64_t(count) * 9)) return false;
        if (!part(bytes, count)) return false;
        if (!read(bytes, what)) return false;
        if (bytes != UINT32_MAX && !part(bytes, uint64_t(count) * 8)) return false;
        const size_t used = pos_ - start;
        if (used > stated) return fail(what + " is longer than it claims");
        return skip(stated - used, what);
    }

    // What OpenVDB's asBool answers for a metadata value at the current position.
    bool truth(bool known, const std::string& type, uint32_t stated) const {
        if (!known || type == "string") return stated > 0;
        if (type == "__delayedload") return false;
        const auto fixed = fixedMetadata().find(type);
        if (fixed == fixedMetadata().end() || stated != fixed->second || stated > left()) return false;
        const unsigned char* p = data_ + pos_;
        // Any component not zero (a NaN is not zero).
        const bool real = type == "float" || type == "double" ||
                          (type.size() > 4 && (type.back() == 's' || type.back() == 'd'));
        const size_t component = type == "bool" ? 1
                                 : real         ? (type == "float" || type.back() == 's' ? 4 : 8)
                                                : (type == "int64" || type == "ptdataidx64" ? 8 : 4);
        for (size_t i = 0; i < stated; i += component) {
            if (real && component == 4) {
                float v;
                std::memcpy(&v, p + i, 4);
                if (v != 0.0f) return true;
            } else if (real) {
                double v;
                std::memcpy(&v, p + i, 8);
                if (v != 0.0) return true;
            } else {
                for (size_t k = 0; k < component; ++k)
                    if (p[i + k] != 0) return true;
            }
        }
        return false;
    }

    bool metadata(const std::string& owner) {
        uint32_t count = 0;
        if (!read(count, "the metadata count of " + owner)) return false;
        if (uint64_t(count) * 12 > left())
            return fail(owner + " claims " + std::to_string(count) + " metadata, more than the file holds");
        std::map<std::string, std::string> types;
        for (uint32_t i = 0; i < count; ++i) {
            std::string name, type;
            if (!text(name, "a metadata name of " + owner) || !text(type, "a metadata type of " + owner))
                return false;
            const std::string what = "the metadata '" + name + "' of " + owner;
            uint32_t stated = 0;
            if (!read(stated, what)) return false;
            if (!charge(metadataOverhead + stated)) return false;
            const bool known = registered_(type);
            // OpenVDB keeps every registered value and every unknown one not named "__...";
            // an empty name or a name met again with another type makes it throw.
            if (known || type.compare(0, 2, "__") != 0) {
                if (name.empty()) return fail("a metadata item of " + owner + " has no name");
                const auto [it, fresh] = types.emplace(name, type);
                if (!fresh && it->second != type) return fail(what + " is given twice with different types");
            }
            // OpenVDB reads the grid's values as half floats when this item is true, whatever the
            // grid's type name says (its metadata replaces what the descriptor set).
            if (name == "is_saved_as_half_float" && &owner != &fileOwner_ &&
                (known || type.compare(0, 2, "__") != 0))
                halfFloat_ = truth(known, type, stated);
            if (!known || type == "string") {
                if (!skip(stated, what)) return false;
            } else if (type == "__delayedload") {
                if (!delayedLoad(stated, what)) return false;
            } else {
                const auto fixed = fixedMetadata().find(type);
                if (fixed == fixedMetadata().end())
                    return fail(what + " has the type '" + type + "', which is not read");
                if (stated != fixed->second)
                    return fail(what + " claims " + std::to_string(stated) + " bytes for a " + type);
                if (!need(stated, what)) return false;
                if (type == "bool" && data_[pos_] > 1) return fail(what + " is not a truth value");
                pos_ += stated;
            }
        }
        return true;
    }

    // --- grids and file

    bool gridType(std::string type) {
        const std::string halfSuffix = "_HalfFloat";
        // The suffix marks half floats, but what counts is the grid's metadata read next.
        if (type.size() >= halfSuffix.size() &&
            type.compare(type.size() - halfSuffix.size(), halfSuffix.size(), halfSuffix) == 0)
            type.resize(type.size() - halfSuffix.size());
        for (const ValueKind& kind : valueKinds)
            if (type == std::string("Tree_") + kind.name + "_5_4_3") {
                kind_ = &kind;
                gridTypes_[uniqueName_] = type;
                return true;
            }
        return fail("grid '" + grid_ + "' has the type '" + type + "', which is not read");
    }

    bool grid(int index) {
        grid_ = std::to_string(index);
        std::string type, parent;
        if (!text(uniqueName_, "the name of grid " + grid_)) return false;
        // The name up to the separator OpenVDB puts before a number that makes it unique.
        grid_ = uniqueName_.substr(0, uniqueName_.find('\x1e'));
        if (!text(type, "the type of grid '" + grid_ + "'") ||
            !text(parent, "the parent of grid '" + grid_ + "'"))
            return false;
        if (!gridType(type)) return false;
        if (!skip(24, "the descriptor of grid '" + grid_ + "'")) return false;
        if (!read(compression_, "the compression of grid '" + grid_ + "'")) return false;
        if (compression_ & ~(compressZip | compressActiveMask | compressBlosc))
            return fail("grid '" + grid_ + "' claims the unknown compression " +
                        std::to_string(compression_));
        if (!charge(gridOverhead)) return false;
        halfFloat_ = false;
        if (!metadata("grid '" + grid_ + "'")) return false;
        if (!transform()) return false;
        if (!parent.empty()) {
            instances_.emplace_back(uniqueName_, parent);
            return true;
        }
        return tree();
    }

    bool header() {
        int64_t magic = 0;
        if (!read(magic, "the header") || magic != vdbMagic) return fail("not a VDB file");
        uint32_t version = 0, library[2] = {0, 0};
        if (!read(version, "the header")) return false;
        if (version < vdbOldestVersion || version > vdbNewestVersion)
            return fail("the file format version " + std::to_string(version) + " is not read (" +
                        std::to_string(vdbOldestVersion) + " to " + std::to_string(vdbNewestVersion) +
                        " are)");
        uint8_t offsets = 0;
        if (!read(library[0], "the header") || !read(library[1], "the header") ||
            !read(offsets, "the header"))
            return false;
        // The file's id: 36 characters, hexadecimal digits with four dashes (OpenVDB's reader
        // would skip white space, so none is allowed).
        if (!need(36, "the file's id")) return false;
        for (size_t i = 0; i < 36; ++i) {
            const unsigned char c = data_[pos_ + i];
            const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            if (dash ? c != '-' : !std::isxdigit(c)) return fail("the file's id is damaged");
        }
        pos_ += 36;
        return true;
    }

    bool file() {
        if (!charge(size_)) return false;  // the file's bytes are held while OpenVDB reads them
        if (!header() || !metadata(fileOwner_)) return false;
        int32_t count = 0;
        if (!read(count, "the grid count")) return false;
        // Each grid takes at least its descriptor, flags, metadata count and transform type.
        if (count < 0 || uint64_t(count) * 48 > left())
            return fail("the file claims " + std::to_string(count) + " grids, more than it holds");
        if (!charge(uint64_t(count) * 256)) return false;
        for (int32_t i = 0; i < count; ++i)
            if (!grid(int(i))) return false;
        for (const auto& [name, parent] : instances_) {
            const auto it = gridTypes_.find(parent);
            const std::string shown = name.substr(0, name.find('\x1e'));
            if (it == gridTypes_.end())
                return fail("grid '" + shown + "' is an instance of a grid the file lacks");
            if (it->second != gridTypes_[name])
                return fail("grid '" + shown + "' is an instance of a grid of another type");
        }
        return true;
    }

    const unsigned char* data_;
    size_t size_;
    size_t pos_ = 0;
    uint64_t ceiling_;
    const std::function<bool(const std::string&)>& registered_;
    std::string reason_;
    uint64_t memory_ = 0, peakTemporary_ = 0;

    // The grid being read.
    std::string grid_, uniqueName_;
    const ValueKind* kind_ = nullptr;
    bool halfFloat_ = false;
    uint32_t compression_ = 0;
    std::set<std::array<int32_t, 3>> rootEntries_;

    const std::string fileOwner_ = "the file";
    std::map<std::string, std::string> gridTypes_;  // by unique name
    std::vector<std::pair<std::string, std::string>> instances_;
    std::vector<unsigned char> scratch_;
};

}  // namespace

vdbCheckResult vdbCheckFile(const unsigned char* data, size_t size, uint64_t ceiling,
                            const std::function<bool(const std::string&)>& registered) {
    return Checker(data, size, ceiling, registered).run();
}

}  // namespace vorn
