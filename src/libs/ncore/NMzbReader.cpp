#include "NMzbReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "NMzbIO.h"

namespace {

constexpr size_t kFailed = static_cast<size_t>(-1);
constexpr uint64_t kDirectPiece = uint64_t(1) << 31;
// Data of a stream that cannot tell its size grows by at most this much beyond what arrived.
constexpr uint64_t kGrowStep = uint64_t(1) << 16;
// Ceilings of what a file may claim where the stream cannot tell its own size (an inflated
// block): no record of a real scene comes near 1 GiB. An include larger than 16 GiB is refused.
constexpr uint64_t kMaxStreamRecord = uint64_t(1) << 30;
constexpr uint64_t kMaxIncludeSize = uint64_t(1) << 34;

constexpr char kSceneMagic[] = "//---tarvell:mzl:020---\n";
constexpr char kMaterialMagic[] = "//--vorn:mat:001--";

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t le64(const uint8_t* p) {
    return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32;
}

bool isStop(uint32_t kind) {
    return kind == 6 || kind == 37 || kind == 42 || kind == 67 || kind == 127;
}

struct TypedRecord {
    uint32_t kind, size, type;
};
constexpr TypedRecord kTyped[] = {{11, 4, 3},   {12, 8, 14}, {13, 16, 15}, {14, 4, 6},  {15, 8, 16},
                                  {17, 16, 18}, {18, 4, 7},  {19, 12, 1},  {20, 16, 2}, {21, 24, 5},
                                  {22, 128, 9}, {24, 4, 23}, {26, 8, 4},   {71, 4, 25}};
struct ArrayRecord {
    uint32_t kind, size, type;
};
constexpr ArrayRecord kArrays[] = {{58, 12, 32769}, {66, 16, 32770}, {60, 4, 32771},  {61, 8, 32772},
                                   {59, 24, 32773}, {62, 4, 32775},  {64, 128, 32777}};

}  // namespace

// A text read from a record: up to 4094 bytes without the heap.
class MzbReader::Text {
public:
    const char* c_str() const { return data_; }
    uint64_t size() const { return size_; }
    // Filled by MzbReader::recText.
    char* prepare(uint64_t n, bool growLater) {
        size_ = 0;
        if (n + 1 <= sizeof inline_) {
            data_ = inline_;
            return inline_;
        }
        heap_.clear();
        heap_.shrink_to_fit();
        heap_.reserve(growLater ? std::min<uint64_t>(n + 1, kGrowStep) : n + 1);
        data_ = nullptr;
        return nullptr;
    }
    std::vector<char>& heap() { return heap_; }
    void finish(uint64_t n) {
        size_ = n;
        if (data_ != inline_) {
            heap_.push_back('\0');
            data_ = heap_.data();
        }
        const_cast<char*>(data_)[n] = '\0';
    }

private:
    char inline_[4096];
    std::vector<char> heap_;
    const char* data_ = inline_;
    uint64_t size_ = 0;
};

// The payload of a block as its own stream: the bytes the reader still buffers, then the stream,
// never more than the payload length.
class MzbReader::BlockSlice : public vornMZB_io {
public:
    BlockSlice(MzbReader& reader, uint64_t length) : reader_(reader), left_(length) {}
    size_t read(void* buf, size_t len) override {
        const uint64_t n = std::min<uint64_t>(len, left_);
        if (n == 0) return 0;
        const uint64_t got = reader_.readSome(buf, n);
        left_ -= got;
        consumed_ += got;
        return static_cast<size_t>(got);
    }
    size_t write(const void*, size_t, size_t) override { return 0; }
    int seek(int64_t, int) override { return -1; }
    int64_t tell() override { return -1; }
    char* readLine(char*, int) override { return nullptr; }
    int64_t bytesLeft() override {
        const int64_t behind = reader_.available();
        return behind < 0 ? -1 : static_cast<int64_t>(std::min<uint64_t>(left_, uint64_t(behind)));
    }
    uint64_t consumed() const { return consumed_; }

private:
    MzbReader& reader_;
    uint64_t left_;
    uint64_t consumed_ = 0;
};

