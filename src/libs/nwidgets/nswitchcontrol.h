#pragma once

#include <QCheckBox>
#include <QIcon>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <memory>

#include "nlinklabel.h"
#include "ntoolbutton.h"
#include "nwidgets_export.h"

// An on/off switch: an icon-only flat tool button whose image follows the checked state.
class NWIDGETS_EXPORT NSwitchControl : public NToolButton {
    Q_OBJECT

public:
    // 0: the numbered switch images, 1: the on/off images; other values set no images.
    enum SwithButtonMode { Numbered = 0, OnOff = 1 };

    explicit NSwitchControl(SwithButtonMode mode = Numbered, QWidget* parent = nullptr);
    ~NSwitchControl() override;

    using QAbstractButton::setChecked;
    // With silent set no toggled() reaches any receiver.
    void setChecked(bool checked, bool silent);
    void setCustomButtons(const QIcon& checkedIcon, const QIcon& uncheckedIcon);
    // Takes effect at the next size-hint query.
    void setScale(float scale);
    QSize sizeHint() const override;

private:
    void onCheckStateUpdated();

    struct Private;
    std::unique_ptr<Private> d;
};

// An icon made from SVG text held in memory, whose colours can be rewritten.
class NWIDGETS_EXPORT NSvgIcon : public QIcon {
public:
    explicit NSvgIcon(const QString& svgText = QString());
    NSvgIcon(const NSvgIcon& other);
    NSvgIcon(NSvgIcon&& other) noexcept;
    NSvgIcon& operator=(const NSvgIcon& other);
    NSvgIcon& operator=(NSvgIcon&& other) noexcept;
    ~NSvgIcon();

    // The icon of a file's text; a missing file logs a warning and gives an empty icon.
    static NSvgIcon fromFile(const QString& path);
    // Replaces every colour written "#" and six lower-case hexadecimal digits by color, which
    // must be "#" followed by six hexadecimal digits.
    void overrideColor(const QString& color);
    void setNewText(const QString& svgText);
    QString svgText() const { return m_svgText; }

private:
    QString m_svgText;
};

// A fixed-size widget showing one icon.
class NWIDGETS_EXPORT NSvgLabel : public NIconWidget {
public:
    NSvgLabel(const QIcon& icon, const QSize& size, QWidget* parent = nullptr);
};

// A spin box that takes the wheel only while Ctrl is held.
class NWIDGETS_EXPORT NSpinBox : public QSpinBox {
    Q_OBJECT

public:
    explicit NSpinBox(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

// A slider that takes the wheel only while Ctrl is held, and then moves by single steps.
class NWIDGETS_EXPORT NSlider : public QSlider {
    Q_OBJECT

public:
    explicit NSlider(QWidget* parent = nullptr);
    NSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

// A flat, transparent icon button with a tool tip.
class NWIDGETS_EXPORT NTinyIconButton : public QToolButton {
    Q_OBJECT

public:
    NTinyIconButton(const QIcon& icon, const QSize& iconSize, const QString& toolTip,
                    QWidget* parent = nullptr);
};

// A check box whose size hint without text is just the indicator and its spacing.
class NWIDGETS_EXPORT NTextlessCheckBox : public QCheckBox {
    Q_OBJECT

public:
    NTextlessCheckBox(const QString& text, QWidget* parent = nullptr);
    explicit NTextlessCheckBox(QWidget* parent = nullptr);

protected:
    QSize sizeHint() const override;
};

// A radio button whose size hint without text is just the indicator and its spacing.
class NWIDGETS_EXPORT NTextlessRadioButton : public QRadioButton {
    Q_OBJECT

public:
    NTextlessRadioButton(const QString& text, QWidget* parent = nullptr);
    explicit NTextlessRadioButton(QWidget* parent = nullptr);

protected:
    QSize sizeHint() const override;
};
