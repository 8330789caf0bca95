#pragma once

#include <QCoreApplication>
#include <QFlags>
#include <QKeyCombination>
#include <QObject>
#include <QString>

#include "nwidgets_export.h"

// A mouse gesture of a 3D view: an event (click, double click, wheel, drag), keyboard modifiers
// with an optional key, and the buttons held. Its stored text (marked by "!#") is kept and
// compared like a key-sequence text; its readable text is shown to the user.
class NWIDGETS_EXPORT NMouseShortcut {
    Q_DECLARE_TR_FUNCTIONS(NMouseShortcut)

public:
    enum MouseEventAction { LeftClick = 0, RightClick, CenterClick, DoubleClick, Wheel, Drag, NoEvent };

    NMouseShortcut(MouseEventAction event, const QKeyCombination& keys, Qt::MouseButtons buttons);
    NMouseShortcut(MouseEventAction event = NoEvent, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                   Qt::MouseButtons buttons = Qt::NoButton);

    MouseEventAction getEvent() const { return m_event; }
    QKeyCombination getKeyCombination() const { return m_keys; }
    Qt::MouseButtons getMouseModifiers() const { return m_buttons; }
    bool operator==(const NMouseShortcut& other) const;

    QString exportToString() const;
    static NMouseShortcut buildFromExportedString(const QString& text);
    QString publicShortcutText() const;

    bool clickMatch(Qt::MouseButton button, const QKeyCombination& keys) const;
    bool modiferMatch(const QKeyCombination& keys, Qt::MouseButtons buttons) const;

    static bool likelyConflict(const QString& a, const QString& b) { return a == b; }
    static bool isMouseShortcut(const QString& text);

private:
    MouseEventAction m_event = NoEvent;
    QKeyCombination m_keys{Qt::NoModifier, Qt::Key_unknown};
    Qt::MouseButtons m_buttons;
};

// A named command bound to one mouse gesture, registered with the shortcut registry when it is
// built (the user's stored gesture replaces the default then). Lookups hand out const pointers,
// so the enabled state can be changed through them.
class NWIDGETS_EXPORT NMouseAction : public QObject {
public:
    enum Category { ClickCategory = 0, WheelCategory = 1, DragCategory = 2 };
    enum ScopeInformation { DefaultScope = 1 };

    NMouseAction(const QString& id, QString text, Category category, NMouseShortcut shortcut,
                 QObject* parent = nullptr);
    ~NMouseAction() override;

    QString id() const { return m_id; }
    QString text() const { return m_text; }
    Category getCategory() const { return m_category; }
    NMouseShortcut getShortcut() const { return m_shortcut; }
    void setShortcut(const NMouseShortcut& shortcut) { m_shortcut = shortcut; }
    void setShortcutFromText(const QString& text);
    QString internalShortcutTxt() const { return m_shortcut.exportToString(); }
    QString publicShortcutText() const { return m_shortcut.publicShortcutText(); }

    void setScope(const QFlags<ScopeInformation>& scope) { m_scope = scope; }
    QFlags<ScopeInformation> scope() const { return m_scope; }
    bool hasScopeOverLap(const NMouseAction& other) const { return (m_scope & other.m_scope) != 0; }

    void setEnabled(bool enabled) const { m_enabled = enabled; }
    bool enabled() const { return m_enabled; }

private:
    QString m_id;
    QString m_text;
    Category m_category;
    mutable bool m_enabled = true;
    NMouseShortcut m_shortcut;
    QFlags<ScopeInformation> m_scope = DefaultScope;
};

// The process-wide table of the 3D views' mouse actions (camera navigation, material picking,
// environment rotation, selection), one registered NMouseAction per row. A view asks it which
// action a gesture means; a plain left drag can be routed to an action of the view's choice.
class NWIDGETS_EXPORT NMouseActionSettings {
    Q_DECLARE_TR_FUNCTIONS(NMouseActionSettings)

public:
    static const NMouseActionSettings* instance();
    static NMouseActionSettings* nonConstInstance();

    const NMouseAction* findAction(NMouseShortcut::MouseEventAction event, Qt::MouseButtons buttons,
                                   QKeyCombination keys) const;
    const NMouseAction* findClickEvent(Qt::MouseButtons button, const QKeyCombination& keys) const;
    const NMouseAction* findById(const QString& id) const;

    const NMouseAction* getDefaultLeftMouseAction() const { return m_defaultLeft; }
    void setDefaultLeftMouseAction(const NMouseAction* action) const { m_defaultLeft = action; }
    void autoSetDefaultMouseAction() const;
    const NMouseAction* getSettingsNonDefaultLeftMouseAction() const;

    // The actions in table order.
    QList<NMouseAction*> actions() const;

    NMouseAction* tumble = nullptr;
    NMouseAction* tumbleAlt = nullptr;
    NMouseAction* pan = nullptr;
    NMouseAction* pan2 = nullptr;
    NMouseAction* dolly = nullptr;
    NMouseAction* dolly2 = nullptr;
    NMouseAction* perspective = nullptr;
    NMouseAction* pickPivot = nullptr;
    NMouseAction* centerAndFit = nullptr;
    NMouseAction* focalLength = nullptr;
    NMouseAction* twist = nullptr;
    NMouseAction* rotateEnvironment = nullptr;
    NMouseAction* showOnly = nullptr;
    NMouseAction* hidePart = nullptr;
    NMouseAction* select = nullptr;
    NMouseAction* selectGroup = nullptr;
    NMouseAction* selectModel = nullptr;
    NMouseAction* selectAdd = nullptr;
    NMouseAction* marqueeSelection = nullptr;
    NMouseAction* contextMenu = nullptr;
    NMouseAction* editMaterial = nullptr;
    NMouseAction* selectMaterial = nullptr;
    NMouseAction* applySelected = nullptr;
    NMouseAction* applyCopy = nullptr;

private:
    NMouseActionSettings();

    QObject* m_owner = nullptr;
    mutable const NMouseAction* m_defaultLeft = nullptr;
};

namespace ViewCtrl {

// Fixed to int: the presets are numbered 1 to 13 and the settings may hold any number, values
// an enum without a fixed type may not take.
enum ViewMode : int { UserDefined = 0 };
enum DollyMouseMode : int { DollyMode0 = 0, DollyMode1 = 1, DollyMode2 = 2, DollyMode3 = 3 };

// The navigation preset of the 3D views: a view mode that rebinds Tumble, Pan, Dolly and
// Dolly (Alternative) of the mouse action table to one of thirteen gesture sets, or (mode 0)
// back to the user's own bindings, and the dolly zoom-in mode the view control reads.
class NWIDGETS_EXPORT Settings {
public:
    Settings() = default;

    static Settings* instance();
    // Drops the preset; the next instance() starts from mode 0 and dolly mode 0.
    static void resetInstance();

    ViewMode viewMode() const { return m_viewMode; }
    DollyMouseMode dollyZoomInMode() const { return m_dollyZoomInMode; }
    void setDollyZoomInMode(DollyMouseMode mode) { m_dollyZoomInMode = mode; }
    void setViewMode(ViewMode mode);

    void storeViewCamSettings();
    void restoreViewCamSettings();

private:
    ViewMode m_viewMode = UserDefined;
    DollyMouseMode m_dollyZoomInMode = DollyMode0;

    static Settings* viewCtrlInstance;
};

}  // namespace ViewCtrl
