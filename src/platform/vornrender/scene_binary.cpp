// Binary scene files: the fixed header that header readers read without parsing, then the
// scene text compressed with zlib. With a password the compressed text is enciphered
// (AES-256-GCM, the whole header authenticated) under a key derived from the password and the
// file's salt; the password itself is kept only as a salted hash that tells a wrong one early.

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

constexpr char kMagic[] = "//---tarvell:mzl:020---\n";  // 24 bytes without the terminator
constexpr int kSaltSize = 16, kHashSize = 32, kIterations = 20000;
constexpr int kKeySize = 32, kNonceSize = 12, kTagSize = 16;
// Payload forms (header bytes 32-35): the compressed text as it stands, or enciphered. Files of
// the plain form with the password flag were written before the text was enciphered: the flag
// then guards only the opening, never the bytes.
constexpr uint32_t kFormPlain = 1, kFormEnciphered = 2;
constexpr uint64_t kMaxText = uint64_t{1} << 31;  // 2 GiB of text is beyond any real scene
constexpr size_t kInflateChunk = 1 << 16;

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

// PBKDF2-HMAC-SHA256 of 64 bytes: the first 32 are the stored check value (the same bytes as a
// 32-byte derivation, so files of the plain form check alike), the other 32 the cipher key,
// which the check value does not reveal.
bool password_derive(const char* password, const unsigned char* salt, unsigned char* out) {
    return PKCS5_PBKDF2_HMAC(password, static_cast<int>(std::strlen(password)), salt, kSaltSize, kIterations,
                             EVP_sha256(), kHashSize + kKeySize, out) == 1;
}

bool gcm(bool encipher, const unsigned char* key, const unsigned char* nonce, const std::string& header,
         const unsigned char* in, size_t n, unsigned char* out, unsigned char* tag) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) return false;
    int len = 0;
    bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encipher ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
              EVP_CipherInit_ex(ctx, nullptr, nullptr, key, nonce, -1) == 1 &&
              EVP_CipherUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(header.data()),
                               static_cast<int>(header.size())) == 1;
    while (ok && n > 0) {
        const int piece = static_cast<int>(std::min<size_t>(n, size_t{1} << 30));
        ok = EVP_CipherUpdate(ctx, out, &len, in, piece) == 1 && len == piece;
        in += piece;
        out += piece;
        n -= static_cast<size_t>(piece);
    }
    if (ok && !encipher) ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1;
    ok = ok && EVP_CipherFinal_ex(ctx, out, &len) == 1;
    if (ok && encipher) ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok;
}

class MzbWriter final : public SceneTextWriter {
public:
    MzbWriter(FILE* file, const vornMzb_opt& o) : file_(file), header_(VORN_MZB_HEADER_SIZE, '\0') {
        std::memcpy(&header_[0], kMagic, 24);
        put<uint32_t>(header_, 24, VORN_MZB_REVISION);
        put<uint32_t>(header_, 28, o.clock_value);
        put<uint32_t>(header_, 32, kFormPlain);
        put<uint16_t>(header_, 40, o.major);
        put<uint16_t>(header_, 42, o.minor);
        uint8_t flags = 0;
        if (o.material_file) flags |= VORN_MZB_FLAG_MATERIAL_FILE;
        if (o.geometry_file) flags |= VORN_MZB_FLAG_GEOMETRY_FILE;
        if (o.option27) flags |= VORN_MZB_FLAG_OPTION_27;
        if (o.password && *o.password) {
            unsigned char salt[kSaltSize], derived[kHashSize + kKeySize];
            if (RAND_bytes(salt, kSaltSize) == 1 && password_derive(o.password, salt, derived)) {
                flags |= VORN_MZB_FLAG_PASSWORD;
                put<uint32_t>(header_, 32, kFormEnciphered);
                std::memcpy(&header_[80], salt, kSaltSize);
                std::memcpy(&header_[96], derived, kHashSize);
                std::memcpy(key_, derived + kHashSize, kKeySize);
                enciphered_ = true;
                OPENSSL_cleanse(derived, sizeof derived);
            } else {
                error_ = EIO;
                vorn_error("The scene password could not be protected\n");
            }
        }
        header_[44] = static_cast<char>(flags);
        put<int64_t>(header_, 72, o.time_stamp);
        on_end([this] { flush(); });
    }
    ~MzbWriter() override {
        flush();
        OPENSSL_cleanse(key_, sizeof key_);
    }
    bool error_get(int* code) override {
        if (code) *code = error_;
        return error_ != 0;
    }

private:
    void flush() {
        if (flushed_ || !file_) return;
        flushed_ = true;
        const std::string text = contents();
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
        if (error_) return;  // a password that could not be protected never leaves the text open
        put<uint64_t>(header_, 48, text.size());
        if (enciphered_) {
            // Nonce, cipher text, tag; the header (lengths and flags included) is authenticated.
            std::string sealed(kNonceSize + packed.size() + kTagSize, '\0');
            auto* out = reinterpret_cast<unsigned char*>(sealed.data());
            put<uint64_t>(header_, 56, sealed.size());
            if (RAND_bytes(out, kNonceSize) != 1 ||
                !gcm(true, key_, out, header_, reinterpret_cast<const unsigned char*>(packed.data()),
                     packed.size(), out + kNonceSize, out + kNonceSize + packed.size())) {
                error_ = EIO;
                vorn_error("The binary scene could not be enciphered\n");
                return;
            }
            packed.swap(sealed);
        } else {
            put<uint64_t>(header_, 56, packed.size());
        }
        if (std::fwrite(header_.data(), 1, header_.size(), file_) != header_.size() ||
            std::fwrite(packed.data(), 1, packed.size(), file_) != packed.size() || std::fflush(file_) != 0) {
            error_ = errno ? errno : EIO;
            vorn_error("Binary scene could not be written\n");
        }
    }

