/*
 * Describes mouse gestures, turns them into text and back, and finds the action that a mouse event
 * stands for. A gesture is an event kind, a key combination and the buttons held. The action table
 * builds its entries once, each registering itself with the shortcut handler, and matches events
 * against them in creation order. The view-control part overwrites the gestures of four entries
 * from a preset, or in mode 0 reads them back from the handler. After such a change
 * autoSetDefaultMouseAction() has to run for its cached left-drag choice to follow.
 */
#include "nmouseshortcut.h"

#include <QDebug>
#include <QKeySequence>
#include <QStringList>

#include "NSettings.h"
#include "nshortcuthandler.h"

namespace {

// Stands for no key in a combination. Gestures are compared as combined integers, so both sides
// must use this same filler; 0 in its place would make equal gestures differ.
constexpr int noKey = Qt::Key_unknown;
const QString marker = QStringLiteral("!#");

Qt::KeyboardModifiers modifiersOf(const QKeyCombination& keys) {
    return keys.keyboardModifiers() & Qt::KeyboardModifierMask;
}

// The platform's name of a modifier when it has its own, else the translated portable one.
QString modifierName(const char* portable) {
    const QString name = QString::fromLatin1(portable);
    // Lets Qt render a whole sequence and strips the helper key: on macOS Ctrl+X leaves the
    // Command sign, which is returned, while a platform that writes Ctrl+X yields Ctrl again and
    // gets the translated name.
    QString native = QKeySequence::fromString(name + QStringLiteral("+X"), QKeySequence::PortableText)
                         .toString(QKeySequence::NativeText);
    native.remove(QLatin1Char('X')).remove(QLatin1Char(' ')).remove(QLatin1Char('+'));
    if (native.isEmpty() || native.compare(name, Qt::CaseInsensitive) == 0)
        return NMouseShortcut::tr(portable);
    return native;
}

}  // namespace

NMouseShortcut::NMouseShortcut(MouseEventAction event, const QKeyCombination& keys, Qt::MouseButtons buttons)
    : m_event(event), m_keys(keys), m_buttons(buttons) {}

// Fills the key with the same value as noKey, so a gesture built from modifiers equals a table
// entry without a key.
NMouseShortcut::NMouseShortcut(MouseEventAction event, Qt::KeyboardModifiers modifiers,
                               Qt::MouseButtons buttons)
    : m_event(event), m_keys(modifiers, Qt::Key_unknown), m_buttons(buttons) {}

bool NMouseShortcut::operator==(const NMouseShortcut& other) const {
    return m_event == other.m_event && m_keys.toCombined() == other.m_keys.toCombined() &&
           m_buttons == other.m_buttons;
}

bool NMouseShortcut::isMouseShortcut(const QString& text) {
    return text.contains(marker);
}

QString NMouseShortcut::exportToString() const {
    // Indexed by the event value, while buildFromExportedString() casts a position in its own list
    // back to the enum, so both lists and the enum must share one order.
    static const char* const events[] = {"MLC#", "MRC#", "MCC#", "MDC#", "MW#", "MD#"};
    QString s = marker;
    if (m_event < LeftClick || m_event >= NoEvent) return s;
    s += QLatin1String(events[m_event]);
    const Qt::KeyboardModifiers mods = modifiersOf(m_keys);
    // A wheel turn without modifiers gives !#MW#/, with Alt and Ctrl !#MW#ALT#CTRL#/!#, and a
    // plain left drag !#MD#LMB#!#.
    if (mods) {
        if (mods & Qt::AltModifier) s += QStringLiteral("ALT#");
        if (mods & Qt::ControlModifier) s += QStringLiteral("CTRL#");
        if (mods & Qt::ShiftModifier) s += QStringLiteral("SHIFT#");
        s += QLatin1Char('/');
    } else if (!m_buttons) {
        // The short form of a plain gesture carries neither key nor closing marker.
        return s + QLatin1Char('/');
    }
    if (m_buttons & Qt::LeftButton) s += QStringLiteral("LMB#");
    if (m_buttons & Qt::RightButton) s += QStringLiteral("RMB#");
    if (m_buttons & Qt::MiddleButton) s += QStringLiteral("CMB#");
    const int key = int(m_keys.key());
    if (key != noKey)
        s += QStringLiteral("#KEY_") + QKeySequence(key).toString(QKeySequence::PortableText) +
             QStringLiteral("# ");
    return s + marker;
}

