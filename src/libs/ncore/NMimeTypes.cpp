#include "NMimeTypes.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

const QString NMimeTypes::COLOR = QStringLiteral("vantor/ncolor");
const QString NMimeTypes::MULTI_COLOR = QStringLiteral("vantor/multincolor");
const QString NMimeTypes::TEXTURE = QStringLiteral("vantor/texture");
const QString NMimeTypes::ENVIRONMENT = QStringLiteral("vantor/environment");
const QString NMimeTypes::BACKPLATE = QStringLiteral("vantor/backplate");

namespace {

QString decodePath(const QMimeData* data, const QString& type) {
    if (!data || !data->hasFormat(type)) return QString();
    QByteArray bytes = data->data(type);
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    QString path;
    stream >> path;
    if (stream.status() != QDataStream::Ok) return QString();
    return path;
}

}  // namespace

QString NMimeTypes::decodeTexture(const QMimeData* data) {
    return decodePath(data, TEXTURE);
}
QString NMimeTypes::decodeEnvironment(const QMimeData* data) {
    return decodePath(data, ENVIRONMENT);
}
QString NMimeTypes::decodeBackplate(const QMimeData* data) {
    return decodePath(data, BACKPLATE);
}

QByteArray NMimeTypes::encodePath(const QString& path) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << path;
    return bytes;
}
