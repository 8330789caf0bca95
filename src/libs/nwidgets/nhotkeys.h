#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include "nwidgets_export.h"

class QAbstractItemView;
class QAction;
class QKeyEvent;
class QShortcut;

// Switches the application's shortcuts and actions off for a while and exactly those back on
// afterwards (at the latest when it is destroyed). Actions in tool bars stay on.
class NWIDGETS_EXPORT HotKeysDisableEnable {
public:
    HotKeysDisableEnable();
    ~HotKeysDisableEnable();
    HotKeysDisableEnable(const HotKeysDisableEnable&) = delete;
    HotKeysDisableEnable& operator=(const HotKeysDisableEnable&) = delete;

    void disableHotKeys(QList<QString> keepIds, QList<QKeySequence> keepSequences);
    void disableAllHotKeys();
    void reEnableHotKeys();

    // What was switched off, in that order (entries read null once their object died).
    QList<QPointer<QAction>> disabledActions() const;
    QList<QPointer<QShortcut>> disabledShortcuts() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Hot keys that belong to materials, one per material name, kept in the registry's category
// "matXcopy": the id is "matXcopy." and the UTF-8 bytes of the name in lower-case hex.
class NWIDGETS_EXPORT NHotKeyMaterials {
public:
    static QString materialShortcutId(QString name);
    static QString materialName(QString id);
    static QStringList materialHotKeyIds();
    static void removeMatHotKey(QString id);
    static void renameMatHotKey(const QString& oldName, const QString& newName);
};

// Which keys are held and what the last key events were, for any code, from the application's
// event filter.
class NWIDGETS_EXPORT KeyStateInformation {
public:
    static bool isKeyDown(int key);
    static bool isTrackPadTouched();
    // Copies owned by the caller; a key-less event before the first key (or without an
    // application).
    static std::unique_ptr<QKeyEvent> lastKeyPress();
    static std::unique_ptr<QKeyEvent> lastKeyRelease();
};

// Turns the Delete key on a widget or an item view into a signal, ahead of any application
// shortcut on Delete.
class NWIDGETS_EXPORT NDeleteEventFilter : public QObject {
    Q_OBJECT

public:
    explicit NDeleteEventFilter(QObject* target);
    explicit NDeleteEventFilter(QAbstractItemView* view);
    ~NDeleteEventFilter() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void deletePressed();
};
