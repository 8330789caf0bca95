#include "main_tool_bar.h"

#include <QHBoxLayout>

#include "p_tab_bar.h"

MainToolBar::MainToolBar(bool imported, QWidget* parent) : QWidget(parent), m_bar(new PTabBar()) {
    setObjectName(QStringLiteral("MainToolBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar->setParent(this);
    layout->addWidget(m_bar);

    m_quiet = true;
    if (imported) {
        for (Tab tab : {ScaleUnits, Surfaces, LocationWeather, Camera, Render}) add_tab(tab);
    } else {
        add_tab(FloorWalls);
        add_tab(RoofCeiling);
        const int divider = m_bar->add_divider();
        m_bar->setTabData(divider, QVariant::fromValue(Divider));
        for (Tab tab : {WindowsDoors, LocationWeather, Surfaces, Furniture, Camera, Render}) add_tab(tab);
    }
    m_current = m_previous = tab_at(m_bar->currentIndex());
    m_quiet = false;
    connect(m_bar, &QTabBar::currentChanged, this, &MainToolBar::on_current_changed);
}

QString MainToolBar::text_of(Tab tab) {
    switch (tab) {
        case FloorWalls:
            return tr("Floor/Walls");
        case RoofCeiling:
            return tr("Roof/Ceiling");
        case LocationWeather:
            return tr("Location/Weather");
        case WindowsDoors:
            return tr("Windows/Doors");
        case Surfaces:
            return tr("Surfaces");
        case Furniture:
            return tr("Furniture");
        case Camera:
            return tr("Camera");
        case Render:
            return tr("Render");
        case ScaleUnits:
            return tr("Scale/Units");
        case Divider:
            break;
    }
    return QString();
}

void MainToolBar::add_tab(Tab tab) {
    const int index = m_bar->addTab(text_of(tab));
    m_bar->setTabData(index, QVariant::fromValue(tab));
}

int MainToolBar::index_of(Tab tab) const {
    if (tab == Divider) return -1;
    for (int i = 0; i < m_bar->count(); ++i)
        if (tab_at(i) == tab) return i;
    return -1;
}

MainToolBar::Tab MainToolBar::tab_at(int index) const {
    if (index < 0 || index >= m_bar->count()) return Divider;
    return m_bar->tabData(index).value<Tab>();
}

MainToolBar::Tab MainToolBar::current_tab() const {
    return tab_at(m_bar->currentIndex());
}

QList<MainToolBar::Tab> MainToolBar::tabs() const {
    QList<Tab> result;
    for (int i = 0; i < m_bar->count(); ++i) result.append(tab_at(i));
    return result;
}

bool MainToolBar::is_tab_enabled(Tab tab) const {
    const int index = index_of(tab);
    return index >= 0 && m_bar->isTabEnabled(index);
}

void MainToolBar::set_tab_enabled(Tab tab, bool enabled) {
    const int index = index_of(tab);
    if (index < 0) return;
    // Disabling the current tab lets the bar move on by itself; that is no user's choice.
    const bool quiet = m_quiet;
    m_quiet = true;
    m_bar->setTabEnabled(index, enabled);
    m_quiet = quiet;
}

void MainToolBar::set_tab_tool_tip(Tab tab, const QString& tip) {
    const int index = index_of(tab);
    if (index >= 0) m_bar->setTabToolTip(index, tip);
}

QString MainToolBar::tab_tool_tip(Tab tab) const {
    const int index = index_of(tab);
    return index >= 0 ? m_bar->tabToolTip(index) : QString();
}

void MainToolBar::enable_all_tabs(bool enabled) {
    for (int i = 0; i < m_bar->count(); ++i)
        if (!m_bar->is_divider(i)) set_tab_enabled(tab_at(i), enabled);
}

void MainToolBar::select_tab(Tab tab, bool emit_signal) {
    const int index = index_of(tab);
    if (index < 0) return;
    m_quiet = true;
    m_bar->setCurrentIndex(index);
    m_quiet = false;
    if (tab != m_current) {
        m_previous = m_current;
        m_current = tab;
    }
    if (emit_signal) emit tabSelected(tab);
}

void MainToolBar::on_current_changed(int index) {
    const Tab tab = tab_at(index);
    if (tab == Divider) return;
    if (tab != m_current) {
        m_previous = m_current;
        m_current = tab;
    }
    if (!m_quiet) emit tabSelected(tab);
}
