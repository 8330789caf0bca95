#pragma once
// The readers under test take file paths: each input is written to one private file first, in
// memory where the system offers it (/dev/shm): a loaded disk stalled the write of an input for
// longer than the fuzzer's time-out, which it reported as a slow input of the reader.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fuzz {

inline QString put(const std::uint8_t* data, std::size_t size, const char* name) {
    static const QString folder = [] {
        const QDir base =
            QDir(QStringLiteral("/dev/shm")).exists() ? QDir(QStringLiteral("/dev/shm")) : QDir::temp();
        const QString f =
            base.filePath(QStringLiteral("solmere-fuzz-%1").arg(QCoreApplication::applicationPid()));
        QDir().mkpath(f);
        return f;
    }();
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    return path;
}

}  // namespace fuzz
