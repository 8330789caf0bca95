#include "nprogressdialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QVBoxLayout>

#include "nbasicwidgets.h"
#include "nfontmetrics.h"

// ---------------------------------------------------------------------------------------------
// NProgressDialog

NProgressDialog::NProgressDialog(const QString& text, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint) {
    setWindowTitle(QGuiApplication::applicationDisplayName());
    m_label = new QLabel(text);
    m_label->setAlignment(Qt::AlignHCenter);
    m_mainBar = new QProgressBar;
    m_secondBar = new QProgressBar;
    m_secondBar->hide();
    m_cancelButton = new NPushButton(tr("Cancel"));
    m_cancelButton->hide();
    m_cancelButton->setFocusPolicy(Qt::NoFocus);
    connect(m_cancelButton, &QPushButton::clicked, this, &NProgressDialog::onCancelRequest);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_mainBar);
    layout->addWidget(m_secondBar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton, 0, Qt::AlignRight);
    layout->addLayout(buttons);

    setMinimumWidth(25 * NFontMetrics(this).widthM());
    connect(&m_showTimer, &QTimer::timeout, this, &QWidget::show);
}

NProgressDialog::~NProgressDialog() = default;

void NProgressDialog::setText(const QString& text) {
    m_label->setText(text);
    adjustSize();
}

void NProgressDialog::setRange(int minimum, int maximum) {
    m_mainBar->setRange(minimum, maximum);
}

void NProgressDialog::setRangeSecond(int minimum, int maximum) {
    m_secondBar->setRange(minimum, maximum);
}

void NProgressDialog::setShowSecond(bool show) {
    m_secondBar->setVisible(show);
}

void NProgressDialog::setCancelVisible(bool visible) {
    m_cancelButton->setVisible(visible);
}

void NProgressDialog::setCancelEnabled(bool enabled) {
    m_cancelButton->setEnabled(enabled);
}

void NProgressDialog::setAutoClose(bool autoClose) {
    m_autoClose = autoClose;
}

void NProgressDialog::setMinimumDuration(int milliseconds) {
    m_minimumDuration = milliseconds;
    if (milliseconds < 0) {
        m_showTimer.stop();
        return;
    }
    m_showTimer.setInterval(milliseconds);
    if (m_valueSet) m_showTimer.start();
}

void NProgressDialog::setValue(int value) {
    m_mainBar->setValue(value);
    m_valueSet = true;
    if (m_minimumDuration >= 0 && !m_showTimer.isActive()) m_showTimer.start();
    if (m_autoClose && value >= m_mainBar->maximum()) {
        // A finished dialog must not come back at the timer's next tick.
        m_showTimer.stop();
        close();
    }
}

void NProgressDialog::setValueSecond(int value) {
    m_secondBar->setValue(value);
}

void NProgressDialog::hideEvent(QHideEvent* event) {
    m_showTimer.stop();
    QDialog::hideEvent(event);
}

void NProgressDialog::closeEvent(QCloseEvent* event) {
    // The window manager's close goes through reject(), which only asks for a cancel; close()
    // from the owner or the automatic close really closes (QDialog would route it to reject()).
    if (event->spontaneous()) {
        QDialog::closeEvent(event);
        return;
    }
    m_showTimer.stop();
    event->accept();
}

void NProgressDialog::onCancelRequest() {
    if (!m_cancelButton->isEnabled()) return;
    m_cancelButton->setEnabled(false);
    emit cancelRequested();
}

void NProgressDialog::reject() {
    // Closing is the owner's decision: Escape and the window manager only ask.
    if (m_cancelButton->isVisible() && m_cancelButton->isEnabled()) onCancelRequest();
}

// ---------------------------------------------------------------------------------------------
// NProgressObserverDialog

// The dialog all copies of one observer share; the last copy asks for its deletion. Its parent
// may delete it earlier, which the guard notices.
struct NProgressObserverDialog::Shared {
    QPointer<QProgressDialog> dialog;
    ~Shared() {
        if (dialog) dialog->deleteLater();
    }
};

NProgressObserverDialog::NProgressObserverDialog()
    : NProgressObserverDialog(nullptr, QString(), false, false) {}

NProgressObserverDialog::NProgressObserverDialog(QWidget* parent, const QString& title, bool noCancel,
                                                 bool modal)
    : m_shared(std::make_shared<Shared>()), m_title(title) {
    auto* dialog = new QProgressDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    m_shared->dialog = dialog;
    // Qt's dialog arms its show timer when it is made: without this an observer that is never
    // opened would show an empty box four seconds later. open() shows it, and values as Qt does.
    dialog->reset();
    dialog->setMinimumWidth(200);
    dialog->setAutoClose(false);
    dialog->setModal(modal);
    if (noCancel) {
        dialog->setCancelButton(nullptr);
        m_eventFlags = QEventLoop::ExcludeUserInputEvents;
    } else {
        m_eventFlags = QEventLoop::AllEvents;
    }
    if (!title.isEmpty()) dialog->setWindowTitle(title);
}

NProgressObserverDialog::NProgressObserverDialog(const NProgressObserverDialog& other) = default;

NProgressObserverDialog& NProgressObserverDialog::operator=(const NProgressObserverDialog& other) = default;

NProgressObserverDialog::~NProgressObserverDialog() = default;

QProgressDialog* NProgressObserverDialog::dialog() const {
    return m_shared->dialog.data();
}

void NProgressObserverDialog::processEvents() {
    QCoreApplication::processEvents(m_eventFlags);
}

void NProgressObserverDialog::open(const QString& title) {
    QProgressDialog* d = dialog();
    if (!d) return;
    if (m_title.isEmpty()) d->setWindowTitle(title);
    d->setWindowModality(Qt::WindowModal);
    d->QDialog::open();
    processEvents();
}

void NProgressObserverDialog::close() {
    if (QProgressDialog* d = dialog()) d->close();
}

void NProgressObserverDialog::setText(const QString& text) {
    QProgressDialog* d = dialog();
    if (!d) return;
    d->setLabelText(text);
    processEvents();
}

bool NProgressObserverDialog::progress(int value) {
    QProgressDialog* d = dialog();
    if (!d) return false;
    d->setValue(value);
    processEvents();
    return !d->wasCanceled();
}

bool NProgressObserverDialog::cancelled() {
    QProgressDialog* d = dialog();
    return !d || d->wasCanceled();
}
