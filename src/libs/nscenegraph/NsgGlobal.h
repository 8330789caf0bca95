/*
 * Marks public symbols as exported while NSG_BUILDING is defined, otherwise as imported.
 */
#pragma once

#include <QtGlobal>

#if defined(NSG_BUILDING)
#define NSG_EXPORT Q_DECL_EXPORT
#else
#define NSG_EXPORT Q_DECL_IMPORT
#endif
