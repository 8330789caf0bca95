#include "splash_screen_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

splash_screen_dialog::splash_screen_dialog(QStringList* recent, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SplashScreenDialog"));
    setWindowTitle(tr("Welcome"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(tr("Skorbel Solmere"), this);
    title->setObjectName(QStringLiteral("SplashTitle"));
    layout->addWidget(title);

    auto* buttons = new QHBoxLayout();
    auto* new_button = new QPushButton(tr("New project"), this);
    auto* open_button = new QPushButton(tr("Open project..."), this);
    auto* import_button = new QPushButton(tr("Import project..."), this);
    new_button->setObjectName(QStringLiteral("NewProjectButton"));
    open_button->setObjectName(QStringLiteral("OpenProjectButton"));
    import_button->setObjectName(QStringLiteral("ImportProjectButton"));
    buttons->addWidget(new_button);
    buttons->addWidget(open_button);
    buttons->addWidget(import_button);
    layout->addLayout(buttons);

    layout->addWidget(new QLabel(tr("Recent projects"), this));
    m_recent = new QListWidget(this);
    if (recent) {
        for (const QString& path : *recent) {
            auto* item = new QListWidgetItem(QFileInfo(path).fileName(), m_recent);
            item->setToolTip(QDir::toNativeSeparators(path));
            item->setData(Qt::UserRole, path);
        }
    }
    layout->addWidget(m_recent);

    connect(new_button, &QPushButton::clicked, this, &splash_screen_dialog::choose_new_project);
    connect(open_button, &QPushButton::clicked, this, [this] { choose_open(QString()); });
    connect(import_button, &QPushButton::clicked, this, &splash_screen_dialog::choose_import);
    connect(m_recent, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { choose_open(item->data(Qt::UserRole).toString()); });
}

template <class Emit>
void splash_screen_dialog::finish(Emit emit_choice) {
    // Out of the way first: the chosen command may open dialogs of its own.
    hide();
    emit_choice();
    done(QDialog::Accepted);
}

void splash_screen_dialog::choose_new_project() {
    finish([this] { emit newProject(true); });
}

void splash_screen_dialog::choose_open(const QString& filename) {
    finish([this, filename] { emit openProject(filename); });
}

void splash_screen_dialog::choose_import() {
    finish([this] { emit importProject(); });
}
