#include "NGZip.h"

#include <zlib.h>

namespace {
void append_le32(QByteArray& out, quint32 v) {
    for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}
}  // namespace

QByteArray NGZip::compress(const QByteArray& data, int level) {
    // Identification, deflate, no flags, time 0, extra flags 0, operating system 11.
    QByteArray out = QByteArray::fromHex("1f8b080000000000000b");
    if (level < -1 || level > 9) level = -1;

    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    char buffer[64 * 1024];
    int status = Z_OK;
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = deflate(&stream, Z_FINISH);
        if (status == Z_STREAM_ERROR) {
            deflateEnd(&stream);
            return {};
        }
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
    } while (status != Z_STREAM_END);
    deflateEnd(&stream);

    const auto crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.constData()),
                           static_cast<uInt>(data.size()));
    append_le32(out, static_cast<quint32>(crc));
    append_le32(out, static_cast<quint32>(static_cast<quint64>(data.size()) & 0xFFFFFFFFu));
    return out;
}
