#include "ncollapsiblelist.h"

#include <NSettings.h>

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ncombobox.h"
#include "nstyleicon.h"
#include "ntoolbutton.h"
#include "nwidgetstexts.h"

int SingleClickActivationStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                          QStyleHintReturn* returnData) const {
    if (hint == QStyle::SH_ItemView_ActivateItemOnSingleClick) return 1;
    return NStyleForwarder::styleHint(hint, option, widget, returnData);
}

NCollapsibleList::NCollapsibleList(QString objectName, QAbstractItemModel* model)
    : m_collapseIcon(NStyleIcon(QStringLiteral(":ui/icons/window_collapse"))),
      m_expandIcon(NStyleIcon(QStringLiteral(":ui/icons/window_expand"))) {
    setObjectName(objectName);

    m_buttonColumn = new QWidget;
    m_buttonColumn->setContentsMargins(0, 0, 0, 0);
    m_buttonLayout = new QVBoxLayout(m_buttonColumn);
    m_buttonLayout->setContentsMargins(0, 0, 0, 0);
    m_buttonLayout->setSpacing(5);

    m_menu = new QMenu(this);
    m_menuButton = new NToolButton(NToolButton::Flat);
    m_menuButton->setIcon(NStyleIcon(QStringLiteral(":ui/icons/list_toggle_mode")));
    m_menuButton->setMenu(m_menu);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setPaintMenuArrow(false);

    m_list = new QListView;
    // The list owns its style; it forwards to the style the list had before.
    auto* style = new SingleClickActivationStyle(m_list, m_list->style());
    m_list->setStyle(style);
    m_list->setAlternatingRowColors(true);
    m_list->setModel(model);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);

    m_menuButton->hide();
    m_combo = new NComboBox;
    m_combo->hide();
    m_combo->setModel(model);
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_toggleButton = new NToolButton(NToolButton::Flat);
    m_toggleButton->setIcon(m_collapseIcon);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_buttonColumn, 0, Qt::AlignTop);
    layout->addWidget(m_menuButton, 0, Qt::AlignTop);
    layout->addWidget(m_list);
    layout->addWidget(m_combo, 0, Qt::AlignTop);
    layout->addWidget(m_toggleButton, 0, Qt::AlignTop);

    connect(m_toggleButton, &QAbstractButton::clicked, this, &NCollapsibleList::toggleState);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &NCollapsibleList::listSelectionChanged);
    connect(m_list, &QAbstractItemView::activated, this, &NCollapsibleList::listCurrentIndexChanged);
    connect(m_combo, qOverload<int>(&QComboBox::activated), this,
            &NCollapsibleList::comboCurrentIndexChanged);

    const NSettings settings(settingsGroup());
    if (settings.hasKey(nwidgets::texts::collapsedStateKey))
        setState(State(settings.value(nwidgets::texts::collapsedStateKey).toInt()));
}

NCollapsibleList::~NCollapsibleList() {
    NSettings(settingsGroup()).setValue(nwidgets::texts::collapsedStateKey, m_state);
}

QString NCollapsibleList::settingsGroup() const {
    return objectName() + QStringLiteral("NCollapsibleList");
}

QComboBox* NCollapsibleList::combo() const {
    return m_combo;
}

NToolButton* NCollapsibleList::addButton(QAction* action) {
    auto* button = new NToolButton(NToolButton::Flat);
    button->setDefaultAction(action);
    button->setPopupMode(QToolButton::InstantPopup);
    m_buttonLayout->addWidget(button);
    m_menu->addAction(action);
    return button;
}

QModelIndex NCollapsibleList::currentIndex() const {
    switch (m_state) {
        case Expanded:
            return m_list->currentIndex();
        case Collapsed:
            return m_combo->model()->index(m_combo->currentIndex(), m_combo->modelColumn(),
                                           m_combo->rootModelIndex());
        default:
            return {};
    }
}

QList<QModelIndex> NCollapsibleList::currentSelection() const {
    if (m_state == Expanded) return m_list->selectionModel()->selectedIndexes();
    if (m_state == Collapsed) {
        const QModelIndex index = m_combo->model()->index(m_combo->currentIndex(), 0);
        if (index.isValid()) return {index};
    }
    return {};
}

void NCollapsibleList::setCurrentIndex(QModelIndex index) {
    if (m_state == Expanded) {
        const QSignalBlocker block(m_list);
        const QSignalBlocker blockSelection(m_list->selectionModel());
        m_list->clearSelection();
        m_list->setCurrentIndex(index);
    } else if (m_state == Collapsed) {
        const QSignalBlocker block(m_combo);
        m_combo->setCurrentIndex(index.row());
    }
}

void NCollapsibleList::edit(QModelIndex index) {
    if (m_state == Expanded) m_list->edit(index);
}

void NCollapsibleList::setHeightRange(int minimum, int maximum) {
    m_minimumHeight = minimum;
    m_maximumHeight = maximum;
    if (m_state == Expanded) {
        setMinimumHeight(minimum);
        setMaximumHeight(maximum);
    }
}

void NCollapsibleList::setItemDelegate(QAbstractItemDelegate* delegate) {
    m_list->setItemDelegate(delegate);
    m_combo->setItemDelegate(delegate);
}

void NCollapsibleList::toggleState() {
    setState(m_state == Collapsed ? Expanded : Collapsed);
}

void NCollapsibleList::setState(State state) {
    const QModelIndex current = currentIndex();
    const int old = m_state;
    m_state = state;
    if (state == Expanded) {
        m_toggleButton->setIcon(m_collapseIcon);
        m_combo->hide();
        m_menuButton->hide();
        m_list->show();
        m_buttonColumn->show();
        if (m_heightBeforeCollapse > 0) {
            setFixedHeight(m_heightBeforeCollapse);
            setMaximumHeight(m_maximumHeight);
            setMinimumHeight(m_minimumHeight);
        }
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    } else if (state == Collapsed) {
        m_heightBeforeCollapse = height();
        m_toggleButton->setIcon(m_expandIcon);
        m_combo->show();
        m_menuButton->show();
        m_list->hide();
        m_buttonColumn->hide();
        {
            const QSignalBlocker block(m_combo);
            m_combo->setCurrentIndex(current.row());
        }
        setFixedHeight(sizeHint().height());
    }
    if (old != m_state) emit stateChanged();
}

void NCollapsibleList::listCurrentIndexChanged(const QModelIndex& index) {
    if (m_state != Expanded || QGuiApplication::keyboardModifiers() != Qt::NoModifier) return;
    {
        const QSignalBlocker block(m_combo);
        m_list->setCurrentIndex(index);
        m_combo->setCurrentIndex(currentIndex().row());
    }
    emit currentIndexChanged();
}

void NCollapsibleList::comboCurrentIndexChanged() {
    if (m_state != Collapsed) return;
    {
        const QSignalBlocker block(m_list);
        m_list->setCurrentIndex(currentIndex());
    }
    emit currentIndexChanged();
    emit selectionChanged();
}

void NCollapsibleList::listSelectionChanged() {
    if (m_state == Expanded) emit selectionChanged();
}
