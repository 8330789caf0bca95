#pragma once

#include <QtCore/qglobal.h>

#if defined(NWIDGETS_LIBRARY)
#define NWIDGETS_EXPORT Q_DECL_EXPORT
#else
#define NWIDGETS_EXPORT Q_DECL_IMPORT
#endif
