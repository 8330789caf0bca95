#include "nhotkeys.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QShortcut>
#include <QToolBar>

#include "NSettings.h"
#include "globaleventfilter.h"
#include "naction.h"
#include "nactionstate.h"
#include "nshortcutconflicthandler.h"
#include "nshortcuthandler.h"

struct HotKeysDisableEnable::Private {
    QList<QPointer<QAction>> actions;
    QList<QPointer<QShortcut>> shortcuts;
};

namespace {

NActionState* livingState(const QAction* action) {
    const QVariant data = action->data();
    if (data.metaType() != QMetaType::fromType<QPointer<NActionState>>()) return nullptr;
    return data.value<QPointer<NActionState>>().data();
}

// The widgets whose descendants are searched: the widget the shortcut system was initialised
// with, or every top-level widget when there is none (else nothing would be switched off while
// the caller believes its hot keys are).
QList<QWidget*> searchRoots() {
    if (QWidget* w = NShortcutHandler::initializedWidget()) return {w};
    return QApplication::topLevelWidgets();
}

}  // namespace

HotKeysDisableEnable::HotKeysDisableEnable() : d(std::make_unique<Private>()) {}

HotKeysDisableEnable::~HotKeysDisableEnable() {
    reEnableHotKeys();
}

void HotKeysDisableEnable::disableAllHotKeys() {
    disableHotKeys({}, {});
}

void HotKeysDisableEnable::disableHotKeys(QList<QString> keepIds, QList<QKeySequence> keepSequences) {
    const QList<QWidget*> roots = searchRoots();
    for (QWidget* root : roots) {
        for (QShortcut* shortcut : root->findChildren<QShortcut*>()) {
            if (!shortcut->isEnabled() || keepSequences.contains(shortcut->key()) ||
                NShortcutHandler::isConflictHandler(shortcut))
                continue;
            if (auto* own = qobject_cast<NShortcut*>(shortcut); own && keepIds.contains(own->id())) continue;
            const bool blocked = shortcut->blockSignals(true);
            shortcut->setEnabled(false);
            shortcut->blockSignals(blocked);
            d->shortcuts.append(shortcut);
        }
    }
    for (QWidget* root : roots) {
        for (QAction* action : root->findChildren<QAction*>()) {
            if (!action->isEnabled() || keepSequences.contains(action->shortcut())) continue;
            QWidget* holder = nullptr;
            for (QObject* o = action->parent(); o && !holder; o = o->parent())
                if (o->isWidgetType()) holder = static_cast<QWidget*>(o);
            if (qobject_cast<QToolBar*>(holder)) {
                if (!action->shortcut().isEmpty() || !action->property("iD").toString().isEmpty())
                    qWarning() << "Unexpected non-empty hotkey when disabling hotkeys";
                continue;
            }
            if (NActionState* state = livingState(action))
                state->setEnabled(false);
            else
                action->setEnabled(false);
            d->actions.append(action);
        }
    }
}

void HotKeysDisableEnable::reEnableHotKeys() {
    for (const QPointer<QShortcut>& shortcut : d->shortcuts)
        if (shortcut) shortcut->setEnabled(true);
    for (const QPointer<QAction>& action : d->actions) {
        if (!action) continue;
        if (NActionState* state = livingState(action))
            state->setEnabled(true);
        else
            action->setEnabled(true);
    }
}

QList<QPointer<QAction>> HotKeysDisableEnable::disabledActions() const {
    return d->actions;
}

QList<QPointer<QShortcut>> HotKeysDisableEnable::disabledShortcuts() const {
    return d->shortcuts;
}

// ---- material hot keys

namespace {
const QString materialPrefix = QStringLiteral("matXcopy");
}  // namespace

QString NHotKeyMaterials::materialShortcutId(QString name) {
    return materialPrefix + QLatin1Char('.') + QString::fromLatin1(name.toUtf8().toHex());
}

QString NHotKeyMaterials::materialName(QString id) {
    return QString::fromUtf8(QByteArray::fromHex(id.mid(materialPrefix.size() + 1).toLatin1()));
}

// ---- key state

bool KeyStateInformation::isKeyDown(int key) {
    GlobalEventFilter* filter = GlobalEventFilter::instance();
    return filter && filter->isKeyDown(key);
}

bool KeyStateInformation::isTrackPadTouched() {
    GlobalEventFilter* filter = GlobalEventFilter::instance();
    return filter && filter->isTrackPadTouched();
}

std::unique_ptr<QKeyEvent> KeyStateInformation::lastKeyPress() {
    if (GlobalEventFilter* filter = GlobalEventFilter::instance()) return filter->lastKeyPress();
    return std::make_unique<QKeyEvent>(QEvent::None, 0, Qt::NoModifier);
}

std::unique_ptr<QKeyEvent> KeyStateInformation::lastKeyRelease() {
    if (GlobalEventFilter* filter = GlobalEventFilter::instance()) return filter->lastKeyRelease();
    return std::make_unique<QKeyEvent>(QEvent::None, 0, Qt::NoModifier);
}

// ---- Delete key filter

NDeleteEventFilter::NDeleteEventFilter(QObject* target) : QObject(target) {
    if (target) target->installEventFilter(this);
}

NDeleteEventFilter::NDeleteEventFilter(QAbstractItemView* view) : QObject(view) {
    if (!view) return;
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

NDeleteEventFilter::~NDeleteEventFilter() = default;

bool NDeleteEventFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            if (event->type() == QEvent::ShortcutOverride)
                event->accept();
            else
                emit deletePressed();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
