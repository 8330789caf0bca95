#include "nshortcutconflicthandler.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "naction.h"
#include "nhotkeys.h"
#include "nshortcuthandler.h"

using Owner = NShortcutConflictHandler::Owner;

Owner::Owner(QObject* object) {
    if (auto* a = qobject_cast<NAction*>(object)) {
        action = a;
        qaction = a->qAction();
    } else if (auto* s = qobject_cast<NShortcut*>(object)) {
        shortcut = s;
    }
}

bool Owner::hasKeySequence() const {
    if (qaction) return !qaction->shortcut().isEmpty();
    if (shortcut) return !shortcut->key().isEmpty();
    return false;
}

QKeySequence Owner::keySequence() const {
    if (qaction) return qaction->shortcut();
    if (shortcut) return shortcut->key();
    return QKeySequence();
}

QString Owner::id() const {
    if (action) return action->id();
    if (shortcut) return shortcut->id();
    return QString();
}

QString Owner::text() const {
    if (shortcut) return shortcut->text();
    if (qaction) return qaction->text();
    return QString();
}

QString Owner::objectName() const {
    if (action && !action->objectName().isEmpty()) return action->objectName();
    if (qaction && !qaction->objectName().isEmpty()) return qaction->objectName();
    if (shortcut && !shortcut->objectName().isEmpty()) return shortcut->objectName();
    return QString();
}

QString Owner::typeName() const {
    if (action) return QStringLiteral("NAction");
    if (shortcut) return QStringLiteral("NShortcut");
    if (qaction) return QStringLiteral("?qaction?");
    return QStringLiteral("???");
}

bool Owner::isEnabled() const {
    if (qaction) return qaction->isEnabled();
    if (shortcut) return shortcut->isEnabled();
    return false;
}

QWidget* Owner::scope() const {
    if (action) return action->scope();
    if (shortcut) return shortcut->scope();
    return nullptr;
}

QWidget* Owner::parentWidget() const {
    if (qaction) {
        for (QObject* o = qaction->parent(); o; o = o->parent())
            if (o->isWidgetType()) return static_cast<QWidget*>(o);
        return nullptr;
    }
    if (shortcut) return qobject_cast<QWidget*>(shortcut->parent());
    return nullptr;
}

bool Owner::sameObjects(const Owner& other) const {
    return action.data() == other.action.data() && shortcut.data() == other.shortcut.data();
}

void Owner::takeOverKey() {
    if (qaction) {
        context = qaction->shortcutContext();
        qaction->setShortcutContext(Qt::WidgetShortcut);
    }
    if (shortcut) shortcut->setKey(QKeySequence());
}

namespace {

QObject* handlerParent(const Owner& a) {
    if (QWidget* w = NShortcutHandler::initializedWidget()) return w;
    return a.parentWidget();
}

// A window shortcut on the scope reaches the focus when the scope's anchor holds the focus, or
// holds a widget the focus's parent chain reaches before it leaves its window.
bool windowContextReaches(QWidget* scope, QWidget* focus) {
    QWidget* anchor = shortcutScopeWidget(scope);
    for (QWidget* x = focus; x; x = x->parentWidget()) {
        QWidget* own = shortcutScopeWidget(x);
        if (anchor == own || anchor == x || anchor->isAncestorOf(x)) return true;
        if (x->isModal() || !x->parentWidget()) return false;
        const int flags = int(x->windowFlags());
        if ((flags & 0x1) && !(flags & 0x8)) return false;
    }
    return false;
}

QString contextName(int context) {
    switch (context) {
        case Qt::WidgetShortcut:
            return QStringLiteral("Wdgs");
        case Qt::WindowShortcut:
            return QStringLiteral("Window");
        case Qt::ApplicationShortcut:
            return QStringLiteral("Application");
        case Qt::WidgetWithChildrenShortcut:
            return QStringLiteral("Wdgs+Children");
        default:
            return QString();
    }
}

int contextOf(const Owner& o) {
    if (o.shortcut) return int(o.shortcut->context());
    if (o.qaction) return int(o.context);
    return -1;
}

}  // namespace

