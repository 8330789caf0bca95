#pragma once

#include <QColor>
#include <QList>
#include <QTabBar>

// A tab bar that paints text-and-icon tabs and can hold small disabled divider tabs. Its
// colours come from the style sheet.
class PTabBar : public QTabBar {
    Q_OBJECT
    Q_PROPERTY(QColor dividerEllipseColor READ dividerEllipseColor WRITE setDividerEllipseColor)
    Q_PROPERTY(QColor activeTextColor READ activeTextColor WRITE setActiveTextColor)
    Q_PROPERTY(QColor hoverTextColor READ hoverTextColor WRITE setHoverTextColor)
    Q_PROPERTY(QColor enabledTextColor READ enabledTextColor WRITE setEnabledTextColor)
    Q_PROPERTY(QColor disabledTextColor READ disabledTextColor WRITE setDisabledTextColor)

public:
    PTabBar();

    // Adds a disabled tab without text that separates groups of tabs; returns its index.
    int add_divider();
    bool is_divider(int index) const;
    QList<int> dividers() const { return m_dividers; }

    QColor dividerEllipseColor() const { return m_divider_ellipse; }
    void setDividerEllipseColor(const QColor& c) { m_divider_ellipse = c; }
    QColor activeTextColor() const { return m_active_text; }
    void setActiveTextColor(const QColor& c) { m_active_text = c; }
    QColor hoverTextColor() const { return m_hover_text; }
    void setHoverTextColor(const QColor& c) { m_hover_text = c; }
    QColor enabledTextColor() const { return m_enabled_text; }
    void setEnabledTextColor(const QColor& c) { m_enabled_text = c; }
    QColor disabledTextColor() const { return m_disabled_text; }
    void setDisabledTextColor(const QColor& c) { m_disabled_text = c; }

signals:
    // The current index before a click moves it to another tab.
    void previousIndex(int index);

protected:
    QSize minimumTabSizeHint(int index) const override;
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void tabRemoved(int index) override;

private:
    int hovered_tab() const;

    QList<int> m_dividers;
    QColor m_divider_ellipse{QStringLiteral("#6D6D6D")};
    QColor m_active_text{QStringLiteral("#FFFFFF")};
    QColor m_hover_text{QStringLiteral("#0099FF")};
    QColor m_enabled_text{QStringLiteral("#FFFFFF")};
    QColor m_disabled_text{QStringLiteral("#999999")};
};
