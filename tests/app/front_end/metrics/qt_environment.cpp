// A core application for the whole test program: queued signals need its event loop.
#include <QCoreApplication>

#include "qt_test_application.h"

SOLMERE_QT_TEST_APPLICATION(QCoreApplication, "obrant_metrics_tests")
