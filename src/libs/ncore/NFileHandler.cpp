#include "NFileHandler.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "NSaveFile.h"

NFileHandler::~NFileHandler() = default;
NDiskFileHandler::~NDiskFileHandler() = default;

bool NDiskFileHandler::writeFile(QString path, QByteArray data) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir(folder).exists()) QDir().mkpath(folder);

    NSaveFile file(path);
    if (!file.open()) {
        qCritical() << "Could not open file for writing:" << path;
        return false;
    }
    if (!file.write(data) || !file.commit()) {
        qCritical() << "Could not write file:" << path << file.errorString();
        return false;
    }
    return true;
}

std::optional<QByteArray> NDiskFileHandler::readFile(QString path) const {
    if (!QFile::exists(path)) {
        qCritical() << "Cannot read file, it does not exist:" << path;
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical() << "Cannot open file for reading:" << path;
        return std::nullopt;
    }
    return file.readAll();
}

bool NDiskFileHandler::fileExists(QString path) const {
    return QFile::exists(path);
}
