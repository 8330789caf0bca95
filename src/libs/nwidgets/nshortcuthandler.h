#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

#include "nwidgets_export.h"

class NAction;
class QAction;
class NMouseAction;
class NShortcut;
class NShortcutConflictHandler;
class QObject;
class QShortcut;
class QTreeWidget;
class QWidget;

// The built-in shortcut categories (id, translated name) in the order the editor shows them,
// the set of their ids, and the ids whose public names are fixed by the library.
struct NWIDGETS_EXPORT GlobalShortcutSettings {
    QList<QPair<QString, QString>> categories;
    QSet<QString> categoryIds;
    QMap<QString, QString> predefinedNames;
};

// The process-wide registry of user-configurable shortcuts. Every NAction, NShortcut and
// NMouseAction registers itself under a stable text id; the registry keeps per id the default
// key text, the key text in force and the public name, hands the key in force back to each
// command, keeps the user's choices in the settings group "shortcutSettings", and stands one
// conflict handler in front of every key sequence that several commands claim.
// Key sequences travel as text: portable QKeySequence text, or the stored text of a mouse
// shortcut; an empty text means none. GUI thread only.
class NWIDGETS_EXPORT NShortcutHandler {
public:
    static void prepareInstance();
    static NShortcutHandler* instance();
    static void destroy();
    static void init(GlobalShortcutSettings& settings);
    // The library's own record of categories and names.
    static const GlobalShortcutSettings& globalShortcutSettings();

    void initLaterCreatedShortcuts();

    QString registerShortcut(QString id, QString text, QString defaultKeyText);
    void registerKeyShortcut(QString id, QString text, QKeySequence sequence);
    void registerActionOrSetShortcut(NAction& action);
    void registerOrChangeShortcut(NShortcut& shortcut);
    void registerOrChangeMouseAction(NMouseAction& action);

    void applyCurrentSettingsToShortcuts();

    QString getShortcutInfo(const QString& id);
    bool hasDefaultShortcut(const QString& id) const;
    QObject* findShortcut(QString id) const;
    bool isLivingNShortcut(const QAction& action) const;
    // What the table holds for an id (empty texts and false without an entry).
    bool hasEntry(const QString& id) const;
    QString shortcutName(const QString& id) const;
    QString defaultShortcutText(const QString& id) const;
    // The kind of an entry: 3 keyboard, 0 to 2 the category of a mouse action.
    int shortcutKind(const QString& id) const;
    // The table's ids in ascending order.
    QStringList tableIds() const;
    // Sets an entry's key text in force, making the entry (with the public name) when missing.
    void setCurrentKeyText(const QString& id, const QString& keyText, const QString& nameIfNew);

    // The whole table and the view-navigation preset as indented JSON text; with the editor's
    // tree, the editor's pending keys instead of the table's (the table stays as it was).
    QString exportShortcuts(QTreeWidget* tree);
    // Takes the key texts of a text exportShortcuts made: into the table, or with a tree into the
    // editor only. True with at least two taken shortcuts and more taken than unknown ones.
    bool importShortcuts(const QString& json, QTreeWidget* tree);

    bool systemInitialized() const;
    void setSystemInitialized(QWidget* widget);
    // The widget given to setSystemInitialized while it lives.
    static QWidget* initializedWidget();

    static bool isConflictHandler(const QShortcut* shortcut);
    bool activateConflictHandlerShortcut(const QKeySequence& sequence);
    bool hasScopeConflictKey(QString id1, QString id2) const;
    bool hasScopeConflictMouse(QString id1, QString id2) const;

    void storeSettings();
    void restoreSettings();

    void resetAllOnlyCallThisFromAutoTests();

    // The settings key of an id: "." becomes "QQQ", "#" becomes "ZZZ".
    static QString settingsKey(const QString& id);

private:
    friend class NHotKeyMaterials;
    friend struct NShortcutHandlerTestAccess;

    struct Entry {
        QString current;
        QString defaultText;
        QString name;
        int kind = 3;
    };
    struct Private;

    NShortcutHandler();
    ~NShortcutHandler();
    NShortcutHandler(const NShortcutHandler&) = delete;
    NShortcutHandler& operator=(const NShortcutHandler&) = delete;

    bool changeShortcut(QString id, QString keyText, bool applyNow);
    void addRegisteredObject(QObject* object, int kind);
    void rebuildConflictHandlers();
    void checkNewObjectForConflicts(QObject* object);
    void deleteConflictHandlers();

    static NShortcutHandler* globInstance;
    std::unique_ptr<Private> d;
};

// The widget that bounds the reach of a shortcut on the given widget: climbing through menus,
// the nearest enclosing dock widget, else the window. Null for null.
NWIDGETS_EXPORT QWidget* shortcutScopeWidget(QWidget* widget);