// ---------------------------------------------------------------------------------------------
vornMZB_handler::~vornMZB_handler() = default;
void vornMZB_handler::onFlagged42(const char*, int) {}
void vornMZB_handler::onRecord44() {}
void vornMZB_handler::onFlagged37(const char*, int) {}
void vornMZB_handler::onRecord39() {}
void vornMZB_handler::onRecord45(const char*) {}
void vornMZB_handler::onRecord46() {}
void vornMZB_handler::onRecord51(const char*, const char*) {}
void vornMZB_handler::onRecord52() {}
bool vornMZB_handler::beginModule(const char*) {
    return false;
}
void vornMZB_handler::endModule() {}
void vornMZB_handler::onRecord35() {}
void vornMZB_handler::onRecord36() {}
void vornMZB_handler::onRecord1(const char*) {}
void vornMZB_handler::onRecord2() {}
void vornMZB_handler::onRecord9() {}
void vornMZB_handler::onRecord10() {}
void vornMZB_handler::onRecord49(const char*, const char*, const char*) {}
void vornMZB_handler::onRecord50() {}
void vornMZB_handler::onRecord40(const char*) {}
void vornMZB_handler::onRecord41() {}
void vornMZB_handler::onRecord57(const uint8_t*) {}
void vornMZB_handler::onRecord47(const char*) {}
void vornMZB_handler::onRecord48() {}
void vornMZB_handler::onFlagged5(const char*, int) {}
void vornMZB_handler::onRecord55(uint32_t) {}
void vornMZB_handler::onRecord7() {}
void vornMZB_handler::onRecord8(uint32_t, uint32_t) {}
void vornMZB_handler::onRecord3(const char*, uint32_t) {}
void vornMZB_handler::onRecord4() {}
bool vornMZB_handler::parameter(const char*, uint32_t, const void*) {
    return false;
}
void vornMZB_handler::onRecord25(const char*, uint32_t) {}
void vornMZB_handler::beginList(const char*) {}
void vornMZB_handler::endList() {}
void vornMZB_handler::listItem(uint32_t, const int32_t*) {}
uint32_t vornMZB_handler::parameterType(const char*) {
    return 0;
}
void vornMZB_handler::onRecord30(const char*, const char*) {}
void vornMZB_handler::onRecord72(const char*, float) {}
void vornMZB_handler::blob(const uint8_t*, uint64_t) {}
void vornMZB_handler::onRecord28(uint32_t) {}
void vornMZB_handler::onRecord29(const uint8_t*) {}
void vornMZB_handler::onRecord33(uint32_t, std::vector<uint8_t>&&) {}
void vornMZB_handler::onRecord34() {}
void vornMZB_handler::onRecord56(uint32_t) {}
bool vornMZB_handler::onRecord31(const char*, uint32_t, const char*) {
    return false;
}
void vornMZB_handler::onRecord32() {}
void vornMZB_handler::include(const char*) {}
void vornMZB_handler::onRecord77(const char*, uint32_t) {}

// ---------------------------------------------------------------------------------------------
MzbReader::MzbReader(vornMZB_io& io) : MzbReader(io, std::string()) {}

MzbReader::MzbReader(vornMZB_io& io, std::string fileName) : io_(io), fileName_(std::move(fileName)) {
    for (auto& t : texts_) t = std::make_unique<Text>();
}

MzbReader::MzbReader(vornMZB_io& io, const MzbReader& parent, std::string fileName)
    : io_(io), depth_(parent.depth_ + 1), fileName_(std::move(fileName)), headerSize_(parent.headerSize_) {
    std::memcpy(header_, parent.header_, sizeof header_);
    for (auto& t : texts_) t = std::make_unique<Text>();
}

MzbReader::~MzbReader() = default;

uint32_t MzbReader::headerVersion() const {
    return le32(header_ + 24);
}

uint64_t MzbReader::recordStreamOffset() const {
    return le64(header_ + 56);
}

