#include "ncolorwidget.h"

#include <NColorBridge.h>
#include <NGammaPolicy.h>
#include <NMimeTypes.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <cmath>

#include "ncolordrag.h"
#include "nstyleicon.h"
#include "release_agent/release_agent.h"

NColorWidget::NColorWidget(const nsg::Color& color, const QSize& size, bool opensDialog, QWidget* parent)
    : NFrame(parent),
      m_color(color),
      m_active(color.getActive()),
      m_opensDialog(opensDialog),
      m_toolTipText(QString::fromStdString(color.getColorName())),
      m_overlayIcon(NStyleIcon(QStringLiteral(":ui/icons/multicolor_overlay_label"))) {
    NGammaPolicy* policy = NGammaPolicy::get();
    connect(policy, &NGammaPolicy::gammaCorrectChanged, this, &NColorWidget::updateFillBrush);
    connect(policy, &NGammaPolicy::gammaChanged, this, &NColorWidget::updateFillBrush);
    QWidget::setToolTip(m_toolTipText);
    updateFillBrush();
    setFixedSize(size);
    setAcceptDrops(true);
}

NColorWidget::~NColorWidget() = default;

void NColorWidget::setColor(const QColor& color, bool withAlpha) {
    if (withAlpha) {
        m_hasAlpha = true;
        m_alpha = float(color.alphaF());
    }
    setActiveColor(colorFromQColor(color, QString()));
}

QColor NColorWidget::getQColor() const {
    QColor c = toQColor(m_active);
    if (m_hasAlpha) c.setAlphaF(m_alpha);
    return c;
}

void NColorWidget::setToolTip(const QString& text) {
    m_toolTipText = text;
    QWidget::setToolTip(text);
}

void NColorWidget::setBorderActive(bool active) {
    setProperty("ActiveBorder", active);
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void NColorWidget::setActiveColor(NColor color) {
    m_pixmapMode = false;
    m_active = color;
    // The colour may be shared with the caller's value: change our own copy only.
    m_color.detach();
    m_color.setColor(std::move(color), nsg::Color::UseNewName);
    updateFillBrush();
}

void NColorWidget::setColor(nsg::Color c) {
    m_pixmapMode = false;
    m_active = c.getActive();
    m_color = std::move(c);
    updateFillBrush();
}

void NColorWidget::setPixmap(QPixmap px) {
    m_pixmapMode = true;
    setFillBrush(QBrush(px));
    update();
}

void NColorWidget::updateFillBrush() {
    const QColor shown = toGammaCorrectedQColor(m_active);
    if (m_hasAlpha && std::fabs(m_alpha) < 0.99f) {
        // Over a black-and-white dot pattern, so that the opacity shows.
        QImage image(size(), QImage::Format_ARGB32);
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        painter.fillRect(image.rect(), QBrush(Qt::black, Qt::Dense5Pattern));
        QColor translucent = shown;
        translucent.setAlphaF(m_alpha);
        painter.fillRect(image.rect(), translucent);
        painter.end();
        setFillBrush(QBrush(image));
    } else {
        setFillBrush(QBrush(shown));
    }
    update();
}

void NColorWidget::mousePressEvent(QMouseEvent* event) {
    emit clicked(m_active);
    // Opening the colour dialog on a left click joins here once the dialog exists.
    event->accept();
}

void NColorWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    emit doubleClicked(m_active);
    event->accept();
}

void NColorWidget::paintEvent(QPaintEvent* event) {
    NFrame::paintEvent(event);
    if (!m_color.isMultiColor()) return;
    const QPixmap pixmap = m_overlayIcon.pixmap(size(), QIcon::Normal, QIcon::Off);
    if (pixmap.isNull()) return;
    const QSizeF full = pixmap.deviceIndependentSize();
    const int w = int(std::lround(full.width() * 0.6));
    const int h = int(std::lround(full.height() * 0.6));
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(width() - w, (height() - h) / 2, w, h), pixmap);
}

void NColorWidget::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (release_agent::isFeatureEnabled("multi_colors", false) && data->hasFormat(NMimeTypes::MULTI_COLOR)) {
        event->acceptProposedAction();
    } else if (data->hasColor() || data->hasFormat(NMimeTypes::COLOR)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void NColorWidget::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    nsg::Color dropped;
    if (data->hasColor())
        dropped = colorFromQtColorData(*data);
    else if (data->hasFormat(NMimeTypes::COLOR))
        dropped = colorFromColorRecord(data->data(NMimeTypes::COLOR));
    else if (data->hasFormat(NMimeTypes::MULTI_COLOR))
        dropped = colorFromMultiColorRecords(data->data(NMimeTypes::MULTI_COLOR));
    else {
        event->ignore();
        return;
    }
    nsg::Color result = dropped;
    if (event->modifiers() & Qt::ShiftModifier) {
        result = m_color.detachedClone();
        result.appendColor(dropped);
    }
    m_active = result.getActive();
    m_color = result;
    setToolTip(QString::fromStdString(m_active.name()));
    updateFillBrush();
    emit colorUpdated(m_color);
    emit editingFinished();
    event->acceptProposedAction();
}

void NColorWidget::hideEvent(QHideEvent* event) {
    NFrame::hideEvent(event);
}
