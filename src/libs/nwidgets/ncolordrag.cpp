/*
 * Decodes dragged colours from a byte stream. Each public reader ends in readColorRecord, which
 * picks the layout by the version number and leaves version 3 to readMultiRecord. Success is the
 * returned bool; operator>> drops it, so its callers can look only at the stream status, which an
 * unknown version leaves unchanged.
 */
#include "ncolordrag.h"

#include <NColorStream.h>

#include <QIODevice>
#include <QMimeData>
#include <QString>

namespace {

// A stream without a device counts as empty, so a record claiming any entries is then refused.
qint64 bytesLeft(const QDataStream& stream) {
    const QIODevice* device = stream.device();
    return device ? device->bytesAvailable() : 0;
}

bool readMultiRecord(QDataStream& stream, nsg::Color& color) {
    qint32 count = 0;
    bool multi = false;
    qint32 active = 0;
    QString name;
    stream >> count >> multi >> active >> name;
    if (stream.status() != QDataStream::Ok) return false;
    // The count comes from outside (any process can offer drag data): never trust it further
    // than the bytes that are really there.
    if (count < 0 || count > bytesLeft(stream) / kSmallestNamedColorBody) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    // From here on color is modified, so a body that fails later leaves the entries read so far in
    // place. Entries beyond count are not removed.
    color.detach();
    color.setMultiColor(multi);
    color.setColorName(name.toStdString());
    for (qint32 i = 0; i < count; ++i) {
        NColor entry;
        if (!readColorBody(stream, entry, true)) return false;
        if (i < color.nColors())
            color.setColor(entry, i, nsg::Color::UseNewName);
        else
            color.appendColor(entry, 1.0f);
    }
    // Appending marks a colour as multi-colour; the record's own flag has the last word.
    color.setMultiColor(multi);
    color.setActiveIndex(active);
    return true;
}

}  // namespace

bool readColorRecord(QDataStream& stream, nsg::Color& color) {
    qint32 version = 0;
    stream >> version;
    if (stream.status() != QDataStream::Ok) return false;
    if (version == 1 || version == 2) {
        // The body goes into a local entry first, so a failed read leaves color untouched.
        NColor entry;
        if (!readColorBody(stream, entry, version == 2)) return false;
        color.detach();
        color.setColors(vorn::Span<NColor>(&entry, 1));
        color.setColorName(entry.name());
        return true;
    }
    if (version == 3) return readMultiRecord(stream, color);
    return false;
}

QDataStream& operator>>(QDataStream& stream, nsg::Color& color) {
    readColorRecord(stream, color);
    return stream;
}

nsg::Color colorFromColorRecord(const QByteArray& payload) {
    nsg::Color color;
    QDataStream stream(payload);
    readColorRecord(stream, color);
    return color;
}

nsg::Color colorFromMultiColorRecords(const QByteArray& payload) {
    nsg::Color result;
    QDataStream stream(payload);
    bool first = true;
    while (!stream.atEnd()) {
        nsg::Color record;
        // A failure ends the loop but keeps the records already gathered. Going on would read the
        // rest of a broken record as a new version number.
        if (!readColorRecord(stream, record)) break;
        if (first)
            result = record;
        else
            result.appendColor(record);
        first = false;
    }
    return result;
}

nsg::Color colorFromQtColorData(const QMimeData& data) {
    // Without colour data the cast gives a default-constructed, invalid QColor, not an error.
    return nsg::Color(colorFromQColor(qvariant_cast<QColor>(data.colorData()), QString()));
}
