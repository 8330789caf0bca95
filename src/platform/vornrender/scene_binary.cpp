// Binary scene files: the fixed header that header readers read without parsing, then the
// scene text compressed with zlib. A password is kept only as a salted hash.

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "scene_text.h"
#include "vorn/messages.h"

namespace vorn::core {
namespace {

// The array has 25 bytes with its terminator; the constructor copies 24 of them, so the newline is
// the last magic byte in a file.
constexpr char kMagic[] = "//---tarvell:mzl:020---\n";  // 24 bytes without the terminator
constexpr int kSaltSize = 16, kHashSize = 32, kIterations = 20000;
constexpr uint64_t kMaxText = uint64_t{1} << 31;  // 2 GiB of text is beyond any real scene
constexpr size_t kInflateChunk = 1 << 16;

// Copies the value in the machine's own byte order. memcpy keeps this valid where the offset is
// not aligned for T; the caller must keep at + sizeof v inside the string.
template <class T>
void put(std::string& b, size_t at, T v) {
    std::memcpy(&b[at], &v, sizeof v);
}
template <class T>
T get(const std::string& b, size_t at) {
    T v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

// The password must be non-null, as strlen reads it. Writer and reader both come through here, so
// a change to the salt size, the iteration count or the digest locks out files already written
// with a password.
bool password_hash(const char* password, const unsigned char* salt, unsigned char* out) {
    return PKCS5_PBKDF2_HMAC(password, static_cast<int>(std::strlen(password)), salt, kSaltSize, kIterations,
                             EVP_sha256(), kHashSize, out) == 1;
}

// Gathers the scene as text through its base class and writes nothing until flush(), because the
// header in front of the data needs both final sizes.
class MzbWriter final : public SceneTextWriter {
public:
    MzbWriter(FILE* file, const vornMzb_opt& o) : file_(file), header_(VORN_MZB_HEADER_SIZE, '\0') {
        std::memcpy(&header_[0], kMagic, 24);
        put<uint32_t>(header_, 24, VORN_MZB_REVISION);
        put<uint32_t>(header_, 28, o.clock_value);
        put<uint32_t>(header_, 32, 1);
        put<uint16_t>(header_, 40, o.major);
        put<uint16_t>(header_, 42, o.minor);
        uint8_t flags = 0;
        if (o.material_file) flags |= VORN_MZB_FLAG_MATERIAL_FILE;
        if (o.geometry_file) flags |= VORN_MZB_FLAG_GEOMETRY_FILE;
        if (o.option27) flags |= VORN_MZB_FLAG_OPTION_27;
        // An empty password counts as none. The flag is set only after salt and hash both exist,
        // so a flagged header has real values at 80 to 95 and 96 to 127.
        if (o.password && *o.password) {
            unsigned char salt[kSaltSize], hash[kHashSize];
            if (RAND_bytes(salt, kSaltSize) == 1 && password_hash(o.password, salt, hash)) {
                flags |= VORN_MZB_FLAG_PASSWORD;
                std::memcpy(&header_[80], salt, kSaltSize);
                std::memcpy(&header_[96], hash, kHashSize);
                OPENSSL_cleanse(hash, sizeof hash);
            } else {
                error_ = EIO;
                vorn_error("The scene password could not be protected\n");
            }
        }
        header_[44] = static_cast<char>(flags);
        put<int64_t>(header_, 72, o.time_stamp);
        on_end([this] { flush(); });
    }
    // Writes the scene if the end callback has not done so; flushed_ turns a second call into a
    // no-op.
    ~MzbWriter() override { flush(); }
    bool error_get(int* code) override {
        if (code) *code = error_;
        return error_ != 0;
    }

private:
    void flush() {
        if (flushed_ || !file_) return;
        flushed_ = true;
        const std::string text = contents();
        // compressBound gives the worst case, so the buffer cannot be too small; compress2 then
        // lowers packed_size to the length really used.
        uLongf packed_size = compressBound(static_cast<uLong>(text.size()));
        std::string packed(packed_size, '\0');
        if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                      reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                      Z_BEST_SPEED) != Z_OK) {
            error_ = ENOMEM;
            vorn_error("The binary scene could not be compressed\n");
            return;
        }
        packed.resize(packed_size);
        // Both sizes must be in the header before it goes out, since the decoder refuses a file
        // whose lengths do not match.
        put<uint64_t>(header_, 48, text.size());
        put<uint64_t>(header_, 56, packed.size());
        // The final fflush brings out write errors that buffering would otherwise hide until the
        // file is closed.
        if (std::fwrite(header_.data(), 1, header_.size(), file_) != header_.size() ||
            std::fwrite(packed.data(), 1, packed.size(), file_) != packed.size() || std::fflush(file_) != 0) {
            error_ = errno ? errno : EIO;
            vorn_error("Binary scene could not be written\n");
        }
    }