bool MzbReader::readHeader() {
    headerSize_ = 0;
    std::memset(header_, 0, sizeof header_);
    auto readFully = [this](uint8_t* dst, size_t n) {
        size_t got = 0;
        while (got < n) {
            const size_t r = io_.read(dst + got, n - got);
            if (r == 0 || r == kFailed || r > n - got) break;
            got += r;
        }
        return got;
    };
    uint8_t head[128] = {};
    if (readFully(head, 64) < 64) {
        std::printf("Missing header?\n");
        return false;
    }
    if (std::memcmp(head, kSceneMagic, sizeof kSceneMagic - 1) != 0 &&
        std::memcmp(head, kMaterialMagic, sizeof kMaterialMagic - 1) != 0) {
        std::printf("Not a mzb file\n");
        return false;
    }
    const uint32_t version = le32(head + 24);
    if (version != 1 && version != 2) {
        std::printf("Unsupported mzb version %u\n", version);
        return false;
    }
    if (version == 2 && readFully(head + 64, 64) < 64) {
        std::printf("Missing extended header?\n");
        return false;
    }
    std::memcpy(header_, head, sizeof header_);
    headerSize_ = version == 2 ? 128 : 64;
    return true;
}

// ---------------------------------------------------------------------------------------------
bool MzbReader::refill() {
    pos_ = fill_ = 0;
    const size_t n = io_.read(buffer_.data(), buffer_.size());
    if (n == 0 || n == kFailed || n > buffer_.size()) return false;
    fill_ = n;
    if (streamLeft_ >= 0) streamLeft_ = std::max<int64_t>(0, streamLeft_ - int64_t(n));
    return true;
}

inline bool MzbReader::byte(uint8_t& b) {
    if (pos_ == fill_ && !refill()) {
        short_ = true;
        return false;
    }
    b = buffer_[pos_++];
    return true;
}

uint64_t MzbReader::readSome(void* dst, uint64_t n) {
    auto* out = static_cast<uint8_t*>(dst);
    uint64_t got = std::min<uint64_t>(n, fill_ - pos_);
    std::memcpy(out, buffer_.data() + pos_, got);
    pos_ += got;
    if (got == n) return got;
    if (n - got > buffer_.size()) {
        // Large requests go straight to the stream.
        while (got < n) {
            const size_t want = static_cast<size_t>(std::min(n - got, kDirectPiece));
            const size_t r = io_.read(out + got, want);
            if (r == 0 || r == kFailed || r > want) break;
            got += r;
            if (streamLeft_ >= 0) streamLeft_ = std::max<int64_t>(0, streamLeft_ - int64_t(r));
        }
        return got;
    }
    while (got < n) {
        if (!refill()) break;
        const uint64_t k = std::min<uint64_t>(n - got, fill_);
        std::memcpy(out + got, buffer_.data(), k);
        pos_ = k;
        got += k;
    }
    return got;
}

