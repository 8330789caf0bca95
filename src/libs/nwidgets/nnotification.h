#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>

#include "nwidgets_export.h"

// One entry of a notification area: an icon with a tool tip, a priority, a visibility flag and
// optional toggle behaviour.
class NWIDGETS_EXPORT NNotificationAction : public QObject {
    Q_OBJECT

public:
    enum Flag { Toggleable = 2 };

    NNotificationAction(const QIcon& icon, const QString& text, QObject* parent);

    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon& icon);
    QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString& text) { m_toolTip = text; }
    // All bits of a non-zero flag set; for 0, no bit set.
    bool hasFlag(Flag flag) const;
    void setFlag(Flag flag, bool on);
    int priority() const { return m_priority; }
    void setPriority(int priority);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    bool toggleState() const { return m_toggleState; }
    void setToggleState(bool state);

    static bool priorityLessThan(const NNotificationAction* a, const NNotificationAction* b);

signals:
    void triggered();
    void changed();
    void priorityChanged();

private:
    QString m_toolTip;
    QIcon m_icon;
    int m_flags = 0;
    int m_priority = 0;
    bool m_visible = false;
    bool m_toggleState = false;
};

// Notification entries in ascending priority; the list does not own them, and an entry whose
// action was deleted reads as null until it is pruned.
class NWIDGETS_EXPORT NNotificationList : public QObject {
    Q_OBJECT

public:
    explicit NNotificationList(QObject* parent = nullptr);

    void addAction(NNotificationAction* action);
    void removeAction(NNotificationAction* action);
    void pruneActions();
    int size() const { return int(m_actions.size()); }
    const NNotificationAction* at(int index) const;
    void trigger(int index) const;

signals:
    void changed();

private:
    void sortByPriority();

    QList<QPointer<NNotificationAction>> m_actions;
};
