#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include "NCoreGlobal.h"

// Finds an extended-attribute block (laid out like the attribute part of an AppleDouble companion
// file, marked "ATTR", or "RTTA" with little-endian words) inside a byte array and lists its
// attributes by name with their data.
class NCORE_EXPORT NXAttrDataReader {
public:
    explicit NXAttrDataReader(const QByteArray& data);
    // Reads the whole file; an unreadable file gives empty data.
    explicit NXAttrDataReader(const QString& path);
    NXAttrDataReader(const NXAttrDataReader&) = default;
    NXAttrDataReader(NXAttrDataReader&&) = default;
    NXAttrDataReader& operator=(const NXAttrDataReader&) = default;
    NXAttrDataReader& operator=(NXAttrDataReader&&) = default;

    // True when every entry was read. Entries read before a failure stay available.
    bool valid() const { return m_valid; }
    bool littleEndian() const { return m_littleEndian; }
    // In block order; a repeated name is listed each time.
    QList<QString> names() const { return m_names; }
    // The data of the (last) entry with that name, or empty.
    QByteArray value(const QString& name) const { return m_values.value(name); }

private:
    struct Entry {
        quint32 offset = 0;
        quint32 length = 0;
        QString name;
    };

    void parse();
    bool readU32(quint32& value);
    bool readEntry(Entry& entry);

    QByteArray m_data;
    QList<QString> m_names;
    QHash<QString, QByteArray> m_values;
    bool m_littleEndian = false;
    bool m_valid = false;
    int m_position = -1;
};
