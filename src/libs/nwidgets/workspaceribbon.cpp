#include "workspaceribbon.h"

#include <NSettings.h>

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include "nmessagebox.h"
#include "nstylesheets.h"
#include "workspacehandler.h"
#include "workspacemaintaindialog.h"
#include "workspaceribbonprivate.h"

WorkSpaceWidgetRibbon::WorkSpaceWidgetRibbon(QWidget* parent) : NMenuButton(parent) {
    d = new WorkSpaceWidgetRibbonPrivate(this);
    d->button = this;
    setText(QString());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setObjectName(QStringLiteral("Ribbon"));
    setStyleSheet(styleSheet() + QStringLiteral("text-align: left;"));
    slotSetInitialWorkSpaces();

    m_menu = new QMenu(tr("Workspaces"), this);
    setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &WorkSpaceWidgetRibbon::slotCreateMenu);
    connect(m_menu, &QMenu::triggered, this, &WorkSpaceWidgetRibbon::slotWorkSpaceMenuItemSelected);
    m_menu->setAttribute(Qt::WA_TranslucentBackground);
    m_menu->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);

    QString id = d->settings.value(QStringLiteral("LastUsedWorkspace")).toString();
    if (id.isEmpty() &&
        NSettings(QStringLiteral("misc")).value(QStringLiteral("first_time"), true).toBool()) {
        const QList<DefaultWorkSpaceInfo> defaults = WorkSpaceHandler::getDefaultWorkSpaces();
        if (!defaults.isEmpty()) id = defaults.first().id;
    }
    const int index = id.isEmpty() ? -1 : d->indexOfId(id);
    if (index >= 0) {
        d->currentId = id;
        setText(d->names.value(index));
    }
}

WorkSpaceWidgetRibbon::~WorkSpaceWidgetRibbon() {
    d->settings.setValue(QStringLiteral("LastUsedWorkspace"), d->currentId);
    delete d;
}

QMenu* WorkSpaceWidgetRibbon::menu() const {
    return m_menu;
}

void WorkSpaceWidgetRibbon::setProjectWindow(QWidget* window) {
    d->setProjectWindow(window);
}

void WorkSpaceWidgetRibbon::setLibraryWindow(QWidget* window) {
    d->setLibraryWindow(window);
}

void WorkSpaceWidgetRibbon::slotSetInitialWorkSpaces() {
    if (d->settings.hasKey(QStringLiteral("isSetup")) &&
        d->settings.value(QStringLiteral("isSetup")).toBool())
        return;
    d->settings.setValue(QStringLiteral("isSetup"), true);
    d->addMissingDefaultWorkSpaces();
    if (!d->ids.isEmpty()) {
        d->currentId = d->ids.first();
        setText(d->names.value(0));
    }
    d->saveIdsAndNames();
}

void WorkSpaceWidgetRibbon::slotCreateMenu() {
    m_menu->clear();
    for (int i = 0; i < d->ids.size(); ++i) {
        QString text = d->names.value(i);
        if (d->ids[i] == d->currentId) text += QStringLiteral("...");
        m_menu->addAction(text)->setData(d->ids[i]);
    }
    m_menu->addSeparator();
    QAction* add = m_menu->addAction(tr("Add..."));
    add->setToolTip(tr("Add the current workspace to the combo"));
    connect(add, &QAction::triggered, this, &WorkSpaceWidgetRibbon::slotAddWorkSpace);
    QAction* apply = m_menu->addAction(tr("Apply Changes..."));
    apply->setToolTip(tr("Overwrite the selected workspace with the current workspace"));
    apply->setEnabled(!d->currentId.isEmpty());
    connect(apply, &QAction::triggered, this, &WorkSpaceWidgetRibbon::slotOverwriteWorkSpace);
    QAction* manage = m_menu->addAction(tr("Manage..."));
    manage->setToolTip(tr("Reorder, rename and delete workspaces"));
    connect(manage, &QAction::triggered, this, &WorkSpaceWidgetRibbon::slotRunMaintainDlg);
    m_menu->addSeparator();
    d->themeActions.clear();
    const QString current = NStyleSheets::colorThemeFromSettings();
    for (const auto& [label, theme] : NStyleSheets::colorThemeList()) {
        QAction* action = m_menu->addAction(tr("%1 Theme").arg(label));
        action->setData(theme);
        action->setCheckable(true);
        action->setChecked(theme == current);
        d->themeActions.append(action);
    }
}

void WorkSpaceWidgetRibbon::slotWorkSpaceMenuItemSelected(QAction* action) {
    if (!action) return;
    for (const QPointer<QAction>& theme : d->themeActions) {
        if (theme && theme == action) {
            const QString id = action->data().toString();
            NStyleSheets::updateColorThemeSettings(id);
            NStyleSheets::parseStyleSheetAndSetAsAppRoot(id, QString(), false);
            emit changedTheme(id);
            return;
        }
    }
    const QString id = action->data().toString();
    const int index = id.isEmpty() ? -1 : d->indexOfId(id);
    if (index < 0) return;
    if (id == d->currentId && NMessageBox::getMode() != NMessageBox::NoGui) {
        QMessageBox box(QMessageBox::Question, tr("Revert Workspace Changes"),
                        tr("Do you want to revert to the saved Workspace '%1'?").arg(d->names.value(index)),
                        QMessageBox::Cancel | QMessageBox::Discard, this);
        box.button(QMessageBox::Discard)->setText(tr("Revert"));
        box.exec();
        if (box.clickedButton() != box.button(QMessageBox::Discard)) return;
    }
    setText(d->names.value(index));
    d->currentId = id;
    d->restoreWorkSpace(d->settings.value(id).toByteArray());
}

void WorkSpaceWidgetRibbon::slotAddWorkSpace() {
    int n = 1;
    QString id = QStringLiteral("wsid%1").arg(n);
    while (d->ids.contains(id)) id = QStringLiteral("wsid%1").arg(++n);
    QString name = tr("Workspace");
    for (int k = 1; d->names.contains(name); ++k) name = tr("Workspace %1").arg(k);
    const QString typed = askForWorkSpaceText(tr("Add Workspace"), tr("Workspace Name:"), name, this);
    if (typed.isEmpty()) return;
    d->addCurrentWorkSpace(id, typed);
    setText(typed);
    d->currentId = id;
}

void WorkSpaceWidgetRibbon::slotOverwriteWorkSpace() {
    if (d->currentId.isEmpty() || d->indexOfId(d->currentId) < 0) return;
    const QMessageBox::StandardButton answer = NMessageBox::question(
        this, tr("Apply Workspace Changes"),
        tr("Do you want to update '%1' to use the current interface configuration?").arg(text()),
        QMessageBox::Apply | QMessageBox::Cancel, QMessageBox::Apply);
    if (answer == QMessageBox::Apply) d->overwriteCurrentWorkSpace();
}

void WorkSpaceWidgetRibbon::slotRunMaintainDlg() {
    WorkSpaceMaintainDialog dialog(d);
    dialog.exec();
    const int index = d->currentId.isEmpty() ? -1 : d->indexOfId(d->currentId);
    setText(index < 0 ? QString() : d->names.value(index));
}
