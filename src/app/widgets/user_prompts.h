#pragma once
// Every modal question, message and file dialog of the main window goes through one
// replaceable object, so tests can answer them without a blocking event loop.

#include <QColor>
#include <QMap>
#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QWidget;

class user_prompts {
public:
    virtual ~user_prompts();

    struct message_box {
        message_box() = default;
        message_box(QMessageBox::Icon icon_, const QString& title_, const QString& text_,
                    QMessageBox::StandardButtons buttons_ = QMessageBox::Ok)
            : icon(icon_), title(title_), text(text_), buttons(buttons_) {}

        QMessageBox::Icon icon = QMessageBox::Information;
        QString title;
        QString text;
        QString informative_text;
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        QMessageBox::StandardButton default_button = QMessageBox::NoButton;
        // Own labels for some of the buttons.
        QMap<QMessageBox::StandardButton, QString> labels;
        bool window_modal = false;
    };

    // The title a box shows: its own, or the program's name for a box without one.
    static QString shown_title(const QString& title);

    // The button that closed the box; NoButton (or Escape's button) when it was closed otherwise.
    virtual QMessageBox::StandardButton ask(QWidget* parent, const message_box& box) = 0;
    // Empty when nothing was chosen.
    virtual QString open_file_name(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter) = 0;
    virtual QString save_file_name(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter) = 0;
    // As save_file_name, but the dialog does not ask before overwriting: for callers that write
    // numbered files next to the chosen name rather than the name itself.
    virtual QString save_file_name_no_overwrite_question(QWidget* parent, const QString& caption,
                                                         const QString& folder, const QString& filter);
    // Asks for an existing folder (folders only); empty when nothing was chosen. Prompts that do
    // not ask count as cancelled.
    virtual QString existing_folder(QWidget* parent, const QString& caption, const QString& folder);
    // Asks for the plan's grid spacing in metres; false when cancelled.
    virtual bool grid_spacing(QWidget* parent, float& spacing) = 0;
    // Runs a dialog modally and returns its result code.
    virtual int run(QDialog* dialog) = 0;
    // Asks for one line of text, starting from `text`; false when cancelled. Prompts that do not
    // ask count as cancelled.
    virtual bool text_input(QWidget* parent, const QString& title, const QString& label, QString& text);
    // Asks for a colour, starting from `initial`; an invalid colour when cancelled. Prompts that
    // do not ask count as cancelled.
    virtual QColor colour(QWidget* parent, const QColor& initial, const QString& title);

    // Shorthands for the plain boxes.
    void critical(QWidget* parent, const QString& title, const QString& text);
    void warning(QWidget* parent, const QString& title, const QString& text);
    void information(QWidget* parent, const QString& title, const QString& text);

    // The process-wide prompts; the Qt dialogs unless replaced.
    static user_prompts& current();
    // Installs other prompts (null restores the Qt dialogs).
    static void install(std::unique_ptr<user_prompts> prompts);
};

// The prompts with Qt's own dialogs.
class qt_user_prompts : public user_prompts {
public:
    QMessageBox::StandardButton ask(QWidget* parent, const message_box& box) override;
    QString open_file_name(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter) override;
    QString save_file_name(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter) override;
    QString save_file_name_no_overwrite_question(QWidget* parent, const QString& caption,
                                                 const QString& folder, const QString& filter) override;
    QString existing_folder(QWidget* parent, const QString& caption, const QString& folder) override;
    bool grid_spacing(QWidget* parent, float& spacing) override;
    int run(QDialog* dialog) override;
    bool text_input(QWidget* parent, const QString& title, const QString& label, QString& text) override;
    QColor colour(QWidget* parent, const QColor& initial, const QString& title) override;

    // The grid-spacing dialog belongs to the edit modes, which register it here; without it a
    // plain number input asks.
    static void set_grid_spacing_dialog(std::function<bool(QWidget* parent, float& spacing)> dialog);
};
