#include "NCoreUtils.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "NGammaPolicy.h"
#include "NGlobalIconCache.h"
#include "NSceneSettings.h"

namespace vorn {

namespace {
std::shared_ptr<FileBrowserLauncher>& launcher() {
    static std::shared_ptr<FileBrowserLauncher> instance = std::make_shared<FileBrowserLauncher>();
    return instance;
}
}  // namespace

FileBrowserLauncher::~FileBrowserLauncher() = default;

bool FileBrowserLauncher::showItems(const QStringList& fileUrls) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << fileUrls << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool FileBrowserLauncher::openFolder(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void setFileBrowserLauncher(std::shared_ptr<FileBrowserLauncher> replacement) {
    launcher() = replacement ? std::move(replacement) : std::make_shared<FileBrowserLauncher>();
}

void showInFolder(const QString& path) {
    const QFileInfo info(path);
    FileBrowserLauncher& browser = *launcher();
    if (info.isDir()) {
        browser.openFolder(QDir::toNativeSeparators(info.absoluteFilePath()));
        return;
    }
    const QString item = info.absoluteFilePath();
    if (!browser.showItems({QUrl::fromLocalFile(item).toString()}))
        browser.openFolder(QDir::toNativeSeparators(info.absolutePath()));
}

namespace ncore {
void clearResources() {
    NGlobalIconCache::clear();
    NSceneSettings::clear();
    NGammaPolicy::get()->deleteLater();
}
}  // namespace ncore

}  // namespace vorn
