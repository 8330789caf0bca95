/*
 * Sizes and paints a tool button whose icon can be scaled by a percentage, fill the button alone
 * or keep its text at the bottom. sizeHint and paintEvent both start from initStyleOptionInternal,
 * which puts the scaled icon size into the style option and returns the unscaled one. Painting
 * then either draws the icon alone, lets the style scale it, or prepares a pixmap in device pixels
 * and gives that to the style. Changes of the action given at construction arrive in
 * slotActionChanged.
 */
#include "ntoolbutton.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolBar>
#include <QWidgetAction>
#include <cmath>
#include <limits>

#include "nfontmetrics.h"

// Settings behind the setters. iconOnly drops frame and text altogether and is separate from Qt's
// ToolButtonIconOnly style; savedCursor is the cursor to return to after the hand cursor.
struct NToolButton::Private {
    QVariant userData;
    bool iconOnly = false;
    bool imageSquared = true;
    bool textWidthIgnore = false;
    bool expandIfIconOnly = false;
    bool iconCanScale = false;
    int scalePercentage = 100;
    bool paintMenuArrow = true;
    bool forceTextAtBottom = false;
    bool handCursor = false;
    QCursor savedCursor;
};

namespace {

// Rounds to the nearest pixel, halves upwards: 24 at 150% is 36, and 15 at 50% is 7.5 and becomes
// 8.
int scaled(int side, int percentage) {
    return int(std::lround(std::lround(double(side) * percentage) / 100.0));
}

// Turns a logical size into device pixels: 17 x 17 at a ratio of 1.5 is 25.5 and becomes 26 x 26.
QSize roundedTimes(const QSize& size, qreal ratio) {
    return QSize(int(std::lround(size.width() * ratio)), int(std::lround(size.height() * ratio)));
}

}  // namespace

NToolButton::NToolButton(BorderStyle style, QWidget* parent) : QToolButton(parent), d(new Private) {
    d->savedCursor = cursor();
    setObjectName(style == Bordered ? QStringLiteral("BorderButton") : QStringLiteral("FlatButton"));
    // iconMode shows the hover icon only on auto-raise buttons.
    setAutoRaise(true);
}

NToolButton::NToolButton(QAction* action, QWidget* parent) : NToolButton(Flat, parent) {
    if (action) {
        // A null action leaves a plain flat button. This is the only place that connects
        // slotActionChanged, so an action set later through setDefaultAction doesn't pass its
        // visibility on to the button.
        connect(action, &QAction::changed, this, &NToolButton::slotActionChanged);
        QToolButton::setDefaultAction(action);
        setIcon(action->icon());
    }
}

NToolButton::~NToolButton() = default;

