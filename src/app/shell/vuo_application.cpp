/*
 * Sets the process-wide number format and current folder at construction, then hands file-open
 * events on as a signal.
 */
#include "vuo_application.h"

#include <QDir>
#include <QFileOpenEvent>
#include <clocale>

#include "startup_values.h"

void keep_c_library_numbers() {
    std::setlocale(LC_NUMERIC, "C");
}

vuo_application::vuo_application(int& argc, char** argv) : QApplication(argc, argv) {
    keep_c_library_numbers();
    program_folder_path = QCoreApplication::applicationDirPath();
    // From here on relative paths, those in argv too, resolve against the program's folder.
    QDir::setCurrent(program_folder_path);
}

bool vuo_application::event(QEvent* event) {
    if (event->type() == QEvent::FileOpen) {
        emit file_opened(static_cast<QFileOpenEvent*>(event)->file());
        return true;
    }
    return QApplication::event(event);
}
