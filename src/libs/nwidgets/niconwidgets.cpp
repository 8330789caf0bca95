#include "niconwidgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSpacerItem>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

NIconButton::NIconButton() : NToolButton(NToolButton::Flat) {
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(true);
}

NIconCheckBox::NIconCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}
NIconCheckBox::NIconCheckBox(QWidget* parent) : QCheckBox(parent) {}
NIconCheckBox::NIconCheckBox() : QCheckBox() {}

void NIconCheckBox::setSvgButtonIcon(const QString& path) {
    if (path.isEmpty() && !m_svgButtonIconPath.isEmpty()) {
        m_svgButtonIconPath.clear();
        setStyleSheet(QString());
        return;
    }
    m_svgButtonIconPath = path;
    QString sheet;
    if (!m_indicatorSized) {
        m_indicatorSized = true;
        ensurePolished();
        QStyleOptionButton option;
        initStyleOption(&option);
        const int w = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
        const int h = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
        sheet = QStringLiteral("QCheckBox::indicator { width: %1px; height : %2px }").arg(w).arg(h);
    }
    sheet += QStringLiteral(" QCheckBox::indicator:checked { image: url(%1_active.svg); }").arg(path);
    sheet += QStringLiteral(" QCheckBox::indicator:unchecked { image: url(%1_inactive.svg); } ").arg(path);
    sheet += QStringLiteral(" QCheckBox::indicator:checked:hover { image: url(%1_hover.svg); }").arg(path);
    sheet += QStringLiteral(" QCheckBox::indicator:unchecked:hover { image: url(%1_hover.svg); }").arg(path);
    sheet +=
        QStringLiteral(" QCheckBox::indicator:checked:disabled { image: url(%1_disabled.svg); }").arg(path);
    setStyleSheet(sheet);
}

PrivateIconLabel::PrivateIconLabel() : NLabel(QString()), m_label(new QLabel) {
    setTextInteractionFlags(Qt::NoTextInteraction);
}

PrivateIconLabel::~PrivateIconLabel() {
    delete m_label;
}

void PrivateIconLabel::setIcon(const QIcon& icon) {
    m_icon = icon;
    update();
}

QSize PrivateIconLabel::sizeHint() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, &option, this);
    return {side, side};
}

void PrivateIconLabel::paintEvent(QPaintEvent*) {
    if (m_icon.isNull()) return;
    QPainter painter(this);
    m_icon.paint(&painter, QRect(0, 0, width(), height()), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

NIconLabel::NIconLabel(const QIcon& icon, QString text) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 0, 0);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);

    m_iconLabel = new PrivateIconLabel;
    if (!icon.isNull()) m_iconLabel->setIcon(icon);
    m_iconLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_iconLabel, &NLabel::click, this, &NIconLabel::labelClicked);
    m_iconSpacer = new QSpacerItem(1, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    column->addWidget(m_iconLabel, 0, Qt::AlignTop);
    column->addItem(m_iconSpacer);
    row->addLayout(column);

    m_textLabel = new NWordWrapLabel(text);
    connect(m_textLabel, &NLabel::click, this, &NIconLabel::labelClicked);
    setWordWrap(false);
    row->addWidget(m_textLabel);
}

void NIconLabel::setIcon(const QIcon& icon) {
    m_iconLabel->setIcon(icon);
}

void NIconLabel::setText(const QString& text) {
    m_textLabel->setText(text);
}

void NIconLabel::setWordWrap(bool on) {
    m_textLabel->setWordWrap(on);
    m_iconSpacer->changeSize(1, 0, QSizePolicy::Fixed, on ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    m_textLabel->enableCustomWordWrap(on);
    if (layout()) layout()->invalidate();
    updateGeometry();
}

void NIconLabel::setLinkLabel() {
    m_textLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_textLabel->setOpenExternalLinks(true);
}

void NIconLabel::debug() {
    if (isHidden()) return;
    const QString text = m_textLabel->text();
    m_textLabel->setText(QString());
    m_textLabel->setText(text);
}
