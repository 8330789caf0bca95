#include "NSettingsXML.h"

#include <QBuffer>
#include <QDataStream>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineF>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <optional>

#include "NFileCheck.h"
#include "NSaveFile.h"

namespace {

constexpr auto streamVersion = QDataStream::Qt_6_0;

QString joinNumbers(std::initializer_list<double> values) {
    QStringList parts;
    for (double v : values) parts.append(QString::number(v, 'g', 17));
    return parts.join(QLatin1Char(' '));
}

std::optional<QList<double>> splitNumbers(const QString& text, int count) {
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != count) return std::nullopt;
    QList<double> out;
    for (const QString& p : parts) {
        bool ok = false;
        out.append(p.toDouble(&ok));
        if (!ok) return std::nullopt;
    }
    return out;
}

std::optional<QList<int>> splitInts(const QString& text, int count) {
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != count) return std::nullopt;
    QList<int> out;
    for (const QString& p : parts) {
        bool ok = false;
        out.append(p.toInt(&ok));
        if (!ok) return std::nullopt;
    }
    return out;
}

// Whether the text survives an XML round trip unchanged: XML 1.0 forbids most control
// characters, and parsers turn carriage returns into line feeds.
bool xmlSafe(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if ((c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF) return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1].unicode())) return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

// The type name and text of a value. Common types are written readably; anything
// else goes through QDataStream as Base64.
bool encode(const QVariant& v, QString& type, QString& text) {
    switch (v.typeId()) {
        case QMetaType::UnknownType:
            type = QStringLiteral("invalid");
            return true;
        case QMetaType::Bool:
            type = QStringLiteral("bool");
            text = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            return true;
        case QMetaType::Int:
            type = QStringLiteral("int");
            text = QString::number(v.toInt());
            return true;
        case QMetaType::UInt:
            type = QStringLiteral("uint");
            text = QString::number(v.toUInt());
            return true;
        case QMetaType::LongLong:
            type = QStringLiteral("int64");
            text = QString::number(v.toLongLong());
            return true;
        case QMetaType::ULongLong:
            type = QStringLiteral("uint64");
            text = QString::number(v.toULongLong());
            return true;
        case QMetaType::Double:
            type = QStringLiteral("double");
            text = QString::number(v.toDouble(), 'g', 17);
            return true;
        case QMetaType::Float:
            type = QStringLiteral("float");
            text = QString::number(v.toFloat(), 'g', 9);
            return true;
        case QMetaType::QString:
            if (!xmlSafe(v.toString())) break;
            type = QStringLiteral("string");
            text = v.toString();
            return true;
        case QMetaType::QStringList: {
            // Written as <item> elements by the caller.
            const QStringList items = v.toStringList();
            if (!std::all_of(items.cbegin(), items.cend(), xmlSafe)) break;
            type = QStringLiteral("stringlist");
            return true;
        }
        case QMetaType::QByteArray:
            type = QStringLiteral("bytes");
            text = QString::fromLatin1(v.toByteArray().toBase64());
            return true;
        case QMetaType::QPoint: {
            const QPoint p = v.toPoint();
            type = QStringLiteral("point");
            text = QStringLiteral("%1 %2").arg(p.x()).arg(p.y());
            return true;
        }
        case QMetaType::QSize: {
            const QSize s = v.toSize();
            type = QStringLiteral("size");
            text = QStringLiteral("%1 %2").arg(s.width()).arg(s.height());
            return true;
        }
        case QMetaType::QRect: {
            const QRect r = v.toRect();
            type = QStringLiteral("rect");
            text = QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            return true;
        }
        case QMetaType::QPointF: {
            const QPointF p = v.toPointF();
            type = QStringLiteral("pointf");
            text = joinNumbers({p.x(), p.y()});
            return true;
        }
        case QMetaType::QSizeF: {
            const QSizeF s = v.toSizeF();
            type = QStringLiteral("sizef");
            text = joinNumbers({s.width(), s.height()});
            return true;
        }
        case QMetaType::QRectF: {
            const QRectF r = v.toRectF();
            type = QStringLiteral("rectf");
            text = joinNumbers({r.x(), r.y(), r.width(), r.height()});
            return true;
        }
        case QMetaType::QDateTime:
            type = QStringLiteral("datetime");
            text = v.toDateTime().toString(Qt::ISODateWithMs);
            return true;
        case QMetaType::QDate:
            type = QStringLiteral("date");
            text = v.toDate().toString(Qt::ISODate);
            return true;
        case QMetaType::QTime:
            type = QStringLiteral("time");
            text = v.toTime().toString(Qt::ISODateWithMs);
            return true;
        case QMetaType::QUrl:
            type = QStringLiteral("url");
            text = v.toUrl().toString(QUrl::FullyEncoded);
            return true;
        default:
            break;
    }
    {
        // QDataStream reports no error for a type it cannot write; it writes a
        // truncated record instead. Such a value is refused here, and a record that
        // would not read back (a list holding such a value) as well.
        if (!v.metaType().hasRegisteredDataStreamOperators()) return false;
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(streamVersion);
        out << v;
        if (out.status() != QDataStream::Ok) return false;
        QDataStream check(bytes);
        check.setVersion(streamVersion);
        QVariant back;
        check >> back;
        if (check.status() != QDataStream::Ok || !check.atEnd() || back.metaType() != v.metaType())
            return false;
        type = QStringLiteral("variant");
        text = QString::fromLatin1(bytes.toBase64());
        return true;
    }
}

