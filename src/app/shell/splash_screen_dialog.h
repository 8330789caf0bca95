#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QListWidgetItem;

// The start dialog: a new project, a recent project, another project file or an import.
// It hides itself before it reports the choice, then ends accepted; closing it without a choice
// rejects it.
class splash_screen_dialog : public QDialog {
    Q_OBJECT

public:
    splash_screen_dialog(QStringList* recent, QWidget* parent = nullptr);

    QListWidget* recent_list() const { return m_recent; }

    // The choices, as the buttons and the recent list make them.
    void choose_new_project();
    void choose_open(const QString& filename);
    void choose_import();

signals:
    void newProject(bool promptSettings);
    void openProject(const QString& filename);
    void importProject();

private:
    template <class Emit>
    void finish(Emit emit_choice);

    QListWidget* m_recent;
};
