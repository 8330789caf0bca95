#include "nswitchcontrol.h"

#include <QDebug>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QSvgRenderer>
#include <QWheelEvent>

#include "nstyleicon.h"

// ---------------------------------------------------------------------------------------------
// NSwitchControl

struct NSwitchControl::Private {
    QIcon checked;
    QIcon unchecked;
    float scale = 1.0f;
};

NSwitchControl::NSwitchControl(SwithButtonMode mode, QWidget* parent)
    : NToolButton(NToolButton::Flat, parent), d(std::make_unique<Private>()) {
    setCheckable(true);
    setImageSquared(false);
    connect(this, &QAbstractButton::toggled, this, &NSwitchControl::onCheckStateUpdated);
    if (mode == Numbered) {
        d->checked = NStyleIcon(QStringLiteral(":ui/widgetIcons/switch_1.nsvg"));
        d->unchecked = NStyleIcon(QStringLiteral(":ui/widgetIcons/switch_2.nsvg"));
    } else if (mode == OnOff) {
        d->checked = NStyleIcon(QStringLiteral(":ui/widgetIcons/switch_on.nsvg"));
        d->unchecked = NStyleIcon(QStringLiteral(":ui/widgetIcons/switch_off.nsvg"));
    }
    onCheckStateUpdated();
    setIconOnlyMode(true);
    setExpandIfIconOnly(true);
}

NSwitchControl::~NSwitchControl() = default;

void NSwitchControl::onCheckStateUpdated() {
    setIcon(isChecked() ? d->checked : d->unchecked);
}

void NSwitchControl::setChecked(bool checked, bool silent) {
    if (!silent) {
        QAbstractButton::setChecked(checked);
        return;
    }
    blockSignals(true);
    QAbstractButton::setChecked(checked);
    blockSignals(false);
    onCheckStateUpdated();
}

void NSwitchControl::setCustomButtons(const QIcon& checkedIcon, const QIcon& uncheckedIcon) {
    d->checked = checkedIcon;
    d->unchecked = uncheckedIcon;
    onCheckStateUpdated();
}

void NSwitchControl::setScale(float scale) {
    d->scale = scale;
}

QSize NSwitchControl::sizeHint() const {
    QSize s = NToolButton::sizeHint();
    if (d->checked.availableSizes(QIcon::Normal, QIcon::Off).isEmpty()) {
        const QSize a = d->checked.actualSize(QSize(1000, 1000), QIcon::Normal, QIcon::Off);
        if (a.height() > 0) s.setWidth(s.width() * a.width() / a.height());
    }
    return s * d->scale;
}

// ---------------------------------------------------------------------------------------------
// NSvgIcon

namespace {

// Paints SVG text; every mode and state looks the same.
class SVGIconEngine : public QIconEngine {
public:
    explicit SVGIconEngine(const QByteArray& svg) : m_svg(svg) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        QSvgRenderer renderer(m_svg);
        renderer.render(painter, QRectF(rect));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(0);
        QPixmap pixmap = QPixmap::fromImage(image, Qt::NoFormatConversion);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new SVGIconEngine(m_svg); }

private:
    QByteArray m_svg;
};

bool isLowerHex(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

}  // namespace

NSvgIcon::NSvgIcon(const QString& svgText) : QIcon(new SVGIconEngine(svgText.toUtf8())), m_svgText(svgText) {}

NSvgIcon::NSvgIcon(const NSvgIcon& other) = default;
NSvgIcon::NSvgIcon(NSvgIcon&& other) noexcept = default;
NSvgIcon& NSvgIcon::operator=(const NSvgIcon& other) = default;
NSvgIcon& NSvgIcon::operator=(NSvgIcon&& other) noexcept = default;
NSvgIcon::~NSvgIcon() = default;

NSvgIcon NSvgIcon::fromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Svg file not found: " + path;
        return NSvgIcon(QString());
    }
    return NSvgIcon(QString::fromUtf8(file.readAll()));
}

