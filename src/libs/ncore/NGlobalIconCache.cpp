#include "NGlobalIconCache.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "NSettings.h"

QMap<QString, QIcon> NGlobalIconCache::iconMap;
QMap<QString, QIcon> NGlobalIconCache::svgIconMap;
QMap<QString, QIcon> NGlobalIconCache::svgContextIcons;
QList<const char*> NGlobalIconCache::registeredPaths;
QList<const char*> NGlobalIconCache::registeredSvgPaths;
QList<const char*> NGlobalIconCache::registeredThemeIconsPaths;

namespace {
const QString lightStyleSheet = QStringLiteral(":/res/vantor_light.style");

}  // namespace

QIcon NGlobalIconCache::createIconImpl(QString name, QString extension, const LoadErrorCallback& callback) {
    if (!extension.startsWith(QLatin1Char('.'))) extension.prepend(QLatin1Char('.'));
    if (name.endsWith(extension)) {
        qDebug() << "passed a basename with extension to createIcon.";
        if (callback) callback(name, extension);
        name.chop(extension.size());
    }
    struct Row {
        QStringList candidates;
        QIcon::Mode mode;
        QIcon::State state;
    };
    const Row rows[] = {
        {{name + QStringLiteral("_inactive") + extension, name + extension, name}, QIcon::Normal, QIcon::Off},
        {{name + QStringLiteral("_active") + extension}, QIcon::Normal, QIcon::On},
        {{name + QStringLiteral("_hover") + extension}, QIcon::Active, QIcon::Off},
        {{name + QStringLiteral("_active_hover") + extension}, QIcon::Active, QIcon::On},
        {{name + QStringLiteral("_disabled") + extension}, QIcon::Disabled, QIcon::On},
        {{name + QStringLiteral("_disabled") + extension}, QIcon::Disabled, QIcon::Off},
    };
    QIcon icon;
    for (const Row& row : rows) {
        for (const QString& candidate : row.candidates) {
            if (QFile::exists(candidate)) {
                icon.addFile(candidate, QSize(), row.mode, row.state);
                break;
            }
        }
    }
    return icon;
}

QIcon NGlobalIconCache::createIcon(const QString& name) {
    return createIconImpl(name, QStringLiteral("png"), printLoadError);
}
QIcon NGlobalIconCache::createIcon(const QString& name, const LoadErrorCallback& callback) {
    return createIconImpl(name, QStringLiteral("png"), callback);
}
QIcon NGlobalIconCache::createSvgIcon(const QString& name) {
    return createIconImpl(name, QStringLiteral("svg"), printLoadError);
}
QIcon NGlobalIconCache::createSvgIcon(const QString& name, const LoadErrorCallback& callback) {
    return createIconImpl(name, QStringLiteral("svg"), callback);
}

QIcon NGlobalIconCache::get(const char* name) {
    const QString key = QString::fromUtf8(name);
    auto it = iconMap.constFind(key);
    if (it != iconMap.constEnd()) return it.value();
    const QIcon icon = createIconImpl(key, QStringLiteral("png"), printLoadError);
    iconMap.insert(key, icon);
    return icon;
}

QIcon NGlobalIconCache::getSvg(const char* name) {
    const QString key = QString::fromUtf8(name);
    auto it = svgIconMap.constFind(key);
    if (it != svgIconMap.constEnd()) return it.value();
    const QIcon icon = createIconImpl(key, QStringLiteral("svg"), printLoadError);
    svgIconMap.insert(key, icon);
    return icon;
}

QIcon NGlobalIconCache::themeIcon(const QString& name) {
    return themeIconImpl(name, darkTheme(), printLoadError);
}

QIcon NGlobalIconCache::themeIconImpl(const QString& name, bool dark, const LoadErrorCallback& callback) {
    QString path = name;
    if (!name.toLower().endsWith(QStringLiteral(".svg"))) path = name + QStringLiteral(".svg");
    QString resolved = path;
    if (dark) {
        QString candidate = path;
        candidate.replace(QStringLiteral(".svg"), QStringLiteral("_dark.svg"));
        if (QFile::exists(candidate)) resolved = candidate;
    }
    auto it = svgContextIcons.constFind(resolved);
    if (it != svgContextIcons.constEnd()) return it.value();
    const QString suffix = QFileInfo(resolved).suffix();
    const QString base = resolved.left(resolved.lastIndexOf(suffix) - 1);
    const QIcon icon = createIconImpl(base, suffix, callback);
    svgContextIcons.insert(resolved, icon);
    return icon;
}

void NGlobalIconCache::registerPath(const char* name) {
    registeredPaths.append(name);
}
void NGlobalIconCache::registerSvgPath(const char* name) {
    registeredSvgPaths.append(name);
}
void NGlobalIconCache::registerThemeIconPath(const char* name) {
    registeredThemeIconsPaths.append(name);
}

void NGlobalIconCache::printLoadError(const QString& name, const QString& extension) {
    qCritical() << "Did not find any" << extension << "icons matching " << name;
}

bool NGlobalIconCache::darkTheme() {
    return NSettings(QStringLiteral("ui")).value(QStringLiteral("stylesheet"), lightStyleSheet).toString() !=
           lightStyleSheet;
}

void NGlobalIconCache::checkAllRegisteredPaths(const LoadErrorCallback& callback) {
    for (const char* name : registeredPaths)
        createIconImpl(QString::fromUtf8(name), QStringLiteral("png"), callback);
    for (const char* name : registeredSvgPaths)
        createIconImpl(QString::fromUtf8(name), QStringLiteral("svg"), callback);
    for (const char* name : registeredThemeIconsPaths) {
        themeIconImpl(QString::fromUtf8(name), true, callback);
        themeIconImpl(QString::fromUtf8(name), false, callback);
    }
}

void NGlobalIconCache::checkAllRegisteredPaths() {
    static QStringList* missing = new QStringList;
    checkAllRegisteredPaths([](const QString& name, const QString& extension) {
        printLoadError(name, extension);
        missing->append(name);
    });
    static QObject* context = new QObject;
    QTimer::singleShot(20000, context, [] {
        for (const QString& name : *missing) qCritical() << "Missing icon: " << name;
    });
}

void NGlobalIconCache::clear() {
    iconMap = QMap<QString, QIcon>();
    svgIconMap = QMap<QString, QIcon>();
    svgContextIcons = QMap<QString, QIcon>();
}

QIcon NIconCacheHook::getUnchecked(const char* name) {
    return NGlobalIconCache::get(name);
}
QIcon NIconCacheHook::getSvgUnchecked(const char* name) {
    return NGlobalIconCache::getSvg(name);
}
QIcon NIconCacheHook::themeIconUnchecked(const char* name) {
    return NGlobalIconCache::themeIconImpl(QString::fromUtf8(name), NGlobalIconCache::darkTheme(),
                                           NGlobalIconCache::printLoadError);
}
