#include "nsmallwidgets.h"

#include <QAction>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <cmath>

NCheckBox::NCheckBox(const QString& text, bool* value) : QCheckBox(text), m_value(value) {
    bind();
}

NCheckBox::NCheckBox(QWidget* parent, bool* value) : QCheckBox(parent), m_value(value) {
    bind();
}

void NCheckBox::bind() {
    m_initialValue = m_value && *m_value;
    setChecked(m_initialValue);
    connect(this, &QCheckBox::stateChanged, this, &NCheckBox::clicked);
}

NCheckBox::NCheckBox(QAction* action) : QCheckBox(action->text()) {
    setToolTip(action->toolTip());
    setIcon(action->icon());
    setChecked(action->isChecked());
    connect(this, &QAbstractButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::toggled, this, &QAbstractButton::setChecked);
}

void NCheckBox::clicked(int state) {
    if (m_updating || !m_value) return;
    *m_value = state == Qt::Checked;
    emit valueUpdated();
}

void NCheckBox::updateValue() {
    if (!m_value) return;
    m_updating = true;
    setChecked(*m_value);
    m_updating = false;
}

void NCheckBox::resetValue() {
    if (!m_value) return;
    *m_value = m_initialValue;
}

NAspectRatioLabel::NAspectRatioLabel() : QWidget(nullptr) {}

void NAspectRatioLabel::setThumbnail(const QPixmap& pixmap) {
    m_thumbnail = pixmap;
    m_scaled = QPixmap();
    setMaxHeight();
    updateGeometry();
    update();
}

void NAspectRatioLabel::setMaxHeight() {
    if (m_thumbnail.isNull()) return;
    setMaximumHeight(int((m_thumbnail.height() + 1) / devicePixelRatio()));
}

bool NAspectRatioLabel::event(QEvent* e) {
    if (e->type() == QEvent::ScreenChangeInternal) setMaxHeight();
    return QWidget::event(e);
}

QSize NAspectRatioLabel::sizeHint() const {
    if (m_thumbnail.isNull()) return QSize(10, 10);
    const qreal ratio = devicePixelRatio();
    return QSize(int(std::lround(m_thumbnail.width() / ratio)),
                 int(std::lround(m_thumbnail.height() / ratio)));
}

QSize NAspectRatioLabel::minimumSizeHint() const {
    return m_thumbnail.isNull() ? QSize(10, 10) : QSize(30, 30);
}

void NAspectRatioLabel::paintEvent(QPaintEvent* event) {
    if (m_thumbnail.isNull()) {
        QWidget::paintEvent(event);
        return;
    }
    const int k = int(std::lround(devicePixelRatio()));
    const QSize target = m_thumbnail.size().scaled(QSize(width() * k, height() * k), Qt::KeepAspectRatio);
    if (m_scaled.size() != target) {
        m_scaled = m_thumbnail.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_scaled.setDevicePixelRatio(devicePixelRatioF());
    }
    QPainter painter(this);
    painter.drawPixmap((width() - target.width() / k) / 2, (height() - target.height() / k) / 2, m_scaled);
}

NButtonAction::NButtonAction(const QPixmap& pixmap, const QString& text, const QString& objectName,
                             QWidget* parent)
    : QWidgetAction(parent), m_pixmap(pixmap), m_text(text), m_buttonObjectName(objectName) {}

QWidget* NButtonAction::createWidget(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(m_buttonObjectName);
    button->setText(m_text);
    button->setIcon(QIcon(m_pixmap));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    connect(button, &QToolButton::clicked, this, &NButtonAction::onClicked);
    return button;
}

void NButtonAction::onClicked() {
    emit triggered(false);
    auto* button = qobject_cast<QWidget*>(sender());
    if (auto* menu = button ? qobject_cast<QMenu*>(button->parentWidget()) : nullptr) menu->close();
}

NBorderDialog::NBorderDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Viewer"));
    m_shadow = new QGraphicsDropShadowEffect(this);
    setGraphicsEffect(m_shadow);
    m_shadow->setEnabled(false);
}

void NBorderDialog::enableDropShadow(bool on) {
    m_shadow->setEnabled(on);
}

bool NBorderDialog::isDropShadowEnabled() const {
    return m_shadow->isEnabled();
}

void NBorderDialog::setShadowColor(const QColor& colour) {
    m_shadow->setColor(colour);
}

QColor NBorderDialog::shadowColor() const {
    return m_shadow->color();
}

void NBorderDialog::setShadowOffsetX(double x) {
    m_shadow->setXOffset(x);
}

double NBorderDialog::shadowOffsetX() const {
    return m_shadow->xOffset();
}

void NBorderDialog::setShadowOffsetY(double y) {
    m_shadow->setYOffset(y);
}

double NBorderDialog::shadowOffsetY() const {
    return m_shadow->yOffset();
}

void NBorderDialog::setShadowBlurRadius(double radius) {
    m_shadow->setBlurRadius(radius);
}

double NBorderDialog::shadowBlurRadius() const {
    return m_shadow->blurRadius();
}

NClickableLineEdit::NClickableLineEdit(QWidget* parent) : QLineEdit(parent) {
    installEventFilter(this);
    setReadOnly(true);
    setStyleSheet(QStringLiteral("text-decoration: underline"));
}

NClickableLineEdit::~NClickableLineEdit() {
    popCursor();
}

void NClickableLineEdit::popCursor() {
    if (!m_cursorPushed) return;
    m_cursorPushed = false;
    QGuiApplication::restoreOverrideCursor();
}

bool NClickableLineEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this) {
        if (event->type() == QEvent::Enter) {
            if (!m_cursorPushed) {
                QGuiApplication::setOverrideCursor(QCursor(Qt::PointingHandCursor));
                m_cursorPushed = true;
            }
            return true;
        }
        if (event->type() == QEvent::Leave) {
            popCursor();
            return true;
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

void NClickableLineEdit::mouseReleaseEvent(QMouseEvent*) {
    emit clicked();
}

void NClickableLineEdit::hideEvent(QHideEvent* event) {
    popCursor();
    QLineEdit::hideEvent(event);
}
