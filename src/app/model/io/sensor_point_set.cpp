#include "model/io/sensor_point_set.h"

#include <QFile>
#include <QRegularExpression>
#include <limits>

sensor_point_set::sensor_point_set(const QString& path) : path_(path) {
    load();
}

void sensor_point_set::load() {
    points_.clear();
    valid_ = false;
    QFile file(path_);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return;

    static const QRegularExpression separators(QStringLiteral("[;\\s]"));
    static const QRegularExpression line_breaks(QStringLiteral("[\\r\\n]+"));
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        const qsizetype nul = bytes.indexOf('\0');
        if (nul >= 0) bytes.truncate(nul);
        QString line = QString::fromUtf8(bytes).trimmed();
        line.remove(line_breaks);
        if (line.isEmpty()) continue;

        const QStringList parts = line.split(separators, Qt::SkipEmptyParts);
        if (parts.size() != 6) return;
        point p;
        for (int i = 0; i < 6; ++i) {
            bool ok = false;
            const float v = parts.at(i).toFloat(&ok);
            if (!ok) return;
            p[static_cast<std::size_t>(i)] = v;
        }
        points_.push_back(p);
    }
    valid_ = file.error() == QFileDevice::NoError;
}

bool sensor_point_set::check_file(const QString& path, int* count) {
    const sensor_point_set set(path);
    if (count) {
        const std::size_t n = set.points().size();
        *count = n > static_cast<std::size_t>(std::numeric_limits<int>::max())
                     ? std::numeric_limits<int>::max()
                     : static_cast<int>(n);
    }
    return set.valid();
}
