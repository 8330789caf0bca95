/*
 * Adapts Qt's combo box and date edit so that the wheel changes their value only with Control
 * held, and adds helpers for popups and cursors. The wheel handlers give the Qt base class a copy
 * of the event without modifiers and carry its acceptance back. NComboLineEdit turns a click on
 * the text into a press on the box's arrow, then has its ClickFilter watch the popup that this
 * opened. NCursorState works apart from these, on a timer.
 */
#include "ncombobox.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

namespace {

// The wheel event without Control, so that the Qt class steps as for a plain turn.
QWheelEvent withoutModifiers(const QWheelEvent* event) {
    return QWheelEvent(event->position(), event->globalPosition(), event->pixelDelta(), event->angleDelta(),
                       event->buttons(), Qt::NoModifier, event->phase(), event->inverted(),
                       Qt::MouseEventNotSynthesized, QPointingDevice::primaryPointingDevice());
}

}  // namespace

NComboBox::NComboBox(QWidget* parent) : QComboBox(parent) {
    QWidget* popup = view()->window();
    // Done while the popup is still hidden, since changing the flags of a visible window hides it.
    popup->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    popup->setAttribute(Qt::WA_TranslucentBackground);
}

NComboBox::~NComboBox() = default;

QSize NComboBox::sizeHint() const {
    QSize hint = QComboBox::sizeHint();
    // Leaves room for a scroll bar: a hint of 80 with an extent of 16 becomes 96.
    hint.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return hint;
}

void NComboBox::showPopup() {
    // Emitted before the list opens, so a directly connected slot can still fill the box.
    emit aboutToPopup();
    QComboBox::showPopup();
}

void NComboBox::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) return;
    QWheelEvent copy = withoutModifiers(event);
    QComboBox::wheelEvent(&copy);
    // The base class saw only the copy, so its verdict must be transferred to the real event.
    if (copy.isAccepted()) event->accept();
}

ClickFilter::ClickFilter(QComboBox* box) : QObject(box), m_box(box) {}

ClickFilter::~ClickFilter() = default;

void ClickFilter::watch(QWidget* popupFrame) {
    // Called after each left press, mostly with the same frame. A former frame keeps the filter,
    // but eventFilter ignores it.
    if (m_popupFrame == popupFrame) return;
    m_popupFrame = popupFrame;
    popupFrame->installEventFilter(this);
}

bool ClickFilter::eventFilter(QObject* watched, QEvent* event) {
    // An open popup also receives presses outside itself. Without the attribute Qt would replay
    // such a press on the combo box, and the click meant to close the list would open it again.
    // The event itself is passed on, so the popup still closes.
    if (watched == m_popupFrame && event->type() == QEvent::MouseButtonPress)
        m_popupFrame->setAttribute(Qt::WA_NoMouseReplay);
    return QObject::eventFilter(watched, event);
}

NComboLineEdit::NComboLineEdit(QComboBox* box) : QLineEdit(nullptr), m_box(box) {
    setContentsMargins(0, 0, 0, 0);
    setStyleSheet(QStringLiteral(" NComboLineEdit { background : transparent; border : 1px transparent }"));
    setFocusPolicy(Qt::NoFocus);
    setReadOnly(true);
    // The box takes ownership here, which is why the line edit is created without a parent.
    box->setLineEdit(this);
    m_clickFilter = new ClickFilter(box);
}

NComboLineEdit::~NComboLineEdit() = default;

void NComboLineEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    // Handled by the box as a click on its arrow.
    const QPointF arrow(m_box->width() - 6, m_box->height() / 2);
    // A box with a line edit opens only from its arrow, so the press is moved there: in a box of
    // 100 by 24 it lands at (94, 12).
    QMouseEvent press(event->type(), arrow, m_box->mapToGlobal(arrow), event->button(), event->button(),
                      event->modifiers(), QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(m_box, &press);
    // sendEvent returns once the press is handled, so a popup frame created by it can be found
    // now.
    if (auto* frame = m_box->findChild<QFrame*>()) m_clickFilter->watch(frame);
}

// Swallowed so that the second click of a pair neither selects a word nor toggles the popup again.
void NComboLineEdit::mouseDoubleClickEvent(QMouseEvent*) {}

void NComboLineEdit::mouseMoveEvent(QMouseEvent*) {}

// Has no parent, so the creator must delete it; the timer goes with it.
NCursorState::NCursorState(const QCursor& cursor, Qt::KeyboardModifier modifier, int interval)
    : QObject(nullptr), m_cursor(cursor), m_modifier(int(modifier)) {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &NCursorState::updateCursor);
    timer->start(interval);
}

NCursorState::~NCursorState() {
    if (m_overrideSet) QGuiApplication::restoreOverrideCursor();
}

void NCursorState::updateCursor() {
    // Asks the system for the keys held now, as key events may be going to another window.
    const int held = int(QGuiApplication::queryKeyboardModifiers());
    // Extra keys do no harm: Control+Shift matches Control. Zero needs its own test, because the
    // mask comparison would be true for any keys.
    const bool match = m_modifier == 0 ? held == 0 : (held & m_modifier) == m_modifier;
    if (!m_overrideSet && match) {
        // Override cursors form a stack, so m_overrideSet pairs each push with a single restore,
        // at the latest in the destructor.
        QGuiApplication::setOverrideCursor(m_cursor);
        m_overrideSet = true;
    } else if (m_overrideSet && !match) {
        QGuiApplication::restoreOverrideCursor();
        m_overrideSet = false;
    }
}

NDateEdit::NDateEdit(const QDate& date, QWidget* parent) : QDateEdit(date, parent) {}

NDateEdit::NDateEdit(QWidget* parent) : QDateEdit(parent) {}

NDateEdit::~NDateEdit() = default;

void NDateEdit::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) return;
    // With Control left in, Qt's spin box base would by default step ten times as far.
    QWheelEvent copy = withoutModifiers(event);
    QDateTimeEdit::wheelEvent(&copy);
    if (copy.isAccepted()) event->accept();
}
