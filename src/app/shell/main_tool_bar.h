#pragma once

#include <QList>
#include <QWidget>

class PTabBar;

// The edit-mode tab bar of the main window. A drawn house shows its tabs in design order with a
// divider after the roof; an imported model shows the five tabs that apply to it.
class MainToolBar : public QWidget {
    Q_OBJECT

public:
    // The values are the edit-mode numbers; Divider marks the empty separator tab.
    enum Tab {
        Divider = 0,
        FloorWalls = 1,
        RoofCeiling = 2,
        LocationWeather = 3,
        WindowsDoors = 4,
        Surfaces = 5,
        Furniture = 6,
        Camera = 7,
        Render = 8,
        ScaleUnits = 9,
    };
    Q_ENUM(Tab)

    explicit MainToolBar(bool imported, QWidget* parent = nullptr);

    static QString text_of(Tab tab);

    void set_tab_enabled(Tab tab, bool enabled);
    // Shown over the tab, also while it is greyed; empty: none.
    void set_tab_tool_tip(Tab tab, const QString& tip);
    QString tab_tool_tip(Tab tab) const;
    // Every tab but the divider.
    void enable_all_tabs(bool enabled);
    // Makes the tab current. With `emit_signal` tabSelected follows once, also when the tab was
    // current already; without it nothing is emitted.
    void select_tab(Tab tab, bool emit_signal);
    Tab previous_tab() const { return m_previous; }
    Tab current_tab() const;

    // The tabs in bar order, and their state, for the window and its tests.
    QList<Tab> tabs() const;
    bool is_tab_enabled(Tab tab) const;
    PTabBar* tab_bar() const { return m_bar; }

signals:
    void tabSelected(MainToolBar::Tab tab);

private:
    void add_tab(Tab tab);
    int index_of(Tab tab) const;
    Tab tab_at(int index) const;
    void on_current_changed(int index);

    PTabBar* m_bar;
    Tab m_previous = FloorWalls;
    Tab m_current = FloorWalls;
    bool m_quiet = false;  // changes made by the bar's own calls emit nothing
};