std::optional<QVariant> decode(const QString& type, const QString& text) {
    bool ok = false;
    if (type == QLatin1String("invalid")) return QVariant();
    if (type == QLatin1String("bool")) {
        if (text == QLatin1String("true")) return QVariant(true);
        if (text == QLatin1String("false")) return QVariant(false);
        return std::nullopt;
    }
    if (type == QLatin1String("int")) {
        const int v = text.toInt(&ok);
        return ok ? std::optional<QVariant>(v) : std::nullopt;
    }
    if (type == QLatin1String("uint")) {
        const uint v = text.toUInt(&ok);
        return ok ? std::optional<QVariant>(v) : std::nullopt;
    }
    if (type == QLatin1String("int64")) {
        const qlonglong v = text.toLongLong(&ok);
        return ok ? std::optional<QVariant>(v) : std::nullopt;
    }
    if (type == QLatin1String("uint64")) {
        const qulonglong v = text.toULongLong(&ok);
        return ok ? std::optional<QVariant>(v) : std::nullopt;
    }
    if (type == QLatin1String("double")) {
        const double v = text.toDouble(&ok);
        return ok ? std::optional<QVariant>(v) : std::nullopt;
    }
    if (type == QLatin1String("float")) {
        const float v = text.toFloat(&ok);
        return ok ? std::optional<QVariant>(v) : std::nullopt;
    }
    if (type == QLatin1String("string")) return QVariant(text);
    if (type == QLatin1String("bytes")) {
        auto r = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        return r ? std::optional<QVariant>(*r) : std::nullopt;
    }
    if (type == QLatin1String("point") || type == QLatin1String("size")) {
        auto n = splitInts(text, 2);
        if (!n) return std::nullopt;
        return type == QLatin1String("point") ? QVariant(QPoint((*n)[0], (*n)[1]))
                                              : QVariant(QSize((*n)[0], (*n)[1]));
    }
    if (type == QLatin1String("rect")) {
        auto n = splitInts(text, 4);
        return n ? std::optional<QVariant>(QRect((*n)[0], (*n)[1], (*n)[2], (*n)[3])) : std::nullopt;
    }
    if (type == QLatin1String("pointf") || type == QLatin1String("sizef")) {
        auto n = splitNumbers(text, 2);
        if (!n) return std::nullopt;
        return type == QLatin1String("pointf") ? QVariant(QPointF((*n)[0], (*n)[1]))
                                               : QVariant(QSizeF((*n)[0], (*n)[1]));
    }
    if (type == QLatin1String("rectf")) {
        auto n = splitNumbers(text, 4);
        return n ? std::optional<QVariant>(QRectF((*n)[0], (*n)[1], (*n)[2], (*n)[3])) : std::nullopt;
    }
    if (type == QLatin1String("datetime")) {
        const QDateTime v = QDateTime::fromString(text, Qt::ISODateWithMs);
        return v.isValid() || text.isEmpty() ? std::optional<QVariant>(v) : std::nullopt;
    }
    if (type == QLatin1String("date")) {
        const QDate v = QDate::fromString(text, Qt::ISODate);
        return v.isValid() || text.isEmpty() ? std::optional<QVariant>(v) : std::nullopt;
    }
    if (type == QLatin1String("time")) {
        const QTime v = QTime::fromString(text, Qt::ISODateWithMs);
        return v.isValid() || text.isEmpty() ? std::optional<QVariant>(v) : std::nullopt;
    }
    if (type == QLatin1String("url")) return QVariant(QUrl(text, QUrl::StrictMode));
    if (type == QLatin1String("variant")) {
        auto bytes = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes) return std::nullopt;
        QDataStream in(*bytes);
        in.setVersion(streamVersion);
        QVariant v;
        in >> v;
        if (in.status() != QDataStream::Ok || !in.atEnd()) return std::nullopt;
        return v;
    }
    return std::nullopt;
}

}  // namespace

