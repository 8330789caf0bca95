#pragma once

#include <QToolButton>
#include <QVariant>
#include <memory>

#include "nwidgets_export.h"

class QStyleOptionToolButton;

// The library's tool button: flat or bordered by object name (for the style sheet), an
// icon-only mode, an icon scaled by a percentage inside an unchanged layout, a hand cursor on
// hover and an action binding that follows the action's icon and visibility.
class NWIDGETS_EXPORT NToolButton : public QToolButton {
    Q_OBJECT

public:
    enum BorderStyle { Flat = 0, Bordered = 1 };

    explicit NToolButton(BorderStyle style = Flat, QWidget* parent = nullptr);
    explicit NToolButton(QAction* action, QWidget* parent = nullptr);
    ~NToolButton() override;

    // A button with the style-sheet properties of the secondary medium buttons and strong focus.
    static NToolButton* createNextToolButton(QAction* action, QWidget* parent);
    static NToolButton* createNextToolButton(BorderStyle style, QWidget* parent);

    void setDefaultAction(QAction* action);
    void setIconOnlyMode(bool on);
    bool iconOnlyMode() const;
    void setIconScalePercentage(int percentage);
    int iconScalePercentage() const;
    void setTextWidthIgnore(bool on);
    void setImageSquared(bool on);
    bool imageSquared() const;
    void setExpandIfIconOnly(bool on);
    void setIconCanScale(bool on);
    bool iconCanScale() const;
    void setForceTextAtBottom(bool on);
    void setUseHandCursorOnMouseOver(bool on);
    void setPaintMenuArrow(bool on);
    void setUserData(const QVariant& data);
    QVariant userData() const;
    void addToObjectName(const QString& text);

    void setVisible(bool visible) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // A vector icon: not null and without fixed sizes for the normal mode and off state.
    bool hasSvgIcon() const;

protected slots:
    void slotActionChanged();
    bool event(QEvent* e) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Fills the option with the icon size scaled by the percentage; returns the unscaled size.
    virtual QSize initStyleOptionInternal(QStyleOptionToolButton* option) const;
    void setObjectName(const QString& name);

private:
    QIcon::Mode iconMode(const QStyleOptionToolButton& option) const;
    QPixmap lookupPixmap(const QStyleOptionToolButton& option, const QSize& size) const;
    QSize findBestIconMatchSize(const QIcon& icon, const QSize& target) const;
    void paintIconOnly(const QStyleOptionToolButton& option);

    struct Private;
    std::unique_ptr<Private> d;
};
