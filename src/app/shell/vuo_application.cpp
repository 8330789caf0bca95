#include "vuo_application.h"

#include <QDir>
#include <QFileOpenEvent>

#include "startup_values.h"

vuo_application::vuo_application(int& argc, char** argv) : QApplication(argc, argv) {
    program_folder_path = QCoreApplication::applicationDirPath();
    QDir::setCurrent(program_folder_path);
}

bool vuo_application::event(QEvent* event) {
    if (event->type() == QEvent::FileOpen) {
        emit file_opened(static_cast<QFileOpenEvent*>(event)->file());
        return true;
    }
    return QApplication::event(event);
}