bool MzbReader::bytes(void* dst, uint64_t n) {
    if (n <= fill_ - pos_) {
        std::memcpy(dst, buffer_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    if (readSome(dst, n) == n) return true;
    short_ = true;
    return false;
}

bool MzbReader::u32(uint32_t& v) {
    if (fill_ - pos_ >= 4) {
        v = le32(buffer_.data() + pos_);
        pos_ += 4;
        return true;
    }
    uint8_t b[4];
    for (uint8_t& x : b)
        if (!byte(x)) return false;
    v = le32(b);
    return true;
}

bool MzbReader::u64(uint64_t& v) {
    uint8_t b[8];
    if (!bytes(b, 8)) return false;
    v = le64(b);
    return true;
}

int64_t MzbReader::available() const {
    return streamLeft_ < 0 ? -1 : streamLeft_ + int64_t(fill_ - pos_);
}

bool MzbReader::skip(uint64_t n) {
    if (n <= fill_ - pos_) {
        pos_ += n;
        return true;
    }
    uint64_t missing = n - (fill_ - pos_);
    pos_ = fill_ = 0;
    if (missing <= uint64_t(INT64_MAX) && io_.seek(int64_t(missing), 1) == 0) {
        if (streamLeft_ >= 0) streamLeft_ = std::max<int64_t>(0, streamLeft_ - int64_t(missing));
        return true;
    }
    // Inflated and deciphered data cannot seek: it is read past instead.
    while (missing > 0) {
        if (!refill()) {
            std::printf("Error skipping file data!\n");
            return false;
        }
        const uint64_t k = std::min<uint64_t>(missing, fill_);
        pos_ = k;
        missing -= k;
    }
    return true;
}

bool MzbReader::violation() {
    short_ = true;
    return false;
}

bool MzbReader::recU32(uint32_t& v) {
    if (recordLeft_ < 4) return violation();
    recordLeft_ -= 4;
    return u32(v);
}

bool MzbReader::recBytes(void* dst, uint64_t n) {
    if (n > recordLeft_) return violation();
    recordLeft_ -= n;
    return bytes(dst, n);
}

bool MzbReader::recData(std::vector<uint8_t>& out, uint64_t n) {
    out.clear();
    if (n > recordLeft_) return violation();
    recordLeft_ -= n;
    if (available() >= 0) {
        // The stream holds n more bytes: they can be taken at once.
        if (out.capacity() < n || out.capacity() > std::max<uint64_t>(2 * n, kGrowStep)) {
            out = std::vector<uint8_t>();
            out.reserve(n);
        }
        out.resize(n);
        return n == 0 || bytes(out.data(), n);
    }
    // Growth follows the data that really arrives, never beyond the record.
    out = std::vector<uint8_t>();
    uint64_t have = 0;
    while (have < n) {
        const uint64_t next = std::min<uint64_t>(n, std::max<uint64_t>(kGrowStep, 2 * have));
        out.reserve(next);
        out.resize(next);
        if (!bytes(out.data() + have, next - have)) return false;
        have = next;
    }
    return true;
}

bool MzbReader::recText(Text& t, uint64_t n) {
    if (n > recordLeft_) return violation();
    const bool growLater = available() < 0;
    if (char* small = t.prepare(n, growLater)) {
        recordLeft_ -= n;
        if (!bytes(small, n)) return false;
        t.finish(n);
        return true;
    }
    recordLeft_ -= n;
    std::vector<char>& heap = t.heap();
    uint64_t have = 0;
    while (have < n) {
        const uint64_t next = growLater ? std::min<uint64_t>(n, std::max<uint64_t>(kGrowStep, 2 * have)) : n;
        heap.reserve(next + 1);
        heap.resize(next);
        if (!bytes(heap.data() + have, next - have)) return false;
        have = next;
    }
    t.finish(n);
    return true;
}

bool MzbReader::recRest(Text& t) {
    return recText(t, recordLeft_);
}

// ---------------------------------------------------------------------------------------------
bool MzbReader::parse(vornMZB_handler& handler, int mode) {
    // Lengths are bounded by the data, but memory may still run out: that ends the parse too.
    try {
        return parseRecords(handler, mode);
    } catch (const std::bad_alloc&) {
        std::printf("Out of memory reading file data\n");
        return false;
    }
}

bool MzbReader::parseRecords(vornMZB_handler& handler, int mode) {
    if (buffer_.size() != kBufferSize) buffer_.assign(kBufferSize, 0);
    pos_ = fill_ = 0;
    short_ = false;
    failed_ = false;
    streamLeft_ = io_.bytesLeft();
    for (;;) {
        uint8_t tag = 0;
        do {
            if (pos_ == fill_ && !refill()) return true;  // no more data
            tag = buffer_[pos_++];
        } while (tag <= 1);
        uint32_t kind = tag >> 1;
        uint64_t length = 0;
        if (tag & 1) {
            uint8_t l = 0;
            byte(l);
            length = l;
        } else {
            uint32_t word = 0;
            if (u32(word)) {
                if (word & 0x80000000u) {
                    kind = word & 0x7fffffffu;
                    u64(length);
                } else {
                    length = word;
                }
            }
        }
        if (short_) return false;
        // A record cannot be longer than what the stream still holds; where the stream cannot
        // tell, not longer than the ceiling.
        const int64_t left = available();
        if (left >= 0 && length > uint64_t(left)) return violation();
        if (left < 0 && length > kMaxStreamRecord) {
            const auto bytes = static_cast<unsigned long long>(length);
            if (fileName_.empty())
                std::printf("File too large: a record of %llu bytes in a compressed block\n", bytes);
            else
                std::printf("File too large: '%s' holds a record of %llu bytes in a compressed block\n",
                            fileName_.c_str(), bytes);
            failed_ = true;
            return violation();
        }
        recordLeft_ = length;

        if (mode == 1 || mode == 2) {
            if (isStop(kind)) return true;
            if ((mode == 1 && kind == 27) || (mode == 2 && (kind == 53 || kind == 54 || kind == 14))) {
                if (!dispatch(handler, kind, length)) return false;
            }
        } else {
            if (kind == 127) return !short_;
            if (kind == 67) {
                recordLeft_ = 0;
                if (!block(handler)) return false;
                continue;
            }
            if (kind == 68) continue;  // what follows is read on as records
            if (!dispatch(handler, kind, length)) return false;
        }
        if (short_) return false;
        if (recordLeft_ > 0 && !skip(recordLeft_)) return false;
        recordLeft_ = 0;
    }
}

bool MzbReader::typedParameter(vornMZB_handler& handler, uint32_t size, uint32_t type) {
    alignas(16) uint8_t value[128];
    Text& name = *texts_[0];
    if (!recBytes(value, size) || !recRest(name)) return false;
    handler.parameter(name.c_str(), type, value);
    return true;
}

bool MzbReader::arrayParameter(vornMZB_handler& handler, uint32_t kind) {
    uint32_t size = 4, type = 32774;
    for (const ArrayRecord& a : kArrays)
        if (a.kind == kind) size = a.size, type = a.type;
    uint32_t nameLength = 0;
    Text& name = *texts_[0];
    if (!recU32(nameLength) || !recText(name, nameLength)) return false;
    const uint64_t count = recordLeft_ / size;
    if (!recData(data_, count * size)) return false;
    vornMZB_array array{count, data_.data()};
    if (kind != 63) {
        handler.parameter(name.c_str(), type, &array);
    } else {
        const uint32_t wanted = handler.parameterType(name.c_str());
        if (wanted == 32774 || wanted == 32775 || wanted == 4096) {
            handler.parameter(name.c_str(), 32774, &array);
        } else {
            handler.beginList(name.c_str());
            for (uint64_t i = 0; i < count; ++i) {
                int32_t item;
                std::memcpy(&item, data_.data() + i * 4, 4);
                handler.listItem(6, &item);
            }
            handler.endList();
        }
    }
    if (data_.capacity() > (uint64_t(1) << 24)) data_ = std::vector<uint8_t>();
    return true;
}

bool MzbReader::textArray(vornMZB_handler& handler) {
    uint32_t count = 0;
    if (!recU32(count)) return false;
    // Each entry takes at least its length word.
    if (count > recordLeft_ / 4) return violation();
    std::vector<char> storage;
    std::vector<uint64_t> offsets;
    offsets.reserve(std::min<uint64_t>(count, 4096));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t n = 0;
        if (!recU32(n)) return false;
        if (n > recordLeft_) return violation();
        recordLeft_ -= n;
        const uint64_t at = storage.size();
        if (storage.capacity() < at + n + 1)
            storage.reserve(
                std::max<uint64_t>(at + n + 1, std::min<uint64_t>(2 * at, at + recordLeft_ + n + 1)));
        storage.resize(at + n + 1);
        if (!bytes(storage.data() + at, n)) return false;
        storage[at + n] = '\0';
        offsets.push_back(at);
    }
    Text& name = *texts_[0];
    if (!recRest(name)) return false;
    std::vector<const char*> texts;
    texts.reserve(offsets.size());
    for (uint64_t at : offsets) texts.push_back(storage.data() + at);
    vornMZB_text_list list{texts.size(), texts.data()};
    handler.parameter(name.c_str(), 32778, &list);
    return true;
}

bool MzbReader::block(vornMZB_handler& handler) {
    uint64_t length = 0;
    uint32_t flags = 0;
    uint8_t spare[4];
    if (!u64(length) || !u32(flags) || !bytes(spare, 4)) return false;
    if ((flags & 3) == 0) return true;  // a plain block is read on in place
    const int64_t left = available();
    if (left >= 0 && length > uint64_t(left)) return violation();
    if (depth_ + 1 > kMaxNesting) {
        std::printf("Blocks and includes nested too deeply; a block is skipped\n");
        failed_ = true;
        return skip(length);
    }
    const uint32_t padding = flags >> 28;
    BlockSlice slice(*this, length);
    std::unique_ptr<DecryptMzbIO> decrypt;
    std::unique_ptr<InflateMzbIO> inflate;
    vornMZB_io* source = &slice;
    if (flags & 2) {
        decrypt = std::make_unique<DecryptMzbIO>(slice);
        if (!decrypt->keyForFiles(le32(header_ + 64)) || !decrypt->start(length)) {
            std::printf("Cannot decipher a protected block\n");
            return violation();
        }
        source = decrypt.get();
    }
    if (flags & 1) {
        inflate = std::make_unique<InflateMzbIO>(*source, length > padding ? length - padding : 0);
        source = inflate.get();
    }
    {
        std::unique_ptr<MzbReader> nested(new MzbReader(*source, *this, fileName_));
        nested->parse(handler, 0);
        failed_ = failed_ || nested->failed_;
    }
    inflate.reset();
    decrypt.reset();
    return skip(length - slice.consumed());
}

bool MzbReader::includeFile(vornMZB_handler& handler) {
    Text& path = *texts_[0];
    if (!recRest(path)) return false;
    handler.include(path.c_str());
    // An include that cannot be read leaves the scene incomplete: its parse, and so this one,
    // ends false. A file that does not open (missing, or open already in this chain) is passed.
    if (depth_ + 1 > kMaxNesting) {
        std::printf("Cannot include '%s': includes nested too deeply\n", path.c_str());
        failed_ = true;
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            std::printf("Cannot include '%s': not a regular file (a device, FIFO or folder)\n", path.c_str());
            failed_ = true;
            return true;
        }
        if (static_cast<uint64_t>(st.st_size) > kMaxIncludeSize) {
            std::printf("Cannot include '%s': file too large\n", path.c_str());
            failed_ = true;
            return true;
        }
    }
    if (!io_.openInclude(path.c_str())) {
        std::printf("Cannot include '%s': it cannot be opened or is open already\n", path.c_str());
        failed_ = true;
        return true;
    }
    bool ok = false;
    {
        std::unique_ptr<MzbReader> nested(new MzbReader(io_, *this, path.c_str()));
        ok = nested->parse(handler, 0);
        failed_ = failed_ || nested->failed_;
    }
    io_.closeInclude();
    return ok;
}

