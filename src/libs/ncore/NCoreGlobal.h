#pragma once

#include <QtCore/qglobal.h>

// ncore is built with hidden visibility; its public classes are exported.
#if defined(NCORE_BUILDING)
#define NCORE_EXPORT Q_DECL_EXPORT
#else
#define NCORE_EXPORT Q_DECL_IMPORT
#endif
