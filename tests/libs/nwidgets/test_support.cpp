#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>

#include "solmere_test_paths.h"

namespace {
MessageCapture* activeCapture = nullptr;
}

MessageCapture::MessageCapture() {
    activeCapture = this;
    m_previous = qInstallMessageHandler(&MessageCapture::handler);
}

MessageCapture::~MessageCapture() {
    qInstallMessageHandler(m_previous);
    activeCapture = nullptr;
}

void MessageCapture::handler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (activeCapture) {
        activeCapture->m_lines << message;
        activeCapture->m_types << type;
    }
}

int MessageCapture::count(QtMsgType type) const {
    return int(m_types.count(type));
}

bool MessageCapture::contains(const QString& text) const {
    for (const QString& line : m_lines)
        if (line.contains(text)) return true;
    return false;
}

TestResources::TestResources(const char* name)
    : m_path(QDir(QStringLiteral(SOLMERE_BUILD_DIR "/tests/libs/nwidgets/rcc"))
                 .filePath(QString::fromLatin1(name))) {
    if (!QResource::registerResource(m_path)) ADD_FAILURE() << "cannot register " << m_path.toStdString();
}

TestResources::~TestResources() {
    QResource::unregisterResource(m_path);
}
