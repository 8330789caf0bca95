#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "nwidgets_export.h"

class QAction;

// The enabled and checked state of a command, held apart from any QAction so that code
// without access to the user interface can change it (also from other threads, as queued
// calls), while every QAction made from it follows.
class NWIDGETS_EXPORT NActionState : public QObject {
    Q_OBJECT

public:
    explicit NActionState(bool checkable, QObject* parent = nullptr);
    ~NActionState() override;

    bool enabled() const { return m_enabled; }
    bool checked() const { return m_checked; }

    // From any thread: the change happens in this object's thread.
    void setEnabledAsync(bool b);
    void setCheckedAsync(bool b);

    // A new action owned by this object that follows its state.
    QAction* createAction();

signals:
    void enabledStateChanged(bool enabled);
    void checkStateChanged(bool checked);
    void triggered(bool checked);

public slots:
    void setChecked(bool b);
    void setEnabled(bool b);

private:
    bool m_enabled = true;
    bool m_checked = false;
    bool m_checkable = false;
};

Q_DECLARE_METATYPE(QPointer<NActionState>)

// A repeating timer whose interval doubles after every timeout until it reaches a ceiling, and
// whose next timeout can be re-aimed.
class NWIDGETS_EXPORT NAdaptiveTimer : public QTimer {
    Q_OBJECT

public:
    explicit NAdaptiveTimer(int ceiling, QObject* parent = nullptr);
    ~NAdaptiveTimer() override;

    // Aims the next timeout n ms after the previous start; true when that moment has already
    // passed (the interval then becomes n).
    bool setNewInterval(int milliseconds);

private slots:
    void onTimeout();

private:
    int m_ceiling = 0;
};

// Registers the library's pictures under ":/res/" again, for hosts that initialise the
// library's resources explicitly. Returns 1.
extern "C" NWIDGETS_EXPORT int vantorwidgets_init_resources();
