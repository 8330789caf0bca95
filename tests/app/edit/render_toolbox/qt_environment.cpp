// One widget application for the whole test program: the tool box is made of widgets.
#include <QApplication>

#include "qt_test_application.h"

SOLMERE_QT_TEST_APPLICATION(QApplication, "obrant_render_toolbox_tests")
