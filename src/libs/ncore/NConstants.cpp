#include "NConstants.h"

#include <QByteArray>

#ifndef SOLMERE_STARTUP_HOST
#define SOLMERE_STARTUP_HOST "startup.invalid"
#endif

namespace ncore::Constants {

const QList<int> redirectCodes = {300, 301, 302, 303, 307, 308};

const QString startupUrl = [] {
    const QByteArray override_url = qgetenv("SOLMERE_STARTUP_URL");
    if (!override_url.isEmpty()) return QString::fromUtf8(override_url);
    return QStringLiteral("https://" SOLMERE_STARTUP_HOST "/startup/vantor%1/").arg(3);
}();

}  // namespace ncore::Constants

void PrintTo(const QString& text, std::ostream* stream) {
    *stream << text.toUtf8().constData();
}