// The parent owns the new button; without a parent that falls to the caller.
NToolButton* NToolButton::createNextToolButton(QAction* action, QWidget* parent) {
    auto* button = new NToolButton(action, parent);
    button->setProperty("rank", QStringLiteral("Secondary"));
    button->setProperty("dimension", QStringLiteral("Medium"));
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

NToolButton* NToolButton::createNextToolButton(BorderStyle style, QWidget* parent) {
    auto* button = new NToolButton(style, parent);
    button->setProperty("rank", QStringLiteral("Secondary"));
    button->setProperty("dimension", QStringLiteral("Medium"));
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

void NToolButton::setDefaultAction(QAction* action) {
    QToolButton::setDefaultAction(action);
    if (action) setIcon(action->icon());
}

void NToolButton::setIconOnlyMode(bool on) {
    d->iconOnly = on;
    // Lets the button and its subclasses lay themselves out again.
    QResizeEvent event(size(), size());
    // Called directly, so the new layout is done before this method returns, even though the size
    // is unchanged.
    resizeEvent(&event);
}

bool NToolButton::iconOnlyMode() const {
    return d->iconOnly;
}

void NToolButton::setIconScalePercentage(int percentage) {
    // An unchanged percentage doesn't trigger a new layout of the parent.
    if (percentage == d->scalePercentage) return;
    d->scalePercentage = percentage;
    updateGeometry();
}

int NToolButton::iconScalePercentage() const {
    return d->scalePercentage;
}

void NToolButton::setTextWidthIgnore(bool on) {
    d->textWidthIgnore = on;
    updateGeometry();
}

void NToolButton::setImageSquared(bool on) {
    d->imageSquared = on;
}

bool NToolButton::imageSquared() const {
    return d->imageSquared;
}

void NToolButton::setExpandIfIconOnly(bool on) {
    d->expandIfIconOnly = on;
}

void NToolButton::setIconCanScale(bool on) {
    d->iconCanScale = on;
}

bool NToolButton::iconCanScale() const {
    return d->iconCanScale;
}

void NToolButton::setForceTextAtBottom(bool on) {
    d->forceTextAtBottom = on;
}

void NToolButton::setUseHandCursorOnMouseOver(bool on) {
    d->handCursor = on;
}

void NToolButton::setPaintMenuArrow(bool on) {
    d->paintMenuArrow = on;
    setProperty("hasMenuArrow", on);
}

void NToolButton::setUserData(const QVariant& data) {
    d->userData = data;
}

QVariant NToolButton::userData() const {
    return d->userData;
}

void NToolButton::addToObjectName(const QString& text) {
    setObjectName(objectName() + text);
}

void NToolButton::setObjectName(const QString& name) {
    QToolButton::setObjectName(name);
}

void NToolButton::setVisible(bool visible) {
    // The arrow is on by default without the property having been set, and a menu may be attached
    // later, so the property is brought up to date when the button is shown.
    if (d->paintMenuArrow && menu() && visible) setProperty("hasMenuArrow", true);
    QWidget::setVisible(visible);
}

bool NToolButton::event(QEvent* e) {
    if (d->handCursor) {
        if (e->type() == QEvent::Enter)
            setCursor(Qt::PointingHandCursor);
        else if (e->type() == QEvent::Leave)
            setCursor(d->savedCursor);
    }
    return QToolButton::event(e);
}

// An icon that lists no fixed sizes is taken to be a vector icon, which can be rendered sharply at
// any size.
bool NToolButton::hasSvgIcon() const {
    const QIcon ic = icon();
    return !ic.isNull() && ic.availableSizes(QIcon::Normal, QIcon::Off).isEmpty();
}

// Returns the unscaled icon size because callers need both: 32 at 75% leaves 24 in the option and
// returns 32. Without the menu arrow all feature flags are cleared, as the style draws the arrow
// from them.
QSize NToolButton::initStyleOptionInternal(QStyleOptionToolButton* option) const {
    initStyleOption(option);
    const QSize unscaled = option->iconSize;
    option->iconSize =
        QSize(scaled(unscaled.width(), d->scalePercentage), scaled(unscaled.height(), d->scalePercentage));
    if (!d->paintMenuArrow) option->features = QStyleOptionToolButton::None;
    return unscaled;
}

QSize NToolButton::sizeHint() const {
    QStyleOptionToolButton option;
    const QSize unscaled = initStyleOptionInternal(&option);
    // True for Qt's icon-only style or an empty text, unlike d->iconOnly, which is this class's
    // own mode and leaves the hint without any frame or margin.
    const bool iconOnly = option.toolButtonStyle == Qt::ToolButtonIconOnly || option.text.isEmpty();

    if (d->iconOnly && !d->textWidthIgnore) return option.iconSize;

    const QSize base = QToolButton::sizeHint();
    if (d->textWidthIgnore) {
        QSize contents = base;
        // The width comes from the icon alone, so a long text can't widen the button; paintEvent
        // shortens the text to match. The height still includes the text.
        contents.setWidth(option.iconSize.width());
        const QSize styled = style()->sizeFromContents(QStyle::CT_ToolButton, &option, contents, this);
        return QSize(styled.width(), base.height());
    }

    QSize hint = base;
    // The base hint was made with the unscaled icon, so the difference is taken off again. At 75%
    // a 32-pixel icon gives 8 and a base height of 50 becomes 42; above 100% the difference is
    // negative and the hint grows.
    const QSize diff = unscaled - option.iconSize;
    if (option.toolButtonStyle == Qt::ToolButtonTextUnderIcon || iconOnly) hint.rheight() -= diff.height();
    if (option.toolButtonStyle == Qt::ToolButtonTextBesideIcon || iconOnly) hint.rwidth() -= diff.width();
    if (option.toolButtonStyle == Qt::ToolButtonTextBesideIcon && !iconOnly) {
        const QFontMetrics metrics(font());
        const int textHeight = metrics.size(Qt::TextShowMnemonic, option.text).height() + 2;
        // Beside the icon the text may be the taller part, so a small icon must not cut it off.
        hint.setHeight(std::max(textHeight, base.height() - diff.height()));
    }
    if (toolButtonStyle() == Qt::ToolButtonIconOnly && qobject_cast<QToolBar*>(parentWidget()))
        hint += QSize(2, 2);
    // The width of two letters leaves room for the menu arrow.
    if (menu() && !iconOnly) hint.rwidth() += QFontMetrics(font()).horizontalAdvance(QStringLiteral("Wx"));
    return hint;
}

QSize NToolButton::minimumSizeHint() const {
    return sizeHint();
}

QIcon::Mode NToolButton::iconMode(const QStyleOptionToolButton& option) const {
    if (!(option.state & QStyle::State_Enabled)) return QIcon::Disabled;
    if ((option.state & QStyle::State_MouseOver) && (option.state & QStyle::State_AutoRaise))
        return QIcon::Active;
    return QIcon::Normal;
}

// Picks the largest listed size that fits the target, measured by the missing width plus height.
// For a 32 x 32 target and sizes 16, 24 and 48, the 48 is skipped, 16 lacks 32 and 24 lacks 16, so
// 24 wins. If nothing fits, the target itself is returned.
QSize NToolButton::findBestIconMatchSize(const QIcon& icon, const QSize& target) const {
    QSize best = target;
    int shortfall = 10000;
    for (const QSize& size : icon.availableSizes(QIcon::Normal, QIcon::Off)) {
        if (size.width() > target.width() || size.height() > target.height()) continue;
        const int s = (target.width() - size.width()) + (target.height() - size.height());
        if (s < shortfall) {
            shortfall = s;
            best = size;
        }
    }
    return best;
}

QPixmap NToolButton::lookupPixmap(const QStyleOptionToolButton& option, const QSize& size) const {
    const QSize target = roundedTimes(size, devicePixelRatioF());
    const QSize found = findBestIconMatchSize(option.icon, target);
    const QIcon::State state = (option.state & QStyle::State_On) ? QIcon::On : QIcon::Off;
    // The size is already in device pixels, hence the ratio of 1.0; the real ratio is set
    // afterwards so that the pixmap is drawn at its logical size.
    QPixmap pixmap = option.icon.pixmap(found, 1.0, iconMode(option), state);
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    return pixmap;
}

// Draws the icon centred, without the style's frame or text. A squared image uses the shorter
// side, so an area of 40 x 24 gives 24 x 24, and the pixmap is stretched to that rectangle.
void NToolButton::paintIconOnly(const QStyleOptionToolButton& option) {
    QSize size = d->expandIfIconOnly ? this->size() : option.iconSize;
    if (d->imageSquared) {
        const int side = std::min(size.width(), size.height());
        size = QSize(side, side);
    }
    const QPixmap pixmap = lookupPixmap(option, size);
    QRect target(QPoint(0, 0), size);
    target.moveCenter(rect().center());
    QPainter painter(this);
    painter.drawPixmap(target, pixmap);
}

void NToolButton::paintEvent(QPaintEvent*) {
    QStyleOptionToolButton option;
    QSize unscaled = initStyleOptionInternal(&option);
    const qreal ratio = devicePixelRatioF();

    if (d->textWidthIgnore)
        option.text = NFontMetrics(this).elidedText(option.text, Qt::ElideRight, option.iconSize.width());
    if (d->iconOnly) {
        paintIconOnly(option);
        return;
    }

    QStylePainter painter(this);
    const bool svg = hasSvgIcon();
    const bool scalable = d->iconCanScale || svg;
    const bool textUnder = option.toolButtonStyle == Qt::ToolButtonTextUnderIcon;
    // A full frame keeps the space of the unscaled icon around the scaled one, so the text below
    // doesn't move with the scale.
    const bool fullFrame = (textUnder && d->scalePercentage != 100) || d->forceTextAtBottom;
    // Scalable icons that need no frame skip this block, and the style renders them at the scaled
    // size already in the option.
    if (!(scalable && !fullFrame)) {
        if (d->forceTextAtBottom && textUnder)
            unscaled.setHeight(height() - NFontMetrics(this).height() - 10);
        const QIcon::Mode mode = iconMode(option);
        const QIcon::State state = (option.state & QStyle::State_On) ? QIcon::On : QIcon::Off;
        QPixmap pixmap;
        if (svg) {
            pixmap = option.icon.pixmap(roundedTimes(option.iconSize, ratio), 1.0, mode, state);
            // A ratio of 1 keeps the frame painting below in plain device pixels.
            pixmap.setDevicePixelRatio(1.0);
        } else {
            pixmap = lookupPixmap(option, option.iconSize);
            pixmap.setDevicePixelRatio(1.0);
        }
        if (fullFrame) {
            QPixmap frame(roundedTimes(unscaled, ratio));
            frame.fill(Qt::transparent);
            QPainter framePainter(&frame);
            // Centres the icon: 24 pixels in a frame of 32 start at 4. A larger icon gets a
            // negative offset and is cropped evenly.
            framePainter.drawPixmap((frame.width() - pixmap.width()) / 2,
                                    (frame.height() - pixmap.height()) / 2, pixmap);
            framePainter.end();
            pixmap = frame;
        }
        pixmap.setDevicePixelRatio(ratio);
        QIcon icon;
        // Stored under the mode and state used for rendering, so the style finds exactly this
        // pixmap and doesn't derive another.
        icon.addPixmap(pixmap, mode, state);
        option.icon = icon;
        // Back to logical pixels, so the style reserves just the pixmap's size: 48 device pixels
        // at a ratio of 1.5 are 32.
        option.iconSize =
            QSize(int(std::lround(pixmap.width() / ratio)), int(std::lround(pixmap.height() / ratio)));
    }
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

void NToolButton::slotActionChanged() {
    // The action is known only through sender(), so a direct call normally does nothing.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action) return;
    setIcon(action->icon());
    if (auto* bar = qobject_cast<QToolBar*>(parentWidget())) {
        // A toolbar controls its widgets' visibility through their QWidgetAction, so that action
        // is switched instead of the button.
        for (QWidgetAction* widgetAction : bar->findChildren<QWidgetAction*>())
            if (widgetAction->defaultWidget() == this) widgetAction->setVisible(action->isVisible());
    } else {
        setVisible(action->isVisible());
    }
}
