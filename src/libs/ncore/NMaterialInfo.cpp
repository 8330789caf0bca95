#include "NMaterialInfo.h"

#include <QFile>
#include <QRegularExpression>

namespace {

constexpr int kHeaderLines = 10;
// A header line is short; a longer one is read no further.
constexpr qint64 kMaxLine = 4096;

const QRegularExpression& materialLine() {
    static const QRegularExpression expression(QStringLiteral("^//--vorn:mat:(\\d+)--"));
    return expression;
}

const QRegularExpression& shaderLine() {
    static const QRegularExpression expression(QStringLiteral("^//--vorn:shader:(\\d+):(\\d+)--"));
    return expression;
}

}  // namespace

NMaterialInfo::NMaterialInfo(const QString& path) : path_(path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    for (int i = 0; i < kHeaderLines; ++i) {
        QByteArray line = file.readLine(kMaxLine);
        // The rest of an overlong line is no header line.
        if (line.size() >= kMaxLine - 1 && !line.endsWith('\n'))
            while (!file.atEnd() && !file.readLine(kMaxLine).endsWith('\n')) {
            }
        matchLine(QString::fromUtf8(line));
    }
    valid_ = version_.segmentCount() > 0 || shaderVersion_.segmentCount() > 0;
}

QVersionNumber NMaterialInfo::requiredVersion() const {
    return QVersionNumber::compare(version_, shaderVersion_) < 0 ? shaderVersion_ : version_;
}

void NMaterialInfo::matchLine(QString&& line) {
    const QRegularExpressionMatch material = materialLine().match(line);
    if (material.hasMatch()) {
        bool ok = false;
        const int v = material.captured(1).toInt(&ok, 10);
        if (ok) {
            version_ = QVersionNumber(v);
            return;
        }
    }
    const QRegularExpressionMatch shader = shaderLine().match(line);
    if (shader.hasMatch()) {
        bool major = false, minor = false;
        const int a = shader.captured(1).toInt(&major, 10);
        const int b = shader.captured(2).toInt(&minor, 10);
        if (major && minor) shaderVersion_ = QVersionNumber(a, b);
    }
}
