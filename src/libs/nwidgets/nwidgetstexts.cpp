#include "nwidgetstexts.h"

namespace nwidgets::texts {

const QString dragOutEventFilterName = QStringLiteral("QDragOutEventFilter");
const QString lastUsedWorkspaceFolderKey = QStringLiteral("LastUsedWSFolder");
const QString lastUsedWorkspaceKey = QStringLiteral("LastUsedWorkspace");
const QString doingStartupRestoreKey = QStringLiteral("DoingStartupRestore");
const QString ribbonName = QStringLiteral("Ribbon");
const QString scenePageSubTabName = QStringLiteral("ScenePageSubTab");
const QString viewCtrlKey = QStringLiteral("ViewCtrl");
const QString cameraMoveTypeKey = QStringLiteral("CameraMoveType");
const QString materialHotKeyPrefix = QStringLiteral("matXcopy");
const QString mouseShortcutMarker = QStringLiteral("!#");
const QString iconListSampleText = QStringLiteral("Mw...");
const QString forceFloatingGroup = QStringLiteral("ForceFloatingWdg");
const QString tabMenuActionData = QStringLiteral("InMenu");
const QString collapsedStateKey = QStringLiteral("collapsedState");

}  // namespace nwidgets::texts
