#include "NMzbIO.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QIODevice>
#include <algorithm>
#include <cstring>

#ifndef SOLMERE_MZB_PASSWORD
#error "SOLMERE_MZB_PASSWORD is a build setting"
#endif
#ifndef SOLMERE_MZB_KEY_MATERIAL
#error "SOLMERE_MZB_KEY_MATERIAL is a build setting"
#endif
#ifndef SOLMERE_MZB_KEY_FILL
#error "SOLMERE_MZB_KEY_FILL is a build setting"
#endif

namespace {

constexpr size_t kFailed = static_cast<size_t>(-1);
constexpr size_t kInflateChunk = 65536;
constexpr size_t kCipherChunk = 1024;

static_assert(sizeof(SOLMERE_MZB_KEY_MATERIAL) == 17, "the key material is 16 bytes");
static_assert(SOLMERE_MZB_KEY_FILL >= 0 && SOLMERE_MZB_KEY_FILL <= 255, "the fill value is one byte");

}  // namespace

// ---------------------------------------------------------------------------------------------
vornMZB_io::~vornMZB_io() = default;

bool vornMZB_io::openInclude(const char*) {
    return false;
}

void vornMZB_io::closeInclude() {}

int64_t vornMZB_io::bytesLeft() {
    return -1;
}

// ---------------------------------------------------------------------------------------------
size_t QIODeviceMzbIO::read(void* buf, size_t len) {
    if (len == 0) return 0;
    const qint64 n =
        device_.read(static_cast<char*>(buf), static_cast<qint64>(std::min<size_t>(len, INT64_MAX)));
    return n < 0 ? kFailed : static_cast<size_t>(n);
}

size_t QIODeviceMzbIO::write(const void* data, size_t size, size_t count) {
    if (size != 0 && count > SIZE_MAX / size) return 0;
    const qint64 n = device_.write(static_cast<const char*>(data), static_cast<qint64>(size * count));
    return n < 0 ? 0 : static_cast<size_t>(n);
}

int QIODeviceMzbIO::seek(int64_t offset, int origin) {
    qint64 target = 0;
    if (origin == 0)
        target = offset;
    else if (origin == 1)
        target = device_.pos() + offset;
    else
        return -1;
    // Past the end of a device of known size there is nothing to read.
    if (target < 0 || (!device_.isSequential() && target > device_.size())) return -1;
    return device_.seek(target) ? 0 : -1;
}

int64_t QIODeviceMzbIO::tell() {
    return device_.pos();
}

char* QIODeviceMzbIO::readLine(char* buf, int size) {
    if (size <= 1) return nullptr;
    const qint64 n = device_.readLine(buf, size);
    return n <= 0 ? nullptr : buf;
}

int64_t QIODeviceMzbIO::bytesLeft() {
    if (device_.isSequential()) return -1;
    return std::max<int64_t>(0, device_.size() - device_.pos());
}

// ---------------------------------------------------------------------------------------------
StdioMzbIO::StdioMzbIO(FILE* file, bool ownsFile) : file_(file), ownsFile_(ownsFile) {}

StdioMzbIO::~StdioMzbIO() {
    // Includes are closed in pairs by the reader; anything left open here was opened by us.
    while (!saved_.empty()) closeInclude();
    if (ownsFile_ && file_ && std::fclose(file_) != 0) std::printf("Errors writing file\n");
}

size_t StdioMzbIO::read(void* buf, size_t len) {
    if (!file_) return 0;
    return std::fread(buf, 1, len, file_);
}

size_t StdioMzbIO::write(const void* data, size_t size, size_t count) {
    if (!file_) return 0;
    return std::fwrite(data, size, count, file_);
}

int StdioMzbIO::seek(int64_t offset, int origin) {
    if (!file_ || (origin != 0 && origin != 1)) return -1;
    return fseeko(file_, static_cast<off_t>(offset), origin == 0 ? SEEK_SET : SEEK_CUR) == 0 ? 0 : -1;
}

int64_t StdioMzbIO::tell() {
    return file_ ? static_cast<int64_t>(ftello(file_)) : -1;
}

char* StdioMzbIO::readLine(char* buf, int size) {
    if (!file_ || size <= 1) return nullptr;
    return std::fgets(buf, size, file_);
}

namespace {

bool sameFile(FILE* a, const struct stat& b) {
    struct stat sa {};
    return a && fstat(fileno(a), &sa) == 0 && sa.st_dev == b.st_dev && sa.st_ino == b.st_ino;
}

}  // namespace

bool StdioMzbIO::openInclude(const char* path) {
    if (!path || !*path) return false;
    // Opened without blocking (a FIFO would wait for a writer), and only a regular file is read: a
    // device would never end.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    FILE* next = fdopen(fd, "rb");
    if (!next) {
        ::close(fd);
        return false;
    }
    bool open = sameFile(file_, st);
    for (FILE* f : saved_) open = open || sameFile(f, st);
    if (open) {
        std::fclose(next);
        return false;
    }
    saved_.push_back(file_);
    file_ = next;
    return true;
}

