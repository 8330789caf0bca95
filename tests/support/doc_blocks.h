#pragma once
// The marked blocks of the repository's own documentation, for tests that hold the documents to
// what the program does: a line "<!-- <kind>: <key> -->" followed by a fenced block.

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "solmere_test_paths.h"

namespace doc_blocks {

// The blocks of kind `kind` in docs/<name> (or README.md), by key, each with its lines ended by a
// line end. Empty when the file cannot be read.
inline QMap<QString, QString> read(const QString& name, const QString& kind) {
    QFile file(QStringLiteral(SOLMERE_SOURCE_DIR "/") + name);
    QMap<QString, QString> blocks;
    if (!file.open(QIODevice::ReadOnly)) return blocks;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const QRegularExpression marker(QStringLiteral("^<!-- ") + QRegularExpression::escape(kind) +
                                    QStringLiteral(": (.+) -->$"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = marker.match(lines.at(i));
        if (!m.hasMatch() || i + 1 >= lines.size() || lines.at(i + 1) != QLatin1String("```")) continue;
        QString text;
        for (qsizetype j = i + 2; j < lines.size() && lines.at(j) != QLatin1String("```"); ++j)
            text += lines.at(j) + QLatin1Char('\n');
        blocks.insert(m.captured(1), text);
    }
    return blocks;
}

// The whole text of a document.
inline QString text(const QString& name) {
    QFile file(QStringLiteral(SOLMERE_SOURCE_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A block's lines with each "<name>" replaced by its value, for every combination of the values
// given for the names a line holds (a line without them stays once). Sorted, without repeats.
inline QStringList expand(const QString& block, const QMap<QString, QStringList>& values) {
    QStringList out;
    for (const QString& line : block.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QStringList variants{line};
        for (auto it = values.begin(); it != values.end(); ++it) {
            const QString placeholder = QLatin1Char('<') + it.key() + QLatin1Char('>');
            if (!line.contains(placeholder)) continue;
            QStringList next;
            for (const QString& v : variants)
                for (const QString& value : it.value()) next << QString(v).replace(placeholder, value);
            variants = next;
        }
        out << variants;
    }
    out.sort();
    out.removeDuplicates();
    return out;
}

}  // namespace doc_blocks
