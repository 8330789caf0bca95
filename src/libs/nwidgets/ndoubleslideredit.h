#pragma once

#include <Quantity.h>

#include <QTimer>
#include <QWidget>

#include "nwidgets_export.h"

class QBoxLayout;
class QVBoxLayout;
class NDoubleEdit;
class NDoubleSlider;
class NFlipLabel;
class NUnitManager;

// A label, a slider over a soft range and a number field within hard limits, all on one float
// of the owner. With the automatic range on, the slider's range follows the value.
class NWIDGETS_EXPORT NDoubleSliderEdit : public QWidget {
    Q_OBJECT

public:
    NDoubleSliderEdit(const QString& label, double sliderMin, double sliderMax, float* value,
                      float lowerLimit, float upperLimit, QWidget* trailingWidget = nullptr,
                      QWidget* leadingWidget = nullptr, bool horizontal = false);
    NDoubleSliderEdit(QWidget* label, double sliderMin, double sliderMax, float* value, float lowerLimit,
                      float upperLimit, QWidget* trailingWidget = nullptr, QWidget* leadingWidget = nullptr,
                      bool horizontal = false);
    ~NDoubleSliderEdit() override;

    float value() const;
    double sliderMinimum() const;
    double sliderMaximum() const;
    void setRange(double minVal, double maxVal);
    void setRange(const NDoubleSliderEdit& other);
    void syncRange(NDoubleSliderEdit& other);
    void setLimits(float lower, float upper);
    void setAutoScaleRange(bool enabled, bool rounded);
    void setDecimals(int decimals);
    void setDecimalsIsAbsolute(bool absolute);
    void setQuantity(Quantity quantity);
    void setUnit(const NUnitManager* manager);
    void setSuffix(const QString& suffix);
    void setSliderEditEnabled(bool enabled);
    void setText(const QString& text);
    bool isSliderDown() const;
    void setTracking(bool tracking);
    // Whether the slider's range should change for the value x, and to what.
    bool computeAdjustedRange(double x, double& lo, double& hi) const;

    NDoubleSlider* slider() const { return m_slider; }
    NDoubleEdit* edit() const { return m_edit; }

signals:
    void valueUpdated(bool wasEdit);
    void sliderReleased();
    void sliderPressed();
    void beforeAdjustRange();

public slots:
    void updateValue(float val);
    void updateValue();
    void resetValue();
    void adjustSliderRange();
    void adjustSliderRangeDelayed();

private slots:
    void editUpdated();
    void sliderUpdated();

protected:
    // For a subclass that makes its own label and layout: only the field, the slider and their wiring.
    NDoubleSliderEdit(double sliderMin, double sliderMax, float* value, float lowerLimit, float upperLimit);
    // The label setText changes (when it is a QLabel).
    void setLabelWidget(QWidget* label) { m_label = label; }
    // A held left button anywhere keeps the range too, except when the change is the owner's own.
    void setRangeHeldByMouse(bool held) { m_rangeHeldByMouse = held; }
    // Fits the range to the value; `ownerChange`: asked for by the owner, not by a user's gesture.
    void adjustRange(bool ownerChange);

private:
    void create(double sliderMin, double sliderMax, float* value);
    void makeLayout();
    bool rangeHeld(bool ownerChange) const;

    NDoubleSlider* m_slider = nullptr;
    NDoubleEdit* m_edit = nullptr;
    QWidget* m_label = nullptr;
    QWidget* m_trailingWidget = nullptr;
    QWidget* m_leadingWidget = nullptr;
    bool m_autoScale = false;
    bool m_roundedAutoScale = true;
    bool m_emitting = false;
    float m_lowerLimit;
    float m_upperLimit;
    float m_ownValue = 0.0f;
    QTimer m_rangeTimer;
    bool m_horizontal = false;
    bool m_rangeHeldByMouse = false;
    float* m_value = nullptr;
};

// A plain widget that announces its visibility changes.
class NWIDGETS_EXPORT NContentWidget2 : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
    void setVisible(bool visible) override;

signals:
    void visibilityChanged(bool b);
};

// The slider edit with its label, an extra widget and the field on one row over the slider,
// optionally with a fold-out header that shows a content area for further widgets of the owner.
class NWIDGETS_EXPORT NDropDownDoubleSliderEdit : public NDoubleSliderEdit {
    Q_OBJECT

public:
    NDropDownDoubleSliderEdit(const QString& label, double sliderMin, double sliderMax, float* value,
                              float lowerLimit, float upperLimit, QWidget* extraWidget = nullptr,
                              bool dropDown = false);
    ~NDropDownDoubleSliderEdit() override;

    using NDoubleSliderEdit::adjustSliderRange;
    // Adds a widget to the content area (drop-down mode only).
    void addWidget(QWidget* widget, int stretch = 0, Qt::Alignment alignment = Qt::Alignment());

    NFlipLabel* header() const { return m_header; }
    QWidget* content() const { return m_content; }

signals:
    void widgetVisible(bool visible);

public slots:
    // `force`: fit the range also while the left button is held.
    void adjustSliderRange(bool force);
    void dropDownToggle();

private:
    void makeColumnLayout(QWidget* title);

    NFlipLabel* m_header = nullptr;
    bool m_dropDownOpen = false;
    NContentWidget2* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QWidget* m_extraWidget = nullptr;
};
