#pragma once

#include <QElapsedTimer>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>

#include "nwidgets_export.h"

// What a long start-up calls on whatever shows its progress.
class NWIDGETS_EXPORT NAbstractProgressBar {
public:
    virtual ~NAbstractProgressBar();
    virtual void setStatus(const QString& text) = 0;
    // A fraction from 0 to 1.
    virtual void setProgress(float progress) = 0;
    // The start-up is over.
    virtual void close_window() = 0;
};

// A frameless, translucent start-up window with a splash image, a status line, a progress bar
// and a legal notice. It shows itself when made, stays about a second at least and deletes
// itself after close_window(); a modal dialog taking the focus asks it to close as well.
class NWIDGETS_EXPORT NSplashWindow : public QWidget, public NAbstractProgressBar {
    Q_OBJECT

public:
    // 0 and 1: the built-in splash image; 2: the pixmap given.
    enum SplashType { Default = 0, Alternative = 1, Custom = 2 };

    NSplashWindow(const SplashType& type = Default, const QPoint& screenPos = QPoint(),
                  QWidget* parent = nullptr, bool beta = false, const QPixmap& pixmap = QPixmap(),
                  const QPoint& progressPos = QPoint());
    ~NSplashWindow() override;

    void setProgress(float progress) override;
    void close_window() override;

    float progress() const { return m_progress; }
    QString status() const { return m_status; }
    QString legalNotice() const { return m_legalNotice; }
    QPoint progressPosition() const { return m_progressPos; }
    QSize barSize() const { return m_barSize; }

protected:
    void setStatus(const QString& text) override;
    void closeAgain();
    void onFocusChanged();
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_splash;
    QPixmap m_betaLabel;
    std::unique_ptr<QElapsedTimer> m_shownSince;
    QString m_status;
    QString m_legalNotice;
    float m_progress = 0.0f;
    QPoint m_progressPos;
    QSize m_barSize = QSize(160, 18);
};
