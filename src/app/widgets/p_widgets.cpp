/*
 * Adapts stock Qt widgets to their surroundings through size policies and through size hints
 * measured from their text.
 */
#include "p_widgets.h"

#include <QScrollBar>

#include "nfontmetrics.h"

PHorizontalSpinBox::PHorizontalSpinBox(QWidget* parent) : QSpinBox(parent) {
    setObjectName(QStringLiteral("PHorizontalSpinBox"));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

QSize PHorizontalSpinBox::minimumSizeHint() const {
    const NFontMetrics metrics(this);
    // Measured with the maximum value rather than the current one, so the hint does not change
    // while the user steps. The 50 pixels are added to the text width.
    return QSize(metrics.boundingRect(QString::number(maximum()) + suffix()).width() + 50, 20);
}

PListWidget::PListWidget(QWidget* parent) : QListWidget(parent) {}

QSize PListWidget::viewportSizeHint() const {
    QSize hint = QListWidget::viewportSizeHint();
    const int scroll_bar = verticalScrollBar()->sizeHint().width();
    // Room for the scroll bar is added whether or not it is visible.
    hint.setWidth(hint.width() + scroll_bar + 1);

    const NFontMetrics metrics(this);
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.boundingRect(item(i)->text()).width());
    // The larger width wins: with a base hint of 80, a widest entry of 120 and a bar of 16, it is
    // max(97, 137) = 137.
    hint.setWidth(std::max(hint.width(), widest + scroll_bar + 1));
    return hint;
}

PSlider::PSlider(QWidget* parent) : QSlider(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

PSlider::PSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}
