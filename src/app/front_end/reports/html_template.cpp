/*
 * Loads report templates and fills their placeholders in place. Each fill scans the whole buffer,
 * so content inserted earlier is searched again by later fills, and the returned reference is the
 * caller's own array, which lets calls be chained.
 */
#include "html_template.h"

#include <QDebug>
#include <QFile>

namespace html_template {

QByteArray& insertBytes(QByteArray& templ, const QString& key, const QByteArray& content) {
    templ.replace(QStringLiteral("<!-- insert %1 -->").arg(key).toUtf8(), content);
    templ.replace(QStringLiteral("\"insert %1\"").arg(key).toUtf8(), content);
    return templ;
}

QByteArray& insertText(QByteArray& templ, const QString& key, const QString& text) {
    return insertBytes(templ, key, text.toUtf8());
}

QByteArray loadResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning().noquote() << "Could not load resource file: " + path;
        return {};
    }
    return file.readAll();
}

}  // namespace html_template
