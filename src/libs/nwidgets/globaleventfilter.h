#pragma once

#include <QMap>
#include <QObject>

#include "nwidgets_export.h"

class QCoreApplication;
class QWidget;

// One filter per process, installed on the application object. While an application-wide
// style sheet is being applied (the style-change mode) it drops events that cannot matter
// and counts progress, signalling every 16 counted events.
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
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool handleThemeChangeEventAndReturnIfEventCanBeSkipped(QObject* watched, QEvent* event);

private:
    explicit GlobalEventFilter(QCoreApplication* app);

    QMap<QWidget*, int> m_themeEvents;  // bit 1: palette change let through, bit 2: style change
    bool m_styleChangeMode = false;
    bool m_skipFontChanges = false;
    int m_progress = 0;
};
