// A core application for the whole test program: the evaluations' queued signals and the
// renderer sessions need one.
#include <QCoreApplication>

#include "qt_test_application.h"

SOLMERE_QT_TEST_APPLICATION(QCoreApplication, "obrant_front_end_tests")
