#include "mzb_writer.h"

#include <zlib.h>

#include <QBuffer>
#include <QFile>
#include <cstring>

#include "NMzbIO.h"

namespace mzb_test {

QByteArray u32(uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char(v >> (8 * i));
    return b;
}

QByteArray u64(uint64_t v) {
    return u32(uint32_t(v)) + u32(uint32_t(v >> 32));
}

QByteArray f32(float v) {
    QByteArray b(4, '\0');
    std::memcpy(b.data(), &v, 4);
    return b;
}

QByteArray header(uint32_t version, uint64_t recordOffset, uint32_t salt, bool material) {
    QByteArray h(version == 2 ? 128 : 64, '\0');
    const QByteArray magic =
        material ? QByteArray("//--vorn:mat:001--") : QByteArray("//---tarvell:mzl:020---\n");
    h.replace(0, magic.size(), magic);
    h.replace(24, 4, u32(version));
    h.replace(56, 8, u64(recordOffset));
    if (version == 2) h.replace(64, 4, u32(salt));
    return h;
}

Records& Records::record(uint32_t kind, const QByteArray& payload, Framing framing) {
    const uint64_t length = uint64_t(payload.size());
    if (framing == Framing::Auto) framing = (kind < 128 && length < 256) ? Framing::Byte : Framing::Word;
    switch (framing) {
        case Framing::Byte:
            data_ += char((kind << 1) | 1);
            data_ += char(length);
            break;
        case Framing::Word:
            data_ += char(kind << 1);
            data_ += u32(uint32_t(length));
            break;
        case Framing::Long:
            data_ += char(0x02);
            data_ += u32(0x80000000u | kind);
            data_ += u64(length);
            break;
        case Framing::Auto:
            break;
    }
    data_ += payload;
    return *this;
}

Records& Records::block(const Records& inner, BlockFlags flags, uint32_t salt) {
    QByteArray payload = inner.bytes();
    uint32_t padding = 0;
    if (flags.compressed) {
        payload = zlibCompress(payload);
        payload += QByteArray(flags.extraPadding, char(0xEE));
        padding = uint32_t(flags.extraPadding);
    }
    if (flags.protectedBlock) {
        const int fill = (16 - payload.size() % 16) % 16;
        payload += QByteArray(fill, '\0');
        padding += uint32_t(fill);
        QByteArray enciphered;
        protect(payload, salt, enciphered);
        payload = enciphered;
    }
    lastFlags_ = (flags.compressed ? 1u : 0u) | (flags.protectedBlock ? 2u : 0u) | (padding << 28);
    record(67, u64(uint64_t(payload.size())) + u32(lastFlags_) + QByteArray(4, '\0'));
    data_ += payload;
    return *this;
}

QByteArray zlibCompress(const QByteArray& data) {
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()), 6) != Z_OK)
        return {};
    out.truncate(qsizetype(size));
    return out;
}

bool protect(const QByteArray& plain, uint32_t salt, QByteArray& out, const char* password) {
    out.clear();
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QIODeviceMzbIO io(buffer);
    DecryptMzbIO cipher(io);
    const bool keyed =
        password ? cipher.key(password, std::strlen(password), salt) : cipher.keyForFiles(salt);
    if (!keyed || !cipher.start(uint64_t(plain.size()))) return false;
    if (cipher.write(plain.constData(), 1, size_t(plain.size())) != size_t(plain.size())) return false;
    return cipher.finishWrite();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

}  // namespace mzb_test
