#include "nlabel.h"

#include <QHelpEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>
#include <QToolTip>

#include "nfontmetrics.h"

NLabel::NLabel(QWidget* parent) : QLabel(parent) {
    setTextInteractionFlags(Qt::NoTextInteraction);
}

NLabel::NLabel(QString text) : QLabel(text) {
    setTextInteractionFlags(Qt::NoTextInteraction);
}

NLabel::~NLabel() = default;

NLabel* NLabel::makeBold(const QString& text) {
    auto* label = new NLabel(text);
    QFont f = label->font();
    f.setWeight(QFont::Bold);
    label->setFont(f);
    return label;
}

void NLabel::setBold(bool on) {
    QFont f = font();
    f.setWeight(on ? QFont::Bold : QFont::Normal);
    setFont(f);
}

void NLabel::setItalic(bool on) {
    QFont f = font();
    f.setStyle(on ? QFont::StyleItalic : QFont::StyleNormal);
    setFont(f);
}

void NLabel::setElideMode(bool on) {
    if (m_elideMode == on) return;
    m_elideMode = on;
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(on ? QSizePolicy::Ignored : QSizePolicy::Preferred);
    setSizePolicy(policy);
    if (wordWrap()) enableCustomWordWrap(true);
    update();
}

void NLabel::enableCustomWordWrap(bool on) {
    setWordWrap(on);
    m_customWordWrap = on;
    if (on)
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    else
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

bool NLabel::wrapping() const {
    return m_customWordWrap && wordWrap();
}

bool NLabel::holdsTextDocument() const {
    return findChild<QTextDocument*>() != nullptr;
}

QString NLabel::elidedText() const {
    return NFontMetrics(this).elidedText(text(), Qt::ElideRight, width(), 0);
}

QSize NLabel::sizeHint() const {
    if (!wrapping()) return QLabel::sizeHint();

    const QString t = text();
    int w = 25;
    if (t.size() < 10) w = std::min(25, QFontMetrics(font()).horizontalAdvance(t));

    int h = 0;
    if (holdsTextDocument()) {
        h = QLabel::heightForWidth(width());
    } else {
        const QMargins m = contentsMargins();
        const int flags = (int(alignment()) & ~(Qt::AlignHCenter | Qt::AlignVCenter)) | Qt::TextWordWrap;
        const QRect bounds =
            QFontMetrics(font()).boundingRect(QRect(0, 0, std::max(width(), w), 1000), flags, t);
        h = std::min(1000, m.top() + m.bottom() + 2 * margin() + bounds.height());
    }
    return QSize(w, h);
}

QSize NLabel::minimumSizeHint() const {
    return m_customWordWrap ? sizeHint() : QLabel::minimumSizeHint();
}

int NLabel::heightForWidth(int width) const {
    // A wrapping label reports the height of its text laid out with hardly any wrapping,
    // whatever width is asked for.
    return wrapping() ? QLabel::heightForWidth(8000) : QLabel::heightForWidth(width);
}

void NLabel::paintEvent(QPaintEvent* e) {
    if (!m_elideMode) {
        QLabel::paintEvent(e);
        return;
    }
    const QString elided = elidedText();
    if (elided == text()) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter painter(this);
    painter.drawText(QRectF(rect()), elided, QTextOption());
}

bool NLabel::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip && m_elideMode) {
        const QString elided = elidedText();
        if (elided != text())
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), text(), nullptr, QRect());
    }

    const bool result = QLabel::event(e);

    switch (e->type()) {
        case QEvent::Resize:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::ScreenChangeInternal:
            if (holdsTextDocument()) setMinimumHeight(0);
            setMinimumHeight(sizeHint().height());
            if (QWidget* parent = parentWidget(); parent && parent->layout()) parent->layout()->update();
            break;
        default:
            break;
    }
    return result;
}

void NLabel::mousePressEvent(QMouseEvent* e) {
    if (textInteractionFlags() & Qt::LinksAccessibleByMouse) {
        QLabel::mousePressEvent(e);
        return;
    }
    if (e->button() == Qt::RightButton) emit rightClick();
}

void NLabel::mouseReleaseEvent(QMouseEvent* e) {
    if (textInteractionFlags() & Qt::LinksAccessibleByMouse) QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton) emit click();
}

void NLabel::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) emit doubleClick();
}

NWordWrapLabel::NWordWrapLabel(const QString& text) : NLabel(text) {
    enableCustomWordWrap(true);
}
