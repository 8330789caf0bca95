/*
 * Sends four kinds of message request down one path: the public functions differ in icon, log
 * level and collection type, and call() decides by the shared static mode whether a box appears.
 * If so, exec() builds it, may start two timers that press the default button after a timeout, and
 * blocks until there is an answer. In no-GUI mode the text is logged and kept in the static msgs
 * until getMessages() takes it. The scoped helper at the end swaps the same static mode, so it
 * affects calls from anywhere in the program.
 */
#include "nmessagebox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDebug>
#include <QPushButton>
#include <QTimer>

NMessageBox::Mode NMessageBox::mode = NMessageBox::Gui;
QMap<NMessageBox::Type, QList<QString>> NMessageBox::msgs;

NMessageBox::~NMessageBox() = default;

QMessageBox::StandardButton NMessageBox::critical(QWidget* parent, const QString& title, const QString& text,
                                                  QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton defaultButton, int timeout,
                                                  const QString& detailedText) {
    return call(QMessageBox::Critical, QtCriticalMsg, Critical, parent, title, text, buttons, defaultButton,
                timeout, detailedText);
}

QMessageBox::StandardButton NMessageBox::information(QWidget* parent, const QString& title,
                                                     const QString& text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton, int timeout,
                                                     const QString& detailedText) {
    return call(QMessageBox::Information, QtInfoMsg, Information, parent, title, text, buttons, defaultButton,
                timeout, detailedText);
}

QMessageBox::StandardButton NMessageBox::question(QWidget* parent, const QString& title, const QString& text,
                                                  QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton defaultButton, int timeout,
                                                  const QString& detailedText) {
    // A question has no collection type of its own: in no-GUI mode it is logged at debug level and
    // its text turns up among the Information messages.
    return call(QMessageBox::Question, QtDebugMsg, Information, parent, title, text, buttons, defaultButton,
                timeout, detailedText);
}

QMessageBox::StandardButton NMessageBox::warning(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton, int timeout,
                                                 const QString& detailedText) {
    return call(QMessageBox::Warning, QtWarningMsg, Warning, parent, title, text, buttons, defaultButton,
                timeout, detailedText);
}

QMessageBox::StandardButton NMessageBox::call(QMessageBox::Icon icon, QtMsgType level, Type type,
                                              QWidget* parent, const QString& title, const QString& text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton, int timeout,
                                              const QString& detailedText) {
    const Mode current = mode;
    if (current == Gui) return exec(icon, parent, title, text, buttons, defaultButton, timeout, detailedText);
    // A mode value other than the two named ones answers with the default button too, but logs and
    // collects nothing.
    if (current != NoGui) return defaultButton;

    // No file, line or function: the message stands for the box, not for this code.
    QMessageLogger logger;
    switch (level) {
        case QtInfoMsg:
            logger.info() << title << text;
            break;
        case QtWarningMsg:
            logger.warning() << title << text;
            break;
        case QtCriticalMsg:
            logger.critical() << title << text;
            break;
        default:
            logger.debug() << title << text;
            break;
    }
    msgs[type].append(text);
    // A caller that left the parameter out gets NoButton here, not Ok.
    return defaultButton;
}

QMessageBox::StandardButton NMessageBox::exec(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                              const QString& text, QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton, int timeout,
                                              const QString& detailedText) {
    QMessageBox box(icon, title, text, buttons, parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // setWindowFlags() hides a widget that is already visible, so this belongs ahead of exec().
    box.setWindowFlags(box.windowFlags() & ~Qt::MSWindowsFixedSizeDialogHint);
    box.setDefaultButton(defaultButton);
    if (!detailedText.isEmpty()) box.setDetailedText(detailedText);
    ensureTitleWidth(box);

    QTimer answerTimer;
    QTimer countdownTimer;
    // Coarse timers may fire up to 5 % early; the box must not answer before its time.
    answerTimer.setTimerType(Qt::PreciseTimer);
    countdownTimer.setTimerType(Qt::PreciseTimer);
    // Null when the default button is not among the buttons shown, for example with NoButton; the
    // box then waits for the user however large timeout is.
    QPushButton* button = box.defaultButton();
    if (button && timeout > 0 && defaultButton != QMessageBox::NoButton) {
        answerTimer.setInterval(timeout);
        QObject::connect(&answerTimer, &QTimer::timeout, &box, [&box, button] {
            if (box.isVisible()) button->click();
        });
        // The plain label is kept because every tick rebuilds the text from it; appending to the
        // current text would pile up suffixes.
        const QString plain = button->text();
        int ticks = 0;
        countdownTimer.setInterval(1000);
        QObject::connect(&countdownTimer, &QTimer::timeout, &box,
                         [&box, button, plain, ticks, timeout]() mutable {
                             if (!box.isVisible()) return;
                             ++ticks;
                             // With timeout 2500 the first tick leaves 1500 and shows 1 s, the
                             // second leaves 500 and shows 0 s, and the answer comes at 2500 ms.
                             // Until the first tick the label carries no number.
                             const int remaining = timeout - 1000 * ticks;
                             button->setText(NMessageBox::tr("%1 (%2s)").arg(plain).arg(remaining / 1000));
                         });
        answerTimer.start();
        countdownTimer.start();
    }
    const int result = box.exec();
    answerTimer.stop();
    countdownTimer.stop();
    return QMessageBox::StandardButton(result);
}

void NMessageBox::ensureTitleWidth(QMessageBox& box) {
    // An invisible bold check box carrying the title widens the box to the title's width.
    auto* check = new QCheckBox(box.windowTitle());
    check->setFixedHeight(0);
    check->setStyleSheet(QStringLiteral("QCheckBox { font-weight: bold; }"));
    QSizePolicy policy = check->sizePolicy();
    // A hidden widget normally gives up its place in the layout; this keeps the width reserved
    // even then.
    policy.setRetainSizeWhenHidden(true);
    check->setSizePolicy(policy);
    // The box takes ownership of the check box, which was created without a parent. A message box
    // holds one check box, so setting another later would replace this one and lose the width.
    box.setCheckBox(check);
}

QList<QString> NMessageBox::getMessages(Types types) {
    QList<QString> result;
    // The texts come out grouped by type, not in order of arrival: a warning A followed by an
    // information B gives B, A.
    for (Type type : {Information, Warning, Critical})
        if (types.testFlag(type)) result += msgs.value(type);
    msgs.clear();
    return result;
}

// The initializer saves the old mode before the body overwrites it. Nested scopes end in reverse
// order, so each one puts back what the scope around it had set.
NScopedMessageBoxMode::NScopedMessageBoxMode(NMessageBox::Mode mode) : m_previous(NMessageBox::getMode()) {
    NMessageBox::setMode(mode);
}

NScopedMessageBoxMode::~NScopedMessageBoxMode() {
    NMessageBox::setMode(m_previous);
}
