#include "naction.h"

#include <QAction>
#include <QDebug>
#include <QEvent>
#include <QWidget>

#include "nshortcuthandler.h"

namespace {
// The key every NShortcut starts from before it takes the key in force.
const QKeySequence emptyKeySequence;
const char* const idProperty = "iD";
}  // namespace

NAction::NAction(const QString& id, const QString& text, QKeySequence sequence, QObject* parent)
    : QObject(parent), m_id(id) {
    m_action = new QAction(text, this);
    m_action->setShortcut(sequence);
    init();
}

NAction::NAction(const QString& id, QAction* action, QObject* parent)
    : QObject(parent), m_id(id), m_action(action) {
    init();
}

NAction::~NAction() = default;

void NAction::init() {
    if (!m_action) return;
    m_action->setProperty(idProperty, QVariant(m_id));
    connect(m_action, &QAction::triggered, this, &NAction::triggered);
    connect(m_action, &QAction::toggled, this, &NAction::toggled);
    connect(m_action, &QAction::hovered, this, &NAction::hovered);
    connect(m_action, &QAction::changed, this, &NAction::changed);
    NShortcutHandler::instance()->registerActionOrSetShortcut(*this);
    connect(m_action, &QObject::destroyed, this, &NAction::slotActionDestroyed);
}

void NAction::slotActionDestroyed() {
    m_action = nullptr;
}

bool NAction::event(QEvent* e) {
    // Deferred deletion and queued calls are the wrapper's own (else deleteLater would delete the
    // QAction it owns, or nothing at all).
    if (e->type() == QEvent::DeferredDelete || e->type() == QEvent::MetaCall) return QObject::event(e);
    // Other events of an action that owns its QAction are the QAction's; a wrapper of a foreign
    // QAction handles none.
    if (m_action && m_action->parent() == this) return static_cast<QObject*>(m_action)->event(e);
    return false;
}

bool NAction::eventFilter(QObject* o, QEvent* e) {
    return QObject::eventFilter(o, e);
}

void NAction::hover() {
    if (m_action) m_action->activate(QAction::Hover);
}

void NAction::setChecked(bool b) {
    if (m_action) m_action->setChecked(b);
}

void NAction::setDisabled(bool b) {
    setEnabled(!b);
}

void NAction::setEnabled(bool b) {
    if (m_action) m_action->setEnabled(b);
}

void NAction::setVisible(bool b) {
    if (m_action) m_action->setVisible(b);
}

void NAction::toggle() {
    if (m_action) m_action->toggle();
}

void NAction::trigger() {
    if (m_action && m_action->isEnabled()) m_action->activate(QAction::Trigger);
}

void NAction::setScope(QWidget* scope) {
    m_scope = scope;
}

QWidget* NAction::scope() {
    if (!m_action) return nullptr;
    if (m_scope) return m_scope;
    for (QObject* o = m_action->parent(); o; o = o->parent())
        if (o->isWidgetType()) return static_cast<QWidget*>(o);
    return nullptr;
}

NShortcut::NShortcut(const QString& id, QString text, const QKeySequence& sequence, QWidget* parent,
                     const char* member, const char* ambiguousMember)
    : QShortcut(sequence, parent, member, ambiguousMember, Qt::WindowShortcut), m_id(id), m_text(text) {
    NShortcutHandler::instance()->registerOrChangeShortcut(*this);
}

NShortcut::NShortcut(const QString& id, QAction* action, QWidget* parent, const char* member)
    : QShortcut(action ? action->shortcut() : emptyKeySequence, parent, member, nullptr, Qt::WindowShortcut),
      m_id(id) {
    if (action) {
        new NAction(id, action, this);
        m_text = action->text();
        setKey(action->shortcut());
    }
    NShortcutHandler::instance()->registerOrChangeShortcut(*this);
}

NShortcut::NShortcut(NAction* action, QWidget* parent, const char* member)
    : QShortcut(emptyKeySequence, parent, member, nullptr, Qt::WindowShortcut) {
    if (action) {
        m_id = action->id();
        if (QAction* a = action->qAction()) {
            setKey(a->shortcut());
            m_text = a->text();
        }
    }
    NShortcutHandler::instance()->registerOrChangeShortcut(*this);
}

NShortcut::NShortcut(QAction* action, QWidget* parent, const char* member)
    : QShortcut(action ? action->shortcut() : emptyKeySequence, parent, member, nullptr, Qt::WindowShortcut) {
    if (!action) return;
    m_id = action->property(idProperty).toString();
    if (m_id.isEmpty())
        qDebug().noquote() << QStringLiteral("Does not know action ") + action->text() +
                                  QStringLiteral(" with keySeq ") + action->shortcut().toString();
    m_text = action->text();
    setKey(action->shortcut());
    if (!m_id.isEmpty()) NShortcutHandler::instance()->registerOrChangeShortcut(*this);
}

NShortcut::~NShortcut() = default;

QWidget* NShortcut::scope() const {
    if (m_scope) return m_scope;
    QObject* p = parent();
    return p && p->isWidgetType() ? static_cast<QWidget*>(p) : nullptr;
}
