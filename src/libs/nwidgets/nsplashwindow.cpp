#include "nsplashwindow.h"

#include <QApplication>
#include <QDate>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <cmath>

#include "nstyleicon.h"
#include "nwindowplacement.h"

NAbstractProgressBar::~NAbstractProgressBar() = default;

namespace {

constexpr QSize kSplashSize(841, 437);

}  // namespace

NSplashWindow::NSplashWindow(const SplashType& type, const QPoint& screenPos, QWidget* parent, bool beta,
                             const QPixmap& pixmap, const QPoint& progressPos)
    : QWidget(parent), m_progressPos(progressPos) {
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    QScreen* screen = QGuiApplication::primaryScreen();
    const bool noChoice = screenPos == QPoint(0, 0);
    if (!noChoice) screen = QGuiApplication::screenAt(screenPos);
    if (parent && (noChoice || !screen))
        screen = QGuiApplication::screenAt(parent->window()->geometry().center());

    connect(qApp, &QApplication::focusChanged, this, &NSplashWindow::onFocusChanged);
    m_progress = 0.0f;
    m_status = tr("Initializing...");

    m_legalNotice = tr("Solmere daylight design\nCopyright %1 %2 The Solmere developers.\nLicensed under the "
                       "Apache License 2.0.")
                        .arg(QChar(0x00A9))
                        .arg(QDate::currentDate().year());

    if (type == Custom)
        m_splash = pixmap;
    else
        m_splash = QIcon(QStringLiteral(":/res/splash/splashscreen%1.png").arg(0))
                       .pixmap(kSplashSize, QIcon::Normal, QIcon::Off);
    if (type != Custom && !m_splash.isNull() && m_splash.deviceIndependentSize().toSize() != kSplashSize) {
        // An icon gives a smaller picture at its own size: fill the whole window with it, so
        // that the bar and the notice stay on the picture.
        const qreal ratio = m_splash.devicePixelRatio();
        const QSize target = kSplashSize * ratio;
        const QPixmap filled =
            m_splash.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        m_splash = filled.copy(QRect(
            QPoint((filled.width() - target.width()) / 2, (filled.height() - target.height()) / 2), target));
        m_splash.setDevicePixelRatio(ratio);
    }
    if (m_splash.isNull()) {
        m_splash = QPixmap(kSplashSize);
        m_splash.fill(palette().color(QPalette::Window));
    }

    if (beta) {
        const qreal ratio = parent ? parent->devicePixelRatioF() : 2.0;
        m_betaLabel = NStyleIcon(QStringLiteral(":/res/splash/beta_splash_label.svg"))
                          .pixmap(QSize(160, 20), ratio, QIcon::Normal, QIcon::Off);
    }

    m_barSize = QSize(160, 18);
    resize(m_splash.deviceIndependentSize().toSize());

    if (!screen && parent) screen = parent->screen();
    if (screen) setScreen(screen);
    centerWidgetOnScreen(this, screen);

    if (m_progressPos == QPoint(0, 0)) m_progressPos = QPoint(130, 320);

    setWindowModality(Qt::ApplicationModal);
    show();
    m_shownSince = std::make_unique<QElapsedTimer>();
    m_shownSince->start();
}

NSplashWindow::~NSplashWindow() = default;

void NSplashWindow::setStatus(const QString& text) {
    ensurePolished();
    m_status = QFontMetrics(font()).elidedText(text, Qt::ElideRight, 250);
    repaint();
}

void NSplashWindow::setProgress(float progress) {
    if (std::isnan(progress) || progress <= 0.0f)
        m_progress = 0.0f;
    else
        m_progress = std::min(progress, 1.0f);
    repaint();
}

void NSplashWindow::close_window() {
    const qint64 elapsed = m_shownSince ? m_shownSince->elapsed() : 1000;
    if (elapsed >= 1000) {
        close();
        deleteLater();
        return;
    }
    QTimer::singleShot(static_cast<int>(1050 - elapsed), Qt::PreciseTimer, this, &NSplashWindow::closeAgain);
}

void NSplashWindow::closeAgain() {
    static_cast<NAbstractProgressBar*>(this)->close_window();
}

void NSplashWindow::onFocusChanged() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !focus->window() || !isVisible()) return;
    if (focus->window()->windowModality() != Qt::NonModal) close_window();
}

void NSplashWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_splash);
    if (!m_betaLabel.isNull()) painter.drawPixmap(130, 120, m_betaLabel);
    painter.translate(m_progressPos);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 102, 255));
    painter.setOpacity(1.0);
    const int fill = static_cast<int>(std::lround(m_barSize.width() * m_progress)) - 1;
    painter.drawRoundedRect(QRectF(1, 1, fill, m_barSize.height() - 1), 2, 2, Qt::AbsoluteSize);

    painter.setPen(Qt::lightGray);
    painter.setBrush(Qt::transparent);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), m_barSize), 2, 2, Qt::AbsoluteSize);

    painter.translate(0, -8);
    painter.setPen(Qt::lightGray);
    painter.drawText(QPointF(0, 0), m_status);

    painter.translate(0, m_barSize.height() + 12);
    QFont small = font();
    small.setPointSize(6);
    painter.setFont(small);
    painter.drawText(QRectF(0, 0, width(), height()), Qt::AlignLeft | Qt::AlignTop, m_legalNotice);
}