NShortcutConflictHandler::NShortcutConflictHandler(Owner a, Owner b) : QShortcut(handlerParent(a)) {
    // The handler lives on the top-most widget of its parent's chain.
    while (auto* p = qobject_cast<QWidget*>(parent())) {
        if (!p->parentWidget()) break;
        setParent(p->parentWidget());
    }
    m_owners = new QList<Owner>{a, b};
    setKey(a.keySequence());
    setContext(Qt::ApplicationShortcut);
    watch(a);
    watch(b);
    (*m_owners)[0].takeOverKey();
    (*m_owners)[1].takeOverKey();
    connect(this, &QShortcut::activated, this, &NShortcutConflictHandler::resolveAndActivate);
}

NShortcutConflictHandler::~NShortcutConflictHandler() {
    const QKeySequence sequence = key();
    for (const Owner& o : *m_owners) {
        if (o.qaction) o.qaction->setShortcutContext(o.context);
        if (o.shortcut) o.shortcut->setKey(sequence);
    }
    delete m_owners;
}

void NShortcutConflictHandler::watch(const Owner& o) {
    if (o.action) connect(o.action, &QObject::destroyed, this, &NShortcutConflictHandler::ownerDestroyed);
    if (o.qaction) connect(o.qaction, &QObject::destroyed, this, &NShortcutConflictHandler::ownerDestroyed);
    if (o.shortcut) connect(o.shortcut, &QObject::destroyed, this, &NShortcutConflictHandler::ownerDestroyed);
}

void NShortcutConflictHandler::addOwner(Owner o) {
    for (const Owner& existing : *m_owners)
        if (existing.sameObjects(o)) return;
    o.takeOverKey();
    m_owners->append(o);
}

void NShortcutConflictHandler::ownerDestroyed(QObject* object) {
    // Guarded pointers already read null while "destroyed" is emitted, so an owner whose command
    // is gone counts as the destroyed one when no pointer matches.
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_owners->size() && index < 0; ++i) {
        const Owner& o = m_owners->at(i);
        if (o.action.data() == object || o.shortcut.data() == object ||
            (o.action && o.action->qAction() == object))
            index = i;
    }
    for (qsizetype i = 0; i < m_owners->size() && index < 0; ++i) {
        const Owner& o = m_owners->at(i);
        if (!o.shortcut && (!o.action || !o.action->qAction())) index = i;
    }
    if (index >= 0) m_owners->removeAt(index);
    if (m_owners->isEmpty()) deleteLater();
}

