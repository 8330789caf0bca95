#include "naccordion.h"

#include <NSettings.h>

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionButton>

NAccordionButton::NAccordionButton(const QString& title, const QString& settingsKey, bool open)
    : QPushButton(title), settingsKey_(settingsKey) {
    setObjectName(QStringLiteral("NAccordionButton"));
    setCheckable(true);
    if (!settingsKey_.isEmpty()) open = NSettings(QString()).value(settingsKey_, open).toBool();
    setChecked(open);
    initIcon();
    connect(this, &QPushButton::clicked, this, &NAccordionButton::setOpen);
    setAutoDefault(false);
    setDefault(false);
}

NAccordionButton::~NAccordionButton() = default;

void NAccordionButton::initIcon() {
    const NStyleIcon closed(QStringLiteral(":ui/widgetIcons/arrow_right.nsvg"));
    const NStyleIcon opened(QStringLiteral(":ui/widgetIcons/arrow_down.nsvg"));
    icon_ = NCombinedIcon();
    icon_.addIconForMode(closed.hover(), QIcon::Active, QIcon::Off);
    icon_.addIconForMode(closed.inactive(), QIcon::Normal, QIcon::Off);
    icon_.addIconForMode(closed.disabled(), QIcon::Disabled, QIcon::Off);
    icon_.addIconForMode(opened.hover(), QIcon::Active, QIcon::On);
    icon_.addIconForMode(opened.inactive(), QIcon::Normal, QIcon::On);
    icon_.addIconForMode(opened.disabled(), QIcon::Disabled, QIcon::On);
}

void NAccordionButton::setOpen(bool open) {
    emit widgetVisible(open);
    if (!settingsKey_.isEmpty()) NSettings(QString()).setValue(settingsKey_, open, QString());
}

void NAccordionButton::addCustomCheckBox() {
    if (checkBox_) return;
    checkBox_ = new QCheckBox(text(), this);
    setText(QString());
    checkBox_->setObjectName(objectName());
    connect(checkBox_, &QCheckBox::clicked, this, &NAccordionButton::customChecked);
    connect(checkBox_, &QCheckBox::clicked, this, [this](bool checked) {
        if (checked && !isChecked()) {
            setChecked(true);
            setOpen(true);
        }
    });
}

void NAccordionButton::setCustomChecked(bool checked) {
    if (checkBox_) checkBox_->setChecked(checked);
}

void NAccordionButton::setEnableCustomCheckBox(bool enabled) {
    if (checkBox_) checkBox_->setEnabled(enabled);
}

bool NAccordionButton::event(QEvent* event) {
    if (checkBox_) {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
            QApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
        } else if (event->type() == QEvent::LayoutRequest) {
            checkBox_->resize(checkBox_->sizeHint());
            checkBox_->move(0, (height() - checkBox_->height()) / 2);
        }
    }
    // Once before the first show: the content follows the restored state.
    if (event->type() == QEvent::Polish && !isVisible() && firstPolish_) {
        emit widgetVisible(isChecked());
        firstPolish_ = false;
    }
    return QPushButton::event(event);
}

void NAccordionButton::setVisible(bool visible) {
    QWidget::setVisible(visible);
    if (visible && checkBox_) {
        const int y = (height() - checkBox_->height()) / 2;
        if (checkBox_->y() != y) checkBox_->move(checkBox_->x(), y + 1);
    }
}

QSize NAccordionButton::sizeHint() const {
    QString label = text();
    if (label.isEmpty() && checkBox_) label = checkBox_->text();
    return QSize(-1, fontMetrics().boundingRect(label).height() + 6);
}

void NAccordionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.save();
    QStyleOptionButton option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    const QIcon::Mode mode = underMouse() ? QIcon::Active : QIcon::Normal;
    const QIcon::State state = (option.state & QStyle::State_On) ? QIcon::On : QIcon::Off;
    const QPixmap arrow = icon_.pixmap(QSize(8, 8), devicePixelRatioF(), mode, state);
    const QRect arrowRect = option.rect.adjusted(0, 0, state == QIcon::On ? -11 : -12, 0);
    style()->drawItemPixmap(&painter, arrowRect, Qt::AlignRight | Qt::AlignVCenter, arrow);
    style()->drawItemText(&painter, option.rect.adjusted(10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          option.palette, true, text(), QPalette::NoRole);
    painter.restore();
}

void NAccordionButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
}

NAccordionContentContainer::NAccordionContentContainer(QWidget*) : QWidget(nullptr) {
    setObjectName(QStringLiteral("NAccordionContentContainer"));
}

NAccordionContentContainer::~NAccordionContentContainer() = default;

void NAccordionContentContainer::setVisible(bool visible) {
    QWidget::setVisible(visible);
    updateGeometry();
    emit visibilityChanged(visible);
}

NContentWidget::NContentWidget(QWidget* parent) : QWidget(parent) {}

NContentWidget::~NContentWidget() = default;

void NContentWidget::setVisible(bool visible) {
    QWidget::setVisible(visible);
    updateGeometry();
    emit visibilityChanged(visible);
}

NAccordionWidget::NAccordionWidget(const QString& title, const QString& settingsKey, Accordion::State state)
    : button_(new NAccordionButton(title, settingsKey, state == Accordion::Open)),
      content_(new NAccordionContentContainer(nullptr)),
      layout_(new QVBoxLayout(content_)) {
    setObjectName(QStringLiteral("NAccordionWidget"));
    setContentsMargins(0, 0, 0, 0);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->hide();
    layout_->setContentsMargins(16, 5, 10, 5);
    auto* own = new QVBoxLayout(this);
    own->setContentsMargins(0, 0, 0, 0);
    own->setSpacing(0);
    own->addWidget(button_);
    own->addWidget(content_);
    connect(button_, &NAccordionButton::widgetVisible, content_, &QWidget::setVisible);
    connect(button_, &NAccordionButton::widgetVisible, this, &NAccordionWidget::widgetVisible);
    connect(content_, &NAccordionContentContainer::visibilityChanged, this, [this](bool b) {
        updateGeometry();
        emit visibilityChanged(b);
    });
}

NAccordionWidget::~NAccordionWidget() = default;

void NAccordionWidget::addWidget(QWidget* widget, int stretch, Qt::Alignment alignment) {
    layout_->addWidget(widget, stretch, alignment);
    updateGeometry();
}

void NAccordionWidget::addLayout(QLayout* layout) {
    layout_->addLayout(layout, 0);
}

void NAccordionWidget::addSpacing(int size) {
    layout_->addSpacing(size);
}

void NAccordionWidget::setSpacing(int spacing) {
    layout_->setSpacing(spacing);
}

void NAccordionWidget::setTitle(const QString& title) {
    button_->setText(title);
}

void NAccordionWidget::setEnableWidget(bool enabled) {
    content_->setEnabled(enabled);
}

void NAccordionWidget::open() {
    button_->setOpen(true);
}

void NAccordionWidget::close() {
    button_->setOpen(false);
}

QSize NAccordionWidget::minimumSizeHint() const {
    QSize hint = QWidget::minimumSizeHint();
    hint.setWidth(std::max(hint.width(), layout_->totalMinimumSize().width()));
    return hint;
}

NAccordionSeparator::NAccordionSeparator() : NAccordionSeparator(nullptr, Qt::Horizontal) {}

NAccordionSeparator::NAccordionSeparator(QWidget* parent, Qt::Orientation orientation) : QFrame(parent) {
    setObjectName(QStringLiteral("NAccordionSeparator"));
    const bool horizontal = orientation == Qt::Horizontal;
    setFrameShape(horizontal ? QFrame::HLine : QFrame::VLine);
    setProperty("Orientation", horizontal ? QStringLiteral("Horizontal") : QStringLiteral("Vertical"));
}

NAnimationAccordionWidget::NAnimationAccordionWidget(const QString& title, const QString& settingsKey, bool,
                                                     bool open)
    : NAccordionWidget(title, settingsKey, open ? Accordion::Open : Accordion::Closed) {}

void NAnimationAccordionWidget::animationUpdated() {}