NMouseShortcut NMouseShortcut::buildFromExportedString(const QString& text) {
    // The shortest form with an event, !#MW#/, has six characters. Text that is too short, like
    // the bare marker, gives a default shortcut rather than an error.
    if (text.size() < 5 || !text.contains(QLatin1Char('!')) || text == marker) return NMouseShortcut();
    QString copy = text;
    copy.remove(marker).remove(QLatin1Char('/'));
    // !#MW#ALT#CTRL#/!# is split into MW, ALT and CTRL. Upper-casing makes these tokens
    // case-insensitive; the key is searched in the original text below and needs KEY_ in capitals.
    const QStringList parts = copy.toUpper().split(QLatin1Char('#'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return NMouseShortcut();
    static const QStringList events = {QStringLiteral("MLC"), QStringLiteral("MRC"), QStringLiteral("MCC"),
                                       QStringLiteral("MDC"), QStringLiteral("MW"),  QStringLiteral("MD")};
    const int event = int(events.indexOf(parts.first()));
    if (event < 0) {
        qDebug() << "Action type -1?";
        return NMouseShortcut();
    }
    // The position in this list is the case number below, so the two must change together. A token
    // not listed is logged and dropped, and the rest of the gesture still counts.
    static const QStringList tokens = {QStringLiteral("ALT"), QStringLiteral("CTRL"), QStringLiteral("SHIFT"),
                                       QStringLiteral("LMB"), QStringLiteral("RMB"),  QStringLiteral("CMB")};
    Qt::KeyboardModifiers mods;
    Qt::MouseButtons buttons;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.contains(QStringLiteral("KEY_"))) continue;
        switch (tokens.indexOf(part)) {
            case 0:
                mods |= Qt::AltModifier;
                break;
            case 1:
                mods |= Qt::ControlModifier;
                break;
            case 2:
                mods |= Qt::ShiftModifier;
                break;
            case 3:
                buttons |= Qt::LeftButton;
                break;
            case 4:
                buttons |= Qt::RightButton;
                break;
            case 5:
                buttons |= Qt::MiddleButton;
                break;
            default:
                qDebug().noquote() << QStringLiteral("NMouseShortcut - unknown mouse modifier ") + part;
        }
    }
    int key = noKey;
    const qsizetype at = text.indexOf(QStringLiteral("#KEY_"));
    if (at >= 0) {
        // For !#MRC#SHIFT#/#KEY_1# !# the key part starts at 13 and the next # is at 19, which
        // cuts out #KEY_1 and leaves 1. The search starts one further on because position 13 is
        // itself a #. Without a closing # the part runs to the end.
        const qsizetype end = text.indexOf(QLatin1Char('#'), at + 1);
        QString k = text.mid(at, end < 0 ? -1 : end - at);
        k.remove(QStringLiteral("KEY_")).remove(QLatin1Char('#')).remove(QLatin1Char(' '));
        const QKeySequence seq = QKeySequence::fromString(k, QKeySequence::PortableText);
        if (!seq.isEmpty()) key = int(seq[0].key());
    }
    return NMouseShortcut(MouseEventAction(event), QKeyCombination(mods, Qt::Key(key)), buttons);
}

// Builds the translated text for display, unlike the fixed tokens of exportToString(): a left drag
// with Alt and Shift reads Alt+Shift+LMB Drag where the platform has no modifier names of its own.
QString NMouseShortcut::publicShortcutText() const {
    if (m_event == NoEvent) return QString();
    QString s;
    const Qt::KeyboardModifiers mods = modifiersOf(m_keys);
    if (mods & Qt::AltModifier) s += modifierName(QT_TR_NOOP("Alt")) + QLatin1Char('+');
    if (mods & Qt::ControlModifier) s += modifierName(QT_TR_NOOP("Ctrl")) + QLatin1Char('+');
    if (mods & Qt::ShiftModifier) s += modifierName(QT_TR_NOOP("Shift")) + QLatin1Char('+');
    const int key = int(m_keys.key());
    if (key != noKey) s += QKeySequence(key).toString(QKeySequence::PortableText);
    if (m_buttons & Qt::LeftButton) s += tr("LMB") + QLatin1Char('+');
    if (m_buttons & Qt::RightButton) s += tr("RMB") + QLatin1Char('+');
    if (m_buttons & Qt::MiddleButton) s += tr("MMB") + QLatin1Char('+');
    switch (m_event) {
        case LeftClick:
            s += tr("LMB");
            break;
        case RightClick:
            s += tr("RMB");
            break;
        case CenterClick:
            s += tr("MMB");
            break;
        case DoubleClick:
            // The longer label is used while the prefix is short: Alt+ has 4 characters and gets
            // Dbl Click, Shift+ has 6 and gets Dbl Clk.
            s += s.size() <= 5 ? tr("Dbl Click") : tr("Dbl Clk");
            break;
        case Wheel:
            s += tr("Wheel");
            break;
        case Drag:
            if (m_buttons & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)) {
                // Takes off the plus that the last held button left; the test above ensures there
                // is one.
                s.chop(1);
                s += QLatin1Char(' ') + tr("Drag");
            }
            break;
        case NoEvent:
            break;
    }
    return s;
}

