#include "NFolderContext.h"

#include <QCoreApplication>
#include <QStandardPaths>

NFolderContext::NFolderContext(QObject* parent) : QObject(parent) {
    // The fixed folders that need no further set-up: where the program lies and where
    // the user's configuration goes.
    if (QCoreApplication::instance()) applicationFolder_ = QCoreApplication::applicationDirPath();
    configRootFolder_ = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    downloadFolder_ = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

NFolderContext::~NFolderContext() = default;