    FILE* file_;
    std::string header_;
    bool flushed_ = false;
    bool enciphered_ = false;
    unsigned char key_[kKeySize] = {};
    int error_ = 0;
};

}  // namespace

bool is_binary_scene(const std::string& bytes) {
    return bytes.size() >= 23 && bytes.compare(0, 23, kMagic, 23) == 0;
}

bool decode_binary_scene(const std::string& bytes, const char* password, std::string& text,
                         std::string& error) {
    if (bytes.size() < static_cast<size_t>(VORN_MZB_HEADER_SIZE) || !is_binary_scene(bytes)) {
        error = "Not a binary scene file";
        return false;
    }
    const uint32_t form = get<uint32_t>(bytes, 32);
    if (get<uint32_t>(bytes, 24) > VORN_MZB_REVISION || (form != kFormPlain && form != kFormEnciphered)) {
        error = "Binary scene of a newer revision";
        return false;
    }
    const auto flags = static_cast<uint8_t>(bytes[44]);
    // An enciphered text needs the password whatever the flag bits say; the flag alone only asks
    // for it on files of the plain form.
    unsigned char derived[kHashSize + kKeySize];
    if (form == kFormEnciphered || (flags & VORN_MZB_FLAG_PASSWORD)) {
        const auto* salt = reinterpret_cast<const unsigned char*>(bytes.data() + 80);
        const bool ok = password && *password && password_derive(password, salt, derived) &&
                        CRYPTO_memcmp(derived, bytes.data() + 96, kHashSize) == 0;
        if (!ok) {
            OPENSSL_cleanse(derived, sizeof derived);
            error = "Incorrect password";
            return false;
        }
    }
    const auto text_size = get<uint64_t>(bytes, 48);
    const auto stored_size = get<uint64_t>(bytes, 56);
    const uint64_t seal = form == kFormEnciphered ? kNonceSize + kTagSize : 0;
    if (text_size > kMaxText) {
        OPENSSL_cleanse(derived, sizeof derived);
        error = "Binary scene file too large (its text exceeds 2 GiB)";
        return false;
    }
    if (stored_size != bytes.size() - VORN_MZB_HEADER_SIZE || stored_size < seal ||
        text_size > (stored_size - seal) * 1100 + 64) {  // zlib never expands beyond about 1:1032
        OPENSSL_cleanse(derived, sizeof derived);
        error = "Damaged binary scene (bad lengths)";
        return false;
    }
    const uint64_t packed_size = stored_size - seal;
    const char* packed = bytes.data() + VORN_MZB_HEADER_SIZE;
    std::string opened;
    if (form == kFormEnciphered) {
        const auto* in = reinterpret_cast<const unsigned char*>(packed);
        unsigned char tag[kTagSize];
        std::memcpy(tag, in + kNonceSize + packed_size, kTagSize);
        opened.assign(packed_size, '\0');
        const bool ok =
            gcm(false, derived + kHashSize, in, bytes.substr(0, VORN_MZB_HEADER_SIZE), in + kNonceSize,
                packed_size, reinterpret_cast<unsigned char*>(opened.data()), tag);
        OPENSSL_cleanse(derived, sizeof derived);
        if (!ok) {
            OPENSSL_cleanse(opened.data(), opened.size());
            error = "Damaged binary scene (its enciphered text or header was altered)";
            return false;
        }
        packed = opened.data();
    }
    OPENSSL_cleanse(derived, sizeof derived);
    // The text grows with what really inflates, never past the stated size: a header that claims
    // more than the data holds costs no memory for the claim.
    text.clear();
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        error = "Damaged binary scene (bad compressed data)";
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed));
    uint64_t in_left = packed_size;
    std::string chunk(kInflateChunk, '\0');
    int r = Z_OK;
    bool ok = true;
    while (r != Z_STREAM_END) {
        if (z.avail_in == 0 && in_left > 0) {
            const uint64_t piece = std::min<uint64_t>(in_left, uint64_t{1} << 30);
            z.avail_in = static_cast<uInt>(piece);
            in_left -= piece;
        }
        z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_out = static_cast<uInt>(chunk.size());
        r = inflate(&z, Z_NO_FLUSH);
        const size_t produced = chunk.size() - z.avail_out;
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

vornScene_api* vorn_scene_api_mzb(FILE* file, const vornMzb_opt* options, vornScene*) {
    if (!file) return nullptr;
    const vornMzb_opt defaults;
    return new vorn::core::MzbWriter(file, options ? *options : defaults);
}
