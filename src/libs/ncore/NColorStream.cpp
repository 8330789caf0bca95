#include "NColorStream.h"

#include <QString>

bool readColorBody(QDataStream& stream, NColor& color, bool withName) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    stream >> x >> y >> z;
    QString name;
    if (withName) stream >> name;
    if (stream.status() != QDataStream::Ok) return false;
    color = NColor::fromXyz(x, y, z);
    if (withName) color.setName(name.toStdString());
    return true;
}

bool readColorRecord(QDataStream& stream, NColor& color) {
    qint32 version = 0;
    stream >> version;
    if (stream.status() != QDataStream::Ok) return false;
    if (version != 1 && version != 2) return false;
    return readColorBody(stream, color, version == 2);
}

QDataStream& operator<<(QDataStream& stream, const NColor& color) {
    const NColor::Float3 xyz = color.toXyz();
    stream << qint32(2) << xyz[0] << xyz[1] << xyz[2] << QString::fromStdString(color.name());
    return stream;
}

QDataStream& operator>>(QDataStream& stream, NColor& color) {
    readColorRecord(stream, color);
    return stream;
}
