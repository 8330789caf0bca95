#include "NXAttrDataReader.h"

#include <QDebug>
#include <QFile>

NXAttrDataReader::NXAttrDataReader(const QByteArray& data) : m_data(data) {
    parse();
}

NXAttrDataReader::NXAttrDataReader(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) m_data = file.readAll();
    parse();
}

bool NXAttrDataReader::readU32(quint32& value) {
    if (m_position < 0 || m_position > m_data.size() - 4) {
        qWarning() << "Not enough data to read" << 4 << "bytes at position" << m_position << "with size"
                   << m_data.size();
        return false;
    }
    const auto* b = reinterpret_cast<const uchar*>(m_data.constData() + m_position);
    value = m_littleEndian ? (quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24)
                           : (quint32(b[3]) | quint32(b[2]) << 8 | quint32(b[1]) << 16 | quint32(b[0]) << 24);
    m_position += 4;
    return true;
}

bool NXAttrDataReader::readEntry(Entry& entry) {
    if (!readU32(entry.offset) || !readU32(entry.length) || entry.offset == 0 || entry.length == 0)
        return false;
    if (m_position + 2 >= m_data.size()) return false;
    const int length = static_cast<uchar>(m_data.at(m_position + 2));
    m_position += 3;
    if (length == 0 || m_position + length > m_data.size()) return false;
    QByteArray name = m_data.mid(m_position, length);
    if (name.endsWith('\0')) name.chop(1);
    entry.name = QString::fromUtf8(name);
    m_position += length + (length % 2 == 0 ? 1 : 0);
    // Padding: a zero word here is two bytes of padding before the next entry.
    const int peek_at = m_position;
    quint32 next = 0;
    if (!readU32(next)) return false;
    m_position = next == 0 ? peek_at + 2 : peek_at;
    return true;
}

void NXAttrDataReader::parse() {
    m_valid = false;
    int mark = m_data.indexOf("ATTR");
    if (mark < 0) {
        mark = m_data.indexOf("RTTA");
        if (mark < 0) return;
        m_littleEndian = true;
    }
    if (mark <= 0 || m_data.size() - mark < 5 || m_data.at(mark - 1) != '\0' || m_data.at(mark + 4) != '\0')
        return;
    m_position = mark + 8;
    if (m_position >= m_data.size()) return;
    quint32 total = 0, start = 0, length = 0, count = 0;
    if (!readU32(total) || !readU32(start) || !readU32(length) || total == 0 || start == 0 || length == 0)
        return;
    m_position += 12;
    if (!readU32(count) || count == 0) return;
    for (quint32 i = 0; i < count; ++i) {
        Entry entry;
        if (!readEntry(entry)) return;
        m_names.append(entry.name);
        const qint64 begin = entry.offset;
        m_values.insert(entry.name, begin >= m_data.size()
                                        ? QByteArray()
                                        : m_data.mid(static_cast<qsizetype>(begin),
                                                     static_cast<qsizetype>(entry.length)));
    }
    m_valid = true;
}
