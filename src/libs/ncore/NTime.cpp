#include "NTime.h"

#include <QStringList>
#include <cmath>

namespace vorn {

NTimeToString::NTimeToString() = default;

void NTimeToString::setShowOnlyLeading(bool on) {
    showOnlyLeading_ = on;
}

void NTimeToString::setShowSecondsAlways(bool on) {
    showSecondsAlways_ = on;
}

QString NTimeToString::toString(const NTime& time) const {
    double seconds = time.seconds();
    if (!std::isfinite(seconds)) return QStringLiteral("-");
    const bool negative = seconds < 0.0;
    const long long total = std::llround(std::fabs(seconds));
    const long long parts[4] = {total / 86400, (total / 3600) % 24, (total / 60) % 60, total % 60};
    const char* units[4] = {"d", "h", "m", "s"};

    int first = 0;
    while (first < 3 && parts[first] == 0) ++first;
    const int last = showOnlyLeading_ ? std::min(first + 1, 3) : 3;

    QStringList out;
    for (int i = first; i <= last; ++i) {
        const bool isSeconds = i == 3;
        if (parts[i] == 0 && !(isSeconds && (showSecondsAlways_ || out.isEmpty()))) continue;
        out.append(QString::number(parts[i]) + QLatin1String(units[i]));
    }
    if (showSecondsAlways_ && last < 3) out.append(QString::number(parts[3]) + QLatin1String(units[3]));
    QString text = out.join(QLatin1Char(' '));
    if (negative && total > 0) text.prepend(QLatin1Char('-'));
    return text;
}

}  // namespace vorn
