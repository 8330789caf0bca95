#include "NMimeTypes.h"

const QString NMimeTypes::COLOR = QStringLiteral("vantor/ncolor");
const QString NMimeTypes::MULTI_COLOR = QStringLiteral("vantor/multincolor");