bool MzbReader::dispatch(vornMZB_handler& handler, uint32_t kind, uint64_t length) {
    Text& a = *texts_[0];
    Text& b = *texts_[1];
    Text& c = *texts_[2];
    uint32_t v = 0, w = 0;
    for (const TypedRecord& t : kTyped)
        if (t.kind == kind) return typedParameter(handler, t.size, t.type);
    switch (kind) {
        case 1:
            if (!recRest(a)) return false;
            handler.onRecord1(length == 0 ? nullptr : a.c_str());
            return true;
        case 2:
            handler.onRecord2();
            return true;
        case 3:
        case 25:
        case 77:
            if (!recU32(v) || !recRest(a)) return false;
            if (kind == 3)
                handler.onRecord3(a.c_str(), v);
            else if (kind == 25)
                handler.onRecord25(a.c_str(), v);
            else
                handler.onRecord77(a.c_str(), v);
            return true;
        case 4:
            handler.onRecord4();
            return true;
        case 5:
        case 6:
            if (!recRest(a)) return false;
            handler.onFlagged5(a.c_str(), kind == 6 ? 1 : 0);
            return true;
        case 7:
            handler.onRecord7();
            return true;
        case 8:
            if (!recU32(v) || !recU32(w)) return false;
            handler.onRecord8(v, w);
            return true;
        case 9:
            handler.onRecord9();
            return true;
        case 10:
            handler.onRecord10();
            return true;
        case 23:
        case 30: {
            if (!recU32(v)) return false;
            if (v > recordLeft_) {
                std::printf("Inconsistency in file reading string parameter (%u > %" PRIu64 ")\n", v, length);
                return true;  // the rest of the record is skipped
            }
            if (!recText(b, v) || !recRest(a)) return false;
            if (kind == 23)
                handler.parameter(a.c_str(), 10, b.c_str());
            else
                handler.onRecord30(a.c_str(), b.c_str());
            return true;
        }
        case 27:
            if (!recData(data_, recordLeft_)) return false;
            handler.blob(data_.data(), data_.size());
            if (data_.capacity() > (uint64_t(1) << 24)) data_ = std::vector<uint8_t>();
            return true;
        case 28:
        case 55:
        case 56:
            if (!recU32(v)) return false;
            if (kind == 28)
                handler.onRecord28(v);
            else if (kind == 55)
                handler.onRecord55(v);
            else
                handler.onRecord56(v);
            return true;
        case 29: {
            uint8_t four[4];
            if (!recBytes(four, 4)) return false;
            handler.onRecord29(four);
            return true;
        }
        case 31: {
            if (!recU32(v) || !recU32(w) || !recText(a, w) || !recRest(b)) return false;
            if (!handler.onRecord31(a.c_str(), v, b.size() == 0 ? nullptr : b.c_str())) failed_ = true;
            return true;
        }
        case 32:
            handler.onRecord32();
            return true;
        case 33: {
            if (!recU32(v)) return false;
            std::vector<uint8_t> data;
            if (!recData(data, recordLeft_)) return false;
            handler.onRecord33(v, std::move(data));
            return true;
        }
        case 34:
            handler.onRecord34();
            return true;
        case 35:
            handler.onRecord35();
            return true;
        case 36:
            handler.onRecord36();
            return true;
        case 37:
        case 38:
            if (!recRest(a)) return false;
            handler.onFlagged37(a.c_str(), kind == 37 ? 1 : 0);
            return true;
        case 39:
            handler.onRecord39();
            return true;
        case 40:
        case 45:
        case 47:
        case 53:
            if (!recRest(a)) return false;
            if (kind == 40)
                handler.onRecord40(a.c_str());
            else if (kind == 45)
                handler.onRecord45(a.c_str());
            else if (kind == 47)
                handler.onRecord47(a.c_str());
            else
                handler.beginModule(a.c_str());
            return true;
        case 41:
            handler.onRecord41();
            return true;
        case 42:
        case 43:
            if (!recRest(a)) return false;
            handler.onFlagged42(a.c_str(), kind == 42 ? 1 : 0);
            return true;
        case 44:
            handler.onRecord44();
            return true;
        case 46:
            handler.onRecord46();
            return true;
        case 48:
        case 57: {
            uint8_t data[128];
            if (!recBytes(data, sizeof data)) return false;
            handler.onRecord57(data);
            if (kind == 48) handler.onRecord48();
            return true;
        }
        case 49:
            if (!recU32(v) || !recText(a, v) || !recU32(w) || !recText(b, w) || !recRest(c)) return false;
            handler.onRecord49(a.c_str(), b.c_str(), c.c_str());
            return true;
        case 50:
            handler.onRecord50();
            return true;
        case 51:
            if (!recU32(v) || !recText(a, v) || !recRest(b)) return false;
            handler.onRecord51(a.c_str(), b.c_str());
            return true;
        case 52:
            handler.onRecord52();
            return true;
        case 54:
            handler.endModule();
            return true;
        case 58:
        case 59:
        case 60:
        case 61:
        case 62:
        case 63:
        case 64:
        case 66:
            return arrayParameter(handler, kind);
        case 65:
            return textArray(handler);
        case 69:
            return includeFile(handler);
        case 70:
            return true;  // skipped
        case 72: {
            if (recordLeft_ < 4) return violation();
            if (!recText(a, recordLeft_ - 4)) return false;
            float value = 0.0f;
            if (!recBytes(&value, 4)) return false;
            handler.onRecord72(a.c_str(), value);
            return true;
        }
        default:
            std::printf("Unknown token '%u'\n", kind);
            return true;
    }
}
