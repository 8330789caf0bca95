#pragma once

#include <QMap>
#include <QObject>
#include <memory>

#include "nwidgets_export.h"

class QCoreApplication;
class QKeyEvent;
class QWidget;

// One filter per process, installed on the application object, so that it sees every event the
// application delivers. It keeps the keyboard and touch state the shortcuts ask for, repairs a
// few window behaviours application-wide (leave events after a click opened a window, tool
// windows activated when shown, modal windows uncovered from stay-on-top windows, tool-tip
// sizes, spin-box first paints, focus frames, editing keys before shortcuts), and while an
// application-wide style sheet is being applied (the style-change mode) it drops events that
// cannot matter and counts progress, signalling every 16 counted events.
class NWIDGETS_EXPORT GlobalEventFilter : public QObject {
    Q_OBJECT

public:
    // The filter that is a direct child of the application object, created on first use;
    // nullptr when there is no application object.
    static GlobalEventFilter* instance();

    void setStyleChangeMode(bool active, bool skipFontChanges);
    int changeThemeProgressCount() const { return m_progress; }
    // The number of counted events one application-wide style change is expected to give.
    int estiamteOnThemeChangeProgressObjects() const { return 1500; }
    bool styleChangeMode() const { return m_styleChangeMode; }

signals:
    void themeChangedProgress();

protected:
    bool isKeyDown(int key) const;
    bool isTrackPadTouched() const;
    // Copies owned by the caller; never null (a QEvent::None event with key 0 before any key).
    std::unique_ptr<QKeyEvent> lastKeyPress() const;
    std::unique_ptr<QKeyEvent> lastKeyRelease() const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool handleThemeChangeEventAndReturnIfEventCanBeSkipped(QObject* watched, QEvent* event);

private:
    friend class KeyStateInformation;

    explicit GlobalEventFilter(QCoreApplication* app);
    ~GlobalEventFilter() override;

    void handleShow(QObject* watched);
    void handleHide(QObject* watched);
    void uncoverModalWindow(QWidget* window);

    QMap<QWidget*, int> m_themeEvents;  // bit 1: palette change let through, bit 2: style change
    bool m_styleChangeMode = false;
    bool m_skipFontChanges = false;
    int m_progress = 0;
    struct Private;
    std::unique_ptr<Private> d;
};
