#include "nactionstate.h"

#include <QAction>
#include <limits>

NActionState::NActionState(bool checkable, QObject* parent) : QObject(parent), m_checkable(checkable) {
    static const int registered = qRegisterMetaType<QPointer<NActionState>>();
    Q_UNUSED(registered);
}

NActionState::~NActionState() = default;

void NActionState::setEnabled(bool b) {
    if (b == m_enabled) return;
    m_enabled = b;
    emit enabledStateChanged(b);
}

void NActionState::setChecked(bool b) {
    if (!m_checkable || b == m_checked) return;
    m_checked = b;
    emit checkStateChanged(b);
}

void NActionState::setEnabledAsync(bool b) {
    QMetaObject::invokeMethod(this, "setEnabled", Qt::QueuedConnection, Q_ARG(bool, b));
}

void NActionState::setCheckedAsync(bool b) {
    QMetaObject::invokeMethod(this, "setChecked", Qt::QueuedConnection, Q_ARG(bool, b));
}

QAction* NActionState::createAction() {
    auto* action = new QAction(this);
    action->setEnabled(m_enabled);
    action->setCheckable(m_checkable);
    action->setChecked(m_checked);
    action->setData(QVariant::fromValue(QPointer<NActionState>(this)));
    connect(this, &NActionState::enabledStateChanged, action, &QAction::setEnabled);
    connect(action, &QAction::triggered, this, &NActionState::triggered);
    connect(action, &QAction::toggled, this, &NActionState::setChecked);
    if (m_checkable) connect(this, &NActionState::checkStateChanged, action, &QAction::setChecked);
    return action;
}

NAdaptiveTimer::NAdaptiveTimer(int ceiling, QObject* parent) : QTimer(parent), m_ceiling(ceiling) {
    setSingleShot(false);
    connect(this, &QTimer::timeout, this, &NAdaptiveTimer::onTimeout);
}

NAdaptiveTimer::~NAdaptiveTimer() = default;

void NAdaptiveTimer::onTimeout() {
    const int current = interval();
    if (current >= m_ceiling) return;
    const qint64 doubled = qint64(current) * 2;
    setInterval(doubled > 0 && doubled <= std::numeric_limits<int>::max() ? int(doubled) : 1);
}

bool NAdaptiveTimer::setNewInterval(int milliseconds) {
    const int elapsed = interval() - remainingTime();
    const bool overdue = elapsed >= milliseconds;
    setInterval(overdue ? milliseconds : milliseconds - elapsed);
    return overdue;
}
