#pragma once
// Report pages are HTML templates held as Qt resources. A value to fill is marked by a placeholder
// naming a key, either the comment <!-- insert KEY --> or the quoted word "insert KEY" (the latter
// where a comment cannot stand: attribute values and script; its quotes go with it).

#include <QByteArray>
#include <QString>

namespace html_template {

// Replaces every comment placeholder of key, then every quoted one, by content.
QByteArray& insertBytes(QByteArray& templ, const QString& key, const QByteArray& content);

// insertBytes with the UTF-8 text.
QByteArray& insertText(QByteArray& templ, const QString& key, const QString& text);

// The whole file or resource, read in text mode (CR LF becomes LF); empty with a warning when it
// cannot be opened.
QByteArray loadResource(const QString& path);

}  // namespace html_template
