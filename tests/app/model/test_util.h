/*
 * Reads and writes whole files and builds container bytes in memory: the 13-byte header first,
 * then blocks appended behind it.
 */
#pragma once
// Small helpers shared by the model tests.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstring>
#include <string>

// A file that cannot be opened gives the same empty array as an empty file.
inline QByteArray file_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool put_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Copies the value's bytes as they lie in memory, in the machine's byte order.
template <typename T>
void append_raw(QByteArray& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

inline QByteArray container_header(std::int32_t version) {
    QByteArray b("VUO2FILE", 8);
    b.append('\0');
    append_raw(b, version);
    return b;
}

inline void append_block(QByteArray& out, std::int32_t type, const std::string& payload) {
    append_raw(out, type);
    append_raw(out, static_cast<std::uint32_t>(payload.size()));
    out.append(payload.data(), static_cast<qsizetype>(payload.size()));
}