    // Borrowed: it is written and flushed here but not closed.
    FILE* file_;
    std::string header_;
    bool flushed_ = false;
    int error_ = 0;
};

}  // namespace

// Compares 23 of the 24 magic bytes, leaving out the newline.
bool is_binary_scene(const std::string& bytes) {
    return bytes.size() >= 23 && bytes.compare(0, 23, kMagic, 23) == 0;
}

// Returns false with error set on failure. Refusals up to the length checks leave text as it was;
// later ones leave it empty.
bool decode_binary_scene(const std::string& bytes, const char* password, std::string& text,
                         std::string& error) {
    if (bytes.size() < static_cast<size_t>(VORN_MZB_HEADER_SIZE) || !is_binary_scene(bytes)) {
        error = "Not a binary scene file";
        return false;
    }
    if (get<uint32_t>(bytes, 24) > VORN_MZB_REVISION || get<uint32_t>(bytes, 32) != 1) {
        error = "Binary scene of a newer revision";
        return false;
    }
    const auto flags = static_cast<uint8_t>(bytes[44]);
    if (flags & VORN_MZB_FLAG_PASSWORD) {
        unsigned char hash[kHashSize];
        const auto* salt = reinterpret_cast<const unsigned char*>(bytes.data() + 80);
        // A missing or empty password fails before any hashing. CRYPTO_memcmp takes the same time
        // wherever the first difference lies.
        const bool ok = password && *password && password_hash(password, salt, hash) &&
                        CRYPTO_memcmp(hash, bytes.data() + 96, kHashSize) == 0;
        OPENSSL_cleanse(hash, sizeof hash);
        if (!ok) {
            error = "Incorrect password";
            return false;
        }
    }
    const auto text_size = get<uint64_t>(bytes, 48);
    const auto packed_size = get<uint64_t>(bytes, 56);
    if (text_size > kMaxText) {
        error = "Binary scene file too large (its text exceeds 2 GiB)";
        return false;
    }
    // The header size was checked above, so the subtraction cannot wrap, and the first test ties
    // packed_size to the real file length before it is multiplied. For example, 100 packed bytes
    // may claim at most 110064 bytes of text.
    if (packed_size != bytes.size() - VORN_MZB_HEADER_SIZE ||
        text_size > packed_size * 1100 + 64) {  // zlib never expands beyond about 1:1032
        error = "Damaged binary scene (bad lengths)";
        return false;
    }
    // The text grows with what really inflates, never past the stated size: a header that claims
    // more than the data holds costs no memory for the claim.
    text.clear();
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        error = "Damaged binary scene (bad compressed data)";
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()) + VORN_MZB_HEADER_SIZE);
    uint64_t in_left = packed_size;
    std::string chunk(kInflateChunk, '\0');
    int r = Z_OK;
    bool ok = true;
    while (r != Z_STREAM_END) {
        if (z.avail_in == 0 && in_left > 0) {
            // avail_in is a 32-bit count in zlib, so larger input is fed in pieces of at most 1
            // GiB.
            const uint64_t piece = std::min<uint64_t>(in_left, uint64_t{1} << 30);
            z.avail_in = static_cast<uInt>(piece);
            in_left -= piece;
        }
        z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_out = static_cast<uInt>(chunk.size());
        r = inflate(&z, Z_NO_FLUSH);
        const size_t produced = chunk.size() - z.avail_out;
        // Stops on a zlib error, on more text than the header states, or when the input is used up
        // with no output and no end marker, as in a truncated file.
        if ((r != Z_OK && r != Z_STREAM_END) || text.size() + produced > text_size ||
            (r == Z_OK && produced == 0 && z.avail_in == 0 && in_left == 0)) {
            ok = false;
            break;
        }
        text.append(chunk.data(), produced);
    }
    inflateEnd(&z);
    if (!ok || text.size() != text_size) {
        error = "Damaged binary scene (bad compressed data)";
        text.clear();
        text.shrink_to_fit();
        return false;
    }
    return true;
}

}  // namespace vorn::core

// A null file gives no writer, and null options mean the defaults. The caller owns the result, and
// deleting it may still write to the file.
vornScene_api* vorn_scene_api_mzb(FILE* file, const vornMzb_opt* options, vornScene*) {
    if (!file) return nullptr;
    const vornMzb_opt defaults;
    return new vorn::core::MzbWriter(file, options ? *options : defaults);
}
