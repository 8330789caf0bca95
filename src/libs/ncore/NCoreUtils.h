#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "NCoreGlobal.h"

namespace vorn {

// What showInFolder asks of the desktop. The default asks the desktop's file manager over
// D-Bus (org.freedesktop.FileManager1) and opens folders through QDesktopServices; tests
// inject their own. Arguments only: no shell command is ever built.
class NCORE_EXPORT FileBrowserLauncher {
public:
    virtual ~FileBrowserLauncher();
    // Asks the file manager to show the items (file URLs) selected; false when none answered.
    virtual bool showItems(const QStringList& fileUrls);
    // Opens the folder (a local path) in the file manager.
    virtual bool openFolder(const QString& path);
};

// Replaces the launcher (null restores the default).
NCORE_EXPORT void setFileBrowserLauncher(std::shared_ptr<FileBrowserLauncher> launcher);

// Opens the file browser on a folder, or on the folder of a file (or missing path) with the
// item selected.
NCORE_EXPORT void showInFolder(const QString& path);

namespace ncore {
// Releases the library's process-wide user-interface resources: the icon caches, the scene
// settings and the display-gamma policy (deleted from the event loop).
NCORE_EXPORT void clearResources();
}  // namespace ncore

}  // namespace vorn
