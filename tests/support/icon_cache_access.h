#pragma once
// Tests' way into the icon cache's private look-ups (the class is a friend of NGlobalIconCache).

#include <NGlobalIconCache.h>

class NGlobalIconCacheTestAccess {
public:
    using Callback = NGlobalIconCache::LoadErrorCallback;
    static QIcon get(const char* name) { return NGlobalIconCache::get(name); }
    static QIcon getSvg(const char* name) { return NGlobalIconCache::getSvg(name); }
    static QIcon themeIconImpl(const QString& name, bool dark, const Callback& callback) {
        return NGlobalIconCache::themeIconImpl(name, dark, callback);
    }
    static QIcon createIconImpl(const QString& name, const QString& extension, const Callback& callback) {
        return NGlobalIconCache::createIconImpl(name, extension, callback);
    }
    static void registerPath(const char* name) { NGlobalIconCache::registerPath(name); }
    static void registerSvgPath(const char* name) { NGlobalIconCache::registerSvgPath(name); }
    static void registerThemeIconPath(const char* name) { NGlobalIconCache::registerThemeIconPath(name); }
    static bool darkTheme() { return NGlobalIconCache::darkTheme(); }
    static int iconCount() { return int(NGlobalIconCache::iconMap.size()); }
    static QStringList themedKeys() { return NGlobalIconCache::svgContextIcons.keys(); }
    static bool hasIcon(const QString& key) { return NGlobalIconCache::iconMap.contains(key); }
};
