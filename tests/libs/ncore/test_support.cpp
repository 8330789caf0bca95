#include "test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>
#include <cstdlib>

namespace {

QMutex logMutex;
QStringList logged;
QtMessageHandler previous = nullptr;

void handler(QtMsgType, const QMessageLogContext&, const QString& text) {
    QMutexLocker lock(&logMutex);
    logged.append(text);
}

}  // namespace

void ensureApp() {
    if (QCoreApplication::instance()) return;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "ncore_tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives until the process ends
}

MessageLog::MessageLog() {
    QMutexLocker lock(&logMutex);
    logged.clear();
    previous = qInstallMessageHandler(handler);
}

MessageLog::~MessageLog() {
    qInstallMessageHandler(previous);
}

QStringList MessageLog::messages() const {
    QMutexLocker lock(&logMutex);
    return logged;
}

QStringList MessageLog::softAssertions() const {
    static const QRegularExpression re(QStringLiteral("^soft assertion: \" (.*) \" failed in function: "));
    QStringList out;
    for (const QString& m : messages()) {
        const auto match = re.match(m);
        if (match.hasMatch()) out.append(match.captured(1));
    }
    return out;
}

void MessageLog::clear() {
    QMutexLocker lock(&logMutex);
    logged.clear();
}

bool waitUntil(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}
