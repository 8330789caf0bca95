// One application for the whole test program: pixmaps and fonts need it, queued signals its loop.
#include <QApplication>

#include "qt_test_application.h"

SOLMERE_QT_TEST_APPLICATION(QApplication, "obrant_render_output_tests")
