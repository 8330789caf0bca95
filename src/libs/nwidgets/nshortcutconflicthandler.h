#pragma once

#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QShortcut>
#include <QString>

#include "nwidgets_export.h"

class NAction;
class NShortcut;
class QAction;
class QWidget;

// Stands in front of one key sequence that several registered commands claim: an application
// shortcut that takes the key away from its owners and, when pressed, runs the one owner that
// fits the keyboard focus best. When none fits, the key press goes back to the focus widget;
// ties are reported in the debug log and run nothing. Made by the shortcut registry only.
class NWIDGETS_EXPORT NShortcutConflictHandler : public QShortcut {
    Q_OBJECT

public:
    // One command that claims the key.
    class NWIDGETS_EXPORT Owner {
    public:
        explicit Owner(QObject* object);

        bool hasKeySequence() const;
        QKeySequence keySequence() const;
        QString id() const;
        QString text() const;
        QString objectName() const;
        QString typeName() const;
        bool isEnabled() const;
        QWidget* scope() const;
        QWidget* parentWidget() const;
        bool sameObjects(const Owner& other) const;
        void takeOverKey();

        QPointer<NAction> action;
        QPointer<NShortcut> shortcut;
        QPointer<QAction> qaction;
        Qt::ShortcutContext context = Qt::WindowShortcut;
    };

    NShortcutConflictHandler(Owner a, Owner b);
    ~NShortcutConflictHandler() override;

    void addOwner(Owner o);
    const QList<Owner>& owners() const { return *m_owners; }

private slots:
    void ownerDestroyed(QObject* object);

private:
    friend class NShortcutHandler;
    void resolveAndActivate();
    bool passKeyToFocusWidget(QString id, bool force, int key);
    void watch(const Owner& o);

    QList<Owner>* m_owners = nullptr;
    bool m_forwarding = false;
};
