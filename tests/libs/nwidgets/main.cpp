#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <cstring>
#include <iostream>

#include <NSettings.h>
#include <NSettingsIO.h>
#include <memory>

#include "nfontmetrics.h"
#include "test_support.h"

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
    : m_path(QDir(QStringLiteral(NWIDGETS_TEST_RCC_DIR)).filePath(QString::fromLatin1(name))) {
    if (!QResource::registerResource(m_path)) ADD_FAILURE() << "cannot register " << m_path.toStdString();
}

TestResources::~TestResources() {
    QResource::unregisterResource(m_path);
}

int main(int argc, char** argv) {
    // Test discovery runs the program without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    // Child mode for checks that need another device pixel ratio (QT_SCALE_FACTOR) than ours.
    if (argc == 3 && std::strcmp(argv[1], "--print-adjusted-font-size") == 0) {
        QApplication app(argc, argv);
        std::cout << NFontMetrics::adjustFontSize(std::atoi(argv[2])) << std::endl;
        return 0;
    }

    QApplication app(argc, argv);
    // The widget settings live in an in-memory store for the whole run.
    NSettings::backend() = std::make_shared<NSettingsIO>();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