bool NMouseShortcut::clickMatch(Qt::MouseButton button, const QKeyCombination& keys) const {
    // Meta or keypad modifiers rule the click out at once. That is the one use of keys here: the
    // gesture's own modifiers are not compared.
    if (keys.keyboardModifiers() & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
    if (m_buttons) return false;
    return (m_event == LeftClick && button == Qt::LeftButton) ||
           (m_event == RightClick && button == Qt::RightButton) ||
           (m_event == CenterClick && button == Qt::MiddleButton);
}

bool NMouseShortcut::modiferMatch(const QKeyCombination& keys, Qt::MouseButtons buttons) const {
    if (keys.keyboardModifiers() & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
    // The main buttons held must be exactly the gesture's; side buttons are masked out first.
    return (buttons & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)) == m_buttons;
}

NMouseAction::NMouseAction(const QString& id, QString text, Category category, NMouseShortcut shortcut,
                           QObject* parent)
    : QObject(parent), m_id(id), m_text(text), m_category(category), m_shortcut(shortcut) {
    NShortcutHandler::instance()->registerOrChangeMouseAction(*this);
}

NMouseAction::~NMouseAction() = default;

void NMouseAction::setShortcutFromText(const QString& text) {
    // Text that does not parse replaces the old gesture with a default one instead of keeping it.
    m_shortcut = NMouseShortcut::buildFromExportedString(text);
}

// ---- the mouse action table

namespace {
NMouseActionSettings* tableInstance = nullptr;
}

const NMouseActionSettings* NMouseActionSettings::instance() {
    return nonConstInstance();
}

NMouseActionSettings* NMouseActionSettings::nonConstInstance() {
    // The pointer is set only after the constructor returns, so nothing that runs while the
    // actions register themselves may call instance(); it would start building a second table.
    if (!tableInstance) tableInstance = new NMouseActionSettings;
    return tableInstance;
}

NMouseActionSettings::NMouseActionSettings() : m_owner(new QObject) {
    using M = NMouseShortcut;
    using A = NMouseAction;
    // The action becomes a child of m_owner, which owns it and keeps creation order, the order
    // findAction() searches. The id is also the key for getShortcutInfo() and findById(), so it
    // must stay stable. Names are translated once, when the table is built.
    const auto make = [this](const char* id, const char* name, A::Category category,
                             M::MouseEventAction event, Qt::KeyboardModifiers mods, int key,
                             Qt::MouseButtons buttons) {
        return new A(QString::fromLatin1(id), tr(name), category,
                     M(event, QKeyCombination(mods, Qt::Key(key)), buttons), m_owner);
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::MouseButtons noButton = Qt::NoButton;
    const Qt::KeyboardModifiers alt = Qt::AltModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    tumble =
        make("cam#ctrl.aTumble", QT_TR_NOOP("Tumble"), A::DragCategory, M::Drag, none, noKey, Qt::LeftButton);
    tumbleAlt = make("cam#ctrl.aTumbleAlt", QT_TR_NOOP("Tumble (Alternative)"), A::DragCategory, M::Drag, alt,
                     noKey, Qt::LeftButton);
    // findAction() skips disabled entries, so this gesture has no effect until the entry is
    // enabled.
    tumbleAlt->setEnabled(false);
    pan = make("cam#ctrl.bPan", QT_TR_NOOP("Pan"), A::DragCategory, M::Drag, none, noKey, Qt::MiddleButton);
    pan2 = make("cam#ctrl.bPan2", QT_TR_NOOP("Pan (Alternative)"), A::DragCategory, M::Drag, ctrl | shift,
                noKey, Qt::LeftButton);
    dolly = make("cam#ctrl.cvDolly", QT_TR_NOOP("Dolly"), A::WheelCategory, M::Wheel, none, noKey, noButton);
    dolly2 = make("cam#ctrl.cxDolly2", QT_TR_NOOP("Dolly (Alternative)"), A::WheelCategory, M::Drag, alt,
                  noKey, Qt::RightButton);
    focalLength = make("cam#ctrl.czFocalLength", QT_TR_NOOP("Focal Length"), A::WheelCategory, M::Wheel, alt,
                       noKey, noButton);
    perspective = make("cam#ctrl.dPerspective", QT_TR_NOOP("Perspective"), A::DragCategory, M::Drag,
                       alt | shift, noKey, Qt::RightButton);
    pickPivot = make("cam#ctrl.ePickPivot", QT_TR_NOOP("Select Target"), A::ClickCategory, M::RightClick,
                     alt | ctrl, noKey, noButton);
    centerAndFit = make("cam#ctrl.eCenterAndFit", QT_TR_NOOP("Center And Fit"), A::ClickCategory,
                        M::RightClick, alt | ctrl | shift, noKey, noButton);
    twist =
        make("cam#ctrl.gTwist", QT_TR_NOOP("Twist"), A::WheelCategory, M::Wheel, alt | ctrl, noKey, noButton);
    editMaterial = make("mat.aEditMaterial", QT_TR_NOOP("Edit Material"), A::ClickCategory, M::DoubleClick,
                        none, noKey, noButton);
    selectMaterial = make("mat.bSelect", QT_TR_NOOP("Select Material"), A::ClickCategory, M::LeftClick, shift,
                          noKey, noButton);
    applySelected = make("mat.cApplySelected", QT_TR_NOOP("Apply Selected"), A::ClickCategory, M::RightClick,
                         shift, noKey, noButton);
    applyCopy = make("mat.dApplyCopy", QT_TR_NOOP("Apply Copy"), A::ClickCategory, M::RightClick,
                     ctrl | shift, noKey, noButton);
    rotateEnvironment = make("env.xRotate", QT_TR_NOOP("Rotate Environment"), A::DragCategory, M::Drag, ctrl,
                             noKey, Qt::LeftButton);
    showOnly = make("if#mouse.xShowOnly", QT_TR_NOOP("Show Only"), A::ClickCategory, M::LeftClick, alt, noKey,
                    noButton);
    hidePart = make("if#mouse.zHidePart", QT_TR_NOOP("Hide Part"), A::ClickCategory, M::LeftClick, alt | ctrl,
                    noKey, noButton);
    select = make("if#mouse.aSelect", QT_TR_NOOP("Select Object"), A::ClickCategory, M::LeftClick, none,
                  noKey, noButton);
    // The same click as Select Object, told apart by the key held. findAction() lets just the keys
    // 1 and 2 through, so a gesture with another key needs a change there as well.
    selectGroup = make("if#mouse.aSelectGroup", QT_TR_NOOP("Select Group"), A::ClickCategory, M::LeftClick,
                       none, Qt::Key_1, noButton);
    selectModel = make("if#mouse.aSelectModel", QT_TR_NOOP("Select Model"), A::ClickCategory, M::LeftClick,
                       none, Qt::Key_2, noButton);
    selectAdd = make("if#mouse.bSelectAdd", QT_TR_NOOP("Add Select Object"), A::ClickCategory, M::LeftClick,
                     ctrl, noKey, noButton);
    contextMenu = make("if#mouse.context", QT_TR_NOOP("Context Menu"), A::ClickCategory, M::RightClick, none,
                       noKey, noButton);
    marqueeSelection = make("if#mouse.marquesel", QT_TR_NOOP("Marquee Selection"), A::DragCategory, M::Drag,
                            shift, noKey, Qt::LeftButton);
}

QList<NMouseAction*> NMouseActionSettings::actions() const {
    QList<NMouseAction*> list;
    for (QObject* child : m_owner->children())
        if (auto* action = dynamic_cast<NMouseAction*>(child)) list << action;
    return list;
}

const NMouseAction* NMouseActionSettings::findAction(NMouseShortcut::MouseEventAction event,
                                                     Qt::MouseButtons buttons, QKeyCombination keys) const {
    // Once a default is set, a left drag without modifiers goes to it before the table is
    // searched, whatever gesture that action holds and whether or not it is enabled.
    if (m_defaultLeft && event == NMouseShortcut::Drag && buttons == Qt::LeftButton &&
        !(keys.keyboardModifiers() & Qt::KeyboardModifierMask))
        return m_defaultLeft;
    int key = int(keys.key());
    // Other held keys are ignored: with the initial gestures, Ctrl, A and a left click are looked
    // up as Ctrl without a key and find Add Select Object.
    if (key != Qt::Key_1 && key != Qt::Key_2) key = noKey;
    const int target = QKeyCombination(keys.keyboardModifiers(), Qt::Key(key)).toCombined();
    for (QObject* child : m_owner->children()) {
        const auto* action = dynamic_cast<const NMouseAction*>(child);
        if (!action || !action->enabled()) continue;
        const NMouseShortcut s = action->getShortcut();
        // Modifiers, held buttons and event must match exactly; of two equal gestures the entry
        // created first wins.
        if (s.getKeyCombination().toCombined() == target && s.getMouseModifiers() == buttons &&
            s.getEvent() == event)
            return action;
    }
    return nullptr;
}

const NMouseAction* NMouseActionSettings::findClickEvent(Qt::MouseButtons button,
                                                         const QKeyCombination& keys) const {
    NMouseShortcut::MouseEventAction event;
    if (button == Qt::LeftButton)
        event = NMouseShortcut::LeftClick;
    else if (button == Qt::RightButton)
        event = NMouseShortcut::RightClick;
    else if (button == Qt::MiddleButton)
        event = NMouseShortcut::CenterClick;
    else
        return nullptr;
    // The event already expresses the clicked button, so no held button is passed. Several buttons
    // at once match none of the tests above and give null.
    return findAction(event, Qt::NoButton, keys);
}

// Finds disabled entries as well, unlike findAction(), and returns null for an unknown id.
const NMouseAction* NMouseActionSettings::findById(const QString& id) const {
    for (QObject* child : m_owner->children())
        if (const auto* action = dynamic_cast<const NMouseAction*>(child); action && action->id() == id)
            return action;
    return nullptr;
}

void NMouseActionSettings::autoSetDefaultMouseAction() const {
    // Must be cleared first, or findAction() would hand back the old default without searching.
    m_defaultLeft = nullptr;
    const NMouseAction* found =
        findAction(NMouseShortcut::Drag, Qt::LeftButton, QKeyCombination(Qt::NoModifier, Qt::Key_unknown));
    // When no enabled entry holds the plain left drag, as can happen after a preset moves Tumble
    // to the middle button, the left drag still tumbles.
    m_defaultLeft = found ? found : tumble;
}

const NMouseAction* NMouseActionSettings::getSettingsNonDefaultLeftMouseAction() const {
    const NMouseAction* saved = m_defaultLeft;
    // The default is set aside during the search and then put back, so the caller learns what the
    // table itself holds, which may be null.
    m_defaultLeft = nullptr;
    const NMouseAction* found =
        findAction(NMouseShortcut::Drag, Qt::LeftButton, QKeyCombination(Qt::NoModifier, Qt::Key_unknown));
    m_defaultLeft = saved;
    return found;
}

// ---- navigation presets

namespace ViewCtrl {

Settings* Settings::viewCtrlInstance = nullptr;

namespace {
const QString group = QStringLiteral("shortcutSettings");
const QString viewCtrlKey = QStringLiteral("ViewCtrl");
const QString dollyKey = QStringLiteral("DollyLastManualMoveMode");

struct Preset {
    NMouseShortcut tumble, pan, dolly, dolly2;
    int dollyMode;  // -1: unchanged
};

NMouseShortcut drag(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
    return NMouseShortcut(NMouseShortcut::Drag, mods, buttons);
}
NMouseShortcut wheel(Qt::KeyboardModifiers mods = Qt::NoModifier) {
    return NMouseShortcut(NMouseShortcut::Wheel, mods, Qt::NoButton);
}

const Preset& preset(int mode) {
    const Qt::KeyboardModifiers n = Qt::NoModifier, alt = Qt::AltModifier, ctrl = Qt::ControlModifier,
                                shift = Qt::ShiftModifier;
    const Qt::MouseButtons l = Qt::LeftButton, m = Qt::MiddleButton, r = Qt::RightButton;
    const NMouseShortcut none;
    // Built once, on the first call. Rows follow the mode numbers, so inserting one in the middle
    // would change the meaning of stored modes. An l | r entry needs both buttons held.
    static const Preset presets[13] = {
        {drag(n, l), drag(n, m), wheel(), drag(alt, r), 3},
        {drag(alt, m), drag(n, m), wheel(), drag(alt, r), 1},
        {drag(n, m), drag(shift, m), wheel(), drag(ctrl, m), 2},
        {drag(alt, l), drag(alt, m), drag(alt, r), none, 3},
        {drag(n, r), drag(shift, r), wheel(), drag(ctrl, r), 1},
        {drag(n, m), drag(ctrl, m), wheel(), drag(shift, m), 1},
        {drag(alt | shift, l), drag(alt | shift, m), wheel(), drag(alt | shift, r), 0},
        {drag(n, m), drag(shift, m), wheel(), none, -1},
        {drag(shift, r), drag(ctrl | shift, r), drag(ctrl, r), none, 2},
        {drag(n, r), drag(alt, r), wheel(ctrl), none, 2},
        {drag(shift, m), drag(n, m), wheel(), none, 2},
        {drag(n, l | r), drag(shift, l | r), wheel(), none, 2},
        {drag(n, m), drag(shift, m), wheel(), drag(ctrl, m), 2},
    };
    // Mode 1 is row 0 and mode 13 is row 12. The range is not checked here: setViewMode() has
    // already dealt with 0 and with values outside.
    return presets[mode - 1];
}
}  // namespace

Settings* Settings::instance() {
    if (!viewCtrlInstance) viewCtrlInstance = new Settings;
    return viewCtrlInstance;
}

// Pointers from an earlier instance() call are dead afterwards, and the next call creates a fresh
// object. The gestures in the action table stay as they are.
void Settings::resetInstance() {
    delete viewCtrlInstance;
    viewCtrlInstance = nullptr;
}

void Settings::setViewMode(ViewMode mode) {
    NMouseActionSettings* table = NMouseActionSettings::nonConstInstance();
    m_viewMode = mode;
    const int m = int(mode);
    // A number outside 0 to 13 is recorded above, but gestures and dolly mode stay as they are.
    if (m < 0 || m > 13) return;
    NMouseAction* const actions[4] = {table->tumble, table->pan, table->dolly, table->dolly2};
    // Mode 0 takes the gestures from the handler by action id and the dolly mode from the
    // settings, or 3 when none is stored.
    if (m == 0) {
        const NSettings settings(group);
        m_dollyZoomInMode = DollyMouseMode(settings.hasKey(dollyKey) ? settings.value(dollyKey).toInt() : 3);
        NShortcutHandler* registry = NShortcutHandler::instance();
        for (NMouseAction* action : actions)
            action->setShortcutFromText(registry->getShortcutInfo(action->id()));
        return;
    }
    const Preset& p = preset(m);
    actions[0]->setShortcut(p.tumble);
    actions[1]->setShortcut(p.pan);
    actions[2]->setShortcut(p.dolly);
    actions[3]->setShortcut(p.dolly2);
    // Mode 8 carries -1 and so keeps the dolly mode that was in force.
    if (p.dollyMode >= 0) m_dollyZoomInMode = DollyMouseMode(p.dollyMode);
}

void Settings::storeViewCamSettings() {
    NSettings settings(group);
    settings.removeKey(viewCtrlKey);
    // Just the mode number is stored and the gestures are worked out again on restore, so the
    // numbers must keep their meaning.
    settings.setValue(viewCtrlKey, int(m_viewMode), QString());
}

void Settings::restoreViewCamSettings() {
    const NSettings settings(group);
    // Goes through setViewMode() so that the gestures change along with the number. Without a
    // stored value the present mode stays.
    if (settings.hasKey(viewCtrlKey)) setViewMode(ViewMode(settings.value(viewCtrlKey).toInt()));
}

}  // namespace ViewCtrl
