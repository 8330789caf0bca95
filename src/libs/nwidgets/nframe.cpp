#include "nframe.h"

#include <NSettings.h>

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

#include "nfontmetrics.h"
#include "nstyleicon.h"

NFrame::NFrame(QWidget* parent) : QWidget(parent), m_fillBrush(QColor(240, 240, 240, 255)) {}

void NFrame::paint(QPaintDevice* device, const QRect& rect, int radius, const QBrush& brush) {
    QPainter painter(device);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal d = devicePixelRatioF();
    QPainterPath path;
    path.addRoundedRect(QRectF(d, d, rect.width() - 2 * d, rect.height() - 2 * d), radius, radius,
                        Qt::AbsoluteSize);
    painter.fillPath(path, brush);

    if (!isEnabled()) {
        QPen pen = painter.pen();
        pen.setWidth(2);
        pen.setColor(QColor(119, 119, 119));
        painter.setPen(pen);
        for (int x = 12; x <= 60; x += 9) painter.drawLine(x, 0, x - 8, rect.height() - 2);
    }
}

void NFrame::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    {
        QStyleOption option;
        option.initFrom(this);
        QPainter painter(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }
    paint(this, rect(), m_cornerRadius, m_fillBrush);
}

QSize NFrame::sizeHint() const {
    return QWidget::sizeHint() + QSize(2 * m_cornerRadius, 2 * m_cornerRadius);
}

NFlipLabel::NFlipLabel(const QString& text, bool open) : NFlipLabel(text, QString(), open) {}

NFlipLabel::NFlipLabel(const QString& text, const QString& settingsKey, bool open)
    : QWidget(nullptr), m_open(open), m_text(text), m_settingsKey(settingsKey) {
    setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setObjectName(QStringLiteral("NFlipLabel"));
    setProperty("hover", false);
    setDisabled(false);
    if (!m_settingsKey.isEmpty()) m_open = NSettings(QString()).value(m_settingsKey, m_open).toBool();
    // Set after the stored state is known, so the style sheet shows the state the label has.
    setOpenProperty(m_open);
}

NFlipLabel::~NFlipLabel() {
    if (!m_settingsKey.isEmpty()) NSettings(QString()).setValue(m_settingsKey, m_open, QString());
}

void NFlipLabel::repolish() {
    style()->unpolish(this);
    style()->polish(this);
}

void NFlipLabel::setHoverProperty(bool hover) {
    setProperty("hover", hover);
    repolish();
}

void NFlipLabel::setOpenProperty(bool open) {
    setProperty("open", open);
    repolish();
}

void NFlipLabel::setDisabled(bool disabled) {
    QWidget::setDisabled(disabled);
    setProperty("disabled", disabled);
    repolish();
}

void NFlipLabel::setOpen(bool open) {
    m_open = open;
    setOpenProperty(open);
    update();
}

void NFlipLabel::setArrowVisible(bool visible) {
    m_arrowVisible = visible;
    updateGeometry();
    update();
}

void NFlipLabel::enterEvent(QEnterEvent* event) {
    m_hover = true;
    setHoverProperty(true);
    QWidget::enterEvent(event);
}

void NFlipLabel::leaveEvent(QEvent* event) {
    m_hover = false;
    setHoverProperty(false);
    QWidget::leaveEvent(event);
}

void NFlipLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked();
    QWidget::mousePressEvent(event);
}

int NFlipLabel::drawArrow(QPainter& painter) {
    if (!m_arrowVisible) return 1;
    NStyleIcon icon(m_open ? QStringLiteral(":ui/widgetIcons/arrow_down.nsvg")
                           : QStringLiteral(":ui/widgetIcons/arrow_right.nsvg"));
    if (!isEnabled())
        icon = icon.disabled();
    else if (m_hover)
        icon = icon.hover();
    painter.drawPixmap(0, 4, icon.pixmap(QSize(8, 8), QIcon::Normal, QIcon::Off));
    return 12;
}

void NFlipLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int x = drawArrow(painter);
    painter.drawText(x, painter.fontMetrics().ascent(), m_text);
}

QSize NFlipLabel::sizeHint() const {
    const NFontMetrics metrics(this);
    QSize size = metrics.boundingRect(m_text).size();
    int h = metrics.height();
    if (m_arrowVisible) {
        size.rwidth() += 12;
        h = std::max(h, 11);
    } else {
        size.rwidth() += 1;
    }
    if (size.height() < h) size.setHeight(h);
    return size;
}

NEditableLabel::NEditableLabel(const QString& text, QWidget* parent) : QStackedWidget(parent) {
    m_label = new QLabel(text);
    m_label->setTextFormat(Qt::PlainText);
    addWidget(m_label);
    m_lineEdit = new QLineEdit(text);
    addWidget(m_lineEdit);
    setStyleSheet(QStringLiteral("background-color: transparent"));
    m_lineEdit->setStyleSheet(QStringLiteral("border: none; color: black"));
    connect(m_lineEdit, &QLineEdit::editingFinished, this, &NEditableLabel::stopEdit);
}

void NEditableLabel::setText(const QString& text) {
    m_label->setText(text);
    m_lineEdit->setText(text);
}

QString NEditableLabel::getText() const {
    return m_lineEdit->text();
}

void NEditableLabel::setValidator(const QValidator* validator) {
    m_lineEdit->setValidator(validator);
}

void NEditableLabel::mouseDoubleClickEvent(QMouseEvent*) {
    if (m_editable) startEdit();
}

void NEditableLabel::startEdit() {
    m_lineEdit->setText(m_label->text());
    setCurrentIndex(1);
    m_lineEdit->selectAll();
    QTimer::singleShot(0, m_lineEdit, qOverload<>(&QWidget::setFocus));
}

void NEditableLabel::stopEdit() {
    m_label->setText(m_lineEdit->text());
    setCurrentIndex(0);
    emit editingFinished();
}