void NSvgIcon::overrideColor(const QString& color) {
    static const QRegularExpression form(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!form.match(color).hasMatch()) {
        qWarning().noquote() << "NSvgIcon: refusing colour" << color
                             << "(expected # and six hexadecimal digits)";
        return;
    }
    QString text = m_svgText;
    for (qsizetype i = 0; i < text.size() - 6; ++i) {
        if (text[i] != QLatin1Char('#')) continue;
        bool hex = true;
        for (int k = 1; k <= 6 && hex; ++k) hex = isLowerHex(text[i + k]);
        if (!hex) continue;
        qDebug().noquote() << "NSvgIcon: Replacing color " + text.mid(i + 1, 6) + " with " + color;
        text.replace(i + 1, 6, color.mid(1, 6));
    }
    setNewText(text);
}

void NSvgIcon::setNewText(const QString& svgText) {
    *this = NSvgIcon(svgText);
}

// ---------------------------------------------------------------------------------------------
// NSvgLabel

NSvgLabel::NSvgLabel(const QIcon& icon, const QSize& size, QWidget* parent)
    : NIconWidget(icon, QIcon::Normal, QIcon::Off) {
    setParent(parent);
    setFixedSize(size);
}

// ---------------------------------------------------------------------------------------------
// NSpinBox and NSlider

NSpinBox::NSpinBox(QWidget* parent) : QSpinBox(parent) {
    setAlignment(Qt::AlignLeft);
    setKeyboardTracking(false);
    setMinimumWidth(50);
}

void NSpinBox::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() != Qt::ControlModifier) {
        event->ignore();
        return;
    }
    // Ctrl only unlocks the wheel: the base class would take it for ten steps a notch.
    QWheelEvent plain(event->position(), event->globalPosition(), event->pixelDelta(), event->angleDelta(),
                      event->buttons(), Qt::NoModifier, event->phase(), event->inverted(), event->source(),
                      event->pointingDevice());
    QAbstractSpinBox::wheelEvent(&plain);
    event->setAccepted(plain.isAccepted());
}

NSlider::NSlider(QWidget* parent) : QSlider(parent) {}

NSlider::NSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {}

void NSlider::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) return;
    // Without Ctrl the base class moves by single steps rather than by the page step.
    QWheelEvent plain(event->position(), event->globalPosition(), event->pixelDelta(), event->angleDelta(),
                      event->buttons(), Qt::NoModifier, event->phase(), event->inverted(),
                      Qt::MouseEventNotSynthesized, QPointingDevice::primaryPointingDevice());
    plain.setAccepted(false);
    QAbstractSlider::wheelEvent(&plain);
    if (plain.isAccepted()) event->accept();
}

// ---------------------------------------------------------------------------------------------
// Small buttons

NTinyIconButton::NTinyIconButton(const QIcon& icon, const QSize& iconSize, const QString& toolTip,
                                 QWidget* parent)
    : QToolButton(parent) {
    setIcon(icon);
    setIconSize(iconSize);
    setToolTip(toolTip);
    setAutoRaise(true);
    setStyleSheet(QStringLiteral("QToolButton { background-color: transparent; border: none; }"));
}

NTextlessCheckBox::NTextlessCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

NTextlessCheckBox::NTextlessCheckBox(QWidget* parent) : QCheckBox(parent) {}

QSize NTextlessCheckBox::sizeHint() const {
    if (!text().isEmpty()) return QCheckBox::sizeHint();
    QStyleOptionButton option;
    initStyleOption(&option);
    const int w = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) +
                  style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    return QSize(w, QCheckBox::sizeHint().height());
}

NTextlessRadioButton::NTextlessRadioButton(const QString& text, QWidget* parent)
    : QRadioButton(text, parent) {}

NTextlessRadioButton::NTextlessRadioButton(QWidget* parent) : QRadioButton(parent) {}

QSize NTextlessRadioButton::sizeHint() const {
    if (!text().isEmpty()) return QRadioButton::sizeHint();
    QStyleOptionButton option;
    initStyleOption(&option);
    const int w = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, this) +
                  style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, this);
    return QSize(w, QRadioButton::sizeHint().height());
}
