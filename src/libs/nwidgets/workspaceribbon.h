#pragma once

#include "nmenu.h"
#include "nwidgets_export.h"

class QAction;
class QMenu;
class WorkSpaceWidgetRibbonPrivate;

// A drop-down button showing the current named workspace: its menu lists the user's workspaces
// (choosing one restores it), "Add...", "Apply Changes...", "Manage..." and the colour themes.
class NWIDGETS_EXPORT WorkSpaceWidgetRibbon : public NMenuButton {
    Q_OBJECT

public:
    explicit WorkSpaceWidgetRibbon(QWidget* parent = nullptr);
    ~WorkSpaceWidgetRibbon() override;

    QMenu* menu() const;
    void setProjectWindow(QWidget* window);
    void setLibraryWindow(QWidget* window);
    WorkSpaceWidgetRibbonPrivate* data() const { return d; }

signals:
    void changedTheme(QString theme);

protected slots:
    void slotAddWorkSpace();
    void slotOverwriteWorkSpace();
    void slotRunMaintainDlg();
    void slotCreateMenu();
    void slotWorkSpaceMenuItemSelected(QAction* action);
    void slotSetInitialWorkSpaces();

private:
    WorkSpaceWidgetRibbonPrivate* d = nullptr;
    QMenu* m_menu = nullptr;
};
