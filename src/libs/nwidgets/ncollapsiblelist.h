#pragma once

#include <QIcon>
#include <QModelIndex>
#include <QWidget>

#include "nstyleforwarder.h"
#include "nwidgets_export.h"

class QAbstractItemDelegate;
class QAbstractItemModel;
class QAction;
class QComboBox;
class QListView;
class QMenu;
class QVBoxLayout;
class NComboBox;
class NToolButton;

// Makes item views activate an item on a single click.
class NWIDGETS_EXPORT SingleClickActivationStyle : public NStyleForwarder {
public:
    using NStyleForwarder::NStyleForwarder;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

// The rows of a model as a list with a column of action buttons or, collapsed, as a one-line
// combo box with a menu of the same actions. The form is remembered per object name.
class NWIDGETS_EXPORT NCollapsibleList : public QWidget {
    Q_OBJECT

public:
    enum State { Expanded = 0, Collapsed = 1 };

    NCollapsibleList(QString objectName, QAbstractItemModel* model);
    ~NCollapsibleList() override;

    NToolButton* addButton(QAction* action);
    QModelIndex currentIndex() const;
    QList<QModelIndex> currentSelection() const;
    void setCurrentIndex(QModelIndex index);
    void edit(QModelIndex index);
    void setHeightRange(int minimum, int maximum);
    void setItemDelegate(QAbstractItemDelegate* delegate);
    State state() const { return State(m_state); }
    void setState(State state);
    void toggleState();
    NToolButton* toggleButton() const { return m_toggleButton; }

signals:
    void currentIndexChanged();
    void selectionChanged();
    void stateChanged();

protected:
    QListView* list() const { return m_list; }
    QComboBox* combo() const;

private slots:
    void listCurrentIndexChanged(const QModelIndex& index);
    void listSelectionChanged();
    void comboCurrentIndexChanged();

private:
    QString settingsGroup() const;

    QVBoxLayout* m_buttonLayout = nullptr;
    QWidget* m_buttonColumn = nullptr;
    NToolButton* m_menuButton = nullptr;
    QMenu* m_menu = nullptr;
    QListView* m_list = nullptr;
    NComboBox* m_combo = nullptr;
    NToolButton* m_toggleButton = nullptr;
    int m_state = Expanded;
    int m_heightBeforeCollapse = -1;
    QIcon m_collapseIcon;
    QIcon m_expandIcon;
    int m_minimumHeight = 0;
    int m_maximumHeight = 16777215;
};
