#pragma once

#include <QByteArray>
#include <QString>

#include "NCoreGlobal.h"

class QMimeData;

// MIME types under which the libraries drag their data between widgets.
class NCORE_EXPORT NMimeTypes {
public:
    // One colour record ("vantor/ncolor").
    static const QString COLOR;
    // Colour records one after the other until the data ends ("vantor/multincolor").
    static const QString MULTI_COLOR;
    // The program's own drags of a texture, environment or backplate file ("vantor/texture",
    // "vantor/environment", "vantor/backplate"): each payload is one QString, the file's path,
    // written by a QDataStream at its default settings.
    static const QString TEXTURE;
    static const QString ENVIRONMENT;
    static const QString BACKPLATE;

    // The file path of such a drag; empty without that type or for a damaged payload.
    static QString decodeTexture(const QMimeData* data);
    static QString decodeEnvironment(const QMimeData* data);
    static QString decodeBackplate(const QMimeData* data);
    // The payload of a path for those types.
    static QByteArray encodePath(const QString& path);
};
