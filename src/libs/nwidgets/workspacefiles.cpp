/*
 * Turns exported workspaces into a text file and back, and picks ids and names for imported
 * entries that do not clash with existing ones. Writing and reading mirror each other: the stream
 * version and the order of the four fields in block() must match those in readWorkSpaceFile(), or
 * files already on disk stop loading.
 */
#include "workspacefiles.h"

#include <NSaveFile.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>

namespace {

constexpr qint64 kLargestFile = 64ll * 1024 * 1024;

QByteArray block(const WorkSpaceFileContent& content) {
    QStringList ids;
    for (const QString& id : content.ids)
        ids << (id.contains(QLatin1String("Exp")) ? id : QStringLiteral("Exp") + id);
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_6);
    stream << qint32(1) << ids << content.names << content.blobs;
    return bytes;
}

}  // namespace

QByteArray workSpaceFileText(const WorkSpaceFileContent& content) {
    return block(content).toBase64();
}

bool writeWorkSpaceFile(const QString& path, const WorkSpaceFileContent& content, QString* error) {
    NSaveFile file(path);
    if (!file.open()) {
        if (error) *error = file.errorString();
        return false;
    }
    if (!file.write(workSpaceFileText(content)) || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

bool readWorkSpaceFile(const QString& path, WorkSpaceFileContent& content, bool* unreadable) {
    if (unreadable) *unreadable = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (unreadable) *unreadable = true;
        return false;
    }
    // A workspace file is a few kilobytes: refuse anything huge before reading it.
    if (file.size() > kLargestFile) return false;
    // The decoder below aborts on any character outside the Base64 alphabet, so a trailing newline
    // has to go first.
    const QByteArray text = file.readAll().trimmed();
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return false;
    QByteArray bytes = *decoded;
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    stream.setVersion(QDataStream::Qt_5_6);
    qint32 version = 0;
    WorkSpaceFileContent read;
    stream >> version >> read.ids >> read.names >> read.blobs;
    if (stream.status() != QDataStream::Ok) return false;
    if (read.ids.isEmpty() || read.ids.size() != read.names.size() || read.ids.size() != read.blobs.size())
        return false;
    // The caller's content is assigned only after every check has passed, so a failed read leaves
    // it as it was.
    content = std::move(read);
    return true;
}

QString importedWorkSpaceId(const QStringList& taken) {
    int k = 1;
    QString id = QStringLiteral("wsid%1").arg(k);
    while (taken.contains(id)) id = QStringLiteral("wsid%1").arg(++k);
    return id;
}

QString importedWorkSpaceName(QString name, const QStringList& taken) {
    if (name.isEmpty()) name = QCoreApplication::translate("WorkSpaceMaintainDialog", "Imported");
    // The group also matches no digits at all, so a name without a number is extended: "Living"
    // gives "" and becomes "Living1".
    static const QRegularExpression trailing(QStringLiteral("(\\d*)$"));
    while (taken.contains(name)) {
        const QRegularExpressionMatch m = trailing.match(name);
        const QString digits = m.captured(1);
        bool ok = false;
        const qlonglong n = digits.isEmpty() ? 0 : digits.toLongLong(&ok);
        // Digits too long for a qlonglong count as 0, so the number restarts at 1. Leading zeros
        // are lost: "Plan007" becomes "Plan8".
        name = name.left(name.size() - digits.size()) + QString::number((ok ? n : 0) + 1);
    }
    return name;
}
