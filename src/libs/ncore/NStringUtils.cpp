#include "NStringUtils.h"

#include <QRegularExpression>

std::pair<QString, int> splitTrailingNumber(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^(.*?)\\s*#?(\\d+)$"));
    const QRegularExpressionMatch m = re.match(text);
    if (m.hasMatch()) {
        bool ok = false;
        const int number = m.captured(2).toInt(&ok);
        if (ok) return {m.captured(1), number};
    }
    return {text, -1};
}
