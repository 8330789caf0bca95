/*
 * Routes messages, file choices and small inputs through one process-wide object that can be
 * swapped at run time. Callers fetch it with current(), which builds the Qt version on first use,
 * and the three message shorthands all end in the virtual ask(). The base class has fallbacks for
 * some of the questions, so a replacement may leave those out. The registered grid spacing dialog
 * is kept apart from the installed object, so swapping the prompts does not lose it.
 */
#include "user_prompts.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>

namespace {
// A function-local static is built on the first call, so other static initialisers can use it
// whatever their order.
std::unique_ptr<user_prompts>& installed() {
    static std::unique_ptr<user_prompts> prompts;
    return prompts;
}
}  // namespace

user_prompts::~user_prompts() = default;

void user_prompts::critical(QWidget* parent, const QString& title, const QString& text) {
    ask(parent, {QMessageBox::Critical, title, text});
}

void user_prompts::warning(QWidget* parent, const QString& title, const QString& text) {
    ask(parent, {QMessageBox::Warning, title, text});
}

void user_prompts::information(QWidget* parent, const QString& title, const QString& text) {
    ask(parent, {QMessageBox::Information, title, text});
}

user_prompts& user_prompts::current() {
    // Also applies after install(nullptr): the slot is empty again, and the next call builds a
    // fresh Qt object.
    if (!installed()) installed() = std::make_unique<qt_user_prompts>();
    return *installed();
}

void user_prompts::install(std::unique_ptr<user_prompts> prompts) {
    // The previous object is destroyed here, so a reference obtained earlier from current() must
    // not be used after this call.
    installed() = std::move(prompts);
}

QString user_prompts::shown_title(const QString& title) {
    return title.isEmpty() ? QStringLiteral("Obrant") : title;
}

QMessageBox::StandardButton qt_user_prompts::ask(QWidget* parent, const message_box& box) {
    QMessageBox message(box.icon, shown_title(box.title), box.text, box.buttons, parent);
    if (!box.informative_text.isEmpty()) message.setInformativeText(box.informative_text);
    // NoButton leaves the choice of the default to QMessageBox.
    if (box.default_button != QMessageBox::NoButton) message.setDefaultButton(box.default_button);
    // A label whose button is not in box.buttons finds no button and is skipped.
    for (auto it = box.labels.begin(); it != box.labels.end(); ++it)
        if (QAbstractButton* button = message.button(it.key())) button->setText(it.value());
    // Has to come before exec(), which otherwise makes the box application modal.
    if (box.window_modal) message.setWindowModality(Qt::WindowModal);
    message.exec();
    return message.standardButton(message.clickedButton());
}

QString qt_user_prompts::open_file_name(QWidget* parent, const QString& caption, const QString& folder,
                                        const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString qt_user_prompts::save_file_name(QWidget* parent, const QString& caption, const QString& folder,
                                        const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

QString qt_user_prompts::save_file_name_no_overwrite_question(QWidget* parent, const QString& caption,
                                                              const QString& folder, const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, folder, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString user_prompts::save_file_name_no_overwrite_question(QWidget* parent, const QString& caption,
                                                           const QString& folder, const QString& filter) {
    // Goes through the virtual call, so a replacement that overrides only save_file_name answers
    // both questions.
    return save_file_name(parent, caption, folder, filter);
}

namespace {
std::function<bool(QWidget*, float&)>& grid_spacing_dialog_fn() {
    static std::function<bool(QWidget*, float&)> dialog;
    return dialog;
}
}  // namespace

void qt_user_prompts::set_grid_spacing_dialog(std::function<bool(QWidget*, float&)> dialog) {
    grid_spacing_dialog_fn() = std::move(dialog);
}

bool qt_user_prompts::grid_spacing(QWidget* parent, float& spacing) {
    if (grid_spacing_dialog_fn()) return grid_spacing_dialog_fn()(parent, spacing);
    bool ok = false;
    // Starts at the current spacing, limited to 0.01 to 100.0 with two decimals, so 0.257 is
    // offered as 0.26. On cancel, spacing keeps its value.
    const double value = QInputDialog::getDouble(
        parent, QObject::tr("Grid spacing"), QObject::tr("Grid spacing (m):"), spacing, 0.01, 100.0, 2, &ok);
    if (ok) spacing = float(value);
    return ok;
}

int qt_user_prompts::run(QDialog* dialog) {
    return dialog->exec();
}

bool user_prompts::text_input(QWidget*, const QString&, const QString&, QString&) {
    return false;
}

QString user_prompts::existing_folder(QWidget*, const QString&, const QString&) {
    return QString();
}

QString qt_user_prompts::existing_folder(QWidget* parent, const QString& caption, const QString& folder) {
    return QFileDialog::getExistingDirectory(parent, caption, folder, QFileDialog::ShowDirsOnly);
}

QColor user_prompts::colour(QWidget*, const QColor&, const QString&) {
    return QColor();
}

QColor qt_user_prompts::colour(QWidget* parent, const QColor& initial, const QString& title) {
    return QColorDialog::getColor(initial, parent, title);
}

bool qt_user_prompts::text_input(QWidget* parent, const QString& title, const QString& label, QString& text) {
    bool ok = false;
    // ok tells an accepted empty line from a cancel, since both can give an empty string; text
    // changes only when accepted.
    const QString answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    if (ok) text = answer;
    return ok;
}