void StdioMzbIO::closeInclude() {
    if (saved_.empty()) return;
    if (file_) std::fclose(file_);
    file_ = saved_.back();
    saved_.pop_back();
}

int64_t StdioMzbIO::bytesLeft() {
    if (!file_) return 0;
    struct stat st {};
    const off_t at = ftello(file_);
    if (at < 0 || fstat(fileno(file_), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return std::max<int64_t>(0, static_cast<int64_t>(st.st_size) - at);
}

// ---------------------------------------------------------------------------------------------
struct InflateMzbIO::State {
    z_stream z{};
    bool ready = false;
    bool ended = false;
    std::vector<unsigned char> in = std::vector<unsigned char>(kInflateChunk);
    std::vector<unsigned char> out = std::vector<unsigned char>(kInflateChunk);
    size_t outPos = 0;
    size_t outFill = 0;
};

InflateMzbIO::InflateMzbIO(vornMZB_io& source, uint64_t compressedLimit)
    : source_(source), state_(std::make_unique<State>()), compressedLeft_(compressedLimit) {
    state_->ready = inflateInit(&state_->z) == Z_OK;
}

InflateMzbIO::~InflateMzbIO() {
    if (state_->ready) inflateEnd(&state_->z);
}

size_t InflateMzbIO::read(void* buf, size_t len) {
    State& s = *state_;
    if (!s.ready) return kFailed;
    auto* dst = static_cast<unsigned char*>(buf);
    size_t served = 0;
    while (served < len) {
        if (s.outPos < s.outFill) {
            const size_t n = std::min(len - served, s.outFill - s.outPos);
            std::memcpy(dst + served, s.out.data() + s.outPos, n);
            s.outPos += n;
            served += n;
            continue;
        }
        if (s.ended) break;
        if (s.z.avail_in == 0) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(kInflateChunk, compressedLeft_));
            if (want == 0) break;
            const size_t got = source_.read(s.in.data(), want);
            if (got == 0 || got == kFailed || got > want) break;
            compressedLeft_ -= got;
            s.z.next_in = s.in.data();
            s.z.avail_in = static_cast<uInt>(got);
        }
        s.z.next_out = s.out.data();
        s.z.avail_out = static_cast<uInt>(s.out.size());
        const int rc = inflate(&s.z, Z_NO_FLUSH);
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
            return kFailed;
        s.outPos = 0;
        s.outFill = s.out.size() - s.z.avail_out;
        if (rc == Z_STREAM_END) s.ended = true;
        // No progress with input and output room left: the data cannot go on.
        if (rc == Z_BUF_ERROR && s.outFill == 0 && s.z.avail_in != 0) return kFailed;
    }
    return served;
}

size_t InflateMzbIO::write(const void*, size_t, size_t) {
    return 0;
}

// ---------------------------------------------------------------------------------------------
struct NMzbBlockCipher::Contexts {
    EVP_CIPHER_CTX* encrypt = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* decrypt = EVP_CIPHER_CTX_new();
    ~Contexts() {
        EVP_CIPHER_CTX_free(encrypt);
        EVP_CIPHER_CTX_free(decrypt);
    }
};

NMzbBlockCipher::NMzbBlockCipher() : contexts_(std::make_unique<Contexts>()) {}

NMzbBlockCipher::~NMzbBlockCipher() = default;

