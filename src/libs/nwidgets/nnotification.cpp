#include "nnotification.h"

#include <algorithm>

NNotificationAction::NNotificationAction(const QIcon& icon, const QString& text, QObject* parent)
    : QObject(parent), m_toolTip(text) {
    setIcon(icon);
}

void NNotificationAction::setIcon(const QIcon& icon) {
    if (icon.cacheKey() == m_icon.cacheKey()) return;
    m_icon = icon;
    emit changed();
}

bool NNotificationAction::hasFlag(Flag flag) const {
    if (int(flag) == 0) return m_flags == 0;
    return (m_flags & int(flag)) == int(flag);
}

void NNotificationAction::setFlag(Flag flag, bool on) {
    if (on == hasFlag(flag)) return;
    if (on)
        m_flags |= int(flag);
    else
        m_flags &= ~int(flag);
    emit changed();
}

void NNotificationAction::setPriority(int priority) {
    if (priority == m_priority) return;
    m_priority = priority;
    emit priorityChanged();
}

void NNotificationAction::setVisible(bool visible) {
    if (visible == m_visible) return;
    m_visible = visible;
    emit changed();
}

void NNotificationAction::setToggleState(bool state) {
    if (state == m_toggleState) return;
    m_toggleState = state;
    emit changed();
}

bool NNotificationAction::priorityLessThan(const NNotificationAction* a, const NNotificationAction* b) {
    if (!a || !b) return false;
    return a->priority() < b->priority();
}

NNotificationList::NNotificationList(QObject* parent) : QObject(parent) {}

void NNotificationList::addAction(NNotificationAction* action) {
    if (!action || m_actions.contains(action)) return;
    m_actions.append(action);
    // Unique: an action removed and added again must not forward its changes twice.
    connect(action, &NNotificationAction::changed, this, &NNotificationList::changed, Qt::UniqueConnection);
    connect(action, &NNotificationAction::priorityChanged, this, &NNotificationList::sortByPriority,
            Qt::UniqueConnection);
    sortByPriority();
    emit changed();
}

void NNotificationList::removeAction(NNotificationAction* action) {
    for (qsizetype i = 0; i < m_actions.size(); ++i) {
        if (m_actions[i].data() == action) {
            m_actions.removeAt(i);
            break;
        }
    }
    emit changed();
}

void NNotificationList::pruneActions() {
    m_actions.removeIf([](const QPointer<NNotificationAction>& a) { return a.isNull(); });
}

const NNotificationAction* NNotificationList::at(int index) const {
    if (index < 0 || index >= m_actions.size()) return nullptr;
    return m_actions[index].data();
}

void NNotificationList::trigger(int index) const {
    NNotificationAction* action = index >= 0 && index < m_actions.size() ? m_actions[index].data() : nullptr;
    if (!action) return;
    if (action->hasFlag(NNotificationAction::Toggleable)) action->setToggleState(!action->toggleState());
    emit action->triggered();
}

void NNotificationList::sortByPriority() {
    // Deleted entries first go: the comparison is no ordering once a null entry is among them.
    pruneActions();
    std::sort(m_actions.begin(), m_actions.end(),
              [](const QPointer<NNotificationAction>& a, const QPointer<NNotificationAction>& b) {
                  return NNotificationAction::priorityLessThan(a.data(), b.data());
              });
}
