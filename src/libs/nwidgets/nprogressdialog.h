#pragma once

#include <IProgressObserver.h>

#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "nwidgets_export.h"

class NPushButton;
class QLabel;
class QProgressBar;
class QProgressDialog;

// A small always-on-top progress window with a message, a main and an optional second bar and
// an optional cancel button. It reports a cancel request and leaves stopping to its owner; it can
// show itself after a delay and close itself when the main bar reaches its maximum.
class NWIDGETS_EXPORT NProgressDialog : public QDialog {
    Q_OBJECT

public:
    NProgressDialog(const QString& text, QWidget* parent = nullptr);
    ~NProgressDialog() override;

    void setText(const QString& text);
    void setRange(int minimum, int maximum);
    void setRangeSecond(int minimum, int maximum);
    void setShowSecond(bool show);
    void setCancelVisible(bool visible);
    void setCancelEnabled(bool enabled);
    void setAutoClose(bool autoClose);
    // Negative: never show by itself. Otherwise shown that long after the first value.
    void setMinimumDuration(int milliseconds);

    QProgressBar* mainBar() const { return m_mainBar; }
    QProgressBar* secondBar() const { return m_secondBar; }
    NPushButton* cancelButton() const { return m_cancelButton; }
    bool isShowTimerActive() const { return m_showTimer.isActive(); }

signals:
    void cancelRequested();

public slots:
    void setValue(int value);
    void setValueSecond(int value);
    void reject() override;

protected:
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void onCancelRequest();

    QProgressBar* m_mainBar = nullptr;
    QProgressBar* m_secondBar = nullptr;
    QLabel* m_label = nullptr;
    NPushButton* m_cancelButton = nullptr;
    QTimer m_showTimer;
    bool m_autoClose = false;
    bool m_valueSet = false;
    int m_minimumDuration = -1;
};

// Lets a long operation of the core report progress through a plain Qt progress dialog; every
// report processes pending events so the interface stays alive. Copies share the dialog, which
// is deleted later when the last copy goes.
class NWIDGETS_EXPORT NProgressObserverDialog : public IProgressObserver {
public:
    NProgressObserverDialog();
    NProgressObserverDialog(QWidget* parent, const QString& title, bool noCancel, bool modal);
    NProgressObserverDialog(const NProgressObserverDialog& other);
    NProgressObserverDialog& operator=(const NProgressObserverDialog& other);
    ~NProgressObserverDialog() override;

    void open(const QString& title) override;
    void close() override;
    void setText(const QString& text) override;
    bool progress(int value) override;
    bool cancelled() override;

    // Null once the dialog's parent has deleted it.
    QProgressDialog* dialog() const;
    QEventLoop::ProcessEventsFlags eventFlags() const { return m_eventFlags; }

private:
    void processEvents();

    struct Shared;
    std::shared_ptr<Shared> m_shared;
    QString m_title;
    QEventLoop::ProcessEventsFlags m_eventFlags = QEventLoop::AllEvents;
};
