#pragma once
// A small encoder of binary scene files for the reader's tests: the header, tagged records with
// short, word and long lengths, zlib and protected blocks, includes. The library has no writer.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace mzb_test {

QByteArray u32(uint32_t v);
QByteArray u64(uint64_t v);
QByteArray f32(float v);

// 64 bytes (version 1) or 128 (version 2); a scene magic unless `material`.
QByteArray header(uint32_t version, uint64_t recordOffset = 0, uint32_t salt = 0, bool material = false);

enum class Framing {
    Auto,  // odd tag with a one-byte length when it fits, else an even tag with a 32-bit length
    Byte,
    Word,
    Long,  // even tag, word 0x80000000 | kind, 64-bit length
};

struct BlockFlags {
    bool compressed = false;
    bool protectedBlock = false;
    // Bytes appended after a compressed payload (counted in bits 28-31); a protected payload is
    // padded to whole 16-byte groups anyway.
    int extraPadding = 0;
};

class Records {
public:
    Records& record(uint32_t kind, const QByteArray& payload = {}, Framing framing = Framing::Auto);
    Records& padding(const QByteArray& tags) {
        data_ += tags;
        return *this;
    }
    Records& raw(const QByteArray& bytes) {
        data_ += bytes;
        return *this;
    }
    Records& end() { return record(127); }

    // Record payload helpers.
    Records& text(uint32_t kind, const QByteArray& text) { return record(kind, text); }
    Records& typed(uint32_t kind, const QByteArray& value, const QByteArray& name) {
        return record(kind, value + name);
    }
    Records& intParameter(const QByteArray& name, int32_t value) {
        return typed(14, u32(uint32_t(value)), name);
    }
    Records& textParameter(const QByteArray& name, const QByteArray& value) {
        return record(23, u32(uint32_t(value.size())) + value + name);
    }
    Records& array(uint32_t kind, const QByteArray& name, const QByteArray& elements) {
        return record(kind, u32(uint32_t(name.size())) + name + elements);
    }
    // Record 67 over the records of `inner` (which should end with record 127). The last block's
    // flags word is kept for the tests.
    Records& block(const Records& inner, BlockFlags flags, uint32_t salt);
    uint32_t lastBlockFlags() const { return lastFlags_; }

    QByteArray bytes() const { return data_; }
    int size() const { return int(data_.size()); }

private:
    QByteArray data_;
    uint32_t lastFlags_ = 0;
};

QByteArray zlibCompress(const QByteArray& data);
// Enciphers whole 16-byte groups under the files' key for `salt` (through the reader's cipher
// stream); false on failure.
bool protect(const QByteArray& plain, uint32_t salt, QByteArray& out, const char* password = nullptr);

// Writes bytes to a file; false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);

}  // namespace mzb_test
