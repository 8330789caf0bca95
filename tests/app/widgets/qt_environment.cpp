// One application for the whole test program: widgets need it, queued signals its loop.
#include <QApplication>

#include "qt_test_application.h"

SOLMERE_QT_TEST_APPLICATION(QApplication, "obrant_widgets_tests")
