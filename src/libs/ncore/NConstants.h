#pragma once

#include <QList>
#include <QString>
#include <ostream>

#include "NCoreGlobal.h"

namespace ncore::Constants {
// HTTP statuses whose "Location" the downloaders follow themselves.
NCORE_EXPORT extern const QList<int> redirectCodes;
// The start-up media base URL ("https://<host>/startup/vantor3/"). The host is a build setting
// (SOLMERE_STARTUP_HOST); SOLMERE_STARTUP_URL in the environment at load time replaces the whole
// URL (tests point it at a local server).
NCORE_EXPORT extern const QString startupUrl;
}  // namespace ncore::Constants

// Lets test frameworks print QStrings: their UTF-8 bytes up to the first zero byte.
NCORE_EXPORT void PrintTo(const QString& text, std::ostream* stream);