bool NMzbBlockCipher::setKey(const uint8_t key[16]) {
    keyed_ = false;
    Contexts& c = *contexts_;
    if (!c.encrypt || !c.decrypt) return false;
    if (EVP_EncryptInit_ex(c.encrypt, EVP_aes_128_ecb(), nullptr, key, nullptr) != 1 ||
        EVP_DecryptInit_ex(c.decrypt, EVP_aes_128_ecb(), nullptr, key, nullptr) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(c.encrypt, 0);
    EVP_CIPHER_CTX_set_padding(c.decrypt, 0);
    keyed_ = true;
    return true;
}

namespace {

bool runCipher(EVP_CIPHER_CTX* ctx, const uint8_t* in, uint8_t* out, size_t n) {
    if (n % 16 != 0) return false;
    while (n > 0) {
        const int piece = static_cast<int>(std::min<size_t>(n, 1 << 20));
        int written = 0;
        if (EVP_CipherUpdate(ctx, out, &written, in, piece) != 1 || written != piece) return false;
        in += piece;
        out += piece;
        n -= static_cast<size_t>(piece);
    }
    return true;
}

}  // namespace

bool NMzbBlockCipher::encrypt(const uint8_t* in, uint8_t* out, size_t n) {
    return keyed_ && runCipher(contexts_->encrypt, in, out, n);
}

bool NMzbBlockCipher::decrypt(const uint8_t* in, uint8_t* out, size_t n) {
    return keyed_ && runCipher(contexts_->decrypt, in, out, n);
}

// ---------------------------------------------------------------------------------------------
DecryptMzbIO::DecryptMzbIO(vornMZB_io& stream) : stream_(stream) {}

DecryptMzbIO::~DecryptMzbIO() {
    OPENSSL_cleanse(streamKey_, sizeof streamKey_);
    if (!out_.empty()) OPENSSL_cleanse(out_.data(), out_.size());
}

bool DecryptMzbIO::key(const char* password, size_t length, uint32_t salt) {
    keyed_ = false;
    started_ = false;
    uint8_t working[16];
    std::memset(working, SOLMERE_MZB_KEY_FILL, sizeof working);
    for (size_t i = 0; i < length; ++i)
        working[i % 15] = static_cast<uint8_t>(working[i % 15] + uint8_t(password[i]));
    for (int i = 0; i < 16; ++i) working[i] ^= static_cast<uint8_t>(salt >> (8 * (i / 4)));
    static const char material[] = SOLMERE_MZB_KEY_MATERIAL;
    NMzbBlockCipher derive;
    const bool ok = derive.setKey(working) &&
                    derive.encrypt(reinterpret_cast<const uint8_t*>(material), streamKey_, sizeof streamKey_);
    OPENSSL_cleanse(working, sizeof working);
    if (!ok) {
        OPENSSL_cleanse(streamKey_, sizeof streamKey_);
        return false;
    }
    keyed_ = true;
    return true;
}

bool DecryptMzbIO::keyForFiles(uint32_t salt) {
    static const char password[] = SOLMERE_MZB_PASSWORD;
    return key(password, sizeof password - 1, salt);
}

bool DecryptMzbIO::start(uint64_t length) {
    started_ = false;
    if (!keyed_ || !cipher_.setKey(streamKey_)) return false;
    in_.assign(kCipherChunk, 0);
    out_.assign(kCipherChunk, 0);
    payloadLeft_ = length;
    pending_ = 0;
    outPos_ = 0;
    writeFill_ = 0;
    started_ = true;
    return true;
}

size_t DecryptMzbIO::read(void* buf, size_t len) {
    if (!started_) return kFailed;
    auto* dst = static_cast<uint8_t*>(buf);
    size_t served = 0;
    while (served < len) {
        if (pending_ > 0) {
            const size_t n = std::min(len - served, pending_);
            std::memcpy(dst + served, out_.data() + outPos_, n);
            outPos_ += n;
            pending_ -= n;
            served += n;
            continue;
        }
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kCipherChunk, payloadLeft_));
        if (want == 0) break;
        // The chunk is gathered whole: a stream may hand it over in pieces.
        size_t got = 0;
        while (got < want) {
            const size_t n = stream_.read(in_.data() + got, want - got);
            if (n == 0 || n == kFailed || n > want - got) break;
            got += n;
        }
        payloadLeft_ -= got;
        // A trailing piece of a group cannot be deciphered; it ends the data.
        const size_t whole = got & ~size_t(15);
        if (whole != got) payloadLeft_ = 0;
        if (whole == 0 || !cipher_.decrypt(in_.data(), out_.data(), whole)) break;
        outPos_ = 0;
        pending_ = whole;
    }
    return served;
}

bool DecryptMzbIO::writeChunk(size_t n) {
    if (!cipher_.encrypt(in_.data(), out_.data(), n)) return false;
    const size_t written = stream_.write(out_.data(), 1, n);
    writeFill_ = 0;
    return written == n;
}

size_t DecryptMzbIO::write(const void* data, size_t size, size_t count) {
    if (!started_ || (size != 0 && count > SIZE_MAX / size)) return 0;
    const auto* src = static_cast<const uint8_t*>(data);
    const size_t total = size * count;
    size_t taken = 0;
    while (taken < total) {
        const size_t n = std::min(total - taken, kCipherChunk - writeFill_);
        std::memcpy(in_.data() + writeFill_, src + taken, n);
        writeFill_ += n;
        taken += n;
        if (writeFill_ == kCipherChunk && !writeChunk(kCipherChunk)) return taken - n;
    }
    return taken;
}

bool DecryptMzbIO::finishWrite() {
    if (!started_) return false;
    if (writeFill_ == 0) return true;
    const size_t whole = (writeFill_ + 15) & ~size_t(15);
    std::memset(in_.data() + writeFill_, 0, whole - writeFill_);
    return writeChunk(whole);
}

int64_t DecryptMzbIO::bytesLeft() {
    if (!started_) return 0;
    // The block's length is only a claim: the stream beneath tells what is really there.
    const int64_t beneath = stream_.bytesLeft();
    if (beneath < 0) return -1;
    return static_cast<int64_t>(
        std::min<uint64_t>(std::min<uint64_t>(payloadLeft_, uint64_t(beneath)) + pending_, INT64_MAX));
}
