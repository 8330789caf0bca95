#pragma once

#include <QObject>

#include "nwidgets_export.h"

class QAbstractItemView;

// Turns the platform's copy, cut and paste keys of one widget into signals; the keys never
// reach the widget or an application shortcut. A child of what it watches.
class NWIDGETS_EXPORT NCopyPasteEventFilter : public QObject {
    Q_OBJECT

public:
    // Watches the view and its viewport.
    explicit NCopyPasteEventFilter(QAbstractItemView* view);
    explicit NCopyPasteEventFilter(QObject* watched);
    ~NCopyPasteEventFilter() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void copyPressed();
    void cutPressed();
    void pastePressed();
};

// Turns Return, Enter and Escape presses of one object into signals, filtering the presses.
class NWIDGETS_EXPORT KeyToSignalFilter : public QObject {
    Q_OBJECT

public:
    explicit KeyToSignalFilter(QObject* watched);
    ~KeyToSignalFilter() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void escapePressed();
    void enterPressed();
};