NSettingsXML::NSettingsXML(QObject* parent)
    : NSettingsIO(parent),
      formatVersion_(QStringLiteral("1.0.0")),
      rootIdentifier_(QStringLiteral("settings")) {}

NSettingsXML::NSettingsXML(const QString& filePath, QObject* parent) : NSettingsXML(parent) {
    filePath_ = filePath;
}

NSettingsXML::~NSettingsXML() = default;

QString NSettingsXML::path() {
    QMutexLocker lock(&mutex_);
    return filePath_;
}

void NSettingsXML::setPath(const QString& filePath) {
    QMutexLocker lock(&mutex_);
    filePath_ = filePath;
}

QString NSettingsXML::rootIdentifier() {
    return rootIdentifier_;
}

bool NSettingsXML::fail(const QString& error) {
    qWarning().noquote() << error;
    setErrorString(error);
    return false;
}

bool NSettingsXML::load() {
    const QString file = path();
    if (file.isEmpty()) return fail(tr("No settings file path is set"));
    setErrorString(QString());
    if (!QFileInfo::exists(file)) {
        loadFailed_ = false;
        return true;
    }
    QFile in(file);
    QString why;
    if (!NFileCheck::isRegularFile(file, &why))
        return fail(tr("Could not open the settings file %1: %2").arg(file, why));
    if (!in.open(QIODevice::ReadOnly))
        return fail(tr("Could not open the settings file %1: %2").arg(file, in.errorString()));
    if (in.size() > maxFileSize)
        return fail(tr("The settings file %1 is too large (%2 bytes)").arg(file).arg(in.size()));

    auto damaged = [&](const QString& why) {
        loadFailed_ = true;
        return fail(tr("The settings file %1 is damaged: %2").arg(file, why));
    };

    QMap<QString, QVariant> values;
    QMap<QString, QString> comments;
    QXmlStreamReader xml(&in);
    if (!xml.readNextStartElement())
        return damaged(xml.hasError() ? xml.errorString() : tr("no root element"));
    if (xml.name() != rootIdentifier_)
        return damaged(tr("the root element is <%1>, not <%2>").arg(xml.name().toString(), rootIdentifier_));
    const QString version = xml.attributes().value(QLatin1String("version")).toString();
    if (version.section(QLatin1Char('.'), 0, 0) != formatVersion_.section(QLatin1Char('.'), 0, 0))
        return damaged(tr("unsupported format version \"%1\"").arg(version));

    while (xml.readNextStartElement()) {
        const qint64 line = xml.lineNumber();
        if (xml.name() != QLatin1String("value"))
            return damaged(tr("line %1: unexpected element <%2>").arg(line).arg(xml.name().toString()));
        const QXmlStreamAttributes attrs = xml.attributes();
        const QString key = attrs.value(QLatin1String("key")).toString();
        const QString type = attrs.value(QLatin1String("type")).toString();
        const QString comment = attrs.value(QLatin1String("comment")).toString();
        std::optional<QVariant> value;
        if (type == QLatin1String("stringlist")) {
            QStringList items;
            while (xml.readNextStartElement()) {
                if (xml.name() != QLatin1String("item"))
                    return damaged(
                        tr("line %1: unexpected element <%2>").arg(xml.lineNumber()).arg(xml.name()));
                items.append(xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement));
            }
            value = QVariant(items);
        } else {
            value = decode(type, xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement));
        }
        if (xml.hasError()) break;
        if (key.isEmpty()) return damaged(tr("line %1: a value without key").arg(line));
        if (!value)
            return damaged(tr("line %1: the value of \"%2\" is not a valid %3").arg(line).arg(key, type));
        values.insert(key, *value);
        if (!comment.isEmpty()) comments.insert(key, comment);
    }
    if (xml.hasError()) return damaged(tr("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString()));
    // Nothing but white space may follow the root element.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() || (xml.isCharacters() && !xml.isWhitespace()))
            return damaged(tr("line %1: content after the root element").arg(xml.lineNumber()));
    }
    if (xml.hasError()) return damaged(tr("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString()));

    replaceAll(std::move(values), std::move(comments));
    loadFailed_ = false;
    return true;
}

bool NSettingsXML::save() {
    const QString file = path();
    if (file.isEmpty()) return fail(tr("No settings file path is set"));
    const QFileInfo info(file);
    if (!QDir().mkpath(info.absolutePath()))
        return fail(tr("Could not create the folder of the settings file %1").arg(file));

    if (loadFailed_ && info.exists()) {
        // Keep the damaged file for the user before it is replaced, through the one writer: an
        // older copy is replaced only by a whole one, and a device, a pipe or a link of that name
        // is written as every save writes it.
        const QString keep = file + QStringLiteral(".damaged");
        QFile damaged(file);
        QString error;
        if (!damaged.open(QIODevice::ReadOnly)) {
            error = damaged.errorString();
        } else {
            const QByteArray bytes = damaged.readAll();
            if (damaged.error() != QFileDevice::NoError)
                error = damaged.errorString();
            else
                NSaveFile::save(keep, bytes, &error);
        }
        if (!error.isEmpty())
            return fail(tr("Could not keep a copy of the damaged settings file %1: %2").arg(file, error));
        qWarning().noquote() << tr("The damaged settings file was kept as %1").arg(keep);
    }

    QMap<QString, QVariant> values;
    QMap<QString, QString> comments;
    snapshot(values, comments);

    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (!xmlSafe(it.key()) || !xmlSafe(comments.value(it.key())))
            return fail(
                tr("The settings key \"%1\" or its comment cannot be written to %2").arg(it.key(), file));

    NSaveFile out(file);
    if (!out.open()) return fail(tr("Could not write the settings file %1: %2").arg(file, out.errorString()));
    QXmlStreamWriter xml(out.device());
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(rootIdentifier_);
    xml.writeAttribute(QStringLiteral("version"), formatVersion_);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        QString type, text;
        if (!encode(it.value(), type, text)) {
            out.cancel();
            return fail(tr("The value of the settings key \"%1\" (type %2) cannot be stored")
                            .arg(it.key(), QString::fromLatin1(it.value().typeName())));
        }
        xml.writeStartElement(QStringLiteral("value"));
        xml.writeAttribute(QStringLiteral("key"), it.key());
        xml.writeAttribute(QStringLiteral("type"), type);
        if (auto c = comments.constFind(it.key()); c != comments.cend())
            xml.writeAttribute(QStringLiteral("comment"), *c);
        if (type == QLatin1String("stringlist")) {
            for (const QString& item : it.value().toStringList())
                xml.writeTextElement(QStringLiteral("item"), item);
        } else {
            xml.writeCharacters(text);
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    if (xml.hasError()) {
        out.cancel();
        return fail(tr("Could not write the settings file %1").arg(file));
    }
    if (!out.commit())
        return fail(tr("Could not write the settings file %1: %2").arg(file, out.errorString()));

    loadFailed_ = false;
    setErrorString(QString());
    setDirty(false);
    emit settingsFileSaved();
    return true;
}
