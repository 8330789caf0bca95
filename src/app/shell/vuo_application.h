#pragma once

#include <QApplication>

// The program's application object: it records the program's folder, makes it the current
// folder (plug-ins, converters and helper programs are found beside the program) and turns the
// platform's file-open events into a signal.
class vuo_application : public QApplication {
    Q_OBJECT

public:
    vuo_application(int& argc, char** argv);

signals:
    void file_opened(const QString& filename);

protected:
    bool event(QEvent* event) override;
};

// Qt's application objects hand the user's locale to the C library as well (setlocale(LC_ALL,
// "")): under a German one printf writes "0,5" and scanf and strtod stop at the point. The
// renderer's scene text, the catalogue's models and the files written with the C library's
// numbers must not follow the user's language, so every application object of the program is
// followed by this, which puts the C library's numbers back to the "C" locale. What the interface
// shows and reads goes through QLocale, which keeps the user's own.
void keep_c_library_numbers();