void NShortcutConflictHandler::resolveAndActivate() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) focus = QApplication::activeWindow();
    if (!focus) return;

    struct Candidate {
        int score;
        qsizetype index;
    };
    std::vector<Candidate> candidates;
    for (qsizetype i = 0; i < m_owners->size(); ++i) {
        const Owner& o = m_owners->at(i);
        QWidget* scope = o.scope();
        if (!scope) continue;
        const int context = contextOf(o);
        bool passes = true;
        if (context == Qt::WidgetShortcut) {
            passes = scope->window() == focus->window();
        } else if (context == Qt::WidgetWithChildrenShortcut) {
            passes = false;
            for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
                if (w == scope->window()) {
                    passes = true;
                    break;
                }
                const Qt::WindowType type = w->windowType();
                if (type != Qt::Widget && type != Qt::Popup && type != Qt::SubWindow) break;
            }
        } else if (context == Qt::WindowShortcut) {
            passes = windowContextReaches(scope, focus);
        }
        if (!passes) continue;

        QWidget* window = scope->window();
        int score = qobject_cast<QMenu*>(window) && !o.shortcut ? 1 : 0;
        while (qobject_cast<QMenu*>(window) && window->parentWidget())
            window = window->parentWidget()->window();
        if (context != Qt::ApplicationShortcut) score += 200;
        if (!window->isAncestorOf(focus)) score += 500;
        for (QWidget* w = focus; w && w != window && w != scope; w = w->parentWidget()) score += 2;
        candidates.push_back({score, i});
    }
    if (candidates.empty()) {
        passKeyToFocusWidget(QStringLiteral("unknown"), true, -1);
        return;
    }
    // Lower scores fit better; among equal scores the later owner comes first.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
        return x.score != y.score ? x.score < y.score : x.index > y.index;
    });

    Owner best = m_owners->at(candidates.front().index);
    const int bestScore = candidates.front().score;
    const QString bestId = best.id();

    const bool deleteKey = key() == QKeySequence(Qt::Key_Delete) || bestId == QLatin1String("gen.cDelete");
    if (deleteKey &&
        (qobject_cast<QAbstractItemView*>(focus) ||
         qobject_cast<QAbstractItemView*>(focus->parentWidget())) &&
        best.scope() != focus) {
        const QPointer<NShortcutConflictHandler> self(this);
        if (passKeyToFocusWidget(bestId, true, Qt::Key_Delete) || !self) return;
    }

    static const QStringList mustDiffer = {QStringLiteral("gen.aCopy"), QStringLiteral("gen.aCut"),
                                           QStringLiteral("gen.aPaste"), QStringLiteral("gen.cDelete")};
    const Candidate* rival = nullptr;
    for (size_t k = 1; k < candidates.size() && !rival; ++k) {
        const Owner& entry = m_owners->at(candidates[k].index);
        if (entry.id() != bestId) {
            rival = &candidates[k];
        } else {
            if (!best.isEnabled() && entry.isEnabled()) best = entry;
            if (mustDiffer.contains(bestId)) rival = &candidates[k];
        }
    }
    if (rival && rival->score <= bestScore) {
        const Owner& other = m_owners->at(rival->index);
        qDebug().noquote() << QStringLiteral("-----------------------------------------");
        qDebug().noquote() << QStringLiteral("Hotkey conflict with '%1' and '%2' (%3))")
                                  .arg(best.text(), other.text())
                                  .arg(bestScore);
        qDebug().noquote() << QStringLiteral("Ids: (%1, %2). ObjNames (%3, %4) ")
                                  .arg(best.id(), other.id(), best.objectName(), other.objectName());
        qDebug().noquote()
            << QStringLiteral("Shortcut types: (%1, %2)").arg(best.typeName(), other.typeName());
        qDebug().noquote() << QStringLiteral("Contexts: (%1, %2)")
                                  .arg(contextName(contextOf(best)), contextName(contextOf(other)));
        QWidget* p1 = best.parentWidget();
        QWidget* p2 = other.parentWidget();
        qDebug().noquote() << QStringLiteral("SameScope: %1 , SameParent: %2")
                                  .arg(best.scope() == other.scope() ? 1 : 0)
                                  .arg(p1 == p2 ? 1 : 0);
        const QString n1 = p1 ? p1->objectName() : QString();
        const QString n2 = p2 ? p2->objectName() : QString();
        if (p1 != p2 && (!n1.isEmpty() || !n2.isEmpty()))
            qDebug().noquote() << QStringLiteral("parents: '%1', '%2'").arg(n1, n2);
        return;
    }
    if (!best.isEnabled()) return;
    if (best.qaction) best.qaction->activate(QAction::Trigger);
    if (best.shortcut) emit best.shortcut->activated();
}

bool NShortcutConflictHandler::passKeyToFocusWidget(QString id, bool force, int key) {
    if (m_forwarding) {
        qWarning().noquote() << QStringLiteral("Could not invoke a shortcut as expected (id:") << id
                             << QStringLiteral("key:") << key << QStringLiteral(")");
        qWarning().noquote() << QStringLiteral(
            "Please report to Tarvell or change your shortcut settings to avoid conflicts");
        return true;
    }
    m_forwarding = true;
    // The widget's handling of the key may rebuild the registry's handlers, this one included.
    const QPointer<NShortcutConflictHandler> self(this);
    bool result = false;
    if (QWidget* focus = QApplication::focusWidget()) {
        const std::unique_ptr<QKeyEvent> last = KeyStateInformation::lastKeyPress();
        bool send = true;
        if (key == -1) {
            key = last->key();
            if (last->text().isEmpty() && !force) send = false;
        }
        if (send && ((key & ~0x1E000000) < Qt::Key_F2 || force)) {
            QKeyEvent event(QEvent::KeyPress, key, last->modifiers(), last->text(), false, 1);
            result = static_cast<QObject*>(focus)->event(&event);
        }
    }
    if (self) m_forwarding = false;
    return result;
}
