#pragma once

#include <QColor>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

#include "nwidgets_export.h"

// A tab bar without base line or scroll buttons that paints thin dividers between equally wide
// tabs; colour and geometry come from the style sheet ("qproperty-" entries).
class NWIDGETS_EXPORT NTabBar : public QTabBar {
    Q_OBJECT
    Q_PROPERTY(QColor dividerColor MEMBER m_dividerColor DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(int dividerMargin MEMBER m_dividerMargin DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(int tabWidth MEMBER m_tabWidth DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(int tabMargin MEMBER m_tabMargin DESIGNABLE true SCRIPTABLE true STORED true)

public:
    explicit NTabBar(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_dividerColor;
    int m_dividerMargin = 0;
    int m_tabWidth = 0;
    int m_tabMargin = 0;
};

// A tab widget on an NTabBar.
class NWIDGETS_EXPORT NTabWidget : public QTabWidget {
public:
    NTabWidget();
};

// A tool bar that can drop its border and sizes the icons of all of its buttons, also those
// added as plain widgets, in three fixed modes.
class NWIDGETS_EXPORT NToolBar : public QToolBar {
    Q_OBJECT

public:
    enum ToolBarBorderMode { NoBorder = 0, WithBorder = 1 };
    enum IconSizeMode { Small = 1, Medium = 2, Large = 3 };

    explicit NToolBar(ToolBarBorderMode mode = NoBorder);

    // A widget that pushes the items added after it to the far end.
    void addSpacer();
    void setIconSizeMode(IconSizeMode mode);
    IconSizeMode currentIconSizeMode() const { return m_iconSizeMode; }
    static bool isKnownMode(IconSizeMode mode);
    void setBestIconSizeModeFromSize(const QSize& size);
    // Names the bar and every tool button in it, so one selector reaches them all.
    void setToolBarStyleName(const QString& name);

    static QSize getIconSize(IconSizeMode mode);
    // The mode whose icon height is nearest to the height of `size` (ties to the smaller).
    static IconSizeMode getBestIconSizeModeFromSize(const QSize& size);

private:
    IconSizeMode m_iconSizeMode = IconSizeMode(0);
};
