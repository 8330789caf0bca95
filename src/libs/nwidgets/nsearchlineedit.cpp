#include "nsearchlineedit.h"

#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>

#include "nstyleicon.h"

namespace {
const QString flatButtonSheet =
    QStringLiteral("QToolButton { background: transparent; border: none; padding: 0px; }");
}

NSearchLineEdit::NSearchLineEdit(QWidget* parent) : QLineEdit(parent) {
    setAttribute(Qt::WA_MacShowFocusRect, false);
    const int f = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);

    m_clearButton = new QToolButton(this);
    m_clearButton->setIcon(NStyleIcon(QStringLiteral(":/ui/icons/search_cancel.svg")));
    m_clearButton->setCursor(Qt::ArrowCursor);
    m_clearButton->setStyleSheet(flatButtonSheet);
    m_clearButton->hide();
    connect(m_clearButton, &QToolButton::clicked, this, &QLineEdit::clear);

    m_searchButton = new QToolButton(this);
    m_searchButton->setIcon(NStyleIcon(QStringLiteral(":ui/icons/search")).inactive());
    m_searchButton->setCursor(Qt::ArrowCursor);
    m_searchButton->setStyleSheet(flatButtonSheet +
                                  QStringLiteral("QToolButton::menu-indicator { image: none; }"));

    connect(this, &QLineEdit::textChanged, this, &NSearchLineEdit::updateCloseButton);

    const QSize clear = m_clearButton->sizeHint();
    const QSize search = m_searchButton->sizeHint();
    setStyleSheet(QStringLiteral("QLineEdit { padding-left: %1px; padding-right: %2px; } ")
                      .arg(search.width() + f + 1)
                      .arg(clear.width() + f + 1));
    const QSize minimum = minimumSizeHint();
    setMinimumSize(std::max(minimum.width(), 2 * (clear.width() + f) + 2),
                   std::max(minimum.height(), clear.height() + 2 * f + 2));
    QMargins margins = contentsMargins();
    margins.setRight(margins.right() + 3);
    setContentsMargins(margins);
}

NSearchLineEdit::~NSearchLineEdit() = default;

void NSearchLineEdit::setMenu(QMenu* menu) {
    m_searchButton->setIcon(NStyleIcon(QStringLiteral(":ui/icons/search_dropdown")));
    m_searchButton->setAutoRaise(true);
    m_searchButton->setMenu(menu);
    m_searchButton->setPopupMode(QToolButton::InstantPopup);
}

void NSearchLineEdit::updateCloseButton(const QString& text) {
    m_clearButton->setVisible(!text.isEmpty());
}

void NSearchLineEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    const QSize s = m_clearButton->sizeHint();
    const int f = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int y = (rect().bottom() - s.height() + 2) / 2;
    m_clearButton->move(rect().right() - f - s.width(), y);
    m_searchButton->move(rect().left() + f, y);
}

NSeparator::NSeparator(Qt::Orientation orientation) : QWidget(nullptr) {
    if (orientation == Qt::Horizontal) {
        setObjectName(QStringLiteral("HorizontalSeparator"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else if (orientation == Qt::Vertical) {
        setObjectName(QStringLiteral("VerticalSeparator"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

NSeparatorAction::NSeparatorAction(QWidget* parent) : QWidgetAction(parent) {}

NSeparatorAction::~NSeparatorAction() = default;

QWidget* NSeparatorAction::createWidget(QWidget* parent) {
    auto* line = new QLabel(parent);
    line->setFixedHeight(10);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}
