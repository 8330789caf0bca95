#include "ndontshowagaindialog.h"

#include <NSettings.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "nbasicwidgets.h"

// ---------------------------------------------------------------------------------------------
// NDontShowAgainDialog

NDontShowAgainDialog::NDontShowAgainDialog(const QString& name, QWidget* parent)
    : QMessageBox(parent),
      m_settingsKey(QStringLiteral("NDontShowAgainDialog.") + name),
      m_userChoiceKey(QStringLiteral("NDontShowAgainDialog.UserChoices.") + name) {
    setWindowFlags(windowFlags() & ~Qt::MSWindowsFixedSizeDialogHint);
    m_checkBox = new QCheckBox(QObject::tr("Don't Show Again"));
    setCheckBox(m_checkBox);
    m_checkBox->setChecked(!NSettings().value(m_settingsKey, true).toBool());
    setWindowTitle(QCoreApplication::applicationName());
}

NDontShowAgainDialog::NDontShowAgainDialog(const QString& name, QMessageBox::Icon icon, const QString& title,
                                           const QString& text, QDialogButtonBox::StandardButtons buttons,
                                           QWidget* parent)
    : NDontShowAgainDialog(name, parent) {
    setStandardButtons(QMessageBox::StandardButtons(int(buttons)));
    setIcon(icon);
    setWindowTitle(title);
    setText(text);
}

NDontShowAgainDialog::NDontShowAgainDialog(const QString& name, QMessageBox::Icon icon, const QString& title,
                                           const QString& text, QMessageBox::StandardButtons buttons,
                                           QWidget* parent)
    : NDontShowAgainDialog(name, parent) {
    setStandardButtons(buttons);
    setIcon(icon);
    setWindowTitle(title);
    setText(text);
}

NDontShowAgainDialog::~NDontShowAgainDialog() = default;

int NDontShowAgainDialog::exec() {
    NSettings settings;
    const bool show = settings.value(m_settingsKey, true).toBool();
    const int saved = settings.value(m_userChoiceKey, -1).toInt();
    const bool pending = m_rememberUserChoice && saved == -1;
    m_wasShown = true;
    if (!m_forceShow && !show && !pending) {
        m_wasShown = false;
        return saved;
    }
    if (m_escapeButton == 0) {
        if (QMessageBox::button(QMessageBox::Cancel))
            setEscapeKey(QDialogButtonBox::Cancel);
        else if (QMessageBox::button(QMessageBox::No))
            setEscapeKey(QDialogButtonBox::No);
    }
    const int result = QDialog::exec();
    if (result != 0 && result != QDialogButtonBox::Cancel) {
        settings.setValue(m_settingsKey, !m_checkBox->isChecked(), QString());
        settings.setValue(m_userChoiceKey, result, QString());
    }
    return result;
}

void NDontShowAgainDialog::reject() {
    if (m_escapeButton != 0)
        done(m_escapeButton);
    else
        QDialog::reject();
}

void NDontShowAgainDialog::setButtons(QDialogButtonBox::StandardButtons buttons) {
    setStandardButtons(QMessageBox::StandardButtons(int(buttons)));
}

void NDontShowAgainDialog::setDefaultButton(QDialogButtonBox::StandardButton which) {
    const auto standard = QMessageBox::StandardButton(int(which));
    if (!QMessageBox::button(standard)) addButton(standard);
    QMessageBox::setDefaultButton(standard);
}

void NDontShowAgainDialog::setEscapeKey(QDialogButtonBox::StandardButton which) {
    setEscapeButton(QMessageBox::StandardButton(int(which)));
    m_escapeButton = which;
}

QAbstractButton* NDontShowAgainDialog::button(QDialogButtonBox::StandardButton which) const {
    return QMessageBox::button(QMessageBox::StandardButton(int(which)));
}

// ---------------------------------------------------------------------------------------------
// NDeleteItemsDialog

NDeleteItemsDialog::NDeleteItemsDialog(QWidget* parent, const QList<QString>& items, const QString& message,
                                       const QString& title)
    : QDialog(parent) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(message));
    auto* list = new QListWidget;
    list->addItems(items);
    layout->addWidget(list);
    auto* box = new QDialogButtonBox;
    box->addButton(new NPushButton(tr("Delete")), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = box->addButton(QDialogButtonBox::Cancel);
    cancel->setDefault(true);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// ---------------------------------------------------------------------------------------------
// NDialogButtonBox

NDialogButtonBox::NDialogButtonBox() : QDialogButtonBox(nullptr) {}

NDialogButtonBox::NDialogButtonBox(QWidget* parent) : QDialogButtonBox(parent) {}

NDialogButtonBox::NDialogButtonBox(QDialogButtonBox::StandardButtons buttons, QWidget* parent)
    : QDialogButtonBox(buttons, parent) {}

NDialogButtonBox::NDialogButtonBox(QDialogButtonBox::StandardButtons buttons, Qt::Orientation orientation,
                                   QWidget* parent)
    : QDialogButtonBox(buttons, orientation, parent) {}

NDialogButtonBox::NDialogButtonBox(Qt::Orientation orientation, QWidget* parent)
    : QDialogButtonBox(orientation, parent) {}

QSize NDialogButtonBox::minimumSizeHint() const {
    const QSize base = QWidget::minimumSizeHint();
    if (!layout()) return base;
    int sum = 0;
    for (int i = 0; i < layout()->count(); ++i) {
        auto* button = qobject_cast<QAbstractButton*>(layout()->itemAt(i)->widget());
        if (button) sum += button->contentsRect().width() * 90 / 100;
    }
    return QSize(std::max(sum, base.width()), base.height());
}

QSize NDialogButtonBox::sizeHint() const {
    const QSize base = QWidget::sizeHint();
    return QSize(std::max(base.width(), minimumSizeHint().width()), base.height());
}
