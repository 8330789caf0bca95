#pragma once

#include <QIcon>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

#include "NCoreGlobal.h"

class NIconCacheHook;
class VantorStyle;
class NGlobalIconCacheTestAccess;

// Icons built from image files named by mode and state, each kept once per process:
// PNG and SVG icons looked up by base name, and themed SVG icons that take a "_dark"
// variant while the dark colour theme is active. GUI thread only.
//
// Files for the base name N and the extension E, first existing candidate of each row:
//   Normal/Off   N_inactive.E, N.E, N      Normal/On  N_active.E
//   Active/Off   N_hover.E                 Active/On  N_active_hover.E
//   Disabled/On and Disabled/Off           N_disabled.E
class NCORE_EXPORT NGlobalIconCache {
public:
    // Called with the base name and the extension (with its ".") of a name that broke the rule.
    using LoadErrorCallback = std::function<void(const QString& name, const QString& extension)>;

    NGlobalIconCache& operator=(const NGlobalIconCache&) { return *this; }
    NGlobalIconCache& operator=(NGlobalIconCache&&) noexcept { return *this; }

    // Builds every registered icon once, reporting through the callback.
    static void checkAllRegisteredPaths(const LoadErrorCallback& callback);
    // The same, collecting the broken names and listing them all 20 s later.
    static void checkAllRegisteredPaths();
    // Empties the icon maps; icons are rebuilt from their files on the next request.
    static void clear();

private:
    friend class NIconCacheHook;
    friend class VantorStyle;
    friend class NGlobalIconCacheTestAccess;

    static QIcon get(const char* name);
    static QIcon getSvg(const char* name);
    static QIcon themeIcon(const QString& name);
    static QIcon themeIconImpl(const QString& name, bool dark, const LoadErrorCallback& callback);
    static QIcon createIcon(const QString& name);
    static QIcon createIcon(const QString& name, const LoadErrorCallback& callback);
    static QIcon createSvgIcon(const QString& name);
    static QIcon createSvgIcon(const QString& name, const LoadErrorCallback& callback);
    static QIcon createIconImpl(QString name, QString extension, const LoadErrorCallback& callback);
    static void registerPath(const char* name);
    static void registerSvgPath(const char* name);
    static void registerThemeIconPath(const char* name);
    static void printLoadError(const QString& name, const QString& extension);
    // Whether the dark icon variants apply: the "ui"/"stylesheet" setting names a sheet other
    // than the light one.
    static bool darkTheme();

    static QMap<QString, QIcon> iconMap;
    static QMap<QString, QIcon> svgIconMap;
    static QMap<QString, QIcon> svgContextIcons;
    static QList<const char*> registeredPaths;
    static QList<const char*> registeredSvgPaths;
    static QList<const char*> registeredThemeIconsPaths;
};

// Unregistered access to the icon cache's look-ups.
class NCORE_EXPORT NIconCacheHook {
public:
    static QIcon getUnchecked(const char* name);
    static QIcon getSvgUnchecked(const char* name);
    static QIcon themeIconUnchecked(const char* name);
};
