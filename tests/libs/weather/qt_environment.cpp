// A core application for the whole test program: the sky matrix finds gendaymtx through the
// application folder and runs it with QProcess.
#include <QCoreApplication>

#include "qt_test_application.h"

SOLMERE_QT_TEST_APPLICATION(QCoreApplication, "obrant_weather_tests")
