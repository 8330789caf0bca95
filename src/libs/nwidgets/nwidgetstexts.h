#pragma once

#include <QString>

#include "nwidgets_export.h"

// Names, settings keys and markers shared by the library's widgets and the workspace code,
// defined once so every reader agrees on the exact text.
namespace nwidgets::texts {

NWIDGETS_EXPORT extern const QString dragOutEventFilterName;      // "QDragOutEventFilter"
NWIDGETS_EXPORT extern const QString lastUsedWorkspaceFolderKey;  // "LastUsedWSFolder"
NWIDGETS_EXPORT extern const QString lastUsedWorkspaceKey;        // "LastUsedWorkspace"
NWIDGETS_EXPORT extern const QString doingStartupRestoreKey;      // "DoingStartupRestore" (group "ui")
NWIDGETS_EXPORT extern const QString ribbonName;                  // "Ribbon" (object name and prefix)
NWIDGETS_EXPORT extern const QString scenePageSubTabName;         // "ScenePageSubTab"
NWIDGETS_EXPORT extern const QString viewCtrlKey;                 // "ViewCtrl" (group "shortcutSettings")
NWIDGETS_EXPORT extern const QString cameraMoveTypeKey;           // "CameraMoveType"
NWIDGETS_EXPORT extern const QString materialHotKeyPrefix;        // "matXcopy"
NWIDGETS_EXPORT extern const QString mouseShortcutMarker;         // "!#"
NWIDGETS_EXPORT extern const QString iconListSampleText;          // "Mw..."
NWIDGETS_EXPORT extern const QString forceFloatingGroup;          // "ForceFloatingWdg"
NWIDGETS_EXPORT extern const QString tabMenuActionData;           // "InMenu"
NWIDGETS_EXPORT extern const QString collapsedStateKey;  // "collapsedState" (group "NCollapsibleList")

}  // namespace nwidgets::texts
