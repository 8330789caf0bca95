#include "nmenu.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace {
// One for all menus: a hide is deferred by one event-loop turn so a non-hiding action can
// cancel it.
bool hidePending = false;
const char* nonHideProperty = "specialNonHideActionPropId";
}  // namespace

NMenu::NMenu(const QString& title, QWidget* parent) : QMenu(title, parent), d(new Private) {}

NMenu::NMenu(QWidget* parent) : QMenu(parent), d(new Private) {}

NMenu::~NMenu() {
    delete d;
}

void NMenu::init() {
    delete d;
    d = new Private;
}

QAction* NMenu::addNotHideAction(const QString& text) {
    return setNotHideAction(QMenu::addAction(text));
}

QAction* NMenu::setNotHideAction(QAction* action) {
    connect(action, &QAction::triggered, this, &NMenu::slotSetPreventCloseNow);
    action->setProperty(nonHideProperty, true);
    return action;
}

bool NMenu::isActionNonHideMenuItem(QAction* action) const {
    const QVariant value = action ? action->property(nonHideProperty) : QVariant();
    return value.isValid() && value.toBool();
}

void NMenu::slotSetPreventCloseNow() {
    d->preventCloseNow = true;
}

void NMenu::setVisible(bool visible) {
    if (visible) {
        QMenu::setVisible(true);
        return;
    }
    if (!hidePending) {
        hidePending = true;
        QMetaObject::invokeMethod(this, "hide", Qt::QueuedConnection);
        return;
    }
    hidePending = false;
    if (d->preventCloseNow) {
        d->preventCloseNow = false;
        return;
    }
    QMenu::setVisible(false);
}

void NMenu::closeEvent(QCloseEvent* event) {
    // A chosen action closes its menu through close(), which on Qt 6 would also destroy the
    // popup window: turn it into the deferred, cancellable hide above instead.
    event->ignore();
    setVisible(false);
}

void NMenu::mouseMoveEvent(QMouseEvent* event) {
    QMenu::mouseMoveEvent(event);
    QAction* action = actionAt(event->position().toPoint());
    if (action) {
        if (action != d->hoveredAction) {
            d->hoveredAction = action;
            emit showTooltip(action);
        }
    } else {
        d->hoveredAction = nullptr;
        emit hideTooltip();
    }
}

void NMenu::leaveEvent(QEvent* event) {
    QMenu::leaveEvent(event);
    d->hoveredAction = nullptr;
    emit hideTooltip();
}

void NMenu::hideEvent(QHideEvent* event) {
    d->hoveredAction = nullptr;
    emit hideTooltip();
    QMenu::hideEvent(event);
}

// --- NMenuButton ---

NMenuButton::NMenuButton(QWidget* parent) : QPushButton(parent), m_menu(new QMenu(this)) {
    setProperty("NMenuButton", true);
    m_menu->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    m_menu->setAttribute(Qt::WA_TranslucentBackground);
    setMenu(m_menu);
    connect(m_menu, &QMenu::triggered, this, &NMenuButton::trigger);
}

void NMenuButton::addAction(QAction* action) {
    m_menu->addAction(action);
    if (!m_current) m_current = action;
}

void NMenuButton::addAction(const QString& text) {
    addAction(new QAction(text, this));
}

void NMenuButton::addAction(const QString& text, const QVariant& data) {
    auto* action = new QAction(text, parentWidget());
    action->setData(data);
    addAction(action);
}

void NMenuButton::addActionWithData(QAction* action, const QVariant& data) {
    action->setData(data);
    addAction(action);
}

void NMenuButton::addSeparator() {
    m_menu->addSeparator();
}

void NMenuButton::clear() {
    m_current = nullptr;
    for (QAction* action : m_menu->actions()) m_menu->removeAction(action);
}

int NMenuButton::count() const {
    return int(m_menu->actions().size());
}

QAction* NMenuButton::getActionByIndex(int index) const {
    const QList<QAction*> actions = m_menu->actions();
    return index >= 0 && index < actions.size() ? actions[index] : nullptr;
}

QVariant NMenuButton::getDataByIndex(int index) const {
    QAction* action = getActionByIndex(index);
    return action ? action->data() : QVariant();
}

QString NMenuButton::getTextByIndex(int index) const {
    QAction* action = getActionByIndex(index);
    return action ? action->text() : QString();
}

void NMenuButton::hideActionByIndex(int index) {
    if (QAction* action = getActionByIndex(index)) action->setVisible(false);
}

void NMenuButton::removeActionByIndex(int index) {
    if (QAction* action = getActionByIndex(index)) m_menu->removeAction(action);
}

QAction* NMenuButton::getActionByData(const QVariant& data) const {
    for (QAction* action : m_menu->actions())
        if (action->data() == data) return action;
    return nullptr;
}

int NMenuButton::getIndexByData(const QVariant& data) const {
    const QList<QAction*> actions = m_menu->actions();
    for (qsizetype i = 0; i < actions.size(); ++i)
        if (actions[i]->data() == data) return int(i);
    return -1;
}

void NMenuButton::removeActionByData(const QVariant& data) {
    if (QAction* action = getActionByData(data)) m_menu->removeAction(action);
}

int NMenuButton::getIndexByText(const QString& text) const {
    const QList<QAction*> actions = m_menu->actions();
    for (qsizetype i = 0; i < actions.size(); ++i)
        if (actions[i]->text() == text) return int(i);
    return -1;
}

QVariant NMenuButton::getCurrentData() const {
    return m_current ? m_current->data() : QVariant(-1);
}

int NMenuButton::getCurrentIndex() const {
    return m_current ? int(m_menu->actions().indexOf(m_current)) : -1;
}

QString NMenuButton::getCurrentText() const {
    return m_current ? m_current->text() : QString();
}

bool NMenuButton::setCurrentIndex(int index) {
    QAction* action = getActionByIndex(index);
    if (!action) return false;
    m_menu->setActiveAction(action);
    m_current = action;
    updateText();
    return true;
}

void NMenuButton::setCurrentText(const QString& text) {
    if (!m_current) return;
    m_current->setText(text);
    trigger(m_current);
}

void NMenuButton::showHeader() {
    m_showSelection = false;
    setText(m_header);
}

void NMenuButton::showSelection() {
    m_showSelection = true;
    if (m_current) setText(m_current->text());
}

void NMenuButton::updateText() {
    if (!m_showSelection)
        setText(m_header);
    else if (m_current)
        setText(m_current->text());
}

void NMenuButton::trigger(QAction* action) {
    m_current = action;
    if (!m_showSelection)
        setText(m_header);
    else if (action)
        setText(action->text());
    emit activated(getCurrentIndex());
    emit triggered(action);
    emit textActivated(action ? action->text() : QString());
}

void NMenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
}
