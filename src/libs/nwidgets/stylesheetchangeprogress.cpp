#include "stylesheetchangeprogress.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

#include "globaleventfilter.h"
#include "nwindowplacement.h"

void SimpleProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(Qt::gray, devicePixelRatioF()));
    painter.drawRect(rect().marginsRemoved(QMargins(0, 0, 1, 1)));

    QRect fill = rect().marginsRemoved(QMargins(2, 2, 2, 2));
    const int span = fill.right() - fill.left();
    const float fraction = maximum() != 0 ? float(value()) / float(maximum()) : 0.0f;
    fill.setRight(std::min(fill.right(), fill.left() + int(fraction * float(span))));
    painter.fillRect(fill, QColor(0, 102, 255));
}

StyleSheetChangeProgress::StyleSheetChangeProgress(const QString& styleSheet) : QWidget(nullptr) {
    setStyleSheet(styleSheet);
    setAutoFillBackground(true);
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(new QLabel(tr("Updating Style"), this));
    layout->addSpacing(10);
    m_bar = new SimpleProgressBar(this);
    m_bar->setTextVisible(false);

    GlobalEventFilter* filter = GlobalEventFilter::instance();
    m_bar->setMaximum(filter ? filter->estiamteOnThemeChangeProgressObjects() : 1500);
    layout->addWidget(m_bar);

    centerWidgetOnScreen(this);
    show();

    if (filter)
        connect(filter, &GlobalEventFilter::themeChangedProgress, this,
                &StyleSheetChangeProgress::onProgress);

    QThread::msleep(20);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

StyleSheetChangeProgress::~StyleSheetChangeProgress() = default;

void StyleSheetChangeProgress::onProgress() {
    if (GlobalEventFilter* filter = GlobalEventFilter::instance())
        m_bar->setValue(filter->changeThemeProgressCount());
    repaint();
}
