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
