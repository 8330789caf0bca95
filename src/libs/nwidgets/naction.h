#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QShortcut>
#include <QString>
#include <QWidget>

#include "nwidgets_export.h"

class QAction;

// A QAction under the control of the shortcut registry: it carries a stable id (the key under
// which the user's shortcut is kept) and registers itself when it is built, taking the key in
// force. The wrapped QAction is marked with the property "iD". Once the QAction is destroyed
// every operation is a silent no-op.
class NWIDGETS_EXPORT NAction : public QObject {
    Q_OBJECT

public:
    NAction(const QString& id, const QString& text, QKeySequence sequence, QObject* parent);
    NAction(const QString& id, QAction* action, QObject* parent);
    ~NAction() override;

    QString id() const { return m_id; }
    QAction* qAction() const { return m_action; }

    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

signals:
    void changed();
    void hovered();
    void toggled(bool checked);
    void triggered(bool checked = false);

public slots:
    void hover();
    void setChecked(bool b);
    void setDisabled(bool b);
    void setEnabled(bool b);
    void setVisible(bool b);
    void toggle();
    void trigger();
    void setScope(QWidget* scope);
    QWidget* scope();

protected slots:
    void slotActionDestroyed();

private:
    void init();

    QString m_id;
    QAction* m_action = nullptr;
    QWidget* m_scope = nullptr;
};

// A QShortcut with an id and a display name, registered with the shortcut registry when it is
// built. Always a window shortcut.
class NWIDGETS_EXPORT NShortcut : public QShortcut {
    Q_OBJECT

public:
    NShortcut(const QString& id, QString text, const QKeySequence& sequence, QWidget* parent,
              const char* member = nullptr, const char* ambiguousMember = nullptr);
    NShortcut(const QString& id, QAction* action, QWidget* parent, const char* member = nullptr);
    NShortcut(NAction* action, QWidget* parent, const char* member = nullptr);
    NShortcut(QAction* action, QWidget* parent, const char* member = nullptr);
    ~NShortcut() override;

    QString id() const { return m_id; }
    QString text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }
    // The scope widget while it lives, else the widget the shortcut was created on.
    QWidget* scope() const;
    void setScope(QWidget* scope) { m_scope = scope; }

private:
    friend class NHotKeyMaterials;
    void hardChangeId(const QString& id) { m_id = id; }

    QString m_id;
    QString m_text;
    QPointer<QWidget> m_scope;
};
